// The interface text table: every language-dependent caption and message of the main
// program, keyed 0..178, in English, Russian and Ukrainian. Texts are UTF-8.
#pragma once

#include <string>

constexpr int kLangEnglish = 1033;
constexpr int kLangRussian = 1049;
constexpr int kLangUkrainian = 1058;
constexpr int kLangTextCount = 179;

// The text of `key` in the language `lang_id` (1033, 1049 or 1058). Any other language,
// or a key outside 0..178, gives the empty text.
std::string LangText(int key, int lang_id);

// `LangText` with the first "%d" replaced by `value` (the counters of the status bar,
// "of %d" of the print window).
std::string LangTextWithNumber(int key, int lang_id, long long value);
