// The fixed texts of the SQL window: the statement templates of the editor's menu and the
// entries of the function completion list.
#pragma once

#include <string>
#include <vector>

struct TSqlTemplate {
  const char* item;  // menu caption
  const char* text;  // replaces the editor's text
  int caret;         // characters from the start; -1: end of text
};
const std::vector<TSqlTemplate>& SqlTemplates();

struct TSqlFunctionEntry {
  const char* insert;     // the text put into the editor (trailing blanks kept)
  const char* signature;  // shown after the name: "(Val: DateTime; ...): DateTime"
};
const std::vector<TSqlFunctionEntry>& SqlFunctionEntries();
// The function's name: the insert text up to its "(" or first blank ("Now  " -> "Now").
std::string SqlFunctionName(const TSqlFunctionEntry& entry);
// The line the list shows: "function NAME(...): Type".
std::string SqlFunctionLine(const TSqlFunctionEntry& entry);
// The keywords and function names the editor colours (upper case, blank-separated).
const char* SqlKeywordWords();
std::string SqlFunctionWords();
