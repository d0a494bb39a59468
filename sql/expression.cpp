// Conversion rules of the node base, literals, operators and parameters.
#include "sql/expression.h"

#include <climits>
#include <cmath>

#include "sql/sql_convert.h"
#include "sql/sql_errors.h"

namespace {

// Marked noreturn so that getters can end on it without a return value. The target name is pasted
// into the format text and only the source type fills the %s, so `to` must hold no percent sign.
// CannotRead(ttFloat, "Integer") raises "Cannot read Float as Integer".
[[noreturn]] void CannotRead(TExprType from, const char* to) {
  throw EExpression(
      SqlFormatMessage((std::string("Cannot read %s as ") + to).c_str(), ExprTypeName(from)));
}

// Raised when an evaluator meets an operator its constructor should have refused. The code is the
// operator's position in TOperator, so opXor reports 12.
[[noreturn]] void InternalError(TOperator op) {
  throw EExpression(SqlFormatMessage("Internal parser error. Code %d", static_cast<long long>(op)));
}

// Callers compute in 64 bits and narrow here, so the range check sees the true result: 2147483647
// + 1 raises instead of wrapping.
int32_t CheckedInt(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) throw EExpression("Integer overflow");
  return static_cast<int32_t>(v);
}

double FloatDivide(double a, double b) {
  // Without this test the division would give an infinity or NaN; negative zero compares equal to
  // 0 and is refused too.
  if (b == 0) throw EExpression("Floating point division by zero");
  return a / b;
}

// e raised to (y times ln x), the definition of "^" and POWER.
double ExpLn(double x, double y) {
  // Written as a negation so that NaN fails as well. Zero and negative bases are refused even for
  // whole exponents, so (-2)^2 raises.
  if (!(x > 0)) throw EExpression("Invalid floating point operation");
  return std::exp(y * std::log(x));
}

}  // namespace

const char* ExprTypeName(TExprType type) {
  switch (type) {
    case ttString:
      return "String";
    case ttFloat:
      return "Float";
    case ttInteger:
      return "Integer";
    case ttBoolean:
      return "Boolean";
  }
  return "";
}

const char* OperatorName(TOperator op) {
  // Indexed directly by the enum value with no bounds check, so the names must keep the exact
  // order of TOperator.
  static const char* const kNames[] = {"opNot",   "opExp", "opMult", "opDivide", "opDiv",
                                       "opMod",   "opAnd", "opShl",  "opShr",    "opPlus",
                                       "opMinus", "opOr",  "opXor",  "opEq",     "opNEQ",
                                       "opLT",    "opGT",  "opLTE",  "opGTE"};
  return kNames[op];
}

// Decides both whether an operator is allowed and what it yields. The operator constructors call
// it, so a mismatch is raised while the tree is built. Cases that break out of the switch reach
// the throw at the end.
TExprType OperatorResultType(TOperator op, TExprType operand_type) {
  switch (operand_type) {
    case ttString:
      if (op == opPlus) return ttString;
      if (IsRelational(op)) return ttBoolean;
      break;
    case ttFloat:
      if (op == opExp || op == opMult || op == opDivide || op == opPlus || op == opMinus)
        return ttFloat;
      if (IsRelational(op)) return ttBoolean;
      break;
    case ttInteger:
      // Integer operands still divide as floats: 7 / 2 gives 3.5, while opDiv gives 3.
      if (op == opExp || op == opDivide) return ttFloat;
      if (IsRelational(op)) return ttBoolean;
      return ttInteger;
    case ttBoolean:
      if (op == opNot || op == opAnd || op == opOr || op == opXor || op == opEq || op == opNEQ)
        return ttBoolean;
      break;
  }
  throw EExpression("Operator " + std::string(OperatorName(op)) + " incompatible with " +
                    ExprTypeName(operand_type));
}

// ---- TExpression base conversions

std::string TExpression::GetMaxString() {
  return GetAsString();
}

// The base getters convert by calling the getter of the node's own type. A subclass must therefore
// override the getter matching its GetExprType; if it does not, the call ends in CannotRead.
std::string TExpression::GetAsString() {
  switch (GetExprType()) {
    case ttFloat:
      return SqlFloatToStr(GetAsFloat());
    case ttInteger:
      return std::to_string(GetAsInteger());
    case ttBoolean:
      return GetAsBoolean() ? "TRUE" : "FALSE";
    case ttString:
      break;
  }
  CannotRead(GetExprType(), "String");
}

