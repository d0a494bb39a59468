// TCustomSqlQuery: opening runs the statement under the dataset guard (see query.h).
#include "sql/query.h"

#include <cctype>

#include "sql/query_guard.h"
#include "sql/query_text.h"
#include "sql/sql_errors.h"

// Parameters are only added: names from an earlier statement stay in Params with their values.
void TCustomSqlQuery::SetSQL(const std::string& text) {
  Close();
  sql_ = text;
  if (!ParamCheck) return;
  // ":name" outside quotes names a parameter.
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'' || c == '"') {
      // A doubled quote reads as one literal closing and the next opening, so 'it''s :x' is
      // skipped whole. An unclosed quote puts i past the end, which ends the scan.
      size_t k = i + 1;
      while (k < text.size() && text[k] != c) ++k;
      i = k + 1;
      continue;
    }
    if (c == ':' && i + 1 < text.size()) {
      size_t k = i + 1;
      // The casts matter: isalnum on a negative char is undefined. Bytes from 128 up count as
      // letters of a name.
      while (k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) ||
                                 text[k] == '_' || static_cast<unsigned char>(text[k]) >= 128))
        ++k;
      if (k > i + 1) {
        const std::string name = text.substr(i + 1, k - i - 1);
        // A repeated name, or one that already has a value, is left alone.
        if (!Params.Find(name)) Params.SetValue(name, TExprValue::Null(ttString));
      }
      i = k;
      continue;
    }
    ++i;
  }
}

// Conversion errors are thrown even when OnSyntaxError is set; the handler gets only the other
// parse errors, and false is returned only after it ran.
bool TCustomSqlQuery::Parse(TSqlAnalizer& root) {
  if (TrimBlanks(sql_).empty()) throw ESqlQueryError("SQL statement cannot be empty");
  TSqlParseOptions options;
  options.DateFormat = DateFormat;
  options.Now = Now;
  TSqlSyntaxError error;
  if (ParseSqlStatement(sql_, root, error, options)) return true;
  if (error.IsConversionError) throw ESqlQueryError(error.ErrorMsg);
  if (OnSyntaxError) {
    OnSyntaxError(*this, error);
    return false;
  }
  throw ESqlQueryError(SyntaxErrorText(error));
}

// The result points into this query and must not outlive it. Progress and cancel handlers are
// tested here, so one first assigned during a run goes unnoticed by that run.
TQueryEvents TCustomSqlQuery::Events() {
  TQueryEvents e;
  e.Params = &Params;
  e.UDFCheck = &OnUDFCheck;
  e.UDFSolve = &OnUDFSolve;
  if (OnProgress)
    e.Progress = [this](TxProgressStatus s, int min, int max, int pos) {
      OnProgress(*this, s, min, max, pos);
    };
  if (OnCancelQuery) e.CancelQuery = [this](bool& cancel) { OnCancelQuery(*this, cancel); };
  return e;
}

void TCustomSqlQuery::InternalOpen() {
  TSqlAnalizer root;
  if (!Parse(root)) throw EQueryAborted();
  // Refused before OnBeforeQuery, so a wrong statement kind triggers no hook and touches no
  // dataset.
  if (root.Statement != ssSelect && root.Statement != ssUnion)
    throw ESqlQueryError(
        "You must use UPDATE, DELETE, INSERT or CREATE TABLE only with ExecSQL method !");
  if (OnBeforeQuery) OnBeforeQuery(*this);
  std::unique_ptr<TResultSet> rs;
  {
    TQueryDataSetGuard guard(datasets_, AutoDisableControls, ActiveDataSetEvents);
    // The list describes the latest run alone, even if that run fails halfway.
    unreadable_.clear();
    TQueryEvents events = Events();
    events.Unreadable = &unreadable_;
    TQueryRun run(root, datasets_, events);
    rs = run.Select();
    // The INTO target is itself a registered dataset, so it is filled while the guard is still in
    // force.
    if (!root.IntoTable.empty()) AppendInto(*rs, root.IntoTable);
    guard.Restore();
  }
  // The handler runs before the new result is attached, so it cannot read the rows through this
  // query; if it throws, the result is dropped.
  if (OnAfterQuery) OnAfterQuery(*this);
  SetResult(std::shared_ptr<TResultSet>(std::move(rs)));
  TResultDataSet::InternalOpen();
}

void TCustomSqlQuery::InternalClose() {
  TResultDataSet::InternalClose();
  result_.reset();
}

// A target that was closed is opened here and not closed again by this method. Rows posted before
// a failure stay in the target.
void TCustomSqlQuery::AppendInto(const TResultSet& rs, const std::string& table) {
  TDataSet* target = datasets_.Find(table);
  if (!target) throw ESqlQueryError("The INTO table defined does not exists");
  if (!target->Active()) target->Open();
  for (int row = 0; row < rs.RowCount(); ++row) {
    target->Append();
    try {
      AppendRow(rs, row, *target);
      target->Post();
    } catch (...) {
      target->Cancel();  // no half-written row is left behind
      throw;
    }
  }
}

// Columns are matched by the name of their source field, not by position or heading. Computed
// columns without a source field, and fields the target lacks or calculates, are skipped.
void TCustomSqlQuery::AppendRow(const TResultSet& rs, int row, TDataSet& target) {
  for (int col = 0; col < rs.ColumnCount(); ++col) {
    const TSqlField& f = rs.Fields[static_cast<size_t>(col)];
    if (!f.SourceField) continue;
    TField* to = target.FindField(f.SourceField->FieldName());
    if (!to || to->Calculated()) continue;
    if (rs.IsNull(col, row)) {
      to->Clear();
      continue;
    }
    const TExprValue v = rs.Value(col, row);
    switch (v.Type) {
      case ttString:
        to->SetAsString(v.AsString);
        break;
      case ttFloat:
        // Expression values have no date type: a date arrives as a float serial, so the target
        // field decides which setter is used.
        if (IsDateTimeType(to->DataType()))
          to->SetAsDateTime(v.AsFloat);
        else
          to->SetAsFloat(v.AsFloat);
        break;
      case ttInteger:
        to->SetAsInteger(v.AsInteger);
        break;
      case ttBoolean:
        to->SetAsBoolean(v.AsBoolean);
        break;
    }
  }
}
