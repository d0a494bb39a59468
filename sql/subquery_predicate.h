// Subqueries of a WHERE decided where they stand. Each "{Subquery n}" placeholder is bound
// to the rows its subquery gave (TSubqueryValues): as an operand of a comparison it makes
// that comparison quantified ("x = ANY", "x <> ALL", the forms IN and NOT IN take), so
// AND, OR and NOT combine it with the rest of the condition like any other Boolean; used
// anywhere else it reads as the subquery's first value (null when it gave no row).
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "sql/expression.h"

struct TSubqueryValues {
  TExprType Type = ttString;  // the subquery column's type
  bool All = false;           // ALL and NOT IN; else ANY, IN or a plain subquery
  std::vector<TExprValue> Values;
};

// The placeholder as a value.
class TSubqueryRef : public TBoundConstant {
 public:
  explicit TSubqueryRef(const TSubqueryValues& values);
  const TSubqueryValues& Values() const { return values_; }

 private:
  const TSubqueryValues& values_;
};

// left op ANY (values) or left op ALL (values): true for some value, or for every value
// (so ALL over no rows is true and ANY over no rows false); a comparison with null is
// false, as everywhere in the expression language.
class TQuantifiedComparison : public TExpression {
 public:
  TQuantifiedComparison(TOperator op, TExprPtr left, const TSubqueryValues& values);
  std::string GetMaxString() override { return "FALSE"; }
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return ttBoolean; }

 private:
  bool HashAnswer(bool& answer);

  const TSubqueryValues& values_;
  TExprValue slot_;        // the value compared, read by compare_
  TExpression* left_;      // owned by compare_
  TExprPtr compare_;       // left op slot
  TExprType key_type_;     // the type both sides compare as
  bool hashed_ = false;    // "= ANY" and "<> ALL" look the left value up
  bool has_null_ = false;  // some value is null
  std::unordered_set<std::string> keys_;
};

// A comparison node: quantified when one side is a bare subquery placeholder (the right
// one when both are), else a plain TRelationalOp.
TExprPtr MakeComparison(TOperator op, TExprPtr left, TExprPtr right);
