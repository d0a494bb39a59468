// Tokenizer and parser of the table expression language.
#include "engine/expr_parser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dataset/date_time.h"
#include "engine/dbf_table.h"
#include "engine/expr_internal.h"
#include "platform/case_map.h"
#include "platform/codepage.h"

using namespace expr_detail;

// ---- tokens ----------------------------------------------------------------------

enum class TTok {
  // Also the scanner's state before the first token, so that a leading minus or digit can start a
  // number.
  End,
  // A bare word: a field, function, constant or logical operator, told apart in ParsePrimary and
  // IsWord. The dotted forms such as .AND. and .T. arrive as the same kind.
  Symbol,
  // A name in square brackets. The parser takes it as a field without looking at keywords, so [OR]
  // can name a column.
  Name,
  Literal,
  LParen,
  RParen,
  EQ,
  NE,
  GE,
  LE,
  GT,
  LT,
  Add,
  Sub,
  Mul,
  Div,
  Comma,
  Like,
  IsNull,
  IsNotNull,
  In
};

struct TDBFExprParser::TToken {
  TTok kind = TTok::End;
  std::string text;  // symbol / name / literal text as written
  TValue value;      // literals
  // Separates quoted text from numbers and unquoted dates, which share the kind Literal.
  bool string_literal = false;
};

// Cuts the text into tokens on demand. Besides the position it remembers the kind of the last
// token, because a minus can only be read correctly by what came before it.
class TDBFExprParser::TScanner {
 public:
  explicit TScanner(const std::string& s) : s_(s) {}

