// The value model of the expression trees: the four expression types (their order is the
// conversion order), date-time kinds, operators, and a small tagged value used for
// parameters, bound constants and program function results.
#pragma once

#include <cstdint>
#include <string>

enum TExprType { ttString, ttFloat, ttInteger, ttBoolean };

enum TDateTimeType { dttNotDateTime, dttDate, dttTime, dttDateTime };

enum TOperator {
  opNot,
  opExp,
  opMult,
  opDivide,
  opDiv,
  opMod,
  opAnd,
  opShl,
  opShr,
  opPlus,
  opMinus,
  opOr,
  opXor,
  opEq,
  opNEQ,
  opLT,
  opGT,
  opLTE,
  opGTE
};

const char* ExprTypeName(TExprType type);  // "String", "Float", ...
const char* OperatorName(TOperator op);    // "opNot", "opExp", ...
inline bool IsRelational(TOperator op) {
  return op >= opEq;
}
// The common type of two operands: the one earlier in the type order.
inline TExprType CommonType(TExprType a, TExprType b) {
  return a < b ? a : b;
}

// A typed value. Null values still carry a type (the type they would have).
struct TExprValue {
  TExprType Type = ttString;
  bool IsNull = true;
  std::string AsString;
  double AsFloat = 0;
  int32_t AsInteger = 0;
  bool AsBoolean = false;

  static TExprValue Null(TExprType type) {
    TExprValue v;
    v.Type = type;
    return v;
  }
  static TExprValue String(std::string s) {
    TExprValue v;
    v.Type = ttString;
    v.IsNull = false;
    v.AsString = std::move(s);
    return v;
  }
  static TExprValue Float(double f) {
    TExprValue v;
    v.Type = ttFloat;
    v.IsNull = false;
    v.AsFloat = f;
    return v;
  }
  static TExprValue Integer(int32_t i) {
    TExprValue v;
    v.Type = ttInteger;
    v.IsNull = false;
    v.AsInteger = i;
    return v;
  }
  static TExprValue Boolean(bool b) {
    TExprValue v;
    v.Type = ttBoolean;
    v.IsNull = false;
    v.AsBoolean = b;
    return v;
  }
};