double TExpression::GetAsFloat() {
  switch (GetExprType()) {
    case ttString:
      return SqlStrToFloat(GetAsString());
    case ttInteger:
      return GetAsInteger();
    case ttBoolean:
      return GetAsBoolean() ? 1 : 0;
    case ttFloat:
      break;
  }
  CannotRead(GetExprType(), "Float");
}

int32_t TExpression::GetAsInteger() {
  switch (GetExprType()) {
    case ttString:
      return SqlStrToInt(GetAsString());
    case ttBoolean:
      return GetAsBoolean() ? 1 : 0;
    // A float node is refused rather than silently truncated, unlike a bound float value, which
    // ValueAsInteger accepts.
    case ttFloat:
    case ttInteger:
      break;
  }
  CannotRead(GetExprType(), "Integer");
}

// No type converts to boolean by default, so a node that can be read as one must override this.
bool TExpression::GetAsBoolean() {
  CannotRead(GetExprType(), "boolean");
}

int TExpression::GetMaxLen() {
  if (GetExprType() != ttString) return 0;
  // Measured from the longest possible text, not the current value, and scaled by the node's
  // character size; other types report 0.
  return StringCharSize() * static_cast<int>(GetMaxString().size());
}

TExprValue EvaluateToValue(TExpression& e) {
  TExprType t = e.GetExprType();
  // Null is tested before any getter runs, because a getter can return an ordinary value such as 0
  // or an empty string for null.
  if (e.GetIsNull()) return TExprValue::Null(t);
  switch (t) {
    case ttString:
      return TExprValue::String(e.GetAsString());
    case ttFloat:
      return TExprValue::Float(e.GetAsFloat());
    case ttInteger:
      return TExprValue::Integer(e.GetAsInteger());
    case ttBoolean:
      return TExprValue::Boolean(e.GetAsBoolean());
  }
  return TExprValue::Null(t);
}

// ---- Typed values (bound constants and parameters share the reading rules)

namespace {

std::string ValueAsString(const TExprValue& v) {
  // Null reads as an empty text here, and as 0 or false in the sibling readers, so callers that
  // must tell them apart check GetIsNull first.
  if (v.IsNull) return "";
  switch (v.Type) {
    case ttString:
      return v.AsString;
    case ttFloat:
      return SqlFloatToStr(v.AsFloat);
    case ttInteger:
      return std::to_string(v.AsInteger);
    case ttBoolean:
      return v.AsBoolean ? "TRUE" : "FALSE";
  }
  return "";
}

double ValueAsFloat(const TExprValue& v) {
  if (v.IsNull) return 0;
  switch (v.Type) {
    case ttString:
      return SqlStrToFloat(v.AsString);
    case ttFloat:
      return v.AsFloat;
    case ttInteger:
      return v.AsInteger;
    case ttBoolean:
      return v.AsBoolean ? 1 : 0;
  }
  return 0;
}

int32_t ValueAsInteger(const TExprValue& v) {
  if (v.IsNull) return 0;
  switch (v.Type) {
    case ttString:
      return SqlStrToInt(v.AsString);
    case ttFloat:
      return SqlTruncToInt(v.AsFloat);
    case ttInteger:
      return v.AsInteger;
    case ttBoolean:
      return v.AsBoolean ? 1 : 0;
  }
  return 0;
}

// Numbers count as true when they are not zero. A string that is not null raises, even "TRUE".
bool ValueAsBoolean(const TExprValue& v) {
  if (v.IsNull) return false;
  switch (v.Type) {
    case ttBoolean:
      return v.AsBoolean;
    case ttInteger:
      return v.AsInteger != 0;
    case ttFloat:
      return v.AsFloat != 0;
    case ttString:
      break;
  }
  CannotRead(v.Type, "boolean");
}

}  // namespace

std::string TBoundConstant::GetMaxString() {
  std::string s = ValueAsString(value_);
  return s;
}
std::string TBoundConstant::GetAsString() {
  return ValueAsString(value_);
}
double TBoundConstant::GetAsFloat() {
  return ValueAsFloat(value_);
}
int32_t TBoundConstant::GetAsInteger() {
  return ValueAsInteger(value_);
}
bool TBoundConstant::GetAsBoolean() {
  return ValueAsBoolean(value_);
}

