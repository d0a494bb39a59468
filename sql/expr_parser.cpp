// Scanner and recursive-descent parser of the expression language, and identifier
// resolution (fields, engine functions, program functions).
//
// Precedence, lowest first: AND OR XOR; comparisons, BETWEEN, IN, LIKE; + -; * / DIV MOD
// SHL SHR; unary + -; ^ (right-associative); NOT takes the single operand after it.
#include "sql/expr_parser.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "sql/sql_convert.h"
#include "sql/sql_errors.h"

namespace {

// Folds only a to z and ignores the locale. Bytes of accented or other non-ASCII letters stay as
// they are, so names that differ in the case of such letters do not match.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Accepting bytes from 128 up keeps multi-byte UTF-8 letters inside one word. The parameter is
// unsigned because a signed char would hold those bytes as negative numbers and fail the test.
bool IsWordStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 128;
}
bool IsWordChar(unsigned char c) {
  return IsWordStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

enum class Tok { End, Integer, Number, String, Ident, Keyword, Placeholder, Op };

// The value members depend on kind: integer is set for Integer and number for Number. Lines count
// from 1 and columns from 0.
struct Token {
  Tok kind = Tok::End;
  std::string text;   // keyword in capitals, operator text, identifier, string value
  std::string raw;    // the characters as written (for messages)
  double number = 0;  // Number
  int64_t integer = 0;
  int line = 1, column = 0;
};

// These words are reserved in any case. A field with such a name has to be written in brackets, as
// in [Like], because bracketed names skip this lookup.
const char* const kKeywords[] = {"AND",  "OR",      "XOR",    "NOT",     "MOD",     "TRUE", "FALSE",
                                 "LIKE", "STRING",  "FLOAT",  "INTEGER", "BOOLEAN", "SHL",  "SHR",
                                 "IN",   "BETWEEN", "DIV",    "CASE",    "WHEN",    "THEN", "ELSE",
                                 "IF",   "CAST",    "ESCAPE", "AS",      "END"};

bool IsKeyword(const std::string& upper) {
  for (const char* k : kKeywords)
    if (upper == k) return true;
  return false;
}

}  // namespace

// One parse: tokens, recursion guard and the grammar.
class TExprParseRun {
 public:
  // Only a reference to the text is kept, so the string must outlive the run. Facts found on the
  // way, such as the tables read, go straight into the owner.
  TExprParseRun(TExprParser& owner, const std::string& text, int nesting)
      : p_(owner), text_(text), nesting_(nesting) {}

  // The text must form exactly one expression. In "a b" the grammar stops after a, the current
  // token is not End, and the parse is rejected.
  TExprPtr Run() {
    Scan();
    TExprPtr e = ParseLogical();
    if (Cur().kind != Tok::End) SyntaxError("syntax error");
    return e;
  }

 private:
  // ---- scanner

  [[noreturn]] void ErrorAt(const std::string& message, int line, int column,
                            const std::string& token) {
    throw ESqlQueryError(" " + text_ + ": " + message + " at line : " + std::to_string(line) +
                         ", Column: " + std::to_string(column) + ", token: " + token);
  }

  [[noreturn]] void SyntaxError(const std::string& message) {
    const Token& t = Cur();
    ErrorAt(message, t.line, t.column, t.raw);
  }

  // Tells whether the last token completes an operand, which decides how a following sign is read.
  // In "a-1" the minus is an operator, while in "a*-1" and at the start of the text it belongs to
  // the number. So -2^2 has -2 as its base, while -x^2 negates the power.
  bool EndsOperand() const {
    if (tokens_.empty()) return false;
    const Token& t = tokens_.back();
    switch (t.kind) {
      case Tok::Integer:
      case Tok::Number:
      case Tok::String:
      case Tok::Ident:
      case Tok::Placeholder:
        return true;
      case Tok::Keyword:
        return t.text == "TRUE" || t.text == "FALSE" || t.text == "END";
      case Tok::Op:
        return t.text == ")";
      default:
        return false;
    }
  }

