// Typed expression trees: the node base TExpression with the conversion rules between the
// four types, literals, operators and parameters. Each node owns its children; a tree is
// built once and evaluated per row, holding no row state of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sql/expr_types.h"

class TExpression {
 public:
  virtual ~TExpression() = default;
  TExpression(const TExpression&) = delete;
  TExpression& operator=(const TExpression&) = delete;

  // A text as long as the longest value the node can give (sizes result columns).
  virtual std::string GetMaxString();
  virtual std::string GetAsString();
  virtual double GetAsFloat();
  virtual int32_t GetAsInteger();
  virtual bool GetAsBoolean();
  virtual TExprType GetExprType() = 0;
  virtual bool GetIsNull() { return false; }
  virtual int StringCharSize() { return 1; }

  int GetMaxLen();
  bool CanReadAs(TExprType type) { return GetExprType() >= type; }
  // Nesting depth of the tree below and including this node (guards recursion).
  int Depth() const { return depth_; }

 protected:
  TExpression() = default;
  void SetDepthFrom(const TExpression* child) {
    if (child && child->depth_ + 1 > depth_) depth_ = child->depth_ + 1;
  }

 private:
  int depth_ = 1;
};

using TExprPtr = std::unique_ptr<TExpression>;

// A list of argument expressions that owns and frees them.
class TParameterList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TExpression* operator[](int i) const { return items_[static_cast<size_t>(i)].get(); }
  TExpression* AsExpr(int i) const { return (*this)[i]; }
  void Add(TExprPtr e) { items_.push_back(std::move(e)); }
  TExprPtr Take(int i) { return std::move(items_[static_cast<size_t>(i)]); }

 private:
  std::vector<TExprPtr> items_;
};

class TStringLiteral : public TExpression {
 public:
  explicit TStringLiteral(std::string value) : value_(std::move(value)) {}
  std::string GetAsString() override { return value_; }
  TExprType GetExprType() override { return ttString; }
  const std::string& Value() const { return value_; }

 private:
  std::string value_;
};

class TFloatLiteral : public TExpression {
 public:
  explicit TFloatLiteral(double value) : value_(value) {}
  double GetAsFloat() override { return value_; }
  TExprType GetExprType() override { return ttFloat; }

 private:
  double value_;
};

class TIntegerLiteral : public TExpression {
 public:
  explicit TIntegerLiteral(int32_t value) : value_(value) {}
  int32_t GetAsInteger() override { return value_; }
  double GetAsFloat() override { return value_; }
  TExprType GetExprType() override { return ttInteger; }

 private:
  int32_t value_;
};

class TBooleanLiteral : public TExpression {
 public:
  explicit TBooleanLiteral(bool value) : value_(value) {}
  bool GetAsBoolean() override { return value_; }
  TExprType GetExprType() override { return ttBoolean; }

 private:
  bool value_;
};

// A constant bound to a placeholder of the text ("{Aggregate 0}"): a typed value that is
// never turned back into text. It can be null.
class TBoundConstant : public TExpression {
 public:
  explicit TBoundConstant(TExprValue value) : value_(std::move(value)) {}
  std::string GetMaxString() override;
  std::string GetAsString() override;
  double GetAsFloat() override;
  int32_t GetAsInteger() override;
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return value_.Type; }
  bool GetIsNull() override { return value_.IsNull; }

 private:
  TExprValue value_;
};

class TUnaryOp : public TExpression {
 public:
  TUnaryOp(TOperator op, TExprPtr operand);
  std::string GetAsString() override;
  double GetAsFloat() override;
  int32_t GetAsInteger() override;
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return type_; }

 private:
  TOperator op_;
  TExprPtr operand_;
  TExprType operand_type_;
  TExprType type_;
};

class TBinaryOp : public TExpression {
 public:
  TBinaryOp(TOperator op, TExprPtr left, TExprPtr right);
  std::string GetMaxString() override;
  std::string GetAsString() override;
  double GetAsFloat() override;
  int32_t GetAsInteger() override;
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return type_; }

 private:
  TOperator op_;
  TExprPtr left_, right_;
  TExprType operand_type_;
  TExprType type_;
};

class TRelationalOp : public TExpression {
 public:
  TRelationalOp(TOperator op, TExprPtr left, TExprPtr right);
  std::string GetMaxString() override { return "FALSE"; }
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return ttBoolean; }

 private:
  TOperator op_;
  TExprPtr left_, right_;
  TExprType operand_type_;
};

// A query parameter; reads the parameter's current value.
class TExplicitParamExpr : public TExpression {
 public:
  explicit TExplicitParamExpr(const TExprValue* value) : value_(value), type_(value->Type) {}
  std::string GetMaxString() override;
  std::string GetAsString() override;
  double GetAsFloat() override;
  int32_t GetAsInteger() override;
  bool GetAsBoolean() override;
  TExprType GetExprType() override { return type_; }
  bool GetIsNull() override { return value_->IsNull; }

 private:
  const TExprValue* value_;
  TExprType type_;
};

// Result type of an operator over an operand type; raises EExpression when not allowed.
TExprType OperatorResultType(TOperator op, TExprType operand_type);
// Reads a node's value as a TExprValue of its own type.
TExprValue EvaluateToValue(TExpression& e);
