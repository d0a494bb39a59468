// Quantified comparisons over the rows of a WHERE's subquery (see subquery_predicate.h).
#include "sql/subquery_predicate.h"

#include <cmath>

#include "sql/result_set.h"

namespace {

TExprValue FirstValue(const TSubqueryValues& values) {
  return values.Values.empty() ? TExprValue::Null(values.Type) : values.Values.front();
}

// The comparison with its operands swapped: s < x is x > s.
TOperator Mirrored(TOperator op) {
  switch (op) {
    case opLT:
      return opGT;
    case opGT:
      return opLT;
    case opLTE:
      return opGTE;
    case opGTE:
      return opLTE;
    default:
      return op;
  }
}

// A non-null value of `type` as a hash key; false for a float that equals nothing (NaN).
bool KeyOf(const TExprValue& v, TExprType type, std::string& key) {
  // The key is the raw bytes of the converted value, so both sides must be converted to the same
  // `type`: the bytes of integer 1 and float 1.0 differ.
  const TExprValue c = ConvertValue(v, type);
  switch (type) {
    case ttString:
      key = c.AsString;
      return true;
    case ttFloat: {
      double d = c.AsFloat;
      if (std::isnan(d)) return false;
      if (d == 0) d = 0;  // -0 equals 0
      key.assign(reinterpret_cast<const char*>(&d), sizeof d);
      return true;
    }
    default:
      key.assign(reinterpret_cast<const char*>(&c.AsInteger), sizeof c.AsInteger);
      return true;
  }
}

}  // namespace

TSubqueryRef::TSubqueryRef(const TSubqueryValues& values)
    : TBoundConstant(FirstValue(values)), values_(values) {}

// Builds one ordinary comparison, left op slot_, whose right side is read through &slot_, so the
// object must stay at one address. The keys are gathered here once, while GetAsBoolean rereads
// values_ on each call: fill `values` beforehand and keep it alive and unchanged.
TQuantifiedComparison::TQuantifiedComparison(TOperator op, TExprPtr left,
                                             const TSubqueryValues& values)
    : values_(values), slot_(TExprValue::Null(values.Type)), left_(left.get()) {
  const TExprType left_type = left->GetExprType();
  compare_ = std::make_unique<TRelationalOp>(op, std::move(left),
                                             std::make_unique<TExplicitParamExpr>(&slot_));
  SetDepthFrom(compare_.get());
  key_type_ = CommonType(left_type, values.Type);
  // Only "= ANY" and "<> ALL" come down to whether the left value is among the rows; an ordering
  // or "<> ANY" needs the row by row loop.
  hashed_ = key_type_ != ttBoolean && left_type != ttBoolean && values.Type != ttBoolean &&
            ((op == opEq && !values.All) || (op == opNEQ && values.All));
  if (!hashed_) return;
  std::string key;
  for (const TExprValue& v : values.Values) {
    if (v.IsNull) {
      has_null_ = true;
      continue;
    }
    if (KeyOf(v, key_type_, key)) keys_.insert(key);
  }
}

// Returns false when it has no answer and the caller must loop. The empty test precedes the null
// test because ALL over no rows is true even for a null left value. With rows 1, 2 and null, "1 =
// ANY" finds its key and is true, while "3 <> ALL" finds none but is false through has_null_.
bool TQuantifiedComparison::HashAnswer(bool& answer) {
  if (values_.Values.empty()) {
    answer = values_.All;
    return true;
  }
  if (left_->GetIsNull()) {
    answer = false;
    return true;
  }
  std::string key;
  if (!KeyOf(EvaluateToValue(*left_), key_type_, key)) return false;  // NaN: compare each
  const bool found = keys_.count(key) > 0;
  // "= ANY": some value equals; "<> ALL": none equals and none is null.
  answer = values_.All ? !found && !has_null_ : found;
  return true;
}

bool TQuantifiedComparison::GetAsBoolean() {
  bool answer;
  if (hashed_ && HashAnswer(answer)) return answer;
  for (const TExprValue& v : values_.Values) {
    slot_ = v;
    slot_.Type = values_.Type;
    const bool holds = compare_->GetAsBoolean();
    // The first failure settles ALL as false and the first match settles ANY as true; running out
    // of rows means the opposite.
    if (values_.All ? !holds : holds) return !values_.All;
  }
  return values_.All;
}

TExprPtr MakeComparison(TOperator op, TExprPtr left, TExprPtr right) {
  if (auto* r = dynamic_cast<TSubqueryRef*>(right.get()))
    return std::make_unique<TQuantifiedComparison>(op, std::move(left), r->Values());
  if (auto* l = dynamic_cast<TSubqueryRef*>(left.get()))
    return std::make_unique<TQuantifiedComparison>(Mirrored(op), std::move(right), l->Values());
  return std::make_unique<TRelationalOp>(op, std::move(left), std::move(right));
}
