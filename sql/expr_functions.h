// Function nodes of the expression trees: built-in functions, SQL predicates rewritten
// into functions (LIKE, BETWEEN, IN, CASE), fields, NOW and program-defined functions.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sql/expression.h"
#include "sql/field_source.h"
#include "sql/like_matcher.h"

// Base of the nodes that keep their arguments in one owned list. Derived classes read them by
// zero-based position through Param, so each class fixes its own meaning for every position.
class TFunction : public TExpression {
 public:
  explicit TFunction(TParameterList params);
  // Gives the live list, not a copy, so a caller that changes it changes the node itself.
  TParameterList& Params() { return params_; }

 protected:
  TExpression* Param(int i) { return params_[i]; }
  int ParamCount() const { return params_.Count(); }
  TParameterList params_;
};

enum TSF { sfUpper, sfLower, sfCopy, sfPos, sfLength, sfLTrim, sfRTrim, sfTrim };

// One class serves several text functions, and kind_ selects which one is computed. The parser
// maps synonyms to one kind: COPY and SUBSTRING both give sfCopy, POS and CHARINDEX both give
// sfPos.
class TStringExpression : public TFunction {
 public:
  TStringExpression(TParameterList params, TSF kind) : TFunction(std::move(params)), kind_(kind) {}
  std::string GetMaxString() override;
  std::string GetAsString() override;
  int32_t GetAsInteger() override;
  TExprType GetExprType() override;

 private:
  void Check();
  TSF kind_;
};

enum TMF {
  mfTrunc,
  mfRound,
  mfAbs,
  mfArcTan,
  mfCos,
  mfSin,
  mfExp,
  mfFrac,
  mfInt,
  mfLn,
  mfPi,
  mfSqr,
  mfSqrt,
  mfPower
};

class TMathExpression : public TFunction {
 public:
  // The list is taken by value and moved to the base, so the caller's list is given up. The
  // argument count is not examined here.
  TMathExpression(TParameterList params, TMF kind) : TFunction(std::move(params)), kind_(kind) {}
  double GetAsFloat() override;
  int32_t GetAsInteger() override;
  TExprType GetExprType() override;

 private:
  void Check();
  TMF kind_;
};

// Reached from both spellings, INTEGER(x) and CAST(x AS INTEGER). The node reports the target type
// whatever the type of its argument.
class TTypeCast : public TFunction {
 public:
  TTypeCast(TParameterList params, TExprType target);
  std::string GetMaxString() override;
  std::string GetAsString() override;
  double GetAsFloat() override;
  int32_t GetAsInteger() override;
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return target_; }

 private:
  TExprType target_;
};

// IF(condition, a, b). The result type is a stored member, so it does not change with the branch
// that a row selects.
class TConditional : public TFunction {
 public:
  explicit TConditional(TParameterList params);
  std::string GetMaxString() override;
  std::string GetAsString() override { return Chosen()->GetAsString(); }
  double GetAsFloat() override { return Chosen()->GetAsFloat(); }
  int32_t GetAsInteger() override { return Chosen()->GetAsInteger(); }
  bool GetAsBoolean() override { return Chosen()->GetAsBoolean(); }
  TExprType GetExprType() override { return type_; }

 private:
  // The condition is evaluated again at each value read, and only the selected branch is then
  // read. For IF(TRUE, 5, 9), GetAsInteger returns 5 and the 9 is left untouched.
  TExpression* Chosen() { return Param(0)->GetAsBoolean() ? Param(1) : Param(2); }
  TExprType type_;
};

class TASCIIExpr : public TFunction {
 public:
  explicit TASCIIExpr(TParameterList params);
  int32_t GetAsInteger() override;
  TExprType GetExprType() override { return ttInteger; }
};

class TLeftExpr : public TFunction {
 public:
  explicit TLeftExpr(TParameterList params);
  std::string GetMaxString() override;
  std::string GetAsString() override;
  TExprType GetExprType() override { return ttString; }
};

class TRightExpr : public TFunction {
 public:
  explicit TRightExpr(TParameterList params);
  std::string GetMaxString() override;
  std::string GetAsString() override;
  TExprType GetExprType() override { return ttString; }
};

