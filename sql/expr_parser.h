// TExprParser: builds a typed expression tree from a text of the expression language.
//
// Values that the query stage substitutes into texts are never re-scanned as text. A
// text may hold placeholders in braces, "{Aggregate 0}", "{Subquery 2}" or any other
// name, and the caller binds each one before parsing (TExprBindings):
//   - BindValue("Aggregate 0", TExprValue::Float(1e20)) makes the placeholder a typed
//     constant node (TBoundConstant), so a value holding a quote, or a number that would
//     print as 1E20, cannot change or break the expression;
//   - BindText("Alias", "a.x + 1") parses the given expression text in place of the
//     placeholder, as if it were written in parentheses (for column aliases);
//   - BindSlot("Subquery 0", &slot) makes the placeholder read `slot` each time it is
//     evaluated, with the type the slot has when the text is compiled, so one tree serves
//     every row of a subquery or every group of an aggregate;
//   - BindSubquery("Subquery 0", &values) binds the rows of a WHERE's subquery: compared,
//     the placeholder makes a quantified comparison (see subquery_predicate.h).
// A placeholder without a binding fails with "Unknown Identifier {name}". Query
// parameters (":name") are read from TQueryParams as typed values as well.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "sql/expr_functions.h"
#include "sql/expression.h"
#include "sql/field_source.h"
#include "sql/subquery_predicate.h"

// Query parameters by name, without regard to case.
class TQueryParams {
 public:
  void SetValue(const std::string& name, TExprValue value);
  const TExprValue* Find(const std::string& name) const;
  void Clear() { values_.clear(); }

 private:
  std::map<std::string, TExprValue> values_;  // upper-case names; nodes stay put
};

class TExprBindings {
 public:
  void BindValue(const std::string& name, TExprValue value);
  void BindText(const std::string& name, std::string expression_text);
  void BindSlot(const std::string& name, const TExprValue* slot);
  void BindSubquery(const std::string& name, const TSubqueryValues* values);
  const TExprValue* FindValue(const std::string& name) const;
  const TExprValue* FindSlot(const std::string& name) const;
  const std::string* FindText(const std::string& name) const;
  const TSubqueryValues* FindSubquery(const std::string& name) const;
  void Clear();

 private:
  void Unbind(const std::string& name);
  std::map<std::string, TExprValue> values_;
  std::map<std::string, std::string> texts_;
  std::map<std::string, const TExprValue*> slots_;
  std::map<std::string, const TSubqueryValues*> subqueries_;
};

class TExprParser {
 public:
  // analizer: the statement's field resolver (nullptr for none); table: the table being
  // filtered, for filter expressions (nullptr for none).
  TExprParser(TFieldResolver* analizer, TFilterFieldResolver* table)
      : analizer_(analizer), table_(table) {}

  void SetParams(const TQueryParams* params) { params_ = params; }
  void SetBindings(const TExprBindings* bindings) { bindings_ = bindings; }
  void SetUDFHooks(const TUDFCheckEvent* check, const TUDFSolveEvent* solve) {
    udf_check_ = check;
    udf_solve_ = solve;
  }

  // Builds and keeps the tree; raises ESqlQueryError for syntax errors and EExpression for
  // type and resolution errors.
  void ParseExpression(const std::string& text);
  TExpression* Expression() const { return expression_.get(); }
  TExprPtr TakeExpression() { return std::move(expression_); }

  // What the last parse read: tables (upper-case name, field references), whether a
  // function whose value can change between rows is called, and the first field of the
  // analyser's base table.
  const std::map<std::string, int>& TablesRead() const { return tables_read_; }
  bool HasVolatileFunction() const { return volatile_; }
  TFieldSource* BaseTableField() const { return base_field_; }

  // Deepest nesting of the text (grammar levels) and of the tree accepted; deeper texts
  // fail like a parser stack overflow. Long operator chains (a long IN list becomes a
  // chain of ORs) need a deep tree; parentheses nest about 140 deep.
  static constexpr int kMaxNesting = 1000;
  static constexpr int kMaxDepth = 4000;

 private:
  friend class TExprParseRun;
  TFieldResolver* analizer_;
  TFilterFieldResolver* table_;
  const TQueryParams* params_ = nullptr;
  const TExprBindings* bindings_ = nullptr;
  const TUDFCheckEvent* udf_check_ = nullptr;
  const TUDFSolveEvent* udf_solve_ = nullptr;
  TExprPtr expression_;
  std::map<std::string, int> tables_read_;
  bool volatile_ = false;
  TFieldSource* base_field_ = nullptr;
};

// The value of a quoted literal: the text between its quotes, a doubled quote standing
// for one; a text that is not quoted comes back as it is.
std::string UnquoteLiteral(const std::string& literal);

// Index just past the string literal quoted by text[i] (a doubled quote stands for itself);
// the text's end when the literal is not closed.
size_t QuotedEnd(const std::string& text, size_t i);

// Removes the "DummyDate(" ... ")" wrappers the SQL scanner puts around NOW and date
// literals in where-mode, leaving the serial numbers; quoted strings are left alone.
std::string StripDateWrappers(const std::string& text);

// Replaces every field-reference marker (a backslash, "f", the name in double quotes) of
// an SQL-emitted expression text by what `replace` returns for the name; quoted strings
// of the text are left alone.
std::string ReplaceFieldMarkers(const std::string& text,
                                const std::function<std::string(const std::string&)>& replace);