  // Splits the whole text into tokens before any grammar runs. Token references therefore stay
  // valid during parsing, since the vector no longer grows.
  void Scan() {
    const std::string& s = text_;
    size_t i = 0, line_start = 0;
    int line = 1;
    while (i < s.size()) {
      char c = s[i];
      Token t;
      t.line = line;
      t.column = static_cast<int>(i - line_start);
      size_t start = i;
      if (c == '\n') {
        ++line;
        line_start = ++i;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
        continue;
      }
      if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        size_t end = s.find("*/", i + 2);
        if (end == std::string::npos) ErrorAt("syntax error", t.line, t.column, "/*");
        // Newlines inside the comment still count, or later error messages would give the wrong
        // line and column.
        for (size_t k = i; k < end; ++k)
          if (s[k] == '\n') ++line, line_start = k + 1;
        i = end + 2;
        continue;
      }
      if (IsWordStart(static_cast<unsigned char>(c))) {
        while (i < s.size() && IsWordChar(static_cast<unsigned char>(s[i]))) ++i;
        t.raw = s.substr(start, i - start);
        std::string u = Upper(t.raw);
        if (IsKeyword(u)) {
          t.kind = Tok::Keyword;
          t.text = u;
        } else {
          // An identifier keeps its spelling, unlike a keyword; code that compares names folds
          // them itself.
          t.kind = Tok::Ident;
          t.text = t.raw;
        }
      } else if (c == '[' || c == '{') {
        // Everything up to the first closing mark is the name, including spaces and dots, and
        // there is no way to escape that mark. Brackets give an identifier, braces a placeholder
        // to be looked up in the bindings.
        char close = c == '[' ? ']' : '}';
        size_t end = s.find(close, i + 1);
        if (end == std::string::npos) ErrorAt("syntax error", t.line, t.column, std::string(1, c));
        t.kind = c == '[' ? Tok::Ident : Tok::Placeholder;
        t.text = s.substr(i + 1, end - i - 1);
        i = end + 1;
        t.raw = s.substr(start, i - start);
      } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1])) ||
                 ((c == '-' || c == '+') && i + 1 < s.size() && IsDigit(s[i + 1]) &&
                  !EndsOperand())) {
        // This branch has to come before the operator table, which would otherwise split ".5" or a
        // signed number into an operator and a number.
        ScanNumber(i, t);
      } else if (c == '$') {
        ++i;
        while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) ++i;
        t.raw = s.substr(start, i - start);
        int32_t v;
        // A lone $ enters this branch too and is rejected below. The other cases are digits the
        // 32-bit conversion refuses.
        if (i == start + 1 || !SqlTryStrToInt(t.raw, v)) {
          // Values beyond 32 bits still read as a number.
          double d = 0;
          if (i == start + 1) ErrorAt("syntax error", t.line, t.column, t.raw);
          for (size_t k = start + 1; k < i; ++k) {
            char h = s[k];
            // Setting bit 0x20 turns a capital letter into its small form, so F and f both give
            // 15. As an example, $100000000 accumulates to 4294967296.
            int digit = IsDigit(h) ? h - '0' : (h | 0x20) - 'a' + 10;
            d = d * 16 + digit;
          }
          t.kind = Tok::Number;
          t.number = d;
        } else {
          t.kind = Tok::Integer;
          // The cast gives the bits their unsigned reading. A converted value of -1, for instance,
          // becomes 4294967295, which is above INT32_MAX and is therefore stored as a Number.
          t.integer = static_cast<uint32_t>(v);
          if (t.integer > INT32_MAX) {
            t.kind = Tok::Number;
            t.number = static_cast<double>(t.integer);
          }
        }
      } else if (c == '\'' || c == '"') {
        size_t k = i + 1;
        for (;;) {
          // An unclosed string is reported at its opening quote, with at most 20 characters of it
          // in the message.
          if (k >= s.size()) ErrorAt("syntax error", t.line, t.column, s.substr(start, 20));
          if (s[k] == c) {
            if (k + 1 < s.size() && s[k + 1] == c) {
              // A doubled quote is part of the value, so both characters are passed over and the
              // search for the real end goes on.
              k += 2;
              continue;
            }
            break;
          }
          // The token already holds the line where it began; only the tokens after a string with
          // line breaks see the new count.
          if (s[k] == '\n') ++line, line_start = k + 1;
          ++k;
        }
        t.kind = Tok::String;
        t.text = UnquoteLiteral(s.substr(start, k + 1 - start));
        i = k + 1;
        t.raw = s.substr(start, i - start);
      } else if (c == '#') {
        size_t end = s.find('#', i + 1);
        if (end == std::string::npos) ErrorAt("syntax error", t.line, t.column, "#");
        i = end + 1;
        // The length includes both # marks, so at least eight characters are needed between them.
        // #1/1/2020# has exactly ten and is kept; #1/1/99# has eight and yields no token at all.
        if (i - start < 10) continue;  // too short for a date: dropped
        t.raw = s.substr(start, i - start);
        std::string inner = s.substr(start + 1, end - start - 1);
        double serial;
        if (!SqlTryStrToDateTime(inner, serial))
          throw EExpression("'" + inner + "' is not a valid date");
        // A date literal becomes a plain number, so the grammar and the nodes above it treat it as
        // any float.
        t.kind = Tok::Number;
        t.number = serial;
      } else {
        // The first match wins, so the two-character operators must stand before their first
        // characters. With "<" in front, "<=" would be read as "<" and then "=".
        static const char* const kOps[] = {"<>", ">=", "<=", ",", "(", ")", ".", ":",
                                           "=",  ">",  "<",  "+", "-", "*", "/", "^"};
        for (const char* op : kOps) {
          size_t n = std::char_traits<char>::length(op);
          if (s.compare(i, n, op) == 0) {
            t.kind = Tok::Op;
            t.text = op;
            i += n;
            break;
          }
        }
        if (t.kind != Tok::Op) ErrorAt("syntax error", t.line, t.column, std::string(1, c));
        t.raw = t.text;
      }
      tokens_.push_back(std::move(t));
    }
    // The closing End token keeps Cur() valid at the end of the text and gives errors there a
    // position.
    Token end;
    end.line = line;
    end.column = static_cast<int>(s.size() - line_start);
    tokens_.push_back(end);
  }

  // Reads one number starting at i and leaves i just behind it. Digits alone give an Integer if
  // they fit 32 bits; a fraction part gives a Number.
  void ScanNumber(size_t& i, Token& t) {
    const std::string& s = text_;
    size_t start = i;
    if (s[i] == '-' || s[i] == '+') ++i;
    bool leading_digits = IsDigit(s[i]);
    while (i < s.size() && IsDigit(s[i])) ++i;
    bool is_float = false;
    if (leading_digits && i < s.size() && s[i] == '.' &&
        (i + 1 >= s.size() || !IsWordChar(static_cast<unsigned char>(s[i + 1])))) {
      // "1." as the SQL scanner passes it on: a number without fraction digits.
      is_float = true;
      // A dot followed by a letter is not taken: "1.x" leaves the dot to be scanned as an
      // operator. A digit after the dot leads to the next branch instead.
      ++i;
    } else if (i + 1 < s.size() && s[i] == '.' && IsDigit(s[i + 1])) {
      is_float = true;
      ++i;
      while (i < s.size() && IsDigit(s[i])) ++i;
      // Only ".digits" takes an exponent, and it needs its sign.
      if (!leading_digits && i + 2 < s.size() && (s[i] == 'e' || s[i] == 'E') &&
          (s[i + 1] == '+' || s[i + 1] == '-') && IsDigit(s[i + 2])) {
        // So ".5e+3" reads as 500, while "1.5e+3" ends at 1.5 and the e starts a word of its own.
        i += 2;
        while (i < s.size() && IsDigit(s[i])) ++i;
      }
    }
    t.raw = s.substr(start, i - start);
    if (is_float) {
      t.kind = Tok::Number;
      if (!SqlTryStrToFloat(t.raw, t.number)) ErrorAt("syntax error", t.line, t.column, t.raw);
      return;
    }
    // Integers beyond 32 bits become float literals.
    double d = 0;
    SqlTryStrToFloat(t.raw, d);
    // A double holds every 32-bit integer exactly, so the limits are sharp: 2147483647 stays an
    // Integer and 2147483648 becomes a Number.
    if (d >= -2147483648.0 && d <= 2147483647.0) {
      t.kind = Tok::Integer;
      t.integer = static_cast<int64_t>(d);
    } else {
      t.kind = Tok::Number;
      t.number = d;
    }
  }

  // ---- token access

  const Token& Cur() const { return tokens_[pos_]; }
  bool IsOp(const char* op) const { return Cur().kind == Tok::Op && Cur().text == op; }
  bool IsKw(const char* kw) const { return Cur().kind == Tok::Keyword && Cur().text == kw; }
  // Looks ahead without moving. The bound check is needed because k may lie beyond the End token.
  bool IsKwAt(size_t k, const char* kw) const {
    return k < tokens_.size() && tokens_[k].kind == Tok::Keyword && tokens_[k].text == kw;
  }
  void Expect(const char* op) {
    if (!IsOp(op)) SyntaxError("syntax error");
    ++pos_;
  }
  void ExpectKw(const char* kw) {
    if (!IsKw(kw)) SyntaxError("syntax error");
    ++pos_;
  }

  // Guards recursion and tree depth against stack exhaustion.
  struct DepthGuard {
    explicit DepthGuard(TExprParseRun& r) : run(r) {
      // The count is per grammar function, not per parenthesis. One pair of parentheses leads from
      // ParsePrimary through seven guarded functions back to ParsePrimary, so it adds seven
      // levels.
      if (++run.nesting_ > TExprParser::kMaxNesting) run.SyntaxError("yyparse stack overflow");
    }
    ~DepthGuard() { --run.nesting_; }
    TExprParseRun& run;
  };

  // Limits the height of the finished tree, which DepthGuard cannot see. A long chain such as
  // a+a+a is built in a loop without deeper recursion, yet each operator adds a level on the left.
  TExprPtr Checked(TExprPtr e) {
    if (e->Depth() > TExprParser::kMaxDepth) SyntaxError("yyparse stack overflow");
    return e;
  }

  // ---- grammar

  TExprPtr ParseLogical() {
    DepthGuard guard(*this);
    TExprPtr left = ParseComparison();
    for (;;) {
      TOperator op;
      if (IsKw("AND"))
        op = opAnd;
      else if (IsKw("OR"))
        op = opOr;
      else if (IsKw("XOR"))
        op = opXor;
      else
        return left;
      ++pos_;
      TExprPtr right = ParseComparison();
      left = Checked(std::make_unique<TBinaryOp>(op, std::move(left), std::move(right)));
    }
  }

  // Works in a loop, so comparisons can be chained: a = b = c compares the result of a = b with c.
  TExprPtr ParseComparison() {
    DepthGuard guard(*this);
    TExprPtr left = ParseAdditive();
    for (;;) {
      static const std::pair<const char*, TOperator> kRel[] = {
          {"=", opEq}, {"<>", opNEQ}, {"<", opLT}, {">", opGT}, {"<=", opLTE}, {">=", opGTE}};
      bool matched = false;
      for (const auto& [text, op] : kRel) {
        if (IsOp(text)) {
          ++pos_;
          TExprPtr right = ParseAdditive();
          left = Checked(MakeComparison(op, std::move(left), std::move(right)));
          matched = true;
          break;
        }
      }
      if (matched) continue;
      bool negated = false;
      size_t k = pos_;
      // NOT is consumed here only when one of the three predicates follows. Otherwise it stays the
      // current token and the comparison ends before it.
      if (IsKw("NOT") &&
          (IsKwAt(k + 1, "BETWEEN") || IsKwAt(k + 1, "IN") || IsKwAt(k + 1, "LIKE"))) {
        negated = true;
        ++pos_;
      }
      if (IsKw("BETWEEN")) {
        ++pos_;
        TParameterList args;
        args.Add(std::move(left));
        // The bounds are single constants, so the first AND separates them and a later one is left
        // to ParseLogical. In "x BETWEEN 1 AND 5 AND y" the bounds are 1 and 5, and y is the right
        // side of a logical AND.
        args.Add(ParseConstant());
        ExpectKw("AND");
        args.Add(ParseConstant());
        left = Checked(std::make_unique<TBetweenExpr>(std::move(args), negated));
      } else if (IsKw("IN")) {
        ++pos_;
        TParameterList args;
        args.Add(std::move(left));
        Expect("(");
        // Each item is a full expression, and one is required: an empty pair of parentheses is a
        // syntax error.
        args.Add(ParseLogical());
        while (IsOp(",")) {
          ++pos_;
          args.Add(ParseLogical());
        }
        Expect(")");
        left = Checked(std::make_unique<TSQLInPredicateExpr>(std::move(args), negated));
      } else if (IsKw("LIKE")) {
        ++pos_;
        TParameterList args;
        args.Add(std::move(left));
        args.Add(ParseConstant());
        if (IsKw("ESCAPE")) {
          ++pos_;
          // The escape must be a quoted literal; a parameter or placeholder is refused here,
          // although the pattern may be one.
          if (Cur().kind != Tok::String) SyntaxError("syntax error");
          args.Add(std::make_unique<TStringLiteral>(Cur().text));
          ++pos_;
        }
        left = Checked(std::make_unique<TSQLLikeExpr>(std::move(args), negated));
      } else {
        return left;
      }
    }
  }

  // Groups from the left, so 10 - 4 - 3 is (10 - 4) - 3 and gives 3.
  TExprPtr ParseAdditive() {
    DepthGuard guard(*this);
    TExprPtr left = ParseMultiplicative();
    for (;;) {
      TOperator op;
      if (IsOp("+"))
        op = opPlus;
      else if (IsOp("-"))
        op = opMinus;
      else
        return left;
      ++pos_;
      TExprPtr right = ParseMultiplicative();
      left = Checked(std::make_unique<TBinaryOp>(op, std::move(left), std::move(right)));
    }
  }

  // Symbol and word operators have equal rank here and group from the left: 20 DIV 3 * 2 is (20
  // DIV 3) * 2.
  TExprPtr ParseMultiplicative() {
    DepthGuard guard(*this);
    TExprPtr left = ParseUnary();
    for (;;) {
      TOperator op;
      if (IsOp("*"))
        op = opMult;
      else if (IsOp("/"))
        op = opDivide;
      else if (IsKw("DIV"))
        op = opDiv;
      else if (IsKw("MOD"))
        op = opMod;
      else if (IsKw("SHL"))
        op = opShl;
      else if (IsKw("SHR"))
        op = opShr;
      else
        return left;
      ++pos_;
      TExprPtr right = ParseUnary();
      left = Checked(std::make_unique<TBinaryOp>(op, std::move(left), std::move(right)));
    }
  }

  TExprPtr ParseUnary() {
    DepthGuard guard(*this);
    if (IsOp("-") || IsOp("+")) {
      TOperator op = IsOp("-") ? opMinus : opPlus;
      ++pos_;
      // Calling itself allows repeated signs. Powers are parsed below this level, so the sign
      // applies to the whole power in -x^2.
      TExprPtr operand = ParseUnary();
      return Checked(std::make_unique<TUnaryOp>(op, std::move(operand)));
    }
    return ParsePower();
  }

  TExprPtr ParsePower() {
    DepthGuard guard(*this);
    TExprPtr base = ParsePrimary();
    if (IsOp("^")) {
      ++pos_;
      // Going back to ParseUnary allows a sign in the exponent and makes powers group from the
      // right: 2^3^2 is 2^9, which is 512.
      TExprPtr exponent = ParseUnary();  // right-associative
      return Checked(std::make_unique<TBinaryOp>(opExp, std::move(base), std::move(exponent)));
    }
    return base;
  }

  // Accepts one literal, placeholder or named parameter, but no field or function call. A negative
  // number passes because the scanner has already joined the sign to its digits, which requires
  // that no space stands between them.
  TExprPtr ParseConstant() {
    const Token& t = Cur();
    if (t.kind == Tok::Integer || t.kind == Tok::Number || t.kind == Tok::String ||
        t.kind == Tok::Placeholder || IsKw("TRUE") || IsKw("FALSE") || IsOp(":"))
      return ParsePrimary();
    SyntaxError("syntax error");
  }

  TExprPtr ParsePrimary() {
    DepthGuard guard(*this);
    // The reference stays usable after pos_ advances, since advancing does not alter the token
    // vector.
    const Token& t = Cur();
    switch (t.kind) {
      case Tok::Integer:
        ++pos_;
        // The narrowing loses nothing, as the scanner gives the Integer kind only to values within
        // 32 bits.
        return std::make_unique<TIntegerLiteral>(static_cast<int32_t>(t.integer));
      case Tok::Number:
        ++pos_;
        return std::make_unique<TFloatLiteral>(t.number);
      case Tok::String:
        ++pos_;
        return std::make_unique<TStringLiteral>(t.text);
      case Tok::Placeholder:
        ++pos_;
        return Placeholder(t);
      case Tok::Ident:
        return ParseIdentifier();
      case Tok::Keyword:
        return ParseKeywordPrimary();
      case Tok::Op:
        if (t.text == "(") {
          ++pos_;
          TExprPtr e = ParseLogical();
          Expect(")");
          return e;
        }
        if (t.text == ":") {
          ++pos_;
          if (Cur().kind != Tok::Ident) SyntaxError("syntax error");
          std::string name = Cur().text;
          ++pos_;
          // Without a parameter list the name is treated like one that is not in the list, and the
          // same error is raised.
          const TExprValue* v = p_.params_ ? p_.params_->Find(name) : nullptr;
          if (!v)
            throw EExpression(
                SqlFormatMessage("Parameter %s not found in the list of params", name));
          // The node is handed the address of the stored value, so the parameter list must outlive
          // the expression.
          return std::make_unique<TExplicitParamExpr>(v);
        }
        break;
      case Tok::End:
        break;
    }
    SyntaxError("syntax error");
  }

  TExprPtr ParseKeywordPrimary() {
    const Token& t = Cur();
    if (t.text == "TRUE" || t.text == "FALSE") {
      ++pos_;
      return std::make_unique<TBooleanLiteral>(t.text == "TRUE");
    }
    if (t.text == "NOT") {
      ++pos_;
      // Only one operand is taken, so NOT a = b is read as (NOT a) = b. Parentheses are needed to
      // negate the comparison.
      TExprPtr operand = (IsOp("-") || IsOp("+")) ? ParseUnary() : ParsePrimary();
      return Checked(std::make_unique<TUnaryOp>(opNot, std::move(operand)));
    }
    // This table serves both cast forms, so a type added here works as a function and after CAST
    // ... AS alike. Its name must also be in kKeywords, or the scanner would yield an identifier.
    static const std::pair<const char*, TExprType> kCasts[] = {
        {"STRING", ttString}, {"FLOAT", ttFloat}, {"INTEGER", ttInteger}, {"BOOLEAN", ttBoolean}};
    for (const auto& [name, type] : kCasts) {
      if (t.text == name) {
        ++pos_;
        Expect("(");
        TParameterList args;
        args.Add(ParseLogical());
        Expect(")");
        return std::make_unique<TTypeCast>(std::move(args), type);
      }
    }
    if (t.text == "CAST") {
      ++pos_;
      Expect("(");
      TParameterList args;
      args.Add(ParseLogical());
      // AS is a reserved word and no operator, so the expression before it ends there by itself.
      ExpectKw("AS");
      for (const auto& [name, type] : kCasts) {
        if (IsKw(name)) {
          ++pos_;
          Expect(")");
          return std::make_unique<TTypeCast>(std::move(args), type);
        }
      }
      SyntaxError("syntax error");
    }
    if (t.text == "IF") {
      ++pos_;
      Expect("(");
      TParameterList args;
      args.Add(ParseLogical());
      Expect(",");
      args.Add(ParseLogical());
      Expect(",");
      args.Add(ParseLogical());
      Expect(")");
      return std::make_unique<TConditional>(std::move(args));
    }
    if (t.text == "CASE") {
      ++pos_;
      TParameterList whens, thens;
      TExprPtr else_expr;
      // At least one WHEN is required, directly after CASE, so a CASE with a selector value is a
      // syntax error. Each pass adds one condition and one result, which keeps both lists the same
      // length.
      do {
        ExpectKw("WHEN");
        whens.Add(ParseLogical());
        ExpectKw("THEN");
        thens.Add(ParseLogical());
      } while (IsKw("WHEN"));
      if (IsKw("ELSE")) {
        ++pos_;
        else_expr = ParseLogical();
      }
      ExpectKw("END");
      return Checked(std::make_unique<TCaseWhenElseExpr>(std::move(whens), std::move(thens),
                                                         std::move(else_expr)));
    }
    SyntaxError("syntax error");
  }

  // Looks for the name among values, slots, subqueries and texts. The Bind methods keep a name in
  // one kind at a time, so the order of these tests does not change the result.
  TExprPtr Placeholder(const Token& t) {
    if (p_.bindings_) {
      if (const TExprValue* v = p_.bindings_->FindValue(t.text))
        return std::make_unique<TBoundConstant>(*v);
      // A slot passes on its address, unlike the bound value above, which is passed by reference
      // to the object itself.
      if (const TExprValue* slot = p_.bindings_->FindSlot(t.text))
        return std::make_unique<TExplicitParamExpr>(slot);
      if (const TSubqueryValues* values = p_.bindings_->FindSubquery(t.text))
        return std::make_unique<TSubqueryRef>(*values);
      if (const std::string* text = p_.bindings_->FindText(t.text)) {
        // The text is parsed as a separate expression and acts as if in parentheses: with {a}
        // bound to "1+2", {a}*3 gives 9. Sharing p_ collects its tables and flags with the outer
        // ones, and passing the nesting on stops a text that refers to itself from recursing
        // without end.
        TExprParseRun sub(p_, *text, nesting_ + 1);
        return Checked(sub.Run());
      }
    }
    throw EExpression(SqlFormatMessage("Unknown Identifier %s", t.raw));
  }

  TExprPtr ParseIdentifier() {
    std::string table, name = Cur().text;
    ++pos_;
    // Only one dot is taken, so a name has at most a table and a field part. The dot counts only
    // when an identifier follows.
    if (IsOp(".") && pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].kind == Tok::Ident) {
      table = name;
      name = tokens_[pos_ + 1].text;
      pos_ += 2;
    }
    bool has_args = false;
    TParameterList args;
    if (IsOp("(")) {
      // Set even for empty parentheses, because Resolve distinguishes NOW from NOW().
      has_args = true;
      ++pos_;
      if (!IsOp(")")) {
        args.Add(ParseLogical());
        while (IsOp(",")) {
          ++pos_;
          args.Add(ParseLogical());
        }
      }
      Expect(")");
    }
    return Checked(Resolve(table, name, has_args, std::move(args)));
  }

  // IDFunc and the function table.
  TExprPtr Resolve(const std::string& table, const std::string& name, bool has_args,
                   TParameterList args) {
    TFieldResolver* analizer = p_.analizer_;
    std::string upper = Upper(name);
    int argc = args.Count();
    // A qualified name without parentheses is settled entirely in this block: it ends in a node or
    // an error and never reaches the program functions. The order matters too, since a result set
    // column wins over a table field of the same name.
    if (analizer && !table.empty() && !has_args) {
      if (TFieldSource* column = analizer->FindResultSetColumn(table + "." + name))
        return std::make_unique<TResultSetFieldExpr>(column);
      if (!analizer->HasDataSet(table))
        throw EExpression(SqlFormatMessage("DataSet %s doesn't exists", table));
      TFieldSource* field = analizer->FindField(table, name);
      if (!field) throw EExpression(SqlFormatMessage("Field Name %s not found", name));
      // Counts the references per table, with the name in capitals so that different spellings add
      // to one entry.
      p_.tables_read_[Upper(table)]++;
      // Keeps the first field met that belongs to the base table; later ones do not replace it.
      if (!p_.base_field_ && Upper(analizer->BaseTable()) == Upper(table)) p_.base_field_ = field;
      return std::make_unique<TFieldExpr>(field, table, name);
    }
    if (table.empty()) {
      // The functions in this block are tried before the program's hook, so the program cannot
      // redefine them. A call with another argument count falls through and may still be accepted
      // by the hook.
      if (upper == "NOW" && !has_args) {
        p_.volatile_ = true;
        return std::make_unique<TNowExpr>();
      }
      if (upper == "SQLTRIM" && argc == 3) {
        p_.volatile_ = true;
        return std::make_unique<TSQLTrimExpr>(std::move(args));
      }
      // The types are those the argument nodes report while parsing, so a text argument is refused
      // here even if its value looks like a number.
      if ((upper == "ROUNDDEC" || upper == "TRUNCDEC") && argc == 2 &&
          (args[0]->GetExprType() == ttFloat || args[0]->GetExprType() == ttInteger) &&
          args[1]->GetExprType() == ttInteger) {
        p_.volatile_ = true;
        return std::make_unique<TRoundDecExpr>(std::move(args), upper == "ROUNDDEC");
      }
      if (upper == "ISNULL" && argc == 2) {
        p_.volatile_ = true;
        return std::make_unique<TISNULLExpr>(std::move(args));
      }
      if (!analizer && p_.table_ && !has_args) {
        if (TFieldSource* field = p_.table_->FindFilterField(name))
          return std::make_unique<TFilterFieldExpr>(field);
      }
    }
    // The hook sees capitals, with the table in front when one was written: orders.total(1) is
    // offered as ORDERS.TOTAL.
    std::string identifier = table.empty() ? upper : Upper(table) + "." + upper;
    // Both the pointer and the function behind it are tested, because calling an empty
    // std::function throws.
    if (analizer && p_.udf_check_ && *p_.udf_check_) {
      // These defaults stand when the hook accepts without setting them: a string result of
      // maximum length 0 that is not a date.
      TExprType type = ttString;
      int max_len = 0;
      TDateTimeType dt = dttNotDateTime;
      bool accept = false;
      (*p_.udf_check_)(identifier, args, type, max_len, dt, accept);
      if (accept) {
        p_.volatile_ = true;
        return std::make_unique<TUDFExpr>(std::move(args), identifier, p_.udf_solve_, type, max_len,
                                          dt);
      }
    }
    if (table.empty()) {
      // Comes after the hook, so a program function may replace a built-in one of the same name.
      // The arguments are still intact at this point, as they are moved only once a hook has
      // accepted.
      if (TExprPtr e = BuiltIn(upper, args)) return e;
    }
    throw EExpression(SqlFormatMessage("Unknown Identifier %s", identifier));
  }

  // Returns null for an unknown name and then leaves args untouched; a match moves them into the
  // node, except for NULL, which ignores them. Argument counts are not examined here. The name
  // must already be in capitals.
  static TExprPtr BuiltIn(const std::string& n, TParameterList& args) {
    static const std::pair<const char*, TSF> kString[] = {
        {"UPPER", sfUpper}, {"LOWER", sfLower},   {"COPY", sfCopy},     {"SUBSTRING", sfCopy},
        {"POS", sfPos},     {"CHARINDEX", sfPos}, {"LENGTH", sfLength}, {"LTRIM", sfLTrim},
        {"RTRIM", sfRTrim}, {"TRIM", sfTrim}};
    for (const auto& [name, kind] : kString)
      if (n == name) return std::make_unique<TStringExpression>(std::move(args), kind);
    static const std::pair<const char*, TMF> kMath[] = {
        {"TRUNC", mfTrunc}, {"ROUND", mfRound}, {"ABS", mfAbs}, {"ARCTAN", mfArcTan},
        {"COS", mfCos},     {"SIN", mfSin},     {"EXP", mfExp}, {"FRAC", mfFrac},
        {"INT", mfInt},     {"LN", mfLn},       {"PI", mfPi},   {"SQR", mfSqr},
        {"SQRT", mfSqrt},   {"POWER", mfPower}};
    for (const auto& [name, kind] : kMath)
      if (n == name) return std::make_unique<TMathExpression>(std::move(args), kind);
    static const std::pair<const char*, TDecodeKind> kDecode[] = {
        {"YEAR", dkYear}, {"MONTH", dkMonth}, {"DAY", dkDay},  {"HOUR", dkHour},
        {"MIN", dkMin},   {"SEC", dkSec},     {"MSEC", dkMSec}};
    for (const auto& [name, kind] : kDecode)
      if (n == name) return std::make_unique<TDecodeDateTimeExpr>(std::move(args), kind);
    if (n == "LEFT") return std::make_unique<TLeftExpr>(std::move(args));
    if (n == "RIGHT") return std::make_unique<TRightExpr>(std::move(args));
    if (n == "ASCII") return std::make_unique<TASCIIExpr>(std::move(args));
    if (n == "FORMATDATETIME") return std::make_unique<TFormatDateTimeExpr>(std::move(args));
    if (n == "FORMATFLOAT") return std::make_unique<TFormatFloatExpr>(std::move(args));
    if (n == "FORMAT") return std::make_unique<TFormatExpr>(std::move(args));
    if (n == "DECODE") return std::make_unique<TDecodeExpr>(std::move(args));
    // One class serves both names, and the comparison in the call sets its direction flag.
    if (n == "MINOF" || n == "MAXOF")
      return std::make_unique<TMinMaxOfExpr>(std::move(args), n == "MINOF");
    if (n == "SQLLIKE" || n == "SQLNOTLIKE")
      return std::make_unique<TSQLLikeExpr>(std::move(args), n == "SQLNOTLIKE");
    if (n == "NULL") return std::make_unique<TNULLValueExpr>();
    return nullptr;
  }

  TExprParser& p_;
  const std::string& text_;
  int nesting_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
};

