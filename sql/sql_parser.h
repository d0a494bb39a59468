// TSqlParser and TSqlLexer: the SQL scanner (flex, sql_scanner.l) and the LALR(1) grammar
// (GNU Bison, sql_grammar.y) that fill a TSqlAnalizer. The grammar actions call the
// methods of TSqlParser; ParseSqlStatement is the entry point for the query stage.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sql/sql_analizer.h"

struct TSqlParseOptions {
  // Short date format for "#...#" literals; empty means "m/d/yyyy".
  std::string DateFormat;
  // Clock for NOW (serial date-time); empty means the system clock.
  std::function<double()> Now;
};

struct TSqlSyntaxError {
  std::string ErrorMsg;
  std::string OffendingText;
  int LineNum = 0;
  int ColNum = 0;  // from 0
  int TextLen = 0;
  // The parse stopped at a date literal that is no date: ErrorMsg is the conversion
  // error itself, reported as it stands rather than as a syntax error.
  bool IsConversionError = false;
};

// Parses one statement into `root`. False on failure, with `error` filled.
bool ParseSqlStatement(const std::string& sql, TSqlAnalizer& root, TSqlSyntaxError& error,
                       const TSqlParseOptions& options = {});
// The same, raising ESqlQueryError " %s at line : %d, Column: %d, token: %s".
void ParseSqlStatement(const std::string& sql, TSqlAnalizer& root,
                       const TSqlParseOptions& options = {});
// The text of a failed parse as ESqlQueryError reports it.
std::string SyntaxErrorText(const TSqlSyntaxError& error);

class TSqlParser;
// Stores a parser message (the generated parser's error hook).
void ReportSqlSyntaxError(TSqlParser* parser, const char* message);

// Semantic value of the grammar: a text with the precedence level of its top operator.
struct TSqlSem {
  std::string text;
  int level = 6;            // see TSqlParser::kLevel*
  bool where_mode = false;  // the token was scanned in where-mode
  int number = 0;           // small values: join kinds, flags
  std::vector<std::string> list;
};

// Scanner state: position, where-mode, the last token.
class TSqlLexer {
 public:
  int line = 1, column = 0;              // of the next character (column from 0)
  int token_line = 1, token_column = 0;  // where the last token starts
  std::string last_text;
  bool where_mode = false;
  void Advance(const char* text, int length);
};

class TSqlParser {
 public:
  // Precedence levels of emitted texts in the expression language.
  static constexpr int kLevelLogic = 0, kLevelCompare = 1, kLevelAdd = 2, kLevelMult = 3,
                       kLevelUnary = 4, kLevelPower = 5, kLevelPrimary = 6;

  TSqlParser(TSqlAnalizer* root, const TSqlParseOptions& options);
  TSqlLexer& Lexer() { return lexer_; }

  TSqlAnalizer* GetRootAnalizer() { return root_; }
  TSqlAnalizer* GetCurrentAnalizer() { return current_; }

  // ---- scanner support
  TSqlSem* NewSem(std::string text, int level = kLevelPrimary);
  int ScanWord(const char* text, int length, TSqlSem** value);
  int ScanToken(int token, const char* text, int length, TSqlSem** value);
  int ScanHex(const char* text, int length, TSqlSem** value);
  int ScanDate(const char* text, int length, TSqlSem** value);  // 0: dropped

  // ---- emitted texts
  TSqlSem* Binary(TSqlSem* l, const char* op, TSqlSem* r, int level, bool right_assoc = false);
  TSqlSem* Unary(const char* sign, TSqlSem* operand);
  TSqlSem* Not(TSqlSem* operand);
  TSqlSem* Paren(TSqlSem* inner);
  TSqlSem* FieldRef(TSqlSem* table, TSqlSem* field);
  TSqlSem* Constant(TSqlSem* token);
  TSqlSem* Parameter(TSqlSem* name);
  TSqlSem* Call(const std::string& name, const std::vector<std::string>& args);
  TSqlSem* Comparison(TSqlSem* l, TSqlSem* op, TSqlSem* r, const char* text);
  TSqlSem* JoinComparison(TSqlSem* l, const char* op, TSqlSem* r);
  TSqlSem* JoinField(TSqlSem* table, TSqlSem* field);
  TSqlSem* Between(TSqlSem* x, TSqlSem* a, TSqlSem* b, bool record);
  TSqlSem* InList(TSqlSem* x, TSqlSem* constants, bool negated);
  TSqlSem* InSubquery(TSqlSem* x, bool negated);
  TSqlSem* Like(TSqlSem* x, TSqlSem* pattern, TSqlSem* escape, bool negated);
  TSqlSem* IsNull(TSqlSem* field, bool negated);
  TSqlSem* Trim(int kind, TSqlSem* chars, TSqlSem* x);
  TSqlSem* Extract(int part, TSqlSem* x);
  TSqlSem* Substring(TSqlSem* x, TSqlSem* from, TSqlSem* count);
  TSqlSem* List(TSqlSem* list, TSqlSem* item);  // appends item->text to list->list

