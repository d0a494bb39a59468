/*
 * Turns a filter text into a tree of conditions once, then tests that tree against whatever record
 * the dataset stands on. The parser descends by precedence, from OR to AND to a parenthesis or
 * single condition, and converts each constant while parsing, so a test only reads fields and
 * compares. Conditions hold field pointers found by name in the dataset, so the dataset and its
 * fields must outlive the filter. Errors in the text surface as EFoxError from the constructor,
 * never as a half-built filter.
 */
#include "provider/fox_filter.h"

#include <cctype>
#include <cstdio>

#include "provider/fox_errors.h"
#include "provider/fox_functions.h"
#include "provider/fox_text.h"
#include "sql/sql_convert.h"

namespace {

enum class TOp { Eq, Ne, Lt, Gt, Le, Ge, Like };

// Drops blanks and zero bytes at the end only, so a field value padded to its width, "AB   ",
// equals the constant 'AB'; leading blanks still count.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

bool IsNumberField(const TField& f) {
  return IsIntegerType(f.DataType()) || IsFloatType(f.DataType()) ||
         f.DataType() == TFieldType::ftAutoInc;
}

}  // namespace

// A leaf does not own its field, while a joining node owns both children. Join() sets both, so
// Test() follows them without a null check.
struct TFoxFilter::Node {
  // A condition (field set) or AND/OR of two nodes.
  bool is_and = false;
  std::unique_ptr<Node> left, right;
  TField* field = nullptr;
  TOp op = TOp::Eq;
  enum { kText, kNumber, kDate, kBool, kNull } kind = kText;
  std::string text;  // upper case for kText
  // The constant of kNumber, and also the day serial of kDate.
  double number = 0;
  bool boolean = false;
  // Set only by TextValue() for LIKE; the other text comparisons use `text`.
  std::unique_ptr<TFoxWildcard> like;

  bool Test() const {
    if (!field) return is_and ? left->Test() && right->Test() : left->Test() || right->Test();
    const TValue v = field->Value();
    // For "= NULL" the left side is true, so a null value passes; for "<> NULL" it is false, so a
    // value that is not null passes.
    if (kind == kNull) return (op == TOp::Eq) == v.IsNull();
    // This has to stand before the conversions below. It also means that "QTY <> 5" rejects a
    // record whose QTY is null.
    if (v.IsNull()) return false;  // NULL passes only "= NULL" and "<> NULL"
    int cmp = 0;
    switch (kind) {
      case kText: {
        // Folds the field just as TextValue() folded the constant; changing one side alone would
        // break equality.
        const std::string s = FoxUpper(TrimRight(v.AsString()));
        if (op == TOp::Like) return like->Matches(s);
        cmp = s.compare(text);
        break;
      }
      case kNumber: {
        const double d = v.AsFloat();
        cmp = d < number ? -1 : d > number ? 1 : 0;
        break;
      }
      case kDate: {
        // The constant is made from year, month and day alone, so a time of day in the field makes
        // it greater than its own date.
        const double d = v.AsDateTime();
        cmp = d < number ? -1 : d > number ? 1 : 0;
        break;
      }
      case kBool:
        // Tells only equal from different; there is no order between TRUE and FALSE.
        cmp = v.AsBoolean() == boolean ? 0 : 1;
        break;
      default:
        break;
    }
    switch (op) {
      case TOp::Eq:
        return cmp == 0;
      case TOp::Ne:
        return cmp != 0;
      case TOp::Lt:
        return cmp < 0;
      case TOp::Gt:
        return cmp > 0;
      case TOp::Le:
        return cmp <= 0;
      case TOp::Ge:
        return cmp >= 0;
      default:
        return false;
    }
  }
};

namespace {

class TFilterParser {
 public:
  TFilterParser(const std::string& text, TDataSet& ds) : s_(text), ds_(ds) {}

