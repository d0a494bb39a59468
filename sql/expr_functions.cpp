// Built-in function nodes: argument checks, evaluation and max strings.
#include "sql/expr_functions.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/case_map.h"
#include "platform/codepage.h"
#include "sql/sql_convert.h"
#include "sql/sql_errors.h"

namespace {

// Evaluates the built-in functions of an expression tree: a node holds its arguments in params_
// and computes a result when a typed getter asks for text, a float, an integer or a boolean.
// Getters that do not fit the node's own type are mostly handed to TExpression. GetMaxString is a
// parallel path that yields a text of the greatest expected length instead of the value. String
// and math nodes check their arguments on evaluation, while nodes such as IF, CASE and DECODE do
// so on construction. Results are not kept, so a repeated read evaluates the arguments again.
[[noreturn]] void InvalidParameter(const char* name) {
  throw EExpression(SqlFormatMessage("Invalid parameter to %s", name));
}

// Substring by 1-based start and count: the start is clamped to 1, a count past the end
// stops at the end.
std::string Copy(const std::string& s, int64_t start, int64_t count) {
  // Clamping the start does not shorten the count: start 0 and count 2 on abcdef give ab.
  if (start < 1) start = 1;
  int64_t len = static_cast<int64_t>(s.size());
  if (start > len || count <= 0) return "";
  // Compared by subtraction, so that start + count is never formed and cannot overflow. For
  // abcdef, start 5 and count 9, the count becomes 2.
  if (count > len - start + 1) count = len - start + 1;
  return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

bool IsTrimmed(char c) {
  // Control characters are trimmed as well as blanks. Without the cast, bytes from 128 up would be
  // negative where char is signed, and would be trimmed too.
  return static_cast<unsigned char>(c) <= ' ';
}

std::string TrimLeft(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && IsTrimmed(s[i])) ++i;
  return s.substr(i);
}

std::string TrimRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && IsTrimmed(s[n - 1])) --n;
  return s.substr(0, n);
}

// Upper and lower case by the rules of the system's ANSI code page.
std::string ChangeCase(std::string s, bool upper) {
  static const int codepage = SystemCodePagePair().ansi;
  if (upper)
    AnsiUpperInPlace(s, codepage);
  else
    AnsiLowerInPlace(s, codepage);
  return s;
}

const char* StringFunctionName(TSF kind) {
  // The enum value is the index, so the order must follow TSF; the math names below depend on TMF
  // in the same way.
  static const char* const kNames[] = {"UPPER",  "LOWER", "COPY",  "POS",
                                       "LENGTH", "LTRIM", "RTRIM", "TRIM"};
  return kNames[kind];
}

const char* MathFunctionName(TMF kind) {
  static const char* const kNames[] = {"TRUNC", "ROUND", "ABS", "ARCTAN", "COS", "SIN",  "EXP",
                                       "FRAC",  "INT",   "LN",  "PI",     "SQR", "SQRT", "POWER"};
  return kNames[kind];
}

double FloatPower(double x, double y) {
  // The result goes through the logarithm, so the base must be above zero even for whole
  // exponents. The negated test also refuses NaN, which x <= 0 would let through.
  if (!(x > 0)) throw EExpression("Invalid floating point operation");
  return std::exp(y * std::log(x));
}

TExprValue ReadAs(TExpression* e, TExprType type) {
  switch (type) {
    case ttString:
      return TExprValue::String(e->GetAsString());
    case ttFloat:
      return TExprValue::Float(e->GetAsFloat());
    case ttInteger:
      return TExprValue::Integer(e->GetAsInteger());
    case ttBoolean:
      return TExprValue::Boolean(e->GetAsBoolean());
  }
  return {};
}

// Equality of two nodes compared in the given type.
bool EqualAs(TExpression* a, TExpression* b, TExprType type) {
  switch (type) {
    case ttString:
      return a->GetAsString() == b->GetAsString();
    case ttFloat:
      return a->GetAsFloat() == b->GetAsFloat();
    case ttInteger:
      return a->GetAsInteger() == b->GetAsInteger();
    case ttBoolean:
      return a->GetAsBoolean() == b->GetAsBoolean();
  }
  return false;
}

