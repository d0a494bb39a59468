// SubstituteFieldTags and EvaluateArithmetic (a small recursive parser with the column
// commands' precedence).
#include "varnel/column_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace {

// Puts field values into a text and calculates a text, as two independent steps.
// SubstituteFieldTags replaces bracketed names; EvaluateArithmetic strips blanks, returns a text
// without operators or parentheses as a plain value and hands the rest to TArithmetic. The
// parser's methods call each other from the loosest binding to the tightest and share one read
// position. Bad syntax, a zero divisor or a non-finite result throws TFailed, which
// EvaluateArithmetic turns into an empty string.
char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool IsOperator(char c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || c == '^';
}

struct TFailed {};

// "%.8f" of a value; to_chars gives the same exactly rounded text, many times faster.
std::string Fixed8(double v) {
  // The largest double has 309 digits before the point; with sign, point and 8 decimals that makes
  // 319 characters.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 8);
  return std::string(buf, r.ptr);
}

double Rounded8(double v) {
  // Stops overflow and undefined powers such as (-1)^0.5, for which pow returns NaN.
  if (!std::isfinite(v)) throw TFailed{};
  // Going through text rounds after each operation, so 1/3*3 is 0.33333333 * 3 = 0.99999999.
  const std::string text = Fixed8(v);
  double out = 0;
  std::from_chars(text.data(), text.data() + text.size(), out);
  return out;
}

// expr := [sign] mul (("+"|"-") [sign] mul)*; mul := div ["*" mul]; div := pow ["/" div];
// pow := unary ["^" pow]; unary := [sign] primary; primary := number | "(" expr ")".
class TArithmetic {
 public:
  explicit TArithmetic(const std::string& s) : s_(s) {}

  double Run() {
    const double v = Expr();
    if (pos_ != s_.size()) throw TFailed{};
    return v;
  }

 private:
  bool Take(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Runs of signs fold into one ("--" is "+", "+-" is "-").
  bool Negated() {
    bool neg = false;
    while (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) neg ^= s_[pos_++] == '-';
    return neg;
  }
  double Expr() {
    // A leading sign covers the whole product or power, so -2^2 is -(2^2) = -4.
    double v = Negated() ? -Mul() : Mul();
    while (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) {
      const bool neg = Negated();
      const double r = Mul();
      v = Rounded8(neg ? v - r : v + r);
    }
    return v;
  }
  double Mul() {
    const double l = Div();
    if (!Take('*')) return l;
    return Rounded8(l * Mul());
  }
  double Div() {
    const double l = Pow();
    if (!Take('/')) return l;
    const double r = Div();
    if (r == 0) throw TFailed{};
    return Rounded8(l / r);
  }
  double Pow() {
    const double l = Unary();
    if (!Take('^')) return l;
    // Recursion on the right groups from the right: 2^3^2 is 2^9 = 512.
    return Rounded8(std::pow(l, Pow()));
  }
  double Unary() { return Negated() ? -Primary() : Primary(); }
  double Primary() {
    if (Take('(')) {
      const double v = Expr();
      if (!Take(')')) throw TFailed{};
      return v;
    }
    const size_t start = pos_;
    while (pos_ < s_.size() && !IsOperator(s_[pos_]) && s_[pos_] != '(' && s_[pos_] != ')') ++pos_;
    return Number(s_.substr(start, pos_ - start));
  }
  static double Number(std::string text) {
    if (text.empty()) throw TFailed{};
    for (char& c : text)
      if (c == ',') c = '.';
    // Rejects forms from_chars would accept, such as 1e5 or inf. 1.2.3 passes here but is not read
    // to its end, so it fails below.
    for (char c : text)
      if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') throw TFailed{};
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v))
      throw TFailed{};
    return v;
  }

  // Refers to the caller's string, which must outlive the parser.
  const std::string& s_;
  size_t pos_ = 0;
};

// Trailing zeros of a text with a decimal separator go, then the separator itself.
std::string WithoutTrailingZeros(std::string s) {
  // Without a separator the zeros are significant: 100 stays, while 2.50 becomes 2.5 and 3,00
  // becomes 3.
  if (s == "0" || s.find_first_of(".,") == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && (s.back() == '.' || s.back() == ',')) s.pop_back();
  return s;
}

}  // namespace

std::string UpperAscii(std::string s) {
  for (char& c : s) c = Upper(c);
  return s;
}

std::string SubstituteFieldTags(const std::string& text, const std::vector<TFieldText>& fields) {
  std::string out = text;
  // Each field works on the result of the one before, so order matters: with A = "[B]" followed by
  // B = "2", "[a]+1" becomes "[B]+1" and then "2+1".
  for (const TFieldText& f : fields) {
    const std::string tag = "[" + f.name + "]";
    std::string next;
    size_t i = 0;
    while (i < out.size()) {
      // Checking the remaining length first keeps the comparison inside the text.
      bool hit = out.size() - i >= tag.size();
      for (size_t k = 0; hit && k < tag.size(); ++k) hit = Upper(out[i + k]) == Upper(tag[k]);
      if (hit) {
        next += f.value;
        i += tag.size();
      } else {
        next += out[i++];
      }
    }
    out = std::move(next);
  }
  return out;
}

std::string EvaluateArithmetic(const std::string& text) {
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\t') s += c;
  // Without an operator the text is a single value and is given back as it is.
  bool any_operator = false;
  // A sign in first place does not count, so -5 is returned as it is, while 3-5 is calculated.
  for (size_t i = 0; i < s.size(); ++i)
    if (IsOperator(s[i]) && !(i == 0 && (s[i] == '-' || s[i] == '+'))) any_operator = true;
  if (!any_operator && s.find_first_of("()") == std::string::npos) return WithoutTrailingZeros(s);
  try {
    const double v = TArithmetic(s).Run();
    std::string out = WithoutTrailingZeros(Fixed8(v));
    // Negative zero prints as -0.00000000, which is trimmed to -0.
    return out == "-0" ? "0" : out;
  } catch (const TFailed&) {
    return std::string();
  }
}

