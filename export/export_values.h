// Values of export cells and the escapes of each output format.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "dataset/value.h"
#include "export/export_source.h"

// The cell as the grid shows it, in UTF-8: text through the source's code page (memo
// text whole), numbers with the field's decimals, dates ISO, logicals "T"/"F"; empty for
// NULL and for binary values.
std::string CellText(const TExportColumn& column, const TValue& value, int codepage);

// Appends CellText without building it apart (the writers' hot path).
void AppendCellText(std::string& out, const TExportColumn& column, const TValue& value,
                    int codepage);
// Appends bytes of a single-byte code page as UTF-8 (ASCII as it is).
void AppendAsUtf8(std::string& out, std::string_view bytes, int codepage);

// Runs the source's walk with its progress reports; `row` gets the row number from 0.
void WalkRows(const TExportSource& source, const std::function<void(size_t)>& row);

// Appends text with the characters of each format escaped.
void AppendHtmlEscaped(std::string& out, std::string_view utf8);   // & < > " ; line breaks <br>
void AppendXmlAttribute(std::string& out, std::string_view utf8);  // & < > " ' and controls
void AppendRtfEscaped(std::string& out, std::string_view utf8);    // \ { } and \uN
void AppendSqlQuoted(std::string& out, std::string_view text);     // 'text' with '' inside
void AppendCopyEscaped(std::string& out, std::string_view text);   // PostgreSQL COPY text
void AppendBase64(std::string& out, std::string_view bytes);
// A SQL name: as it is when it is a plain identifier and no reserved word, else in double
// quotes (with double quotes inside doubled).
std::string SqlName(const std::string& name);
// The next code point of UTF-8 text at `i` (advancing it); malformed bytes give U+FFFD.
char32_t NextCodePoint(std::string_view utf8, size_t& i);