// a <= b in the given type.
bool NotAboveAs(TExpression* a, TExpression* b, TExprType type) {
  switch (type) {
    case ttString:
      // Text is ordered by bytes and not by language rules: "10" comes before "9", and "Z" before
      // "a".
      return a->GetAsString() <= b->GetAsString();
    case ttFloat:
      return a->GetAsFloat() <= b->GetAsFloat();
    case ttInteger:
      return a->GetAsInteger() <= b->GetAsInteger();
    case ttBoolean:
      return a->GetAsBoolean() <= b->GetAsBoolean();
  }
  return false;
}

}  // namespace

TFunction::TFunction(TParameterList params) : params_(std::move(params)) {
  // Reads params_ because params has been moved from. A node with children outside params_, such
  // as CASE, must call SetDepthFrom for those itself.
  for (int i = 0; i < params_.Count(); ++i) SetDepthFrom(params_[i]);
}

// ---- String functions

void TStringExpression::Check() {
  // The getters that use parameters call this first, so a wrong argument count raises on the first
  // read and the code after it can index the parameters.
  int expected = kind_ == sfCopy ? 3 : kind_ == sfPos ? 2 : 1;
  if (ParamCount() != expected) InvalidParameter(StringFunctionName(kind_));
  if (kind_ == sfCopy && (!Param(1)->CanReadAs(ttInteger) || !Param(2)->CanReadAs(ttInteger)))
    InvalidParameter(StringFunctionName(kind_));
}

TExprType TStringExpression::GetExprType() {
  return kind_ == sfPos || kind_ == sfLength ? ttInteger : ttString;
}

std::string TStringExpression::GetMaxString() {
  Check();
  switch (kind_) {
    case sfCopy:
      // Start and count are evaluated for real, but applied to the longest source text: 20
      // characters with start 3 and count 5 give 5.
      return Copy(Param(0)->GetMaxString(), Param(1)->GetAsInteger(), Param(2)->GetAsInteger());
    case sfPos:
    case sfLength:
      return TExpression::GetMaxString();
    default:
      return Param(0)->GetMaxString();
  }
}

std::string TStringExpression::GetAsString() {
  Check();
  switch (kind_) {
    case sfUpper:
      return ChangeCase(Param(0)->GetAsString(), true);
    case sfLower:
      return ChangeCase(Param(0)->GetAsString(), false);
    case sfCopy:
      return Copy(Param(0)->GetAsString(), Param(1)->GetAsInteger(), Param(2)->GetAsInteger());
    case sfLTrim:
      return TrimLeft(Param(0)->GetAsString());
    case sfRTrim:
      return TrimRight(Param(0)->GetAsString());
    case sfTrim:
      return TrimLeft(TrimRight(Param(0)->GetAsString()));
    case sfPos:
    case sfLength:
      return TExpression::GetAsString();
  }
  return "";
}

int32_t TStringExpression::GetAsInteger() {
  Check();
  if (kind_ == sfLength)
    return static_cast<int32_t>(std::min<size_t>(Param(0)->GetAsString().size(), INT32_MAX));
  if (kind_ == sfPos) {
    std::string sub = Param(0)->GetAsString();
    std::string s = Param(1)->GetAsString();
    // Without this test, find would return 0 for an empty search text and it would be reported as
    // position 1.
    if (sub.empty()) return 0;
    size_t at = s.find(sub);
    // Positions count from 1, which leaves 0 to mean not found: for b in abc, find gives 1 and the
    // result is 2.
    return at == std::string::npos ? 0 : static_cast<int32_t>(std::min<size_t>(at + 1, INT32_MAX));
  }
  return TExpression::GetAsInteger();
}

// ---- Mathematical functions

void TMathExpression::Check() {
  int expected = kind_ == mfPi ? 0 : kind_ == mfPower ? 2 : 1;
  if (ParamCount() != expected) InvalidParameter(MathFunctionName(kind_));
  // Text arguments are refused, not converted, even if they hold digits.
  for (int i = 0; i < ParamCount(); ++i)
    if (Param(i)->GetExprType() == ttString) InvalidParameter(MathFunctionName(kind_));
}

TExprType TMathExpression::GetExprType() {
  return kind_ == mfTrunc || kind_ == mfRound ? ttInteger : ttFloat;
}

