// TQueryRun: one run of a parsed statement over the registered datasets.
//
// Select() checks and rewrites the analyser's lists (CheckIntegrity), compiles every
// expression once, walks the rows of the first FROM table joining the others, hands
// each qualifying row to a TRowAction and then groups, filters, orders and trims the
// result. Data-changing statements reuse the same pieces: ResolveTables, PrepareRowLoop
// and RunRows with their own action.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "sql/expr_parser.h"
#include "sql/query_tables.h"
#include "sql/result_set.h"
#include "sql/sql_analizer.h"

enum TxProgressStatus { psXStart, psXProgress, psXEnd };

struct TQueryEvents {
  const TQueryParams* Params = nullptr;
  const TUDFCheckEvent* UDFCheck = nullptr;
  const TUDFSolveEvent* UDFSolve = nullptr;
  std::function<void(TxProgressStatus status, int min, int max, int position)> Progress;
  std::function<void(bool& cancel)> CancelQuery;
  // INSERT VALUES into a memo or blob field: a text of hexadecimal digit pairs (the SQL
  // window's rule), or the text's own bytes.
  bool HexBlobValues = true;
  // Where a SELECT reports stored values that cannot be read (damaged memo values), which
  // then read as null; without it such a value fails the statement (statements that change
  // data never act on a value they could not read).
  std::vector<std::string>* Unreadable = nullptr;
};

// What the row loop does with each qualifying row (a combination of the FROM tables'
// rows with every join and the WHERE satisfied): add a result row, update or delete the
// base record.
class TRowAction {
 public:
  virtual ~TRowAction() = default;
  // base_recno: the first FROM table's record number (0 for rows of a right or full outer
  // join that no base record matched).
  virtual void OnRow(int base_recno) = 0;
};

class TQueryRun {
 public:
  TQueryRun(TSqlAnalizer& analizer, const TSqlDataSets& datasets, const TQueryEvents& events);
  ~TQueryRun();
  TQueryRun(const TQueryRun&) = delete;
  TQueryRun& operator=(const TQueryRun&) = delete;

  // Runs a SELECT, TRANSFORM or UNION statement.
  std::unique_ptr<TResultSet> Select();

  // A stable sort of a result's rows by (column, descending) keys, nulls first ascending.
  static void Order(TResultSet& rs, const std::vector<std::pair<int, bool>>& keys);
  // Keeps the first row of every set of rows equal in all shown columns.
  static void Distinct(TResultSet& rs);

  // ---- pieces for statements that change data
  // Resolves the FROM tables against the registered datasets, opening inactive ones.
  void ResolveTables();
  // Field markers to qualified references; with `aliases`, bare names may name columns.
  std::string ResolveText(const std::string& text, bool aliases = false, int self_column = -1);
  // Compiles a resolved text (fields through `resolver`, the FROM tables by default).
  TExprPtr Compile(const std::string& text, TFieldResolver* resolver = nullptr,
                   const TExprBindings* bindings = nullptr);
  // Builds the joins and the WHERE tests; subqueries of the WHERE must be built first
  // (BuildSubqueries).
  void BuildSubqueries();
  void PrepareRowLoop();
  // Walks the base table and calls `action` for each qualifying row.
  void RunRows(TRowAction& action);
  bool Cancelled() const { return cancelled_; }
  TQueryResolver& Resolver() { return resolver_; }
  TDataSet* BaseDataSet() const;
  TSqlAnalizer& Analizer() { return a_; }

 private:
  struct TJoinLevel;
  struct TColumnPlan;
  struct TAggregatePlan;
  class TPlainRows;
  class TGroupedRows;
  friend class TPlainRows;
  friend class TGroupedRows;

  void ExpandColumns();
  void RunPlain();
  void RunGrouped();
  void PlanColumns();
  void ResolveGroupAndOrder();
  int FindColumnByName(const std::string& name) const;
  void BuildImplicitJoins(std::vector<std::string>& where_parts);
  void BuildExplicitJoins();
  void BuildJoinLevel(TJoinLevel& level, size_t k, const std::string& text);
  void PlaceWhere(const std::vector<std::string>& parts);
  void RunLevel(size_t level);
  bool PassFilters(const TJoinLevel& level);
  void Emit();
  std::string HashKey(const std::vector<TExprPtr>& exprs, const std::vector<TExprType>& types,
                      bool& has_null);
  void Progress(int position, int count, int& last);
  void SetColumnSubqueryValues(int row);
  std::unique_ptr<TResultSet> RunSubquery(TSqlAnalizer& sub);

  void RemoveHidden(TResultSet& rs);
  void AppendUnion(TResultSet& rs);
  void PlanTransform();
  void Transform(std::unique_ptr<TResultSet>& rs);

  TSqlAnalizer& a_;
  const TSqlDataSets& datasets_;
  TQueryEvents events_;
  TQueryResolver resolver_;
  std::vector<std::unique_ptr<class TResultDataSet>> from_subqueries_;

  // Columns and their compiled trees.
  std::vector<std::unique_ptr<TColumnPlan>> columns_;
  std::vector<std::unique_ptr<TAggregatePlan>> aggregates_;
  std::unique_ptr<class TCaptureResolver> captures_;
  std::vector<int>* aggregate_aliases_ = nullptr;  // set while resolving the HAVING text
  std::vector<int> group_cols_;
  std::vector<std::pair<int, bool>> order_cols_;  // column, descending
  std::unique_ptr<TResultSet> result_;
  // TRANSFORM: row-header columns, the pivot column, argument columns of the aggregates.
  int transform_headers_ = 0;
  int transform_pivot_col_ = -1;
  std::vector<std::pair<int, TAggregateKind>> transform_args_;

  // Row loop. The WHERE's subquery rows (by subquery index) outlive the trees reading them.
  std::vector<std::unique_ptr<TSubqueryValues>> where_subqueries_;
  TExprBindings where_bindings_;
  std::vector<std::unique_ptr<TJoinLevel>> levels_;
  bool has_right_join_ = false;
  TRowAction* action_ = nullptr;
  int base_recno_ = 0;
  bool cancelled_ = false;
};
