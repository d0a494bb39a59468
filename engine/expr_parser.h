// TDBFExprParser: the table expression language of filters and index keys.
//
// A text is tokenized and parsed once into a tree of TDBFExprNode; the tree is evaluated
// against the dataset's current record buffer (fields are read through their field
// objects) as often as needed. Index keys are made from the result by EvaluteKey.
// Compilation errors raise EDatabaseError with the language's fixed texts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "dataset/value.h"

enum TFilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = unsigned;

enum TParserOption : unsigned { poExtSyntax = 1, poAggregate = 2, poDefaultExpr = 4 };
using TParserOptions = unsigned;

enum class TExprNodeKind { enField, enConst, enOperator, enFunc };

enum class TExprOperator {
  toNOTHING,
  toEQ,
  toNE,
  toGT,
  toLT,
  toGE,
  toLE,
  toISBLANK,
  toNOTBLANK,
  toAND,
  toOR,
  toNOT,
  toADD,
  toSUB,
  toMUL,
  toDIV,
  toNEG,
  toLIKE,
  toIN
};

// The data kind of a node's result.
enum class TExprData {
  edNull,
  edString,
  edInteger,
  edFloat,
  edBoolean,
  edDate,
  edTime,
  edDateTime,
  edMemo,
  edBlob
};

struct TDBFExprNode {
  TExprNodeKind Kind = TExprNodeKind::enConst;
  TExprOperator Operator = TExprOperator::toNOTHING;
  std::unique_ptr<TDBFExprNode> Left, Right;
  std::vector<std::unique_ptr<TDBFExprNode>> Args;
  TValue Data;  // constants
  TField* Field = nullptr;
  int Function = -1;  // index into the function table
  std::string FunctionName;
  TExprData DataType = TExprData::edNull;
  int DataSize = 0;  // key length
  int DisplayLen = 0;
  int Decimals = 0;
  bool StringConstant = false;
};

class TDBFExprParser {
 public:
  explicit TDBFExprParser(TDataSet& dataset);
  ~TDBFExprParser();

  // A filter: the result must be Boolean; it is evaluated once to check it.
  void SetExprParams(const std::string& text, TFilterOptions filter_options,
                     TParserOptions parser_options = poExtSyntax,
                     const std::string& field_name = std::string());
  // An index key or condition: no Boolean requirement, no check evaluation.
  void SetExprParams1(const std::string& text, TFilterOptions filter_options,
                      TParserOptions parser_options = poExtSyntax,
                      const std::string& field_name = std::string());

  // Evaluates against the dataset's current record.
  TValue Execute();
  bool ExecuteBoolean();
  // The key string of the current record.
  std::string EvaluteKey();
  // The key string with the named fields taken from `values` (";"-separated names);
  // `pad` replaces the blank of empty values.
  std::string EvaluteKey(const std::string& field_names, const std::vector<TValue>& values,
                         char pad = ' ');
  // How many of the ";"-separated field names the expression uses, in their order.
  int SuiteFieldList(const std::string& field_names, int count) const;
  std::vector<std::string> GetFieldList() const;
  int GetDataLen() const { return root_ ? root_->DataSize : 0; }
  int GetDataPrec() const { return root_ ? root_->Decimals : 0; }
  TExprData ResultType() const { return root_ ? root_->DataType : TExprData::edNull; }
  const std::string& Text() const { return text_; }
  bool Compiled() const { return root_ != nullptr; }

 private:
  struct TToken;
  class TScanner;
  class TBuilder;
  void Compile(const std::string& text, TFilterOptions fo, TParserOptions po);
  TValue Eval(const TDBFExprNode& n);
  TValue EvalFunction(const TDBFExprNode& n);
  std::string KeyOf(const TValue& v, const TDBFExprNode& root) const;

  TDataSet& dataset_;
  std::unique_ptr<TDBFExprNode> root_;
  std::string text_;
  TFilterOptions filter_options_ = 0;
  TParserOptions parser_options_ = poExtSyntax;
  bool key_mode_ = false;
  int codepage_ = 1252;  // ANSI code page of case-insensitive work, fixed at compile time
  // Field values substituted while evaluating keys from values.
  const std::vector<std::pair<TField*, TValue>>* substitutes_ = nullptr;
};

// Matches an SQL LIKE pattern ("%" any run, "_" one character) against the whole text,
// in O(text * pattern) time at most.
bool LikeMatch(const std::string& text, const std::string& pattern, bool case_insensitive);
