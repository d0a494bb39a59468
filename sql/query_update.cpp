// UPDATE: SET assignments over the records the WHERE selects, or the rows of a subquery
// written into the table's records one by one (see query_exec.h).
#include <memory>

#include "sql/query_exec.h"
#include "sql/query_text.h"
#include "sql/sql_errors.h"

void TQueryExec::Update() {
  rows_affected_ = 0;
  TQueryRun run(a_, datasets_, events_);
  run.ResolveTables();
  TDataSet& base = *run.BaseDataSet();
  std::vector<TField*> targets;
  for (const TUpdateItem& u : a_.UpdateColumnList) {
    TField* f = base.FindField(Unbracket(u.ColName));
    if (!f) throw ESqlQueryError(SqlFormatMessage("Field Name %s not found", u.ColName));
    targets.push_back(f);
  }
  if (a_.IsWholeRowSubquery) {
    UpdateFromSubquery(run, targets);
    return;
  }

  // Values, with each "{Subquery n}" bound to the first value of that subquery.
  std::vector<TExprPtr> values(targets.size());
  std::vector<std::unique_ptr<TExprValue>> slots;
  for (size_t i = 0; i < targets.size(); ++i) {
    const TUpdateItem& u = a_.UpdateColumnList[i];
    if (u.IsNull) continue;
    TExprBindings bindings;
    for (int index : SubqueryPlaceholders(u.ColExpr)) {
      if (index < 0 || static_cast<size_t>(index) >= a_.SubqueryList.size()) continue;
      TQueryRun sub(*a_.SubqueryList[static_cast<size_t>(index)], datasets_, events_);
      auto rs = sub.Select();
      if (rs->ColumnCount() != 1) throw ESqlQueryError("Subquery with more than one column");
      slots.push_back(std::make_unique<TExprValue>(
          rs->RowCount() > 0 ? rs->Value(0, 0) : TExprValue::Null(rs->Fields[0].StorageType())));
      bindings.BindSlot("Subquery " + std::to_string(index), slots.back().get());
    }
    values[i] = run.Compile(run.ResolveText(u.ColExpr), nullptr, &bindings);
  }
  run.BuildSubqueries();
  run.PrepareRowLoop();

  for (const TBookmark& mark : Qualifying(run)) {
    base.GotoBookmark(mark);
    WriteRecord(base, false, [&] {
      for (size_t i = 0; i < targets.size(); ++i) {
        if (!values[i]) {
          targets[i]->Clear();
          continue;
        }
        // Assignments run in order, so a later one reads what an earlier one wrote.
        const TExprValue v = EvaluateToValue(*values[i]);
        if (!v.IsNull) WriteFieldValue(*targets[i], v);
      }
    });
    ++rows_affected_;
  }
}

void TQueryExec::UpdateFromSubquery(TQueryRun& run, const std::vector<TField*>& targets) {
  if (a_.SubqueryList.empty()) return;
  TQueryRun sub(*a_.SubqueryList.back(), datasets_, events_);
  const std::unique_ptr<TResultSet> rs = sub.Select();
  TDataSet& base = *run.BaseDataSet();
  // The k-th record takes the k-th row.
  std::vector<TBookmark> marks;
  for (base.First(); !base.Eof(); base.Next()) marks.push_back(base.GetBookmark());
  for (size_t k = 0; k < marks.size(); ++k) {
    if (static_cast<int>(k) >= rs->RowCount()) throw ESqlQueryError("Recno out of range");
    base.GotoBookmark(marks[k]);
    const int row = static_cast<int>(k);
    WriteRecord(base, false, [&] {
      for (size_t i = 0; i < targets.size() && static_cast<int>(i) < rs->ColumnCount(); ++i) {
        const int col = static_cast<int>(i);
        if (!rs->IsNull(col, row)) WriteFieldValue(*targets[i], rs->Value(col, row));
      }
    });
    ++rows_affected_;
  }
}