double TMathExpression::GetAsFloat() {
  Check();
  // Must come before the read of Param(0), because PI has no parameters.
  if (kind_ == mfPi) return 3.141592653589793;
  double x = Param(0)->GetAsFloat();
  switch (kind_) {
    case mfTrunc:
    case mfRound:
      // Uses the integer getter so that both getters agree on the number; the argument is
      // evaluated a second time for it.
      return GetAsInteger();
    case mfAbs:
      return std::fabs(x);
    case mfArcTan:
      return std::atan(x);
    case mfCos:
      return std::cos(x);
    case mfSin:
      return std::sin(x);
    case mfExp:
      return std::exp(x);
    case mfFrac:
      // Keeps the sign: -2.75 gives -0.75 here and -2 for INT, so the two add up to the argument.
      return x - std::trunc(x);
    case mfInt:
      return std::trunc(x);
    case mfLn:
      if (!(x > 0)) throw EExpression("Invalid floating point operation");
      return std::log(x);
    case mfSqr:
      return x * x;
    case mfSqrt:
      if (x < 0) throw EExpression("Invalid floating point operation");
      return std::sqrt(x);
    case mfPower:
      return FloatPower(x, Param(1)->GetAsFloat());
    case mfPi:
      break;
  }
  return 0;
}

int32_t TMathExpression::GetAsInteger() {
  Check();
  switch (kind_) {
    case mfTrunc:
      return SqlTruncToInt(Param(0)->GetAsFloat());
    case mfRound:
      return SqlRoundToInt(Param(0)->GetAsFloat());
    case mfAbs:
      if (Param(0)->GetExprType() == ttInteger || Param(0)->GetExprType() == ttBoolean) {
        // Widened to 64 bits because -2147483648 has no positive counterpart in 32 bits; it raises
        // the overflow error instead.
        int64_t v = Param(0)->GetAsInteger();
        v = v < 0 ? -v : v;
        if (v > INT32_MAX) throw EExpression("Integer overflow");
        return static_cast<int32_t>(v);
      }
      return SqlTruncToInt(std::fabs(Param(0)->GetAsFloat()));
    default:
      return TExpression::GetAsInteger();  // no implicit float to integer
  }
}

// ---- Type casts

TTypeCast::TTypeCast(TParameterList params, TExprType target)
    : TFunction(std::move(params)), target_(target) {
  if (ParamCount() != 1) throw EExpression("Invalid parameter to CAST");
}

std::string TTypeCast::GetMaxString() {
  if (target_ == ttString) return Param(0)->GetMaxString();
  return TExpression::GetMaxString();
}

std::string TTypeCast::GetAsString() {
  // The getter that matches the target reads the argument directly; the others leave the work to
  // TExpression.
  if (target_ == ttString) return Param(0)->GetAsString();
  return TExpression::GetAsString();
}

double TTypeCast::GetAsFloat() {
  if (target_ == ttFloat) return Param(0)->GetAsFloat();
  return TExpression::GetAsFloat();
}

// An explicit cast may drop a fraction, so a float argument is read as a float and then truncated.
// Asking it for an integer directly would fall under the ban on implicit conversion that the math
// nodes follow.
int32_t TTypeCast::GetAsInteger() {
  if (target_ != ttInteger) return TExpression::GetAsInteger();
  TExpression* e = Param(0);
  switch (e->GetExprType()) {
    case ttFloat:
      return SqlTruncToInt(e->GetAsFloat());
    case ttString:
      return SqlStrToInt(e->GetAsString());
    default:
      return e->GetAsInteger();
  }
}

bool TTypeCast::GetAsBoolean() {
  if (target_ == ttBoolean) return Param(0)->GetAsBoolean();
  return TExpression::GetAsBoolean();
}

// ---- IF

TConditional::TConditional(TParameterList params) : TFunction(std::move(params)) {
  // The count is tested first, so that Param(0) is not touched when there are no arguments. The
  // condition must itself be boolean; a number is not accepted.
  if (ParamCount() != 3 || Param(0)->GetExprType() != ttBoolean)
    throw EExpression("IF: Invalid parameters");
  type_ = CommonType(Param(1)->GetExprType(), Param(2)->GetExprType());
}

