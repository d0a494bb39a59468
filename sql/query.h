// TxQuery (base TCustomxQuery): a read-only dataset whose records are the result of one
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

class TCustomxQuery : public TResultDataSet {
 public:
  // The statement; changing it closes the query and, with ParamCheck, lists its
  // parameters in Params (values already set are kept).
  void SetSQL(const std::string& text);
  const std::string& SQL() const { return sql_; }

  TxDataSets& DataSets() { return datasets_; }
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

  std::function<void(TCustomxQuery&)> OnBeforeQuery, OnAfterQuery;
  // Called for a statement that does not parse; the operation then ends without an
  // exception of its own (EQueryAborted).
  std::function<void(TCustomxQuery&, const TSqlSyntaxError&)> OnSyntaxError;
  std::function<void(TCustomxQuery&, TxProgressStatus, int min, int max, int position)> OnProgress;
  std::function<void(TCustomxQuery&, bool& cancel)> OnCancelQuery;
  TUDFCheckEvent OnUDFCheck;
  TUDFSolveEvent OnUDFSolve;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  // Parses the statement into `root`; false when OnSyntaxError took the error.
  bool Parse(TSqlAnalizer& root);
  TQueryEvents Events();

 private:
  void AppendInto(const TResultSet& rs, const std::string& table);
  std::string sql_;
  TxDataSets datasets_;
};

class TxQuery : public TCustomxQuery {};

// The silent end of an operation whose syntax error OnSyntaxError reported.
class EQueryAborted : public Exception {
 public:
  EQueryAborted() : Exception("Operation aborted") {}
};
