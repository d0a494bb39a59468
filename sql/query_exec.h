// TQueryExec: one run of UPDATE, DELETE or INSERT over the registered datasets.
//
// UPDATE and DELETE first collect the bookmarks of the records that qualify (the row loop
// of TQueryRun), then change each of them once. Changing while walking would let a
// deleted record stay current (deleted records shown) or make the walk skip records
// that an edit hid (filters, deleted records hidden).
#pragma once

#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "sql/expression.h"
#include "sql/query_run.h"
#include "sql/query_tables.h"
#include "sql/sql_analizer.h"

struct TPreparedInsert;

class TQueryExec {
 public:
  // `rows_affected` grows by one for each record changed, also when a later one fails.
  TQueryExec(TSqlAnalizer& analizer, const TSqlDataSets& datasets, const TQueryEvents& events,
             int& rows_affected)
      : a_(analizer), datasets_(datasets), events_(events), rows_affected_(rows_affected) {}

  void Update();
  void Delete();
  void Insert();

 private:
  // The bookmarks of the base table's records that pass the WHERE, in table order.
  std::vector<TBookmark> Qualifying(TQueryRun& run);
  void UpdateFromSubquery(TQueryRun& run, const std::vector<TField*>& targets);
  void InsertValues(TPreparedInsert& clause);
  void InsertFromSubquery(TPreparedInsert& clause);

  TSqlAnalizer& a_;
  const TSqlDataSets& datasets_;
  TQueryEvents events_;
  int& rows_affected_;
};

// Starts an insertion (`insert`) or an edit of the current record, fills it with `fill` and
// posts it; a failure cancels it, so the datasets are restored without it.
template <class Fill>
void WriteRecord(TDataSet& ds, bool insert, Fill fill) {
  if (insert)
    ds.Insert();
  else
    ds.Edit();
  try {
    fill();
    ds.Post();
  } catch (...) {
    ds.Cancel();
    throw;
  }
}
// Writes a non-null value into a field by the field's type: strings as text, float,
// currency, BCD and date-time fields as float, integer fields as integer (a float is
// rounded), Boolean fields as Boolean, blob fields as their bytes.
void WriteFieldValue(TField& field, const TExprValue& value);
// Bytes from a text of hexadecimal digit pairs; raises ESqlQueryError on any other text.
std::string HexToBytes(const std::string& text, const std::string& field_name);