// ---- TQueryParams, TExprBindings

void TQueryParams::SetValue(const std::string& name, TExprValue value) {
  // Names are stored in capitals and Find folds its argument the same way, so :Id and :ID mean one
  // parameter. Setting a name again overwrites its value.
  values_[Upper(name)] = std::move(value);
}

const TExprValue* TQueryParams::Find(const std::string& name) const {
  auto it = values_.find(Upper(name));
  return it == values_.end() ? nullptr : &it->second;
}

// Each Bind method calls this first, so a name has one kind of binding at a time. Names are used
// as given here, with no case folding, unlike in TQueryParams.
void TExprBindings::Unbind(const std::string& name) {
  values_.erase(name);
  texts_.erase(name);
  slots_.erase(name);
  subqueries_.erase(name);
}

void TExprBindings::BindValue(const std::string& name, TExprValue value) {
  Unbind(name);
  values_[name] = std::move(value);
}

void TExprBindings::BindText(const std::string& name, std::string expression_text) {
  Unbind(name);
  texts_[name] = std::move(expression_text);
}

const TExprValue* TExprBindings::FindValue(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? nullptr : &it->second;
}

void TExprBindings::BindSlot(const std::string& name, const TExprValue* slot) {
  Unbind(name);
  // Only the pointer is stored, so the value must stay alive while the binding or an expression
  // built from it is in use.
  slots_[name] = slot;
}