// The value is read through the pointer on each call, so it must outlive the node. The node's type
// was fixed at construction: if the parameter later holds another type, these readers convert from
// the new one.
std::string TExplicitParamExpr::GetMaxString() {
  return ValueAsString(*value_);
}
std::string TExplicitParamExpr::GetAsString() {
  return ValueAsString(*value_);
}
double TExplicitParamExpr::GetAsFloat() {
  return ValueAsFloat(*value_);
}
int32_t TExplicitParamExpr::GetAsInteger() {
  return ValueAsInteger(*value_);
}
bool TExplicitParamExpr::GetAsBoolean() {
  return ValueAsBoolean(*value_);
}

// ---- TUnaryOp

TUnaryOp::TUnaryOp(TOperator op, TExprPtr operand) : op_(op), operand_(std::move(operand)) {
  if (op != opNot && op != opPlus && op != opMinus)
    throw EExpression(std::string(OperatorName(op)) + " is not simple unary operator");
  operand_type_ = operand_->GetExprType();
  // Fixes the result type once: minus on a string or NOT on a float raises here, before any row is
  // read.
  type_ = OperatorResultType(op, operand_type_);
  SetDepthFrom(operand_.get());
}

std::string TUnaryOp::GetAsString() {
  if (type_ == ttString) return operand_->GetAsString();  // unary plus on a string
  return TExpression::GetAsString();
}

double TUnaryOp::GetAsFloat() {
  if (type_ == ttFloat) {
    double v = operand_->GetAsFloat();
    return op_ == opMinus ? -v : v;
  }
  // An integer operator is computed by GetAsInteger and then widened, so its overflow check
  // applies even when a float is asked for.
  return TExpression::GetAsFloat();
}

int32_t TUnaryOp::GetAsInteger() {
  switch (type_) {
    case ttInteger: {
      int32_t v = operand_->GetAsInteger();
      // On integers NOT flips the bits: NOT 5 gives -6.
      if (op_ == opNot) return ~v;
      // Widened before negating, because -(-2147483648) does not fit in 32 bits; it raises an
      // overflow.
      if (op_ == opMinus) return CheckedInt(-static_cast<int64_t>(v));
      return v;
    }
    case ttFloat:
      return 0;  // a float-typed operator does not convert itself
    default:
      return TExpression::GetAsInteger();
  }
}

bool TUnaryOp::GetAsBoolean() {
  if (type_ == ttBoolean) {
    if (op_ != opNot) InternalError(op_);
    return !operand_->GetAsBoolean();
  }
  return TExpression::GetAsBoolean();
}

// ---- TBinaryOp

TBinaryOp::TBinaryOp(TOperator op, TExprPtr left, TExprPtr right)
    : op_(op), left_(std::move(left)), right_(std::move(right)) {
  if (op == opNot || IsRelational(op))
    throw EExpression(std::string(OperatorName(op)) + " is not a simple binary operator");
  // The operand type earlier in TExprType wins: 'a' + 1 joins as strings to 'a1', and TRUE + 1
  // adds as integers to 2.
  operand_type_ = CommonType(left_->GetExprType(), right_->GetExprType());
  type_ = OperatorResultType(op, operand_type_);
  SetDepthFrom(left_.get());
  SetDepthFrom(right_.get());
}

std::string TBinaryOp::GetMaxString() {
  // The longest joined text is the longest left part followed by the longest right part.
  if (type_ == ttString) return left_->GetMaxString() + right_->GetMaxString();
  return TExpression::GetMaxString();
}

std::string TBinaryOp::GetAsString() {
  if (type_ == ttString) {
    if (op_ != opPlus) InternalError(op_);
    return left_->GetAsString() + right_->GetAsString();
  }
  return TExpression::GetAsString();
}

double TBinaryOp::GetAsFloat() {
  if (type_ != ttFloat) return TExpression::GetAsFloat();
  // Both operands are read as floats even when they are integers, which is how 7 / 2 keeps its
  // fraction.
  double l = left_->GetAsFloat();
  double r = right_->GetAsFloat();
  switch (op_) {
    case opExp:
      return ExpLn(l, r);
    case opMult:
      return l * r;
    case opDivide:
      return FloatDivide(l, r);
    case opPlus:
      return l + r;
    case opMinus:
      return l - r;
    default:
      InternalError(op_);
  }
}