std::string TConditional::GetMaxString() {
  // The condition is not evaluated, since the bound has to hold for either outcome.
  std::string a = Param(1)->GetMaxString();
  std::string b = Param(2)->GetMaxString();
  return a.size() >= b.size() ? a : b;
}

// ---- ASCII, LEFT, RIGHT

TASCIIExpr::TASCIIExpr(TParameterList params) : TFunction(std::move(params)) {
  if (ParamCount() != 1 || Param(0)->GetExprType() != ttString)
    throw EExpression("ASCII: Incorrect argument");
}

int32_t TASCIIExpr::GetAsInteger() {
  std::string s = Param(0)->GetAsString();
  // The cast gives 128 to 255 for high bytes where a signed char would give negative numbers.
  // Empty text gives 0.
  return s.empty() ? 0 : static_cast<unsigned char>(s[0]);
}

TLeftExpr::TLeftExpr(TParameterList params) : TFunction(std::move(params)) {
  if (ParamCount() != 2) InvalidParameter("LEFT");
}

std::string TLeftExpr::GetMaxString() {
  return Copy(Param(0)->GetMaxString(), 1, Param(1)->GetAsInteger());
}

std::string TLeftExpr::GetAsString() {
  return Copy(Param(0)->GetAsString(), 1, Param(1)->GetAsInteger());
}

TRightExpr::TRightExpr(TParameterList params) : TFunction(std::move(params)) {
  if (ParamCount() != 2) InvalidParameter("RIGHT");
}

namespace {
std::string RightOf(const std::string& s, int64_t n) {
  // Turns a count from the right into a start from the left: for abcdef and 2 it is 6 - 2 + 1 = 5,
  // giving ef. A count above the length clamps to 1 and yields the whole text; a zero or negative
  // count puts the start past the end, and Copy returns an empty string.
  int64_t start = std::max<int64_t>(1, static_cast<int64_t>(s.size()) - n + 1);
  return Copy(s, start, static_cast<int64_t>(s.size()));
}
}  // namespace

std::string TRightExpr::GetMaxString() {
  return RightOf(Param(0)->GetMaxString(), Param(1)->GetAsInteger());
}

std::string TRightExpr::GetAsString() {
  return RightOf(Param(0)->GetAsString(), Param(1)->GetAsInteger());
}

// ---- LIKE, BETWEEN, IN

TSQLLikeExpr::TSQLLikeExpr(TParameterList params, bool negated)
    : TFunction(std::move(params)), negated_(negated) {
  if (ParamCount() < 2 || ParamCount() > 3) InvalidParameter(negated ? "SQLNOTLIKE" : "SQLLIKE");
  // -1 stands for no escape character; it cannot collide with a byte, as those are cast to 0 to
  // 255. An empty third argument counts as none.
  int escape = -1;
  if (ParamCount() == 3) {
    std::string e = Param(2)->GetAsString();
    if (!e.empty()) escape = static_cast<unsigned char>(e[0]);
  }
  // The pattern and escape are read once, here, so an argument whose value changes later does not
  // affect the matcher.
  matcher_ = TLikeMatcher(Param(1)->GetAsString(), escape);
}

bool TSQLLikeExpr::GetAsBoolean() {
  return matcher_.Matches(Param(0)->GetAsString()) != negated_;
}

TBetweenExpr::TBetweenExpr(TParameterList params, bool negated)
    : TFunction(std::move(params)), negated_(negated) {
  if (ParamCount() != 3) InvalidParameter("BETWEEN");
}

bool TBetweenExpr::GetAsBoolean() {
  // The tested value sets the type in which the bounds are read. Both ends are included, so 5 lies
  // between 1 and 5, and bounds given in reverse order match nothing.
  TExprType t = Param(0)->GetExprType();
  bool in = NotAboveAs(Param(1), Param(0), t) && NotAboveAs(Param(0), Param(2), t);
  return in != negated_;
}

TSQLInPredicateExpr::TSQLInPredicateExpr(TParameterList params, bool negated)
    : TFunction(std::move(params)), negated_(negated) {
  if (ParamCount() < 2) InvalidParameter("IN");
}