  // Once the text is used up, further calls go on returning End, so the parser may look ahead
  // freely.
  TToken Next() {
    TToken t;
    SkipBlanks();
    if (pos_ + 1 < s_.size() && s_[pos_] == '/' && s_[pos_ + 1] == '*') {
      const size_t end = s_.find("*/", pos_ + 2);
      if (end == std::string::npos) Fail("Unterminated comment");
      pos_ = end + 2;
      SkipBlanks();
    }
    if (pos_ >= s_.size()) {
      prev_ = TTok::End;
      return t;
    }
    const unsigned char c = static_cast<unsigned char>(s_[pos_]);
    const size_t start = pos_;
    if (c == '!') {
      ++pos_;
      t.kind = TTok::Symbol;
      t.text = "NOT";
    } else if (c == '"' || c == '\'') {
      std::string v;
      ++pos_;
      for (;;) {
        if (pos_ >= s_.size()) Fail("Unterminated string constant");
        // A doubled quote inside the string stands for one: 'it''s' has the value it's. The other
        // kind of quote needs no doubling.
        if (static_cast<unsigned char>(s_[pos_]) == c) {
          if (pos_ + 1 < s_.size() && static_cast<unsigned char>(s_[pos_ + 1]) == c) {
            v += static_cast<char>(c);
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        v += s_[pos_++];
      }
      // The value is cut to 256 bytes, while text keeps the whole literal as written for error
      // messages.
      if (v.size() > 256) v.resize(256);
      t.kind = TTok::Literal;
      t.text = s_.substr(start, pos_ - start);
      t.value = TValue::FromString(v);
      t.string_literal = true;
    } else if (c == '[') {
      const size_t end = s_.find(']', pos_ + 1);
      if (end == std::string::npos) Fail("Unterminated field name");
      t.kind = TTok::Name;
      // Taken up to the first closing bracket and without the brackets themselves, so a name may
      // contain blanks.
      t.text = s_.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
    } else if ((c == '-' || std::isdigit(c)) && !AfterOperand()) {
      // Reached when no operand precedes: in A = -1 the minus belongs to the number, while in A -1
      // it follows an operand and becomes Sub further down.
      ++pos_;
      // Signs are part of the run, which keeps 2010-01-01 and 1E-5 in one piece; a subtraction
      // after a number therefore needs a blank before its minus. strchr also finds the terminating
      // zero, hence the separate test for it.
      while (pos_ < s_.size() && std::strchr("+-.0123456789Ee", s_[pos_]) && s_[pos_] != '\0')
        ++pos_;
      t.text = s_.substr(start, pos_ - start);
      if (t.text == "-") {
        t.kind = TTok::Sub;  // a minus before a parenthesis or a name: negation
      } else {
        t.kind = TTok::Literal;
        // 01.01.2010 or 2010-01-01 unquoted is a date: no number is written so.
        double serial = 0;
        // The number test comes first, so 1.5 stays a number and is not offered to the date
        // parser.
        t.value = !IsNumberText(t.text) && TryParseDateText(t.text, serial)
                      ? TValue::FromDate(serial)
                      : ParseNumber(t.text);
      }
    } else if (c == '.') {
      ++pos_;
      while (
          pos_ < s_.size() &&
          (std::isalnum(static_cast<unsigned char>(s_[pos_])) || std::strchr(".[]_", s_[pos_])) &&
          s_[pos_] != '\0')
        ++pos_;
      // The run is compared as a whole: .T. becomes the word TRUE, and what is not one of the
      // known words must be a number, as .5 is.
      const std::string word = Upper(s_.substr(start, pos_ - start));
      if (word == ".T.") {
        t.kind = TTok::Symbol;
        t.text = "TRUE";
      } else if (word == ".F.") {
        t.kind = TTok::Symbol;
        t.text = "FALSE";
      } else if (word == ".AND." || word == ".OR." || word == ".XOR." || word == ".NOT.") {
        t.kind = TTok::Symbol;
        // Strips the two dots: .AND. has 5 characters, and 3 from position 1 give AND.
        t.text = word.substr(1, word.size() - 2);
      } else {
        double d;
        if (!TextToFloat(word, d)) Fail("Invalid filter expression character: '.'");
        t.kind = TTok::Literal;
        t.text = word;
        t.value = TValue::FromFloat(d);
      }
    } else if (std::isalpha(c) || c == '_' || (c >= 0x81 && c <= 0xFE)) {
      ++pos_;
      while (pos_ < s_.size()) {
        const unsigned char d = static_cast<unsigned char>(s_[pos_]);
        // Dots and brackets belong to the word, so a name such as A.B stays one token.
        if (d < 0x80 && (std::isalnum(d) || d == '.' || d == '[' || d == ']' || d == '_'))
          ++pos_;
        else
          break;
      }
      t.text = s_.substr(start, pos_ - start);
      const std::string up = Upper(t.text);
      if (up == "LIKE") {
        t.kind = TTok::Like;
      } else if (up == "IN") {
        t.kind = TTok::In;
      } else if (up == "IS") {
        // The words after IS are fetched by calling Next again, so IS NULL and IS NOT NULL each
        // reach the parser as a single token. The prev_ set by those inner calls is overwritten at
        // the end of this one.
        const size_t save = pos_;
        TToken a = Next();
        if (a.kind == TTok::Symbol && Upper(a.text) == "NULL") {
          t.kind = TTok::IsNull;
        } else if (a.kind == TTok::Symbol && Upper(a.text) == "NOT") {
          TToken b = Next();
          if (!(b.kind == TTok::Symbol && Upper(b.text) == "NULL")) Fail("Invalid use of keyword");
          t.kind = TTok::IsNotNull;
        } else {
          pos_ = save;
          Fail("Invalid use of keyword");
        }
        t.text = s_.substr(start, pos_ - start);
      } else {
        t.kind = TTok::Symbol;
      }
    } else {
      ++pos_;
      switch (c) {
        case '(':
          t.kind = TTok::LParen;
          break;
        case ')':
          t.kind = TTok::RParen;
          break;
        case ',':
          t.kind = TTok::Comma;
          break;
        case '+':
          t.kind = TTok::Add;
          break;
        case '-':
          t.kind = TTok::Sub;
          break;
        case '*':
          t.kind = TTok::Mul;
          break;
        case '/':
          t.kind = TTok::Div;
          break;
        case '=':
          t.kind = TTok::EQ;
          break;
        case '<':
          // The two-character operators are tried before the plain one; otherwise <= would fall
          // apart into < and =.
          if (pos_ < s_.size() && s_[pos_] == '=') {
            ++pos_;
            t.kind = TTok::LE;
          } else if (pos_ < s_.size() && s_[pos_] == '>') {
            ++pos_;
            t.kind = TTok::NE;
          } else {
            t.kind = TTok::LT;
          }
          break;
        case '>':
          if (pos_ < s_.size() && s_[pos_] == '=') {
            ++pos_;
            t.kind = TTok::GE;
          } else {
            t.kind = TTok::GT;
          }
          break;
        default:
          Fail("Invalid filter expression character: '" + std::string(1, static_cast<char>(c)) +
               "'");
      }
      t.text = s_.substr(start, pos_ - start);
    }
    // Remembered for AfterOperand in the next call.
    prev_ = t.kind;
    return t;
  }

 private:
  // Characters below '!' count as blanks, which covers tabs, line ends and other control
  // characters as well as the space.
  void SkipBlanks() {
    while (pos_ < s_.size() && static_cast<unsigned char>(s_[pos_]) < '!') ++pos_;
  }
  bool AfterOperand() const {
    return prev_ == TTok::Literal || prev_ == TTok::Name || prev_ == TTok::Symbol ||
           prev_ == TTok::RParen;
  }
  static bool IsNumberText(const std::string& text) {
    double d;
    return TextToFloat(text, d);
  }
  // 42 gives an integer and 1.5 a float. A whole number beyond 32 bits, such as 3000000000, first
  // has to pass as a float text and is then still returned as an integer if the conversion accepts
  // it.
  static TValue ParseNumber(const std::string& text) {
    int64_t i;
    if (TextToInteger(text, i) && i >= INT32_MIN && i <= INT32_MAX) return TValue::FromInteger(i);
    double d;
    if (!TextToFloat(text, d)) Fail("'" + text + "' is not a valid floating point value");
    if (TextToInteger(text, i)) return TValue::FromInteger(i);
    return TValue::FromFloat(d);
  }
  // A reference, not a copy: the text must outlive the scanner. Compile keeps to this by using its
  // builder as a local.
  const std::string& s_;
  size_t pos_ = 0;
  TTok prev_ = TTok::End;
};

// ---- parser ----------------------------------------------------------------------

class TDBFExprParser::TBuilder {
 public:
  // Loads the first token. From then on tok_ is the one token of lookahead: a parse method starts
  // with tok_ on its first token and leaves it on the first one that is not its own.
  TBuilder(TDataSet& ds, const std::string& text, TParserOptions po)
      : ds_(ds), scanner_(text), po_(po) {
    Advance();
  }

  // Starts at the loosest operator and descends: OR, AND, NOT, comparison, addition,
  // multiplication, primary. What is left over after that, such as B in A = 1 B, is an error.
  std::unique_ptr<TDBFExprNode> Parse() {
    auto root = ParseOr();
    if (tok_.kind != TTok::End) Fail("Filter expression incorrectly terminated");
    return root;
  }

 private:
  using Node = std::unique_ptr<TDBFExprNode>;

  void Advance() { tok_ = scanner_.Next(); }
  std::string Describe() const {
    return tok_.kind == TTok::End ? "nothing" : "'" + tok_.text + "'";
  }
  // Keywords match in either case. Bracketed names have another token kind and do not match.
  bool IsWord(const char* w) const { return tok_.kind == TTok::Symbol && Upper(tok_.text) == w; }

  // Sets no data type. The caller has to assign one before the node becomes an operand, because
  // the checks further up read it.
  static Node MakeOp(TExprOperator op, Node l, Node r) {
    auto n = std::make_unique<TDBFExprNode>();
    n->Kind = TExprNodeKind::enOperator;
    n->Operator = op;
    n->Left = std::move(l);
    n->Right = std::move(r);
    return n;
  }

  // A literal NULL passes wherever a boolean is required.
  static void RequireBoolean(const TDBFExprNode& n) {
    if (n.DataType != TExprData::edBoolean && n.DataType != TExprData::edNull)
      Fail("Type mismatch in expression");
  }

  // Repeats instead of recursing, so A OR B OR C becomes (A OR B) OR C.
  Node ParseOr() {
    Node l = ParseAnd();
    while (IsWord("OR")) {
      Advance();
      Node r = ParseAnd();
      RequireBoolean(*l);
      RequireBoolean(*r);
      l = MakeOp(TExprOperator::toOR, std::move(l), std::move(r));
      l->DataType = TExprData::edBoolean;
      l->DataSize = 1;
    }
    return l;
  }

  Node ParseAnd() {
    Node l = ParseNot();
    while (IsWord("AND")) {
      Advance();
      Node r = ParseNot();
      RequireBoolean(*l);
      RequireBoolean(*r);
      l = MakeOp(TExprOperator::toAND, std::move(l), std::move(r));
      l->DataType = TExprData::edBoolean;
      l->DataSize = 1;
    }
    return l;
  }

  // Binds tighter than AND but looser than a comparison: NOT A = 1 AND B means (NOT (A = 1)) AND
  // B. The operand starts at the comparison level, so a second NOT directly after the first needs
  // parentheses.
  Node ParseNot() {
    if (IsWord("NOT")) {
      Advance();
      Node operand = ParseComparison();
      RequireBoolean(*operand);
      Node n = MakeOp(TExprOperator::toNOT, std::move(operand), nullptr);
      n->DataType = TExprData::edBoolean;
      n->DataSize = 1;
      return n;
    }
    return ParseComparison();
  }

  // LIKE accepts memo fields and refuses blobs; the other comparisons refuse both. Differences
  // between the remaining types are not checked here.
  static void CheckComparable(const TDBFExprNode& l, const TDBFExprNode& r, TExprOperator op) {
    const bool lob_l = l.DataType == TExprData::edMemo || l.DataType == TExprData::edBlob;
    const bool lob_r = r.DataType == TExprData::edMemo || r.DataType == TExprData::edBlob;
    if (op == TExprOperator::toLIKE) {
      if (l.DataType == TExprData::edBlob || r.DataType == TExprData::edBlob)
        Fail("Type mismatch in expression");
      return;
    }
    if (lob_l || lob_r) Fail("Type mismatch in expression");
  }

  // Handles one comparison without repeating: in A = B = C the second sign is left over and the
  // expression is rejected. If no comparison follows, the arithmetic value is returned as it is.
  Node ParseComparison() {
    Node l = ParseAdd();
    TExprOperator op = TExprOperator::toNOTHING;
    switch (tok_.kind) {
      case TTok::EQ:
        op = TExprOperator::toEQ;
        break;
      case TTok::NE:
        op = TExprOperator::toNE;
        break;
      case TTok::GE:
        op = TExprOperator::toGE;
        break;
      case TTok::LE:
        op = TExprOperator::toLE;
        break;
      case TTok::GT:
        op = TExprOperator::toGT;
        break;
      case TTok::LT:
        op = TExprOperator::toLT;
        break;
      case TTok::Like:
        op = TExprOperator::toLIKE;
        break;
      case TTok::IsNull:
      case TTok::IsNotNull: {
        // No CheckComparable on this path, so memo and blob fields can be tested for NULL too.
        const auto which =
            tok_.kind == TTok::IsNull ? TExprOperator::toISBLANK : TExprOperator::toNOTBLANK;
        Advance();
        Node n = MakeOp(which, std::move(l), nullptr);
        n->DataType = TExprData::edBoolean;
        n->DataSize = 1;
        return n;
      }
      case TTok::In: {
        Advance();
        if (tok_.kind != TTok::LParen) Fail("'(' expected but " + Describe() + " found");
        Advance();
        if (tok_.kind == TTok::RParen) Fail("IN predicate list may not be empty");
        // The tested value becomes Left and the list goes into Args; Right stays empty. From here
        // on l has been moved from, which is why the checks use n->Left.
        Node n = MakeOp(TExprOperator::toIN, std::move(l), nullptr);
        for (;;) {
          // Items are parsed at the arithmetic level, so they can be calculations but need
          // parentheses to hold a comparison.
          Node item = ParseAdd();
          CheckComparable(*n->Left, *item, TExprOperator::toIN);
          n->Args.push_back(std::move(item));
          if (tok_.kind == TTok::Comma) {
            Advance();
            continue;
          }
          if (tok_.kind != TTok::RParen) Fail("')' or ',' expected but " + Describe() + " found");
          Advance();
          break;
        }
        n->DataType = TExprData::edBoolean;
        n->DataSize = 1;
        return n;
      }
      default:
        return l;
    }
    Advance();
    Node r = ParseAdd();
    CheckComparable(*l, *r, op);
    Node n = MakeOp(op, std::move(l), std::move(r));
    n->DataType = TExprData::edBoolean;
    n->DataSize = 1;
    return n;
  }

  // Result type of arithmetic, or a type mismatch.
  static void TypeArithmetic(TDBFExprNode& n) {
    const TDBFExprNode& l = *n.Left;
    const TDBFExprNode& r = *n.Right;
    const TExprData a = l.DataType, b = r.DataType;
    const TExprOperator op = n.Operator;
    // NULL takes on the type of the other side, so the result type is known even though the value
    // is not.
    if (a == TExprData::edNull || b == TExprData::edNull) {
      n.DataType = a == TExprData::edNull ? b : a;
      n.DataSize = std::max(l.DataSize, r.DataSize);
      return;
    }
    if (IsNumeric(a) && IsNumeric(b)) {
      // Division is typed as float even for two integers, so 7 / 2 is not cut to a whole number by
      // its type.
      n.DataType =
          (a == TExprData::edFloat || b == TExprData::edFloat || op == TExprOperator::toDIV)
              ? TExprData::edFloat
              : TExprData::edInteger;
      n.DataSize = std::max(l.DataSize, r.DataSize);
      n.Decimals = std::max(l.Decimals, r.Decimals);
      return;
    }
    if (op == TExprOperator::toADD && (a == TExprData::edString || a == TExprData::edMemo) &&
        (b == TExprData::edString || b == TExprData::edMemo)) {
      n.DataType = TExprData::edString;
      // Joined text can be as long as both parts: sizes 10 and 5 give 15.
      n.DataSize = l.DataSize + r.DataSize;
      return;
    }
    if (op == TExprOperator::toADD &&
        ((IsDateKind(a) && IsNumeric(b)) || (IsNumeric(a) && IsDateKind(b)))) {
      // Date plus number works in either order and is typed as a date with time, while date minus
      // number just below stays a plain date. Number minus date matches none of the rules and
      // fails.
      n.DataType = TExprData::edDateTime;
      n.DataSize = 14;
      return;
    }
    if (op == TExprOperator::toSUB && IsDateKind(a) && IsNumeric(b)) {
      n.DataType = TExprData::edDate;
      n.DataSize = 8;
      return;
    }
    if (op == TExprOperator::toSUB && IsDateKind(a) && IsDateKind(b)) {
      // The difference of two dates is a number and not a date.
      n.DataType = TExprData::edFloat;
      n.DataSize = 10;
      return;
    }
    if ((op == TExprOperator::toADD || op == TExprOperator::toSUB) &&
        ((l.StringConstant && IsNumeric(b)) || (r.StringConstant && IsNumeric(a)))) {
      // A quoted constant combined with a number is typed as a date with time, which admits
      // '01.01.2010' + 1. A string field in the same place is refused, because StringConstant is
      // set for literals alone.
      n.DataType = TExprData::edDateTime;
      n.DataSize = 14;
      return;
    }
    if (op == TExprOperator::toSUB && a == TExprData::edString && IsDateKind(b)) {
      n.DataType = TExprData::edFloat;
      n.DataSize = 10;
      return;
    }
    Fail("Type mismatch in expression");
  }

  // Groups from the left: 10 - 3 - 2 is (10 - 3) - 2 = 5. Each step is typed at once, as the next
  // one depends on its type.
  Node ParseAdd() {
    Node l = ParseMul();
    while (tok_.kind == TTok::Add || tok_.kind == TTok::Sub) {
      const auto op = tok_.kind == TTok::Add ? TExprOperator::toADD : TExprOperator::toSUB;
      Advance();
      Node r = ParseMul();
      l = MakeOp(op, std::move(l), std::move(r));
      TypeArithmetic(*l);
    }
    return l;
  }

  Node ParseMul() {
    Node l = ParsePrimary();
    while (tok_.kind == TTok::Mul || tok_.kind == TTok::Div) {
      const auto op = tok_.kind == TTok::Mul ? TExprOperator::toMUL : TExprOperator::toDIV;
      Advance();
      Node r = ParsePrimary();
      l = MakeOp(op, std::move(l), std::move(r));
      // Tested before TypeArithmetic, which lets NULL adopt the other side's type and would
      // otherwise accept 'x' * NULL as a string.
      if (!(IsNumeric(l->Left->DataType) || l->Left->DataType == TExprData::edNull) ||
          !(IsNumeric(l->Right->DataType) || l->Right->DataType == TExprData::edNull))
        Fail("Type mismatch in expression");
      TypeArithmetic(*l);
    }
    return l;
  }

  static Node Constant(TValue v, TExprData type, int size) {
    auto n = std::make_unique<TDBFExprNode>();
    n->Kind = TExprNodeKind::enConst;
    n->Data = std::move(v);
    n->DataType = type;
    n->DataSize = size;
    return n;
  }

  // Looks the field up in upper case but reports it as written. The node keeps a plain pointer to
  // the field, so the compiled tree must not be used after the dataset has destroyed its fields.
  Node FieldNode(const std::string& name) {
    TField* f = ds_.FindField(Upper(name));
    if (!f) Fail("Field '" + name + "' not found");
    auto n = std::make_unique<TDBFExprNode>();
    n->Kind = TExprNodeKind::enField;
    n->Field = f;
    n->DataType = DataOfField(*f);
    n->DataSize = f->Size();
    n->Decimals = f->Precision();
    // Dates, times and booleans get fixed sizes instead of the field's own, equal to those the
    // functions in TypeFunction declare. This keeps sizes comparable when expressions are
    // combined.
    switch (n->DataType) {
      case TExprData::edDate:
        n->DataSize = 8;
        break;
      case TExprData::edTime:
        n->DataSize = 6;
        break;
      case TExprData::edDateTime:
        n->DataSize = 14;
        break;
      case TExprData::edBoolean:
        n->DataSize = 1;
        break;
      case TExprData::edInteger:
      case TExprData::edFloat:
        // A numeric field without a declared size is given 20, so that sizes derived from it do
        // not become 0.
        if (n->DataSize <= 0) n->DataSize = 20;
        break;
      default:
        break;
    }
    return n;
  }

  Node ParsePrimary() {
    // Every nesting (parentheses, negation, function arguments) passes here; a bound on it
    // keeps a text of thousands of "(" from overflowing the stack of this descent.
    if (nesting_ >= kMaxNesting) Fail("Expression nested too deeply");
    // Counts back in its destructor, so the depth is right on each return and also when Fail
    // throws. The call entered at depth 199 is still accepted, and the next one inside it is
    // refused.
    struct TNesting {
      int& n;
      explicit TNesting(int& depth) : n(++depth) {}
      ~TNesting() { --n; }
    } nesting(nesting_);
    switch (tok_.kind) {
      case TTok::Literal: {
        Node n;
        if (tok_.string_literal) {
          // Measured on the value and not on the text, so quotes and doubled quotes do not count.
          const int size = static_cast<int>(tok_.value.Bytes().size());
          n = Constant(tok_.value, TExprData::edString, size);
          n->StringConstant = true;
        } else if (tok_.value.Kind() == TValueKind::Date) {
          n = Constant(tok_.value, TExprData::edDate, 8);
        } else if (tok_.value.Kind() == TValueKind::Integer) {
          n = Constant(tok_.value, TExprData::edInteger, static_cast<int>(tok_.text.size()));
        } else {
          n = Constant(tok_.value, TExprData::edFloat, static_cast<int>(tok_.text.size()));
          // For 12.50 the text has 5 characters and the dot is at 2, so there are 5 - 2 - 1 = 2
          // decimals. A number with an exponent gets none, since its digits after the dot do not
          // tell the scale.
          const size_t dot = tok_.text.find('.');
          if (dot != std::string::npos && tok_.text.find_first_of("Ee") == std::string::npos)
            n->Decimals = static_cast<int>(tok_.text.size() - dot - 1);
        }
        Advance();
        return n;
      }
      case TTok::Name: {
        const std::string name = tok_.text;
        Advance();
        return FieldNode(name);
      }
      case TTok::LParen: {
        Advance();
        // Starts again at the loosest level. The parentheses leave no node behind; the shape of
        // the tree carries the grouping.
        Node n = ParseOr();
        if (tok_.kind != TTok::RParen) Fail("')' expected but " + Describe() + " found");
        Advance();
        return n;
      }
      case TTok::Sub: {  // negation of a parenthesised expression or a field
        Advance();
        // Takes just a primary, so the minus binds tighter than multiplication: -A * B is (-A) *
        // B.
        Node operand = ParsePrimary();
        if (!IsNumeric(operand->DataType) && operand->DataType != TExprData::edNull)
          Fail("Type mismatch in expression");
        Node n = MakeOp(TExprOperator::toNEG, std::move(operand), nullptr);
        n->DataType = n->Left->DataType;
        n->DataSize = n->Left->DataSize;
        n->Decimals = n->Left->Decimals;
        return n;
      }
      case TTok::Symbol: {
        const std::string word = Upper(tok_.text);
        const std::string written = tok_.text;
        // Moves on first, because the next token decides what the word means.
        Advance();
        const int fn = FindFunction(word);
        // A function name counts as one only before an opening parenthesis, so a field with the
        // same name can be used bare.
        if (fn >= 0 && tok_.kind == TTok::LParen) return ParseFunction(fn, word);
        if (word == "NULL") return Constant(TValue::Null(), TExprData::edNull, 0);
        if (word == "TRUE") return Constant(TValue::FromBoolean(true), TExprData::edBoolean, 1);
        if (word == "FALSE") return Constant(TValue::FromBoolean(false), TExprData::edBoolean, 1);
        // An operator word where an operand is due is reported as such and not as an unknown
        // field. A field of that name can be written in brackets.
        if (word == "AND" || word == "OR" || word == "NOT" || word == "XOR")
          Fail("Expression expected but '" + written + "' found");
        return FieldNode(written);
      }
      default:
        Fail("Expression expected but " + Describe() + " found");
    }
  }

  // Entered with tok_ on the opening parenthesis and left behind the closing one.
  Node ParseFunction(int fn, const std::string& name) {
    auto n = std::make_unique<TDBFExprNode>();
    n->Kind = TExprNodeKind::enFunc;
    n->Function = fn;
    n->FunctionName = name;
    Advance();  // "("
    // The star of COUNT(*) arrives as the multiplication token. It is skipped without creating an
    // argument, so the call ends up like COUNT().
    if (fn == fCOUNT && tok_.kind == TTok::Mul) {
      Advance();
      if (tok_.kind != TTok::RParen) Fail("')' expected but " + Describe() + " found");
      Advance();
    } else if (tok_.kind == TTok::RParen) {
      Advance();
    } else {
      for (;;) {
        // Arguments start at the OR level, so a condition can be passed directly, as IIF needs.
        n->Args.push_back(ParseOr());
        if (tok_.kind == TTok::Comma) {
          Advance();
          continue;
        }
        if (tok_.kind != TTok::RParen) Fail("')' or ',' expected but " + Describe() + " found");
        Advance();
        break;
      }
    }
    TypeFunction(*n);
    return n;
  }

  // Argument checks and the result type and size of a function.
  void TypeFunction(TDBFExprNode& n) {
    const int fn = n.Function;
    const size_t argc = n.Args.size();
    // The range test relies on the aggregate functions being numbered consecutively from fSUM to
    // fCOUNT.
    if (fn >= fSUM && fn <= fCOUNT && !(po_ & poAggregate))
      Fail("Aggregate expressions not allowed in filters");
    const bool no_arguments = fn == fDELETED || fn == fRECNO;  // they read the record itself
    // From here on the first argument exists, except for the four functions named here, so the
    // cases below may use Args[0] without another test.
    if (argc == 0 && fn != fGETDATE && fn != fCOUNT && !no_arguments)
      Fail("Type mismatch in expression");
    if (argc > 0 && no_arguments) Fail("Type mismatch in expression");
    // A missing argument has size 0, so optional ones can be added up without a check.
    auto arg_size = [&](size_t i) { return i < argc ? n.Args[i]->DataSize : 0; };
    // Gives a length that is already known while compiling: a literal argument, held within 0 to
    // 65535, so -5 counts as 0. For a field, a calculation or NULL the fallback is used.
    auto const_int = [&](size_t i, int fallback) {
      if (i < argc && n.Args[i]->Kind == TExprNodeKind::enConst && !n.Args[i]->Data.IsNull())
        return static_cast<int>(std::clamp<int64_t>(n.Args[i]->Data.AsInteger(), 0, 65535));
      return fallback;
    };
    // Text is the default result; the cases that set no DataType rely on it.
    n.DataType = TExprData::edString;
    switch (fn) {
      case fUPPER:
      case fLOWER:
      case fANSIUPPER:
      case fANSILOWER:
      case fALLTRIM:
      case fLTRIM:
      case fTRIMLEFT:
      case fRTRIM:
      case fTRIM:
      case fTRIMRIGHT:
        n.DataSize = arg_size(0);
        break;
      case fSUBSTR:
      case fSUBSTRING:
        if (argc < 2 || argc > 3)
          Fail("TDBFExprParser.Execute: Incorrect number of arguments in SUBSTR call.");
        // With a field of size 20, SUBSTR(F, 5, 3) has size 3 and SUBSTR(F, 5) has 20 - 5 + 1 =
        // 16. A start beyond the end gives 0 and not a negative size.
        n.DataSize =
            argc == 3 ? const_int(2, arg_size(0)) : std::max(0, arg_size(0) - const_int(1, 1) + 1);
        break;
      case fLEFT:
      case fRIGHT:
        if (argc != 2) Fail("Type mismatch in expression");
        n.DataSize = const_int(1, arg_size(0));
        break;
      case fSTUFF:
        if (argc < 3 || argc > 4)
          Fail("TDBFExprParser.Execute: Incorrect number of arguments in STUFF call.");
        // The upper bound is the source plus the inserted text; characters removed are not
        // subtracted. With three arguments the second part is 0.
        n.DataSize = arg_size(0) + arg_size(3);
        break;
      case fSTRTRAN:
        if (argc < 2 || argc > 5)
          Fail("TDBFExprParser.Execute: Incorrect number of arguments in STRTRAN call.");
        n.DataSize = arg_size(0);
        break;
      case fPADR:
      case fPADL:
      case fPADC:
        if (argc < 2 || argc > 3) Fail("Type mismatch in expression");
        n.DataSize = const_int(1, arg_size(0));
        break;
      case fSPACE:
        n.DataSize = const_int(0, 0);
        break;
      case fSTR:
        if (argc > 3) Fail("Type mismatch in expression");
        if (!IsNumeric(n.Args[0]->DataType) && n.Args[0]->DataType != TExprData::edNull)
          Fail("Type mismatch in expression");
        // The width comes from a literal second argument, or is 10 if that is not a literal. With
        // one argument the width of the number itself is used, and 10 if that is unknown.
        n.DataSize = argc >= 2 ? const_int(1, 10) : (arg_size(0) > 0 ? arg_size(0) : 10);
        n.Decimals = argc >= 3 ? const_int(2, 0) : n.Args[0]->Decimals;
        break;
      case fSTRZERO:
        if (argc > 3) Fail("Type mismatch in expression");
        n.DataSize = argc >= 2 ? const_int(1, 10) : 10;
        n.Decimals = argc >= 3 ? const_int(2, 0) : 0;
        break;
      case fVAL:
        n.DataType = TExprData::edFloat;
        n.DataSize = 20;
        n.Decimals = 4;
        break;
      case fDTOS:
        n.DataSize = 8;
        break;
      case fDTTOS:
        n.DataSize = 14;
        break;
      case fYEAR:
      case fMONTH:
      case fDAY:
      case fHOUR:
      case fMINUTE:
      case fSECOND:
        n.DataType = TExprData::edInteger;
        n.DataSize = fn == fYEAR ? 4 : 2;
        break;
      case fDATE:
        n.DataType = TExprData::edDate;
        n.DataSize = 8;
        break;
      case fTIME:
        n.DataType = TExprData::edTime;
        n.DataSize = 6;
        break;
      case fGETDATE:
        // Without an argument the result has a time part; with one it is a plain date.
        n.DataType = argc ? TExprData::edDate : TExprData::edDateTime;
        n.DataSize = argc ? 8 : 14;
        break;
      case fIIF:
      case fIF: {
        if (argc != 3) Fail("Type mismatch in expression");
        RequireBoolean(*n.Args[0]);
        const TDBFExprNode& a = *n.Args[1];
        const TDBFExprNode& b = *n.Args[2];
        // The first branch decides the type unless it is NULL: IIF(A, NULL, 5) is an integer. Size
        // and decimals take the larger of both, so either branch fits.
        n.DataType = a.DataType != TExprData::edNull ? a.DataType : b.DataType;
        n.DataSize = std::max(a.DataSize, b.DataSize);
        n.Decimals = std::max(a.Decimals, b.Decimals);
        break;
      }
      case fDESCEND: {
        const TDBFExprNode& a = *n.Args[0];
        // Dates turn into integers here; other types keep their own.
        n.DataType = IsDateKind(a.DataType) ? TExprData::edInteger : a.DataType;
        n.DataSize = a.DataSize;
        n.Decimals = a.Decimals;
        break;
      }
      case fDELETED:
        n.DataType = TExprData::edBoolean;
        n.DataSize = 1;
        break;
      case fRECNO:
        n.DataType = TExprData::edInteger;
        n.DataSize = 10;
        break;
      case fSUM:
      case fMIN:
      case fMAX:
      case fAVG:
        // An average is a float even over integers, while SUM, MIN and MAX keep the type of their
        // argument.
        n.DataType = fn == fAVG ? TExprData::edFloat : n.Args[0]->DataType;
        n.DataSize = n.Args[0]->DataSize;
        n.Decimals = n.Args[0]->Decimals;
        break;
      case fCOUNT:
        n.DataType = TExprData::edInteger;
        n.DataSize = 10;
        break;
      default:
        break;
    }
  }

  TDataSet& ds_;
  TScanner scanner_;
  TParserOptions po_;
  static constexpr int kMaxNesting = 200;
  int nesting_ = 0;
  TToken tok_;
};

// ---- compile ---------------------------------------------------------------------

TDBFExprParser::TDBFExprParser(TDataSet& dataset) : dataset_(dataset) {}
TDBFExprParser::~TDBFExprParser() = default;

// The old tree is discarded before anything else, so a text that fails to compile leaves the
// parser without a tree and not with the previous one.
void TDBFExprParser::Compile(const std::string& text, TFilterOptions fo, TParserOptions po) {
  root_.reset();
  text_ = text;
  filter_options_ = fo;
  // The extended syntax is switched on whatever the caller passes.
  parser_options_ = po | poExtSyntax;
  // Case-insensitive work follows the page the table's code page byte names, else the
  // system's as it is now.
  const auto* table = dynamic_cast<const TDbfTable*>(&dataset_);
  codepage_ =
      table ? CodePagePairForLanguageDriver(table->Header().CodePage()).ansi : AnsiCodePage();
  // The builder is needed just for parsing; the finished tree belongs to root_.
  TBuilder b(dataset_, text, parser_options_);
  root_ = b.Parse();
}

void TDBFExprParser::SetExprParams(const std::string& text, TFilterOptions filter_options,
                                   TParserOptions parser_options, const std::string&) {
  Compile(text, filter_options, parser_options);
  // A filter has to yield a boolean. An expression typed as NULL is refused as well, although NULL
  // is accepted as an operand inside one.
  if (root_->DataType != TExprData::edBoolean) {
    root_.reset();
    throw EDatabaseError("Incorrectly formed filter expression");
  }
  // A trial run on the current record, so that errors which appear only during evaluation are
  // reported now and not in the middle of a scan. Without a record there is nothing to evaluate,
  // and such errors appear later.
  if (dataset_.Active() && !dataset_.IsEmpty()) {
    try {
      Execute();
    } catch (...) {
      // Dropped before the exception goes on, so a rejected filter cannot be executed afterwards.
      root_.reset();
      throw;
    }
  }
}

void TDBFExprParser::SetExprParams1(const std::string& text, TFilterOptions filter_options,
                                    TParserOptions parser_options, const std::string&) {
  // For expressions of other types: there is no boolean check and no trial run, so a result such
  // as text or a number is accepted here.
  Compile(text, filter_options, parser_options);
}