int32_t TBinaryOp::GetAsInteger() {
  if (type_ == ttFloat) return 0;  // a float-typed operator does not convert itself
  if (type_ != ttInteger) return TExpression::GetAsInteger();
  // Held in 64 bits so that no sum, difference or product of two 32-bit values can overflow before
  // CheckedInt: 100000 * 100000 is computed exactly, then refused.
  int64_t l = left_->GetAsInteger();
  int64_t r = right_->GetAsInteger();
  switch (op_) {
    case opMult:
      return CheckedInt(l * r);
    case opDiv:
      if (r == 0) throw EExpression("Division by zero");
      // Rounds toward zero, so -7 div 2 is -3. The only quotient out of range is -2147483648 div
      // -1.
      return CheckedInt(l / r);
    case opMod:
      if (r == 0) throw EExpression("Division by zero");
      // The remainder takes the sign of the left operand: -7 mod 2 is -1.
      return static_cast<int32_t>(l % r);
    case opAnd:
      return static_cast<int32_t>(l & r);
    case opOr:
      return static_cast<int32_t>(l | r);
    case opXor:
      return static_cast<int32_t>(l ^ r);
    case opShl:
      // The count is masked to 0..31, since shifting a 32-bit value by 32 or more is undefined; a
      // count of 33 shifts by 1. Bits pushed out are dropped without an overflow error.
      return static_cast<int32_t>(static_cast<uint32_t>(l) << (static_cast<uint32_t>(r) & 31));
    case opShr:
      // Shifts as unsigned, so zeros enter from the left: -1 shr 28 gives 15.
      return static_cast<int32_t>(static_cast<uint32_t>(l) >> (static_cast<uint32_t>(r) & 31));
    case opPlus:
      return CheckedInt(l + r);
    case opMinus:
      return CheckedInt(l - r);
    default:
      InternalError(op_);
  }
}

bool TBinaryOp::GetAsBoolean() {
  if (type_ != ttBoolean) return TExpression::GetAsBoolean();
  switch (op_) {
    case opAnd:
      // The right side is not evaluated when the left settles the result, so an error it would
      // raise does not occur. The same holds for OR, while XOR needs both sides.
      return left_->GetAsBoolean() && right_->GetAsBoolean();
    case opOr:
      return left_->GetAsBoolean() || right_->GetAsBoolean();
    case opXor: {
      bool l = left_->GetAsBoolean();
      bool r = right_->GetAsBoolean();
      return l != r;
    }
    default:
      InternalError(op_);
  }
}

// ---- TRelationalOp

TRelationalOp::TRelationalOp(TOperator op, TExprPtr left, TExprPtr right)
    : op_(op), left_(std::move(left)), right_(std::move(right)) {
  if (!IsRelational(op))
    throw EExpression(std::string(OperatorName(op)) + " is not relational operator");
  // OperatorResultType is not consulted here, so an ordering of two booleans passes construction
  // and raises only when evaluated.
  operand_type_ = CommonType(left_->GetExprType(), right_->GetExprType());
  SetDepthFrom(left_.get());
  SetDepthFrom(right_.get());
}

namespace {

template <typename T>
bool Compare(TOperator op, const T& l, const T& r) {
  switch (op) {
    case opEq:
      return l == r;
    case opNEQ:
      return l != r;
    case opLT:
      return l < r;
    case opGT:
      return l > r;
    case opLTE:
      return l <= r;
    case opGTE:
      return l >= r;
    default:
      InternalError(op);
  }
}

}  // namespace

bool TRelationalOp::GetAsBoolean() {
  // A comparison with null is false for every operator, including <> and null = null. There is no
  // third "unknown" state, so NOT over such a comparison gives true.
  if (left_->GetIsNull() || right_->GetIsNull()) return false;
  switch (operand_type_) {
    case ttString:
      // If either side is a string, both are compared as text, character by character: 10 < '9' is
      // true because '1' sorts before '9'.
      return Compare(op_, left_->GetAsString(), right_->GetAsString());
    case ttFloat:
      return Compare(op_, left_->GetAsFloat(), right_->GetAsFloat());
    case ttInteger:
      return Compare(op_, left_->GetAsInteger(), right_->GetAsInteger());
    case ttBoolean:
      if (op_ != opEq && op_ != opNEQ)
        throw EExpression(std::string("cannot apply ") + OperatorName(op_) +
                          " to boolean operands");
      return Compare(op_, left_->GetAsBoolean(), right_->GetAsBoolean());
  }
  return false;
}