void TExprBindings::BindSubquery(const std::string& name, const TSubqueryValues* values) {
  Unbind(name);
  subqueries_[name] = values;
}

const TSubqueryValues* TExprBindings::FindSubquery(const std::string& name) const {
  auto it = subqueries_.find(name);
  // Null means that the name has no subquery bound, or that it was bound to a null pointer.
  return it == subqueries_.end() ? nullptr : it->second;
}

const TExprValue* TExprBindings::FindSlot(const std::string& name) const {
  auto it = slots_.find(name);
  return it == slots_.end() ? nullptr : it->second;
}

const std::string* TExprBindings::FindText(const std::string& name) const {
  auto it = texts_.find(name);
  return it == texts_.end() ? nullptr : &it->second;
}

void TExprBindings::Clear() {
  values_.clear();
  texts_.clear();
  slots_.clear();
  subqueries_.clear();
}

// ---- TExprParser

void TExprParser::ParseExpression(const std::string& text) {
  // The old results are dropped before parsing starts, so after an exception expression_ is empty
  // rather than left over from the previous text. The other members may then hold what was found
  // before the error.
  expression_.reset();
  tables_read_.clear();
  volatile_ = false;
  base_field_ = nullptr;
  TExprParseRun run(*this, text, 0);
  expression_ = run.Run();
}