bool TSQLInPredicateExpr::GetAsBoolean() {
  TExprType t = Param(0)->GetExprType();
  // Stops at the first match, so later items are not evaluated. As in BETWEEN, the first parameter
  // sets the type of comparison.
  for (int i = 1; i < ParamCount(); ++i)
    if (EqualAs(Param(0), Param(i), t)) return !negated_;
  return negated_;
}

// ---- CASE

TCaseWhenElseExpr::TCaseWhenElseExpr(TParameterList whens, TParameterList thens, TExprPtr else_expr)
    : TFunction(std::move(whens)), thens_(std::move(thens)), else_(std::move(else_expr)) {
  // ParamCount() is the number of WHEN conditions, which the base class holds, while the results
  // are in thens_. Equal counts let Chosen use one index for both.
  if (thens_.Count() == 0 || thens_.Count() != ParamCount())
    throw EExpression("Expressions in THEN section must be all of same type");
  for (int i = 0; i < ParamCount(); ++i)
    if (Param(i)->GetExprType() != ttBoolean)
      throw EExpression("Expression in Case must be boolean");
  // The first THEN fixes the type; the other results may differ, but must be readable in it.
  type_ = thens_[0]->GetExprType();
  for (int i = 0; i < thens_.Count(); ++i) {
    SetDepthFrom(thens_[i]);
    if (!thens_[i]->CanReadAs(type_))
      throw EExpression("Expressions in THEN section must be all of same type");
  }
  if (else_) {
    SetDepthFrom(else_.get());
    if (!else_->CanReadAs(type_))
      throw EExpression("Expressions in THEN section must be all of same type");
  }
}

// Tries the conditions in order and stops at the first true one, so neither later conditions nor
// the results are evaluated here. Returns null when none holds and there is no ELSE, which the
// getters must test for. The returned node stays owned by this object.
TExpression* TCaseWhenElseExpr::Chosen() {
  for (int i = 0; i < ParamCount(); ++i)
    if (Param(i)->GetAsBoolean()) return thens_[i];
  return else_.get();
}

std::string TCaseWhenElseExpr::GetMaxString() {
  std::string best;
  for (int i = 0; i < thens_.Count(); ++i) {
    std::string s = thens_[i]->GetMaxString();
    if (s.size() > best.size()) best = s;
  }
  if (else_) {
    std::string s = else_->GetMaxString();
    if (s.size() > best.size()) best = s;
  }
  return best;
}

std::string TCaseWhenElseExpr::GetAsString() {
  TExpression* e = Chosen();
  if (e) return e->GetAsString();
  return type_ == ttString ? "" : TExpression::GetAsString();
}

double TCaseWhenElseExpr::GetAsFloat() {
  TExpression* e = Chosen();
  if (e) return e->GetAsFloat();
  // With no branch chosen, a text CASE is converted as an empty text would be, so the conversion
  // routine decides the outcome; other types give 0.
  return type_ == ttString ? SqlStrToFloat("") : 0;
}

int32_t TCaseWhenElseExpr::GetAsInteger() {
  TExpression* e = Chosen();
  if (e) return e->GetAsInteger();
  return type_ == ttString ? SqlStrToInt("") : 0;
}

bool TCaseWhenElseExpr::GetAsBoolean() {
  TExpression* e = Chosen();
  return e ? e->GetAsBoolean() : false;
}

// ---- Formatting

TFormatDateTimeExpr::TFormatDateTimeExpr(TParameterList params) : TFunction(std::move(params)) {
  if (ParamCount() != 2) InvalidParameter("FORMATDATETIME");
}

std::string TFormatDateTimeExpr::GetAsString() {
  return FormatDateTimeText(Param(0)->GetAsString(), Param(1)->GetAsFloat());
}

TFormatFloatExpr::TFormatFloatExpr(TParameterList params) : TFunction(std::move(params)) {
  if (ParamCount() != 2) InvalidParameter("FORMATFLOAT");
}

std::string TFormatFloatExpr::GetAsString() {
  return FormatFloatText(Param(0)->GetAsString(), Param(1)->GetAsFloat());
}

TFormatExpr::TFormatExpr(TParameterList params) : TFunction(std::move(params)) {
  if (ParamCount() < 1 || ParamCount() > 21) InvalidParameter("FORMAT");
}