// x LIKE pattern [ESCAPE e]: the pattern and the escape are read once, when built.
class TSQLLikeExpr : public TFunction {
 public:
  // Parameter 0 is the tested text, 1 the pattern and 2 the optional escape. With negated set the
  // node stands for NOT LIKE or SQLNOTLIKE.
  TSQLLikeExpr(TParameterList params, bool negated);
  // FALSE has five letters against four in TRUE, so it is the widest text a boolean result can
  // give. The other predicates below use the same value.
  std::string GetMaxString() override { return "FALSE"; }
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return ttBoolean; }

 private:
  TLikeMatcher matcher_;
  bool negated_;
};

class TBetweenExpr : public TFunction {
 public:
  // The parser supplies the tested value first, then the bound before AND, then the bound after
  // it.
  TBetweenExpr(TParameterList params, bool negated);
  std::string GetMaxString() override { return "FALSE"; }
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return ttBoolean; }

 private:
  bool negated_;
};

// Parameter 0 is the tested value and those after it are the list. The parser demands at least one
// list item, so the node gets two or more parameters from it.
class TSQLInPredicateExpr : public TFunction {
 public:
  TSQLInPredicateExpr(TParameterList params, bool negated);
  std::string GetMaxString() override { return "FALSE"; }
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return ttBoolean; }

 private:
  bool negated_;
};

// CASE WHEN c1 THEN v1 ... [ELSE e] END; the WHEN conditions are the parameters.
class TCaseWhenElseExpr : public TFunction {
 public:
  // The two lists run in parallel: whens[i] belongs to thens[i], so they must have equal length.
  // else_expr is null when the expression has no ELSE.
  TCaseWhenElseExpr(TParameterList whens, TParameterList thens, TExprPtr else_expr);
  std::string GetMaxString() override;
  std::string GetAsString() override;
  double GetAsFloat() override;
  int32_t GetAsInteger() override;
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return type_; }

 private:
  TExpression* Chosen();
  // Held apart from params_, so code that walks a tree through Params() meets the conditions but
  // neither these results nor else_.
  TParameterList thens_;
  TExprPtr else_;
  TExprType type_;
};

class TFormatDateTimeExpr : public TFunction {
 public:
  explicit TFormatDateTimeExpr(TParameterList params);
  std::string GetAsString() override;
  TExprType GetExprType() override { return ttString; }
};

class TFormatFloatExpr : public TFunction {
 public:
  explicit TFormatFloatExpr(TParameterList params);
  std::string GetAsString() override;
  TExprType GetExprType() override { return ttString; }
};

class TFormatExpr : public TFunction {
 public:
  explicit TFormatExpr(TParameterList params);
  std::string GetAsString() override;
  TExprType GetExprType() override { return ttString; }
};

// Selects the single part of a date-time value that TDecodeDateTimeExpr returns as an integer.
enum TDecodeKind { dkYear, dkMonth, dkDay, dkHour, dkMin, dkSec, dkMSec };

class TDecodeDateTimeExpr : public TFunction {
 public:
  TDecodeDateTimeExpr(TParameterList params, TDecodeKind kind);
  int32_t GetAsInteger() override;
  TExprType GetExprType() override { return ttInteger; }

 private:
  TDecodeKind kind_;
};

class TDecodeExpr : public TFunction {
 public:
  explicit TDecodeExpr(TParameterList params);
  std::string GetMaxString() override;
  std::string GetAsString() override { return Chosen()->GetAsString(); }
  double GetAsFloat() override { return Chosen()->GetAsFloat(); }
  int32_t GetAsInteger() override { return Chosen()->GetAsInteger(); }
  bool GetAsBoolean() override { return Chosen()->GetAsBoolean(); }
  // The type comes from the third argument whichever one Chosen picks, so a node with fewer than
  // three arguments cannot answer this call.
  TExprType GetExprType() override { return Param(2)->GetExprType(); }

 private:
  TExpression* Chosen();
};

// Serves MINOF and MAXOF. The result type is float even when the arguments are integers.
class TMinMaxOfExpr : public TFunction {
 public:
  TMinMaxOfExpr(TParameterList params, bool is_min);
  double GetAsFloat() override;
  TExprType GetExprType() override { return ttFloat; }

 private:
  bool is_min_;
};

// Common reading of a TFieldSource: a null field (or one of a disabled table) reads as
// "", 0 and false.
class TSourceFieldExpr : public TFunction {
 public:
  // The pointer is borrowed and never deleted here, so the source must outlive the node.
  explicit TSourceFieldExpr(TFieldSource* source);
  std::string GetMaxString() override;
  std::string GetAsString() override;
  double GetAsFloat() override;
  int32_t GetAsInteger() override;
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return type_; }
  bool GetIsNull() override { return source_->IsNull(); }
  int StringCharSize() override { return source_->IsWide() ? 2 : 1; }
  TFieldSource* Source() const { return source_; }

 private:
  TFieldSource* source_;
  TExprType type_;
};