  // ---- list building
  void SetStatement(TSQLStatement kind) { root_->Statement = kind; }
  void SetTop(TSqlSem* before, TSqlSem* after, bool subquery);
  void SelectAll();
  void AddQualifiedStar(TSqlSem* table);
  void SetPendingCast(int type, TSqlSem* length);
  void AddColumn(TSqlSem* expr, TSqlSem* alias, bool transform);
  TSqlSem* AddAggregate(TAggregateKind kind, TSqlSem* arg, bool distinct);
  TSqlSem* AddSubqueryInSelect();
  void AddGroupBy(TSqlSem* item);
  void AddOrderBy(TSqlSem* item, bool desc);
  void AddHavingColumn(TSqlSem* expr);
  void AddTable(TSqlSem* name, TSqlSem* alias, bool is_file);
  void AddSubqueryTable(TSqlSem* alias);
  void SetJoinTestTbls(const std::string& left, const std::string& right);
  void AddJoin(int kind, TSqlSem* condition);
  void AddJoinCandidate(const std::string& left, const std::string& right);
  void AddWhereOptimize(const std::string& field, const std::string& value, TRelationalOperator op,
                        const std::string& end_value);
  void SetWhere(TSqlSem* condition) { current_->WhereStr = condition->text; }
  void SetUserRange(TSqlSem* fields, TSqlSem* starts, TSqlSem* ends, TSqlSem* index);
  void SetInto(TSqlSem* table) { current_->IntoTable = table->text; }
  void AddUpdateColumn(TSqlSem* column, TSqlSem* expr);
  TInsertItem& CurrentInsertItem();
  void SetInsertTable(TSqlSem* name, bool is_file);
  void EndInsertClause() { ++insert_index_; }
  TCreateTableItem& CurrentCreateTable();
  TCreateTableItem& CurrentAlterTable();
  void SetTableName(TSqlSem* name);
  void SetAlterTableName(TSqlSem* name);
  bool SetFieldParams(int type, TSqlSem* a, TSqlSem* b);  // false: semantic error stored
  bool AddCreateField(TSqlSem* name);
  bool AddAlterField(TSqlSem* name, bool drop);
  bool AddPrimaryKeyField(TSqlSem* name);
  void EndCreateClause() { ++create_index_; }
  void EndAlterClause() { ++alter_index_; }
  void SetIndexData(bool unique, bool desc, TSqlSem* name, TSqlSem* table, TSqlSem* fields);
  void SetDropTable(TSqlSem* table);
  void SetDropIndex(TSqlSem* table, TSqlSem* index);
  void SetPivot(TSqlSem* expr) { root_->PivotStr = expr->text; }
  void SetPivotIn(TSqlSem* constants);
  void SetPivotFromSubquery() { root_->PivotValuesFromSubquery = true; }
  void CreateNewSubquery();
  void CloseSubquery();
  void SetSubqueryKind(TSubqueryKind kind);
  void MarkSubqueryUnion() { current_->Statement = ssUnion; }
  // Back to the first select of a union (its ORDER BY and INTO follow the last part).
  void EndUnion(TSqlAnalizer* first) { current_ = first; }
  void StartUnion();
  static std::string GetString(const std::string& s);  // drops first and last character

  // ---- errors
  void yyerror(const char* message);
  const TSqlSyntaxError& Error() const { return error_; }

 private:
  struct Pending {
    TAggregateList aggregates;
    std::vector<std::unique_ptr<TSqlAnalizer>> column_subqueries;
    TSqlTypeKeyword cast_type = tkNone;
    int cast_len = 1;
    TJOINOnItem join;
    bool join_tested = false;
    TCreateField field;
  };
  Pending& P() { return pending_[current_]; }
  void AddFieldName(const std::string& name);
  std::string Caption(const TColumnItem& column) const;
  double NowValue() const;

  TSqlAnalizer* root_;
  TSqlAnalizer* current_;
  TSqlParseOptions options_;
  TSqlLexer lexer_;
  std::deque<TSqlSem> sems_;
  std::map<TSqlAnalizer*, Pending> pending_;
  TSqlSyntaxError error_;
  std::string conversion_error_;  // a date literal that is no date
  size_t insert_index_ = 0, create_index_ = 0, alter_index_ = 0;
};
