/*
 * Scans the start of a statement with helpers that advance one shared index past what they
 * consume.
 */
#include "sql/statement_route.h"

#include <cctype>

namespace {

bool IsSpace(char c) {
  // Without the cast, a negative char would be undefined behaviour in std::isspace.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void SkipBlanks(const std::string& s, size_t& i) {
  while (i < s.size() && (IsSpace(s[i]) || s[i] == '(')) ++i;
}

// Stops at the first non-letter, so "top5 select" gives TOP and leaves i on the 5.
std::string Word(const std::string& s, size_t& i) {
  std::string word;
  while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
  return word;
}

}  // namespace

bool StatementGivesRows(const std::string& statement) {
  size_t i = 0;
  SkipBlanks(statement, i);
  std::string word = Word(statement, i);
  if (word == "TOP") {
    while (i < statement.size() && IsSpace(statement[i])) ++i;
    while (i < statement.size() && std::isdigit(static_cast<unsigned char>(statement[i]))) ++i;
    SkipBlanks(statement, i);
    word = Word(statement, i);
  }
  // Blank text leaves word empty, hence false.
  return word == "SELECT" || word == "TRANSFORM";
}