// Removes the outer quotes and halves doubled ones: 'it''s' becomes it's. Text shorter than two
// characters, or not enclosed in a matching pair, comes back unchanged.
std::string UnquoteLiteral(const std::string& literal) {
  if (literal.size() < 2) return literal;
  const char quote = literal.front();
  if ((quote != '\'' && quote != '"') || literal.back() != quote) return literal;
  std::string value;
  value.reserve(literal.size() - 2);
  // The condition stops before the closing quote and also keeps the look at literal[k + 1] within
  // bounds.
  for (size_t k = 1; k + 1 < literal.size(); ++k) {
    value += literal[k];
    if (literal[k] == quote && literal[k + 1] == quote) ++k;  // a doubled quote is one quote
  }
  return value;
}

// Expects text[i] to be the opening quote and returns the index just after the closing one. For
// 'a''b' followed by a space, with i at 0, the doubled quote is skipped and the result is 6.
size_t QuotedEnd(const std::string& text, size_t i) {
  const char quote = text[i];
  size_t k = i + 1;
  while (k < text.size()) {
    if (text[k] == quote) {
      if (k + 1 < text.size() && text[k + 1] == quote) {
        k += 2;
        continue;
      }
      break;
    }
    ++k;
  }
  // Without a closing quote k has reached the end, and the limit keeps the result at text.size().
  return std::min(k + 1, text.size());
}

