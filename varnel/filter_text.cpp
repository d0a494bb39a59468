// FilterWithNullGuards and the Alt+F conditions. Comparisons with a NULL value are neither
// true nor false in the expression language, so a field compared in a filter must first
// be guarded against NULL or its empty records would break the comparison.
#include "varnel/filter_text.h"

#include <algorithm>
#include <cctype>

namespace {

std::string CompactUpper(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

}  // namespace

std::string FilterWithNullGuards(const std::string& filter,
                                 const std::vector<std::string>& non_character_fields) {
  const std::string compact = CompactUpper(filter);
  std::string prefix;
  for (const std::string& name : non_character_fields) {
    const std::string upper = CompactUpper(name);
    if (upper.empty() || compact.find(upper) == std::string::npos) continue;
    if (compact.find(upper + "=NULL") != std::string::npos ||
        compact.find(upper + "<>NULL") != std::string::npos)
      continue;
    prefix += name + "<>NULL and ";
  }
  return prefix + filter;
}

std::string FieldCondition(const std::string& field_name, char type_letter) {
  return field_name + (type_letter == 'C' ? "='*'" : "=");
}

int ConditionCaret(const std::string& text, char type_letter) {
  // The caret counts characters; field names and the written parts are ASCII, but the
  // user's earlier text may not be, so count UTF-8 lead bytes.
  int chars = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++chars;
  return type_letter == 'C' ? std::max(0, chars - 2) : chars;
}