// Keeps the names as the expression spelled them, without changing case, so a comparison with
// other names has to fold case itself.
class TFieldExpr : public TSourceFieldExpr {
 public:
  TFieldExpr(TFieldSource* source, std::string table, std::string field)
      : TSourceFieldExpr(source), table_(std::move(table)), field_(std::move(field)) {}
  const std::string& TableName() const { return table_; }
  const std::string& FieldName() const { return field_; }

 private:
  std::string table_, field_;
};

// Adds no behaviour; the separate type lets code tell a result set column from a table field. The
// parser tries this meaning of a qualified name first.
class TResultSetFieldExpr : public TSourceFieldExpr {
 public:
  using TSourceFieldExpr::TSourceFieldExpr;
};

// Built for an unqualified name, and only when the parser has a table but no field resolver.
class TFilterFieldExpr : public TSourceFieldExpr {
 public:
  using TSourceFieldExpr::TSourceFieldExpr;
};

class TNowExpr : public TFunction {
 public:
  TNowExpr() : TFunction(TParameterList()) {}
  double GetAsFloat() override;
  TExprType GetExprType() override { return ttFloat; }
};

class TSQLTrimExpr : public TFunction {
 public:
  explicit TSQLTrimExpr(TParameterList params);
  // The second argument is the text being trimmed. Trimming cannot lengthen it, so its own widest
  // value is a sufficient bound.
  std::string GetMaxString() override { return Param(1)->GetMaxString(); }
  std::string GetAsString() override;
  TExprType GetExprType() override { return ttString; }
};

class TRoundDecExpr : public TFunction {
 public:
  // The round flag is true for ROUNDDEC and false for TRUNCDEC. Argument types are tested in the
  // parser, not here: a numeric value, then an integer.
  TRoundDecExpr(TParameterList params, bool round) : TFunction(std::move(params)), round_(round) {}
  double GetAsFloat() override;
  TExprType GetExprType() override { return ttFloat; }

 private:
  bool round_;
};

class TISNULLExpr : public TFunction {
 public:
  explicit TISNULLExpr(TParameterList params) : TFunction(std::move(params)) {}
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return ttBoolean; }
};

// The word NULL as an operand. It reads as true, so NOT NULL reads as false and the two forms
// differ by their boolean value.
class TNULLValueExpr : public TFunction {
 public:
  TNULLValueExpr() : TFunction(TParameterList()) {}
  bool GetAsBoolean() override { return true; }
  TExprType GetExprType() override { return ttBoolean; }
};

// Program function hooks. Check: given the name (in capitals) and the arguments, set the
// result type, the maximum length of a string result and the date kind, and accept.
// Solve: give the value for the current row; a null value reads as "", 0 or false.
using TUDFCheckEvent =
    std::function<void(const std::string& identifier, TParameterList& params, TExprType& data_type,
                       int& max_len, TDateTimeType& date_time_type, bool& accept)>;
using TUDFSolveEvent =
    std::function<void(const std::string& identifier, TParameterList& params, TExprValue& value)>;

class TUDFExpr : public TFunction {
 public:
  // Type, length and date kind are the answers the Check hook gave during parsing, so they stay
  // the same for every row.
  TUDFExpr(TParameterList params, std::string identifier, const TUDFSolveEvent* solve,
           TExprType type, int max_len, TDateTimeType date_time_type);
  std::string GetMaxString() override;
  std::string GetAsString() override;
  double GetAsFloat() override;
  int32_t GetAsInteger() override;
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return type_; }
  TDateTimeType DateTimeType() const { return date_time_type_; }

 private:
  TExprValue Solve();
  std::string identifier_;
  // Points to a function object owned elsewhere, which must stay alive as long as this node can be
  // evaluated.
  const TUDFSolveEvent* solve_;
  TExprType type_;
  int max_len_;
  TDateTimeType date_time_type_;
};

// Formatting routines behind FORMATDATETIME, FORMATFLOAT and FORMAT.
std::string FormatDateTimeText(const std::string& format, double serial);
std::string FormatFloatText(const std::string& format, double value);
std::string FormatText(const std::string& format, const std::vector<TExprValue>& args);