std::string ReplaceFieldMarkers(const std::string& text,
                                const std::function<std::string(const std::string&)>& replace) {
  // Copies the text and puts the result of replace in place of each marker of the form \f"name".
  // If replace returns X for Qty, \f"Qty" > 5 becomes X > 5.
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // Quoted text is copied whole, so a marker inside a string literal is left alone. The quote of
    // a real marker is not caught here, since the scan meets its backslash first.
    if (c == '\'' || c == '"') {
      const size_t end = QuotedEnd(text, i);
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    if (c == '\\' && i + 2 < text.size() && text[i + 1] == 'f' && text[i + 2] == '"') {
      size_t k = i + 3;
      std::string name;
      while (k < text.size() && text[k] != '"') {
        // A bracketed part is copied with its brackets, and a quote inside it does not end the
        // name. An unclosed bracket takes the rest of the text.
        if (text[k] == '[') {
          size_t close = text.find(']', k);
          if (close == std::string::npos) close = text.size() - 1;
          name.append(text, k, close - k + 1);
          k = close + 1;
        } else {
          name += text[k++];
        }
      }
      out += replace(name);
      // The limit matters when the closing quote is absent and k already stands at the end.
      i = std::min(k + 1, text.size());
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// Replaces each DummyDate(x) outside quotes by x, so DummyDate(D1) > 5 becomes D1 > 5. The name is
// matched with exact case.
std::string StripDateWrappers(const std::string& text) {
  static const std::string kWrapper = "DummyDate(";
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\'' || c == '"') {
      const size_t end = QuotedEnd(text, i);
      out.append(text, i, end - i);
      i = end;
      continue;
    }
    if (text.compare(i, kWrapper.size(), kWrapper) == 0) {
      // The content ends at the first closing parenthesis, so nested ones are not paired. With
      // none at all, the wrapper is copied like ordinary text.
      size_t close = text.find(')', i + kWrapper.size());
      if (close != std::string::npos) {
        out.append(text, i + kWrapper.size(), close - i - kWrapper.size());
        i = close + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}