std::string TFormatExpr::GetAsString() {
  std::vector<TExprValue> args;
  // Arguments are read in their own type because FormatText checks it against the specifier
  // letter: an integer for %f raises.
  for (int i = 1; i < ParamCount(); ++i) args.push_back(ReadAs(Param(i), Param(i)->GetExprType()));
  return FormatText(Param(0)->GetAsString(), args);
}

// ---- Date parts

TDecodeDateTimeExpr::TDecodeDateTimeExpr(TParameterList params, TDecodeKind kind)
    : TFunction(std::move(params)), kind_(kind) {
  static const char* const kNames[] = {"YEAR", "MONTH", "DAY", "HOUR", "MIN", "SEC", "MSEC"};
  if (ParamCount() != 1) InvalidParameter(kNames[kind]);
}

int32_t TDecodeDateTimeExpr::GetAsInteger() {
  double serial = Param(0)->GetAsFloat();
  // Relies on the year, month and day kinds coming before the time kinds in the enum.
  if (kind_ <= dkDay) {
    int y, m, d;
    SqlDecodeDate(serial, y, m, d);
    return kind_ == dkYear ? y : kind_ == dkMonth ? m : d;
  }
  int h, n, s, ms;
  SqlDecodeTime(serial, h, n, s, ms);
  return kind_ == dkHour ? h : kind_ == dkMin ? n : kind_ == dkSec ? s : ms;
}

// ---- DECODE, MINOF, MAXOF

TDecodeExpr::TDecodeExpr(TParameterList params) : TFunction(std::move(params)) {
  // One value, pairs of search and result, and a default make an even count; 4 is the least with
  // one pair.
  if (ParamCount() % 2 != 0 || ParamCount() < 4)
    throw EExpression("DECODE: Incorrect number of arguments");
}

TExpression* TDecodeExpr::Chosen() {
  TExprType t = Param(0)->GetExprType();
  // With 6 parameters i takes the values 1 and 3, the results are at 2 and 4, and the default is
  // at 5. The test on i + 1 keeps the default from being compared as a search value.
  for (int i = 1; i + 1 < ParamCount(); i += 2)
    if (EqualAs(Param(0), Param(i), t)) return Param(i + 1);
  return Param(ParamCount() - 1);
}

std::string TDecodeExpr::GetMaxString() {
  std::string best;
  for (int i = 2; i < ParamCount(); i += 2) {
    std::string s = Param(i)->GetMaxString();
    if (s.size() > best.size()) best = s;
  }
  std::string s = Param(ParamCount() - 1)->GetMaxString();
  return s.size() > best.size() ? s : best;
}

TMinMaxOfExpr::TMinMaxOfExpr(TParameterList params, bool is_min)
    : TFunction(std::move(params)), is_min_(is_min) {
  if (ParamCount() == 0) throw EExpression("MINOF, MAXOF: Incorrect number of arguments");
}

double TMinMaxOfExpr::GetAsFloat() {
  double v = Param(0)->GetAsFloat();
  for (int i = 1; i < ParamCount(); ++i) {
    double x = Param(i)->GetAsFloat();
    // The comparison is strict, so the earlier value stays on a tie. Arguments are compared as
    // floats whatever their types.
    if (is_min_ ? x < v : x > v) v = x;
  }
  return v;
}

// ---- Fields

TSourceFieldExpr::TSourceFieldExpr(TFieldSource* source)
    : TFunction(TParameterList()), source_(source), type_(source->ExprType()) {}

std::string TSourceFieldExpr::GetMaxString() {
  if (type_ != ttString) return TExpression::GetMaxString();
  // Sized from the field's definition, without reading its value; memos get a fixed length. A
  // negative size is raised to 0, because the cast to size_t would turn it into a huge length.
  int size = source_->IsMemo() ? 10 : std::max(0, source_->Size());
  return std::string(static_cast<size_t>(size), 'X');
}

std::string TSourceFieldExpr::GetAsString() {
  if (type_ == ttString) return source_->IsNull() ? std::string() : source_->AsString();
  // A null field reads as the neutral value of its type, matching the 0 and false of the other
  // getters.
  if (source_->IsNull()) return type_ == ttBoolean ? "FALSE" : "0";
  return TExpression::GetAsString();
}

