// TSqlQuery (base TCustomSqlQuery): a read-only dataset whose records are the result of one
// SQL statement run over datasets registered with it by alias. Open runs a SELECT,
// TRANSFORM or UNION statement; the registered datasets are left as they were.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sql/expr_parser.h"
#include "sql/query_run.h"
#include "sql/query_tables.h"
#include "sql/result_dataset.h"
#include "sql/sql_parser.h"

enum TOptimizeMethod { omNone, omSetFilter, omSetRange };

class TCustomSqlQuery : public TResultDataSet {
 public:
  // The statement; changing it closes the query and, with ParamCheck, lists its
  // parameters in Params (values already set are kept).
  void SetSQL(const std::string& text);
  const std::string& SQL() const { return sql_; }

  TSqlDataSets& DataSets() { return datasets_; }
  void AddDataSet(TDataSet* dataset, const std::string& alias) { datasets_.Add(dataset, alias); }
  void ClearDatasets() { datasets_.Clear(); }

  TQueryParams Params;
  bool ParamCheck = true;
  std::string DateFormat;  // of "#...#" date literals; empty: m/d/yyyy
  bool AutoDisableControls = true;
  bool ShowWaitCursor = true;
  bool ActiveDataSetEvents = true;
  TOptimizeMethod WhereOptimizeMethod = omSetFilter;
  std::function<double()> Now;  // clock of NOW; empty: the system clock

  std::function<void(TCustomSqlQuery&)> OnBeforeQuery, OnAfterQuery;
  // Called for a statement that does not parse; the operation then ends without an
  // exception of its own (EQueryAborted).
  std::function<void(TCustomSqlQuery&, const TSqlSyntaxError&)> OnSyntaxError;
  std::function<void(TCustomSqlQuery&, TxProgressStatus, int min, int max, int position)>
      OnProgress;
  std::function<void(TCustomSqlQuery&, bool& cancel)> OnCancelQuery;
  TUDFCheckEvent OnUDFCheck;
  TUDFSolveEvent OnUDFSolve;

  // Runs UPDATE, DELETE, INSERT and the table statements (query_exec.cpp); the query
  // stays closed.
  void ExecSQL();
  // Records the last UPDATE, DELETE or INSERT changed.
  int RowsAffected() const { return rows_affected_; }
  // Stored values the last SELECT could not read (damaged memo values: "record N, field F:
  // why"); they are null in the result, and the other values and rows are all there.
  const std::vector<std::string>& UnreadableValues() const { return unreadable_; }
  // Table statements go to these hooks; without them the statements change nothing.
  std::function<void(TCustomSqlQuery&, const TCreateTableItem&)> OnCreateTable, OnAlterTable;
  std::function<void(TCustomSqlQuery&, bool unique, bool descending, const std::string& table,
                     const std::string& index, const std::vector<std::string>& columns)>
      OnCreateIndex;
  std::function<void(TCustomSqlQuery&, const std::string& table)> OnDropTable;
  std::function<void(TCustomSqlQuery&, const std::string& table, const std::string& index)>
      OnDropIndex;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  // Parses the statement into `root`; false when OnSyntaxError took the error.
  bool Parse(TSqlAnalizer& root);
  TQueryEvents Events();
  // PACK TABLE, ZAP TABLE and REINDEX TABLE; nothing to do here.
  virtual void PackTable(const TTableList& /*tables*/) {}
  virtual void ZapTable(const TTableList& /*tables*/) {}
  virtual void ReindexTable(const TTableList& /*tables*/) {}

 private:
  void AppendInto(const TResultSet& rs, const std::string& table);
  static void AppendRow(const TResultSet& rs, int row, TDataSet& target);
  std::string sql_;
  TSqlDataSets datasets_;
  int rows_affected_ = 0;
  std::vector<std::string> unreadable_;
};

class TSqlQuery : public TCustomSqlQuery {};

// The silent end of an operation whose syntax error OnSyntaxError reported.
class EQueryAborted : public Exception {
 public:
  EQueryAborted() : Exception("Operation aborted") {}
};
