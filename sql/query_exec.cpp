// ExecSQL: parsing, the table statements' hooks, the guarded run of UPDATE, DELETE and
// INSERT; DELETE itself and the value writing the three share (see query_exec.h).
#include "sql/query_exec.h"

#include <cmath>

#include "sql/query.h"
#include "sql/query_guard.h"
#include "sql/sql_convert.h"
#include "sql/sql_errors.h"

namespace {

// Collects the base record of each qualifying row.
class TCollectRows : public TRowAction {
 public:
  // Keeps only a reference, so the dataset must outlive the collector.
  explicit TCollectRows(TDataSet& base) : base_(base) {}
  // Marks the dataset's current position and ignores the record number passed in, so the row loop
  // must stand on the qualifying record when it calls this.
  void OnRow(int /*base_recno*/) override { marks.push_back(base_.GetBookmark()); }
  std::vector<TBookmark> marks;

 private:
  TDataSet& base_;
};

int64_t RoundToInt64(double v) {
  // 2.5 gives 2 and 3.5 gives 4 in the default rounding mode.
  const double r = std::nearbyint(v);  // halves to the even neighbour, as the engine rounds
  // 2^63 is exact as a double; anything at or beyond it does not fit.
  if (std::isnan(r)) throw EExpression("Invalid floating point operation");
  // The limits are uneven because -2^63 itself fits while 2^63 does not. Both tests must precede
  // the cast, which is undefined for values out of range; NaN has its own test because it passes
  // these comparisons.
  if (r >= 9223372036854775808.0 || r < -9223372036854775808.0)
    throw EExpression("Integer overflow");
  return static_cast<int64_t>(r);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The field's type picks the conversion, whatever type the expression produced. Types that no
// branch names are written as text.
void WriteFieldValue(TField& field, const TExprValue& v) {
  const TFieldType type = field.DataType();
  if (IsStringType(type)) {
    field.SetAsString(ConvertValue(v, ttString).AsString);
  } else if (IsIntegerType(type)) {
    // A float is rounded: cutting it to an integer would store 0 for 0.6.
    if (v.Type == ttInteger)
      field.SetAsInteger(v.AsInteger);
    else if (v.Type == ttBoolean)
      field.SetAsInteger(v.AsBoolean ? 1 : 0);
    else
      field.SetAsInteger(RoundToInt64(ConvertValue(v, ttFloat).AsFloat));
  } else if (IsFloatType(type)) {
    field.SetAsFloat(ConvertValue(v, ttFloat).AsFloat);
  } else if (IsDateTimeType(type)) {
    field.SetAsDateTime(ConvertValue(v, ttFloat).AsFloat);
  } else if (type == TFieldType::ftBoolean) {
    // Text is left to the field to interpret; a number is true when it is not zero.
    if (v.Type == ttString)
      field.SetAsString(v.AsString);
    else
      field.SetAsBoolean(v.Type == ttBoolean ? v.AsBoolean : ConvertValue(v, ttFloat).AsFloat != 0);
  } else if (field.IsBlob()) {
    field.SetValue(TValue::FromBlob(ConvertValue(v, ttString).AsString));
  } else {
    field.SetAsString(ConvertValue(v, ttString).AsString);
  }
}

// Two digits make one byte, high digit first: "4A6F" becomes the bytes 0x4A and 0x6F. Empty text
// gives no bytes.
std::string HexToBytes(const std::string& text, const std::string& field_name) {
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]);
    // An odd final digit has no partner; lo is then -1 and the text is refused, not padded.
    const int lo = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    if (hi < 0 || lo < 0)
      throw ESqlQueryError(
          SqlFormatMessage("INSERT: Field: %s takes hexadecimal digit pairs", field_name));
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return bytes;
}

// Gathers all bookmarks before the caller changes anything, so edits cannot disturb the loop that
// finds the rows. The run must already have its tables, subqueries and row loop prepared, as in
// Delete. The move avoids copying the list, which is a member and not a local.
std::vector<TBookmark> TQueryExec::Qualifying(TQueryRun& run) {
  TCollectRows rows(*run.BaseDataSet());
  run.RunRows(rows);
  return std::move(rows.marks);
}

void TQueryExec::Delete() {
  rows_affected_ = 0;
  TQueryRun run(a_, datasets_, events_);
  run.ResolveTables();
  run.BuildSubqueries();
  run.PrepareRowLoop();
  TDataSet& base = *run.BaseDataSet();
  for (const TBookmark& mark : Qualifying(run)) {
    base.GotoBookmark(mark);
    base.Delete();
    // Counted after each successful deletion, so an exception midway leaves the number of records
    // already gone.
    ++rows_affected_;
  }
}

// Table statements return from the switch early: they run without the dataset guard and without
// OnBeforeQuery or OnAfterQuery, and leave RowsAffected at its former value.
void TCustomSqlQuery::ExecSQL() {
  Close();
  TSqlAnalizer root;
  if (!Parse(root)) throw EQueryAborted();
  switch (root.Statement) {
    case ssSelect:
    case ssUnion:
      throw ESqlQueryError("You must use SELECT only with Open method or Active property!");
    case ssCreateTable:
      for (const TCreateTableItem& item : root.CreateTableList)
        if (OnCreateTable) OnCreateTable(*this, item);
      return;
    case ssAlterTable:
      for (const TCreateTableItem& item : root.AlterTableList)
        if (OnAlterTable) OnAlterTable(*this, item);
      return;
    case ssCreateIndex:
      if (OnCreateIndex)
        OnCreateIndex(*this, root.IndexUnique, root.IndexDescending, root.IndexTable,
                      root.IndexName, root.IndexColumnList);
      return;
    case ssDropTable:
      if (OnDropTable) OnDropTable(*this, root.IndexTable);
      return;
    case ssDropIndex:
      if (OnDropIndex) OnDropIndex(*this, root.IndexTable, root.IndexName);
      return;
    case ssPackTable:
      PackTable(root.TableList);
      return;
    case ssZapTable:
      ZapTable(root.TableList);
      return;
    case ssReindexTable:
      ReindexTable(root.TableList);
      return;
    case ssUpdate:
    case ssDelete:
    case ssInsert:
      break;
  }
  // Reset ahead of the hook and the run, so a failure in either does not leave the previous
  // statement's count standing.
  rows_affected_ = 0;
  if (OnBeforeQuery) OnBeforeQuery(*this);
  {
    TQueryDataSetGuard guard(datasets_, AutoDisableControls, ActiveDataSetEvents);
    TQueryExec exec(root, datasets_, Events(), rows_affected_);
    if (root.Statement == ssUpdate)
      exec.Update();
    else if (root.Statement == ssDelete)
      exec.Delete();
    else
      exec.Insert();
    // Restored before OnAfterQuery, so that handler meets the datasets as they were before the
    // run, apart from the changed records.
    guard.Restore();
  }
  if (OnAfterQuery) OnAfterQuery(*this);
}