  std::unique_ptr<TFoxFilter::Node> Parse() {
    auto node = Or();
    Blanks();
    // Or() stops at the first thing it can't use, so a leftover is an error: "A = 1 )" fails here
    // at the ")".
    if (i_ < s_.size()) Fail("unexpected \"" + s_.substr(i_) + "\"");
    return node;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw EFoxError("Filter \"" + s_ + "\": " + what);
  }
  void Blanks() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  // The next word (letters, digits, "_"), not consumed.
  std::string PeekWord() {
    // Callers rely on this: after it, adding the word's length to i_ lands right behind the word.
    Blanks();
    size_t k = i_;
    // Bytes from 0x80 up count as letters, so field names with national characters stay whole
    // without brackets.
    while (k < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[k])) || s_[k] == '_' ||
                             static_cast<unsigned char>(s_[k]) >= 0x80))
      ++k;
    return s_.substr(i_, k - i_);
  }
  // Compares a whole word, so a name such as ORDERS is not taken for OR. `word` must be given in
  // upper case; nothing but blanks is consumed when it differs.
  bool Keyword(const char* word) {
    const std::string w = PeekWord();
    if (FoxUpper(w) != word) return false;
    i_ += w.size();
    return true;
  }

  std::unique_ptr<TFoxFilter::Node> Join(bool is_and, std::unique_ptr<TFoxFilter::Node> l,
                                         std::unique_ptr<TFoxFilter::Node> r) {
    auto n = std::make_unique<TFoxFilter::Node>();
    n->is_and = is_and;
    n->left = std::move(l);
    n->right = std::move(r);
    return n;
  }
  // In "A OR B AND C" the first And() takes A and stops at OR, and the second takes "B AND C"
  // whole, which gives OR(A, AND(B, C)). Repeated operators group from the left.
  std::unique_ptr<TFoxFilter::Node> Or() {
    auto node = And();
    while (Keyword("OR")) node = Join(false, std::move(node), And());
    return node;
  }
  std::unique_ptr<TFoxFilter::Node> And() {
    auto node = Term();
    while (Keyword("AND")) node = Join(true, std::move(node), Term());
    return node;
  }
  std::unique_ptr<TFoxFilter::Node> Term() {
    Blanks();
    if (i_ < s_.size() && s_[i_] == '(') {
      ++i_;
      auto node = Or();
      Blanks();
      if (i_ >= s_.size() || s_[i_] != ')') Fail("a \")\" is missing");
      ++i_;
      return node;
    }
    return Condition();
  }

  std::unique_ptr<TFoxFilter::Node> Condition() {
    auto n = std::make_unique<TFoxFilter::Node>();
    Blanks();
    std::string name;
    // Brackets allow names with blanks or other characters PeekWord() would stop at; the text
    // between them is used exactly as written.
    if (i_ < s_.size() && s_[i_] == '[') {
      const size_t end = s_.find(']', i_);
      if (end == std::string::npos) Fail("a \"]\" is missing");
      name = s_.substr(i_ + 1, end - i_ - 1);
      i_ = end + 1;
    } else {
      name = PeekWord();
      i_ += name.size();
    }
    if (name.empty())
      Fail(i_ < s_.size() ? "a field name is expected at \"" + s_.substr(i_) + "\""
                          : "a condition is missing");
    n->field = ds_.FindField(name);
    if (!n->field) Fail("unknown field \"" + name + "\"");
    // The operator must be known before the value, because Value() and its helpers choose the
    // conversion and refuse some kinds by n.op.
    n->op = Operator();
    Value(*n);
    return n;
  }

  TOp Operator() {
    Blanks();
    // Two-character operators come first; otherwise "<=" would match "<" and leave "=" to be read
    // as the value.
    static const struct {
      const char* text;
      TOp op;
    } kOps[] = {{"<>", TOp::Ne}, {"<=", TOp::Le}, {">=", TOp::Ge}, {"!=", TOp::Ne},
                {"=", TOp::Eq},  {"<", TOp::Lt},  {">", TOp::Gt}};
    for (const auto& o : kOps)
      if (s_.compare(i_, std::char_traits<char>::length(o.text), o.text) == 0) {
        i_ += std::char_traits<char>::length(o.text);
        return o.op;
      }
    if (Keyword("LIKE")) return TOp::Like;
    Fail("a comparison (=, <>, <, >, <=, >= or LIKE) is expected" +
         (i_ < s_.size() ? " at \"" + s_.substr(i_) + "\"" : std::string()));
  }

  void Value(TFoxFilter::Node& n) {
    Blanks();
    if (i_ >= s_.size()) Fail("a value is missing");
    const char c = s_[i_];
    if (c == '\'' || c == '"') {
      // There is no escape for the quote: the text ends at the next one of the same sort, so a
      // text holding ' has to stand between " marks.
      const size_t end = s_.find(c, i_ + 1);
      if (end == std::string::npos) Fail("a quote is not closed");
      const std::string text = s_.substr(i_ + 1, end - i_ - 1);
      i_ = end + 1;
      TextValue(n, text);
      return;
    }
    if (c == '#') {
      const size_t end = s_.find('#', i_ + 1);
      if (end == std::string::npos) Fail("a date is not closed with \"#\"");
      const std::string text = s_.substr(i_ + 1, end - i_ - 1);
      i_ = end + 1;
      DateValue(n, text);
      return;
    }
    const std::string w = PeekWord();
    const std::string u = FoxUpper(w);
    if (u == "NULL") {
      i_ += w.size();
      if (n.op != TOp::Eq && n.op != TOp::Ne) Fail("NULL takes = or <> only");
      n.kind = TFoxFilter::Node::kNull;
      return;
    }
    if (u == "TRUE" || u == "FALSE") {
      i_ += w.size();
      n.kind = TFoxFilter::Node::kBool;
      n.boolean = u == "TRUE";
      return;
    }
    // Takes a sign, digits and points but no exponent: of "1E5" only "1" is read, and Parse() then
    // reports "E5" as unexpected.
    size_t k = i_;
    if (k < s_.size() && (s_[k] == '-' || s_[k] == '+')) ++k;
    while (k < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[k])) || s_[k] == '.')) ++k;
    double number = 0;
    if (k == i_ || !SqlTryStrToFloat(s_.substr(i_, k - i_), number))
      Fail("a quoted text, a number, a #date#, TRUE, FALSE or NULL is expected at \"" +
           s_.substr(i_) + "\"");
    i_ = k;
    if (n.op == TOp::Like) Fail("LIKE takes a quoted pattern");
    n.kind = TFoxFilter::Node::kNumber;
    n.number = number;
    // Boolean fields take a number too; Test() then compares their AsFloat().
    if (!IsNumberField(*n.field) && n.field->DataType() != TFieldType::ftBoolean)
      Fail("field " + n.field->FieldName() + " does not hold numbers");
  }

  // A quoted constant follows the type of its field, so that '10' on a number field compares by
  // value: 9 < 10 holds, while as texts "9" comes after "10". LIKE keeps the text form for every
  // field type.
  void TextValue(TFoxFilter::Node& n, const std::string& text) {
    if (IsDateTimeType(n.field->DataType()) && n.op != TOp::Like) {
      DateValue(n, text);
      return;
    }
    if (IsNumberField(*n.field) && n.op != TOp::Like) {
      if (!SqlTryStrToFloat(text, n.number))
        Fail("\"" + text + "\" is not a number for field " + n.field->FieldName());
      n.kind = TFoxFilter::Node::kNumber;
      return;
    }
    n.kind = TFoxFilter::Node::kText;
    n.text = FoxUpper(TrimRight(text));
    if (n.op == TOp::Like) {
      // 'Sm%' becomes "SM*". A "?" is left alone and so matches one character in TFoxWildcard.
      std::string pattern = FoxUpper(text);
      for (char& ch : pattern)
        if (ch == '%') ch = '*';
      n.like = std::make_unique<TFoxWildcard>(TrimRight(pattern));
    }
  }

  void DateValue(TFoxFilter::Node& n, const std::string& text) {
    int y = 0, m = 0, d = 0;
    double serial = 0;
    // The first scan may leave some numbers behind when it fails, but the second counts only if it
    // sets all three again.
    const bool iso = std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) == 3;
    const bool us = !iso && std::sscanf(text.c_str(), "%d/%d/%d", &m, &d, &y) == 3;
    if ((!iso && !us) || !SqlTryEncodeDate(y, m, d, serial))
      Fail("\"" + text + "\" is not a date (yyyy-mm-dd or mm/dd/yyyy)");
    if (n.op == TOp::Like) Fail("LIKE takes a quoted pattern");
    n.kind = TFoxFilter::Node::kDate;
    n.number = serial;
  }

  const std::string& s_;
  TDataSet& ds_;
  size_t i_ = 0;
};

}  // namespace

// The parser keeps only a reference to `text` and lives no longer than this expression. It returns
// a root or throws, so Accepts() needs no null check.
TFoxFilter::TFoxFilter(const std::string& text, TDataSet& dataset)
    : root_(TFilterParser(text, dataset).Parse()) {}

// Defined here because unique_ptr can delete a Node only where the type is complete.
TFoxFilter::~TFoxFilter() = default;

bool TFoxFilter::Accepts() const {
  return root_->Test();
}
