// Text helpers of the query stage (see query_text.h).
#include "sql/query_text.h"

#include <algorithm>
#include <cstring>

#include "sql/expr_parser.h"

namespace {

// Takes condition texts apart by scanning characters instead of building a tree. SkipOpaque()
// jumps over quoted, marked, bracketed and braced stretches, and ScanTopLevel() adds nesting depth
// on top of it, so its callbacks see only words and characters outside parentheses and CASE
// blocks. The splitting functions first strip enclosing parentheses, and the positions they
// collect refer to that stripped copy. The placeholder functions walk the text themselves, because
// they must look at stretches that SkipOpaque() would pass over.
bool IsWordChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
         u >= 128;
}

// Index just past a quoted string, marker, bracketed name or braced placeholder starting
// at i; i itself when none starts there.
size_t SkipOpaque(const std::string& s, size_t i) {
  const char c = s[i];
  if (c == '\\' && i + 2 < s.size() && s[i + 1] == 'f' && s[i + 2] == '"') {
    size_t k = i + 3;
    while (k < s.size() && s[k] != '"') {
      // A bracketed name may itself contain a double quote, so it is jumped whole before the
      // search for the marker's closing quote goes on.
      if (s[k] == '[') {
        const size_t close = s.find(']', k);
        k = close == std::string::npos ? s.size() : close + 1;
      } else {
        ++k;
      }
    }
    // An unterminated marker leaves k at or past the end; the limit keeps the result a valid
    // position.
    return std::min(k + 1, s.size());
  }
  if (c == '\'' || c == '"') return QuotedEnd(s, i);
  if (c == '[' || c == '{') {
    const size_t close = s.find(c == '[' ? ']' : '}', i);
    // A missing closing character makes the rest of the text opaque.
    return close == std::string::npos ? s.size() : close + 1;
  }
  return i;
}

// Calls f(position, word) for each top-level word and f(position, "") for each other
// top-level character; depth counts parentheses and CASE ... END.
template <class F>
void ScanTopLevel(const std::string& s, F f) {
  int depth = 0;
  size_t i = 0;
  while (i < s.size()) {
    const size_t skipped = SkipOpaque(s, i);
    if (skipped != i) {
      i = skipped;
      continue;
    }
    const char c = s[i];
    if (c == '(') {
      ++depth;
      ++i;
      continue;
    }
    if (c == ')') {
      --depth;
      ++i;
      continue;
    }
    if (IsWordChar(c)) {
      size_t k = i;
      while (k < s.size() && IsWordChar(s[k])) ++k;
      std::string word = s.substr(i, k - i);
      for (char& ch : word)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      // CASE and END only move the depth and are not reported. The AND in "CASE WHEN a AND b THEN
      // 1 END" is therefore invisible to the callers.
      if (word == "CASE") {
        ++depth;
      } else if (word == "END") {
        --depth;
      } else if (depth == 0) {
        f(i, word);
      }
      i = k;
      continue;
    }
    if (depth == 0) f(i, std::string());
    ++i;
  }
}

// Removes parentheses that enclose the whole text.
std::string StripOuterParens(std::string s) {
  for (;;) {
    s = TrimBlanks(s);
    // Matching end characters are not proof of one enclosing pair: "(a) AND (b)" starts and ends
    // with parentheses, but the first closes at index 2, so the text stays as it is. "((a))" loses
    // one pair per round and becomes "a".
    if (s.size() < 2 || s.front() != '(' || s.back() != ')') return s;
    // The first parenthesis must close at the very end.
    int depth = 0;
    size_t close = std::string::npos;
    size_t i = 0;
    while (i < s.size()) {
      const size_t skipped = SkipOpaque(s, i);
      if (skipped != i) {
        i = skipped;
        continue;
      }
      if (s[i] == '(') ++depth;
      if (s[i] == ')' && --depth == 0) {
        close = i;
        break;
      }
      ++i;
    }
    // Unbalanced text leaves close at npos, which also fails this test and returns the text
    // unchanged.
    if (close != s.size() - 1) return s;
    s = s.substr(1, s.size() - 2);
  }
}

}  // namespace

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r'))
    --e;
  return s.substr(b, e - b);
}

std::string Unbracket(const std::string& name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
    return name.substr(1, name.size() - 2);
  return name;
}

