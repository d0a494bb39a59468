// Small text helpers of the command layer: names and keywords compare in ASCII upper case
// (table and field names are ASCII in every dialect), blanks are spaces and tabs.
#pragma once

#include <string>

inline std::string FoxUpper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

inline std::string FoxTrim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}