double TSourceFieldExpr::GetAsFloat() {
  if (source_->IsNull()) return 0;
  if (type_ == ttString) return TExpression::GetAsFloat();
  return source_->AsFloat();
}

int32_t TSourceFieldExpr::GetAsInteger() {
  if (source_->IsNull()) return 0;
  if (type_ == ttString) return TExpression::GetAsInteger();
  return source_->AsInteger();
}

bool TSourceFieldExpr::GetAsBoolean() {
  if (source_->IsNull()) return false;
  if (type_ == ttString) return TExpression::GetAsBoolean();
  return source_->AsBoolean();
}

// ---- NOW, SQLTRIM, ROUNDDEC, ISNULL

double TNowExpr::GetAsFloat() {
  return SqlNowSerial();
}

TSQLTrimExpr::TSQLTrimExpr(TParameterList params) : TFunction(std::move(params)) {
  if (Param(0)->GetAsString().size() != 1)
    throw EExpression("Length of trimmed char in TRIM function must be 1");
}

std::string TSQLTrimExpr::GetAsString() {
  std::string c = Param(0)->GetAsString();
  // Tested again after the constructor, since the argument may yield a different text on
  // evaluation.
  if (c.size() != 1) throw EExpression("Length of trimmed char in TRIM function must be 1");
  std::string s = Param(1)->GetAsString();
  // 0 trims the start, 1 the end and 2 both; another value leaves the text unchanged.
  int32_t kind = Param(2)->GetAsInteger();
  size_t begin = 0, end = s.size();
  if (kind == 0 || kind == 2)
    while (begin < end && s[begin] == c[0]) ++begin;
  if (kind == 1 || kind == 2)
    while (end > begin && s[end - 1] == c[0]) --end;
  return s.substr(begin, end - begin);
}

double TRoundDecExpr::GetAsFloat() {
  double x = Param(0)->GetAsFloat();
  double scale = std::pow(10.0, Param(1)->GetAsInteger());
  // Moves the wanted decimals before the point, cuts the rest and moves back: 1.239 with 2
  // decimals becomes 123.9, plus 0.5 is 124.4, cut to 124, giving 1.24. Without rounding the
  // result is 1.23.
  double v = std::trunc(x * scale + (round_ ? 0.5 : 0.0));
  return v / scale;
}

bool TISNULLExpr::GetAsBoolean() {
  bool is_null = Param(0)->GetIsNull();
  // The second parameter selects the question: true asks whether the value is null, false whether
  // it is not.
  return Param(1)->GetAsBoolean() ? is_null : !is_null;
}

// ---- Program-defined functions

TUDFExpr::TUDFExpr(TParameterList params, std::string identifier, const TUDFSolveEvent* solve,
                   TExprType type, int max_len, TDateTimeType date_time_type)
    : TFunction(std::move(params)),
      identifier_(std::move(identifier)),
      solve_(solve),
      type_(type),
      max_len_(max_len),
      date_time_type_(date_time_type) {}

TExprValue TUDFExpr::Solve() {
  // A null of the declared type is the result when no handler is set or the handler leaves v
  // alone.
  TExprValue v = TExprValue::Null(type_);
  // solve_ points to the event and is not a copy, so the event must outlive the node.
  if (solve_ && *solve_) (*solve_)(identifier_, params_, v);
  return v;
}

std::string TUDFExpr::GetMaxString() {
  if (type_ != ttString) return TExpression::GetMaxString();
  // The clamp keeps a zero or negative max_len_ from becoming an empty text or, after the cast, a
  // huge length.
  return std::string(static_cast<size_t>(std::clamp(max_len_, 1, 65535)), 'x');
}

std::string TUDFExpr::GetAsString() {
  // The handler runs anew for this read, as in the other getters. Wrapping its result in a
  // constant node leaves the conversion to that node's getters.
  TBoundConstant c(Solve());
  return c.GetAsString();
}

double TUDFExpr::GetAsFloat() {
  TBoundConstant c(Solve());
  return c.GetAsFloat();
}

int32_t TUDFExpr::GetAsInteger() {
  TBoundConstant c(Solve());
  return c.GetAsInteger();
}

bool TUDFExpr::GetAsBoolean() {
  TBoundConstant c(Solve());
  return c.GetAsBoolean();
}
