// INSERT: clauses of values or of a subquery's rows, each into its own table (see
// query_exec.h). Every clause is checked and its values compiled before the first record
// is inserted, so a mistake in a later clause inserts nothing.
#include <memory>

#include "sql/query_exec.h"
#include "sql/query_text.h"
#include "sql/sql_errors.h"

namespace {

bool IsNullMarker(const std::string& text) {
  const std::string t = TrimBlanks(text);
  return t.size() == 4 && (t[0] == 'N' || t[0] == 'n') && (t[1] == 'U' || t[1] == 'u') &&
         (t[2] == 'L' || t[2] == 'l') && (t[3] == 'L' || t[3] == 'l');
}

}  // namespace

struct TPreparedInsert {
  const TInsertItem* item = nullptr;
  TDataSet* target = nullptr;
  std::vector<TField*> fields;  // by position: the listed fields, or the table's for "(*)"
  std::unique_ptr<TQueryRun> run;
  std::vector<TExprPtr> values;  // nullptr for the NULL marker
};

void TQueryExec::Insert() {
  rows_affected_ = 0;
  std::vector<TPreparedInsert> clauses;
  for (const TInsertItem& item : a_.InsertList) {
    TPreparedInsert p;
    p.item = &item;
    // A quoted file name would need a resolver for files, which this program has not.
    p.target = item.IsFullPath ? nullptr : datasets_.Find(item.TableName);
    if (!p.target)
      throw ESqlQueryError(SqlFormatMessage("DataSet %s doesn't exists", item.TableName));
    if (!p.target->Active()) {
      try {
        p.target->Open();
      } catch (const Exception&) {
        throw ESqlQueryError(SqlFormatMessage("DataSet %s is not opened !", item.TableName));
      }
    }
    const bool all = item.FieldNames.size() == 1 && item.FieldNames[0] == "*";
    if (all) {
      for (int i = 0; i < p.target->FieldCount(); ++i)
        if (!p.target->Fields(i)->Calculated()) p.fields.push_back(p.target->Fields(i));
    } else {
      for (const std::string& name : item.FieldNames) {
        TField* f = p.target->FindField(Unbracket(name));
        if (!f)
          throw ESqlQueryError(
              SqlFormatMessage("INSERT: Field: %s does not exist in the dataset", name));
        p.fields.push_back(f);
      }
    }
    if (item.SubqueryIndex < 0) {
      // Value texts may name the target's fields (of the record being inserted).
      p.run = std::make_unique<TQueryRun>(a_, datasets_, events_);
      p.run->Resolver().Tables.push_back(
          std::make_unique<TQueryTable>(item.TableName, item.TableName, p.target, 0));
      for (const std::string& text : item.ExprList)
        p.values.push_back(IsNullMarker(text) ? nullptr : p.run->Compile(p.run->ResolveText(text)));
    } else if (static_cast<size_t>(item.SubqueryIndex) >= a_.SubqueryList.size()) {
      throw EExpression(SqlFormatMessage("Unknown Identifier %s",
                                         "{Subquery " + std::to_string(item.SubqueryIndex) + "}"));
    }
    clauses.push_back(std::move(p));
  }
  for (TPreparedInsert& p : clauses) {
    if (p.item->SubqueryIndex < 0)
      InsertValues(p);
    else
      InsertFromSubquery(p);
  }
}

void TQueryExec::InsertValues(TPreparedInsert& p) {
  WriteRecord(*p.target, true, [&] {
    for (size_t k = 0; k < p.values.size() && k < p.fields.size(); ++k) {
      if (!p.values[k]) continue;
      const TExprValue v = EvaluateToValue(*p.values[k]);
      if (v.IsNull) continue;
      TField& f = *p.fields[k];
      if (f.IsBlob() && !events_.HexBlobValues)
        WriteFieldValue(f, v);
      else if (f.IsBlob())
        f.SetValue(TValue::FromBlob(HexToBytes(ConvertValue(v, ttString).AsString, f.FieldName())));
      else
        WriteFieldValue(f, v);
    }
  });
  ++rows_affected_;
}

void TQueryExec::InsertFromSubquery(TPreparedInsert& p) {
  // The run owns the datasets of FROM subqueries that result columns may come from.
  TQueryRun sub(*a_.SubqueryList[static_cast<size_t>(p.item->SubqueryIndex)], datasets_, events_);
  const std::unique_ptr<TResultSet> rs = sub.Select();
  const size_t n = std::min(p.fields.size(), static_cast<size_t>(rs->ColumnCount()));
  std::vector<TValue> blobs(n);
  std::vector<bool> copied(n);
  for (int row = 0; row < rs->RowCount(); ++row) {
    // Blob targets copy the source record's field itself: the result holds only text.
    for (size_t k = 0; k < n; ++k) {
      copied[k] = false;
      const TSqlField& col = rs->Fields[k];
      const bool null_text = k < p.item->ExprList.size() && IsNullMarker(p.item->ExprList[k]);
      if (!p.fields[k]->IsBlob() || !col.SourceField || !col.SourceIsBase || null_text) continue;
      TDataSet& source = *col.SourceField->DataSet();
      const int recno = rs->SourceRecNo(static_cast<int>(row));
      if (recno <= 0) continue;  // a row of a UNION's later select
      if (source.RecNo() != recno) source.SetRecNo(recno);
      if (source.RecNo() != recno) continue;
      blobs[k] = col.SourceField->Value();
      copied[k] = true;
    }
    WriteRecord(*p.target, true, [&] {
      for (size_t k = 0; k < n; ++k) {
        TField& f = *p.fields[k];
        if (copied[k]) {
          if (!blobs[k].IsNull()) f.SetValue(blobs[k]);
          continue;
        }
        const int col = static_cast<int>(k);
        if (rs->IsNull(col, row)) continue;
        WriteFieldValue(f, rs->Value(col, row));
      }
    });
    ++rows_affected_;
  }
}