std::vector<std::string> SplitConjuncts(const std::string& text) {
  const std::string s = StripOuterParens(text);
  if (s.empty()) return {};
  std::vector<size_t> ands;
  bool has_or = false, in_between = false;
  ScanTopLevel(s, [&](size_t pos, const std::string& word) {
    if (word == "OR" || word == "XOR") has_or = true;
    // The first AND after BETWEEN belongs to its range. In "a BETWEEN 1 AND 5 AND b = 2" that one
    // clears the flag and only the second is a split point, giving two parts.
    if (word == "BETWEEN") in_between = true;
    if (word == "AND") {
      if (in_between)
        in_between = false;
      else
        ands.push_back(pos);
    }
  });
  // AND binds tighter than OR, so cutting "a AND b OR c" at its AND would change the meaning; the
  // text stays one part.
  if (has_or || ands.empty()) return {s};
  std::vector<std::string> parts;
  size_t start = 0;
  ands.push_back(s.size());
  for (size_t pos : ands) {
    const std::string part = s.substr(start, pos - start);
    // Recursion flattens nested groups: "(a AND b) AND c" yields a, b and c. A blank part adds
    // nothing.
    for (std::string& p : SplitConjuncts(part)) parts.push_back(std::move(p));
    // Steps over the three letters of AND. The end position appended above as a sentinel would
    // overshoot, hence the limit.
    start = std::min(pos + 3, s.size());
  }
  return parts;
}

std::string JoinConjuncts(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += " AND ";
    // The parentheses keep a part such as "a OR b" grouped once it stands beside an AND.
    out += "(" + p + ")";
  }
  return out;
}

bool SplitComparison(const std::string& text, std::string& op, std::string& left,
                     std::string& right) {
  const std::string s = StripOuterParens(text);
  int comparisons = 0;
  size_t at = std::string::npos, len = 0;
  bool logic = false;
  ScanTopLevel(s, [&](size_t pos, const std::string& word) {
    if (!word.empty()) {
      // These words bind looser than the comparison or give it another meaning. Cutting "NOT a =
      // b" at the equals sign would leave "NOT a" as the left side.
      if (word == "AND" || word == "OR" || word == "XOR" || word == "BETWEEN" || word == "IN" ||
          word == "LIKE" || word == "NOT")
        logic = true;
      return;
    }
    const char c = s[pos];
    const char prev = pos > 0 ? s[pos - 1] : ' ';
    if (c == '<' || c == '>') {
      ++comparisons;
      at = pos;
      len = pos + 1 < s.size() && (s[pos + 1] == '=' || (c == '<' && s[pos + 1] == '>')) ? 2 : 1;
    } else if (c == '=' && prev != '<' && prev != '>') {
      ++comparisons;
      at = pos;
      len = 1;
    }
  });
  if (logic || comparisons != 1 || at == std::string::npos) return false;
  // The outputs are filled before the test for empty sides, so callers may use them only when the
  // result is true.
  op = s.substr(at, len);
  left = TrimBlanks(s.substr(0, at));
  right = TrimBlanks(s.substr(at + len));
  return !left.empty() && !right.empty();
}

bool SplitEquality(const std::string& text, std::string& left, std::string& right) {
  std::string op;
  // For "a < b" this returns false although left and right have already been set.
  return SplitComparison(text, op, left, right) && op == "=";
}

std::vector<int> SubqueryPlaceholders(const std::string& text) {
  std::vector<int> out;
  size_t i = 0;
  static const char kPrefix[] = "{Subquery ";
  const size_t n = std::strlen(kPrefix);
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{' && text.compare(i, n, kPrefix) == 0) {
      size_t k = i + n;
      int value = 0;
      bool digits = false;
      // The bound stops the number after seven digits, before it could overflow an int. A longer
      // number then fails the test for the closing brace and is ignored.
      while (k < text.size() && text[k] >= '0' && text[k] <= '9' && value < 1000000) {
        value = value * 10 + (text[k] - '0');
        digits = true;
        ++k;
      }
      if (digits && k < text.size() && text[k] == '}' &&
          std::find(out.begin(), out.end(), value) == out.end())
        out.push_back(value);
    }
    // A brace is entered one character at a time, so a placeholder nested inside other braces is
    // found too; other opaque stretches are jumped whole.
    const size_t skipped = c == '{' ? i : SkipOpaque(text, i);
    i = skipped != i ? skipped : i + 1;
  }
  return out;
}

bool HasSubqueryPlaceholder(const std::string& text) {
  return !SubqueryPlaceholders(text).empty();
}

std::string ReplaceDummyTable(const std::string& text, const std::string& table) {
  static const std::string kDummy = "[dummy].";
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    // This test must come before SkipOpaque(), which would take "[dummy]" for an ordinary
    // bracketed name and copy it. The match is exact, including lower case.
    if (text.compare(i, kDummy.size(), kDummy) == 0) {
      size_t k = i + kDummy.size();
      std::string name;
      if (k < text.size() && text[k] == '[') {
        const size_t close = text.find(']', k);
        const size_t end = close == std::string::npos ? text.size() : close + 1;
        name = text.substr(k, end - k);
        k = end;
      } else {
        while (k < text.size() && IsWordChar(text[k])) name += text[k++];
      }
      // Brackets around the field name are kept: with table Orders, "[dummy].[Ship Date]" becomes
      // \f"Orders.[Ship Date]".
      out += "\\f\"" + table + "." + name + "\"";
      i = k;
      continue;
    }
    const size_t skipped = SkipOpaque(text, i);
    if (skipped != i) {
      out.append(text, i, skipped - i);
      i = skipped;
      continue;
    }
    out += text[i++];
  }
  return out;
}
