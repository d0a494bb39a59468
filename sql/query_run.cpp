// TQueryRun: checking and rewriting the statement's lists, typing the result columns and
// the order of the phases of a SELECT (see query_run.h).
#include "sql/query_run.h"

#include <algorithm>
#include <climits>

#include "sql/query_plan.h"
#include "sql/query_text.h"
#include "sql/sql_convert.h"
#include "sql/sql_errors.h"

namespace {

// Splits a marker name "t.a", "[t].[my field]" or "a" into table and field (brackets
// removed from the field).
void SplitFieldName(const std::string& name, std::string& table, std::string& field) {
  // Only the first dot outside brackets splits, so "[a.b].c" gives table "[a.b]" and field "c".
  // The table part keeps its brackets, and callers that need the bare alias strip them. Without
  // such a dot the table is empty and the whole name is the field.
  size_t dot = std::string::npos;
  bool in_bracket = false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '[') in_bracket = true;
    if (name[i] == ']') in_bracket = false;
    if (name[i] == '.' && !in_bracket) {
      dot = i;
      break;
    }
  }
  table = dot == std::string::npos ? std::string() : name.substr(0, dot);
  field = dot == std::string::npos ? name : name.substr(dot + 1);
  if (field.size() >= 2 && field.front() == '[' && field.back() == ']')
    field = field.substr(1, field.size() - 2);
}

// The brackets let SplitFieldName take the name apart again even when the alias or field contains
// a dot.
std::string Qualified(const std::string& alias, const std::string& field) {
  return "[" + alias + "].[" + field + "]";
}

// The name of the one field marker a text consists of, if it is nothing else.
bool SingleMarker(const std::string& text, std::string& name) {
  // The test of both ends is only a quick rejection: a sum of two markers also starts with \f" and
  // ends with a quote. The replacement below settles it by counting markers and looking at what is
  // left between them.
  const std::string t = TrimBlanks(text);
  if (t.size() < 4 || t.compare(0, 3, "\\f\"") != 0 || t.back() != '"') return false;
  int count = 0;
  std::string rest = ReplaceFieldMarkers(t, [&](const std::string& n) {
    ++count;
    name = n;
    return std::string();
  });
  // For two markers joined by a plus, count is 2 and rest still holds the plus, so either test
  // refuses it. `name` may have been overwritten even when the result is false.
  return count == 1 && rest.empty();
}

// Columns showing a field of a FROM subquery would point into its dataset, which ends
// with the run: they take the field that column of the subquery showed, if any (its type
// and size), and are no longer tied to a record of the base table.
void DetachSubqueryFields(TResultSet& rs,
                          const std::vector<std::unique_ptr<TResultDataSet>>& views) {
  // Must run while the views still exist, since each field's dataset is compared with them by
  // address.
  for (TSqlField& f : rs.Fields) {
    if (!f.SourceField) continue;
    for (const auto& view : views) {
      if (f.SourceField->DataSet() != view.get()) continue;
      const TResultSet* inner = view->Result();
      const size_t i = static_cast<size_t>(f.SourceField->Index());
      // One step inwards is enough for nested subqueries: the inner run has already detached its
      // own fields before handing over its result.
      f.SourceField = inner && i < inner->Fields.size() ? inner->Fields[i].SourceField : nullptr;
      f.SourceIsBase = false;
      break;
    }
  }
}

}  // namespace

// ---- captured source rows

const TExprValue& TCaptureSource::Cur() const {
  static const TExprValue kNull;
  // current_ points at the resolver's `current` pointer, not at the values, so setting that one
  // pointer moves every captured field to another group's row.
  const std::vector<TExprValue>* values = *current_;
  // With no group selected, or a field that was not yet known when the values were captured, the
  // field reads as null.
  if (!values || index_ >= values->size()) return kNull;
  return (*values)[index_];
}

std::string TCaptureSource::AsString() const {
  const TExprValue& v = Cur();
  return v.Type == ttString ? v.AsString : ConvertValue(v, ttString).AsString;
}

double TCaptureSource::AsFloat() const {
  const TExprValue& v = Cur();
  // The null test comes before any conversion, so a null reads as 0 and callers have to ask IsNull
  // to tell the two apart.
  if (v.IsNull) return 0;
  return v.Type == ttFloat ? v.AsFloat : ConvertValue(v, ttFloat).AsFloat;
}

int32_t TCaptureSource::AsInteger() const {
  const TExprValue& v = Cur();
  if (v.IsNull) return 0;
  // Floats go through SqlTruncToInt here and do not reach ConvertValue.
  if (v.Type == ttFloat) return SqlTruncToInt(v.AsFloat);
  return v.Type == ttInteger ? v.AsInteger : ConvertValue(v, ttInteger).AsInteger;
}

TFieldSource* TCaptureResolver::FindField(const std::string& table, const std::string& name) {
  TFieldSource* real = real_->FindField(table, name);
  if (!real) return nullptr;
  // One capture per real field: the position in reals_ is also the index of the capture and of its
  // value in Capture(), so the lists must grow together and never be reordered.
  for (size_t i = 0; i < reals_.size(); ++i)
    if (reals_[i] == real) return captures_[i].get();
  reals_.push_back(real);
  // The capture keeps the address of this object's `current` member, so the resolver must stay
  // where it is while captures exist.
  captures_.push_back(std::make_unique<TCaptureSource>(real, reals_.size() - 1, &current));
  return captures_.back().get();
}

std::vector<TExprValue> TCaptureResolver::Capture() const {
  std::vector<TExprValue> values;
  values.reserve(reals_.size());
  // Reads the source row the tables are positioned on now, so it has to be called before the row
  // loop moves on.
  for (TFieldSource* s : reals_) values.push_back(SourceValue(*s));
  return values;
}

TExprValue SourceValue(const TFieldSource& source) {
  const TExprType type = source.ExprType();
  // A null keeps the field's type, so later conversions and comparisons still know what kind of
  // value is absent.
  if (source.IsNull()) return TExprValue::Null(type);
  switch (type) {
    case ttString:
      return TExprValue::String(source.AsString());
    case ttFloat:
      return TExprValue::Float(source.AsFloat());
    case ttInteger:
      return TExprValue::Integer(source.AsInteger());
    case ttBoolean:
      return TExprValue::Boolean(source.AsBoolean());
  }
  return TExprValue::Null(type);
}

// ---- TQueryRun

TQueryRun::TQueryRun(TSqlAnalizer& analizer, const TSqlDataSets& datasets,
                     const TQueryEvents& events)
    : a_(analizer), datasets_(datasets), events_(events) {
  // The capturing resolver looks names up through resolver_ and keeps a plain pointer to it, so
  // both see the same tables.
  captures_ = std::make_unique<TCaptureResolver>(&resolver_);
}

// Defined here, where query_plan.h has made the plan structures complete, as the owning pointers
// to them need in order to delete them.
TQueryRun::~TQueryRun() = default;

TDataSet* TQueryRun::BaseDataSet() const {
  return resolver_.Tables.empty() ? nullptr : resolver_.Tables[0]->DataSet;
}

// The nested run shares datasets and events but has its own tables, so names inside the subquery
// are resolved against its own FROM list alone. The result is moved out before the run ends.
std::unique_ptr<TResultSet> TQueryRun::RunSubquery(TSqlAnalizer& sub) {
  TQueryRun run(sub, datasets_, events_);
  return run.Select();
}

void TQueryRun::ResolveTables() {
  if (a_.TableList.empty()) throw ESqlQueryError("No tables defined in FROM clause!");
  resolver_.Tables.clear();
  for (size_t i = 0; i < a_.TableList.size(); ++i) {
    const TTableItem& item = a_.TableList[i];
    TDataSet* ds = nullptr;
    if (item.SubqueryIndex >= 0 &&
        static_cast<size_t>(item.SubqueryIndex) < a_.SubqueryList.size()) {
      // A FROM subquery is run to its end here and its rows are then read like those of any
      // dataset. from_subqueries_ owns the view, while the table entry made below holds only a
      // plain pointer to it.
      auto view = std::make_unique<TResultDataSet>();
      view->SetResult(RunSubquery(*a_.SubqueryList[static_cast<size_t>(item.SubqueryIndex)]));
      view->Name = item.Alias;
      view->Open();
      ds = view.get();
      from_subqueries_.push_back(std::move(view));
    } else if (!item.IsFullPath) {
      // A quoted file name would need a resolver for files, which this program has not.
      ds = datasets_.Find(item.TableName);
      // The table name is tried first, and the alias only when no dataset has that name.
      if (!ds && !item.Alias.empty()) ds = datasets_.Find(item.Alias);
    }
    if (!ds) throw ESqlQueryError(SqlFormatMessage("DataSet %s doesn't exists", item.TableName));
    if (!ds->Active()) {
      try {
        ds->Open();
      } catch (const Exception&) {
        throw ESqlQueryError(SqlFormatMessage("DataSet %s is not opened !", item.TableName));
      }
    }
    std::string alias = item.Alias.empty() ? item.TableName : item.Alias;
    // Aliases are stored without brackets because Qualified adds its own; otherwise "[my t]" would
    // become "[[my t]]".
    if (alias.size() >= 2 && alias.front() == '[' && alias.back() == ']')
      alias = alias.substr(1, alias.size() - 2);
    resolver_.Tables.push_back(
        std::make_unique<TQueryTable>(alias, item.TableName, ds, static_cast<int>(i)));
    resolver_.Tables.back()->Unreadable = events_.Unreadable;
  }
}

std::string TQueryRun::ResolveText(const std::string& text, bool aliases, int self_column) {
  // What the callback returns replaces the whole marker, so the text that comes out holds plain
  // "[alias].[field]" names, bracketed alias expressions or slot names.
  return ReplaceFieldMarkers(text, [&](const std::string& name) -> std::string {
    std::string table, field;
    SplitFieldName(name, table, field);
    if (!table.empty()) {
      if (TQueryTable* t = resolver_.FindTable(table)) return Qualified(t->Alias, field);
      return name;  // the expression parser names the missing table
    }
    // Aliases of other columns are tried before table fields: in "a AS b, b AS c" the second
    // column reads a. The column itself is skipped, so "Price * 2 AS Price" reads the table's
    // Price instead of itself.
    if (aliases) {
      const std::string key = QueryNameKey(name);
      for (size_t j = 0; j < a_.ColumnList.size(); ++j) {
        const TColumnItem& c = a_.ColumnList[j];
        if (static_cast<int>(j) == self_column || c.IsTemporaryCol || !c.SubqueryList.empty())
          continue;
        if (!c.AggregateList.empty()) {
          // Only HAVING may name an aggregate column: it then reads the group's value.
          if (aggregate_aliases_ && QueryNameKey(c.AsAlias) == key) {
            // The index is handed back through the list so that PlanColumns can bind a slot under
            // the same "Column n" name before the text is compiled.
            aggregate_aliases_->push_back(static_cast<int>(j));
            return "{Column " + std::to_string(j) + "}";
          }
          continue;
        }
        if (QueryNameKey(c.AsAlias) == key) {
          std::string inner = ResolveText(c.ColumnExpr);
          // The brackets keep the alias one operand: with "a + b AS x", the text "x * 2" becomes
          // "(a + b) * 2".
          inner.insert(inner.begin(), '(');
          inner += ')';
          return inner;
        }
      }
    }
    // An unqualified field present in several tables is taken from the first one in FROM order.
    for (const auto& t : resolver_.Tables)
      if (t->DataSet->FindField(field)) return Qualified(t->Alias, field);
    throw ESqlQueryError(SqlFormatMessage("Field %s was not found", field));
  });
}

TExprPtr TQueryRun::Compile(const std::string& text, TFieldResolver* resolver,
                            const TExprBindings* bindings) {
  // Without a resolver the expression reads the row the tables are positioned on; with captures_
  // it reads the values kept for a group. The bindings give the parser the slots behind names such
  // as "Aggregate 0".
  TExprParser parser(resolver ? resolver : &resolver_, nullptr);
  parser.SetParams(events_.Params);
  parser.SetBindings(bindings);
  parser.SetUDFHooks(events_.UDFCheck, events_.UDFSolve);
  parser.ParseExpression(text);
  return parser.TakeExpression();
}

void TQueryRun::ExpandColumns() {
  auto table_columns = [&](TQueryTable& t) {
    std::vector<TColumnItem> columns;
    for (int i = 0; i < t.DataSet->FieldCount(); ++i) {
      TField* f = t.DataSet->Fields(i);
      // Calculated fields are left out of a star and appear only when named.
      if (f->Calculated()) continue;
      TColumnItem c;
      // Written as a marker, the column goes through ResolveText like one the user typed. The
      // alias in front keeps equally named fields of joined tables apart.
      c.ColumnExpr = "\\f\"" + Qualified(t.Alias, f->FieldName()) + "\"";
      c.AsAlias = f->FieldName();
      columns.push_back(std::move(c));
    }
    return columns;
  };
  // Where each group of star columns goes, in the positions of the written columns.
  std::vector<std::pair<size_t, std::vector<TColumnItem>>> groups;
  if (a_.DoSelectAll) {
    std::vector<TColumnItem> all;
    for (auto& t : resolver_.Tables)
      for (TColumnItem& c : table_columns(*t)) all.push_back(std::move(c));
    // The columns of a bare star go in front of all written columns.
    groups.emplace_back(0, std::move(all));
  }
  // The referenced names list the columns' fields and each "t.*" in the order written,
  // so a "t.*" goes after the columns whose first field was named before it.
  auto name_position = [&](const std::string& name) -> long {
    for (size_t k = 0; k < a_.FieldNames.size(); ++k)
      if (a_.FieldNames[k] == name) return static_cast<long>(k);
    return -1;
  };
  std::vector<long> column_positions;
  for (const TColumnItem& c : a_.ColumnList) {
    std::string first;
    // ReplaceFieldMarkers serves only as a scanner here: the callback notes the first marker and
    // the rewritten text is thrown away.
    ReplaceFieldMarkers(c.ColumnExpr, [&](const std::string& n) {
      if (first.empty()) first = n;
      return std::string();
    });
    // LONG_MAX marks helper columns, which no star may pass; -1 marks columns without a known
    // field position, which never stop the search below.
    column_positions.push_back(c.IsTemporaryCol ? LONG_MAX
                               : first.empty()  ? -1
                                                : name_position(first));
  }
  for (const std::string& name : a_.TableAllFields) {
    TQueryTable* t = resolver_.FindTable(name);
    if (!t) throw ESqlQueryError(SqlFormatMessage("DataSet %s doesn't exists", name));
    const long star = name_position(name + ".*");
    // For "a, t.*, b" the names stand at 0, 1 and 2. Column a moves `at` to 1, then b at 2 lies
    // behind the star and ends the search, so the fields of t go in between.
    size_t at = 0;
    for (size_t j = 0; j < column_positions.size(); ++j) {
      if (column_positions[j] == LONG_MAX) break;
      if (column_positions[j] >= 0 && star >= 0 && column_positions[j] > star) break;
      at = j + 1;
    }
    groups.emplace_back(at, table_columns(*t));
  }
  // Insert from the last position backwards (and, at one position, the last written
  // first) so the positions still to use stay valid.
  std::reverse(groups.begin(), groups.end());
  // For two stars at one position, written t then u, the reversal and the stable sort insert u
  // first and then t at the same place, which pushes u back and leaves t before u.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  for (auto& [at, columns] : groups) {
    const int n = static_cast<int>(columns.size());
    a_.ColumnList.insert(a_.ColumnList.begin() + static_cast<long>(at),
                         std::make_move_iterator(columns.begin()),
                         std::make_move_iterator(columns.end()));
    // The HAVING column moves with the list: three columns inserted at 1 turn index 2 into 5. A
    // negative index means none and is left alone.
    if (a_.HavingCol >= static_cast<int>(at)) a_.HavingCol += n;
  }
}

void TQueryRun::PlanColumns() {
  // Columns are planned in list order and each is added to result_ and columns_ at the same
  // position, so one index serves both; FindColumnByName depends on this.
  result_ = std::make_unique<TResultSet>();
  for (size_t i = 0; i < a_.ColumnList.size(); ++i) {
    TColumnItem& c = a_.ColumnList[i];
    auto plan = std::make_unique<TColumnPlan>();
    TSqlField f;
    f.Caption = c.AsAlias;
    f.CaptionIsAlias = c.IsAsExplicit;
    f.CastType = c.CastType;
    f.CastLen = c.CastLen;
    f.Hidden = c.IsTemporaryCol;
    std::vector<int> named_columns;
    // Set only while the HAVING text is resolved, so no other column, nor an aggregate's argument,
    // can name an aggregate column by its alias.
    if (static_cast<int>(i) == a_.HavingCol) aggregate_aliases_ = &named_columns;
    const std::string text = ResolveText(c.ColumnExpr, true, static_cast<int>(i));
    aggregate_aliases_ = nullptr;
    f.Expression = text;
    TExprBindings bindings;
    for (int col : named_columns) {
      // Only columns already planned have a result field to take the type from; a later index
      // would read past the end of Fields.
      if (col >= static_cast<int>(i)) continue;
      // The tree reads the slot through a plain pointer. The slot has its own allocation, so that
      // address holds when the plan takes it over and the vector grows. The typed null gives the
      // parser a type before any value exists.
      auto slot = std::make_unique<TExprValue>(
          TExprValue::Null(result_->Fields[static_cast<size_t>(col)].StorageType()));
      bindings.BindSlot("Column " + std::to_string(col), slot.get());
      plan->column_slots.emplace_back(col, std::move(slot));
    }
    if (!c.AggregateList.empty()) {
      for (size_t j = 0; j < c.AggregateList.size(); ++j) {
        const TAggregateItem& item = c.AggregateList[j];
        auto ag = std::make_unique<TAggregatePlan>();
        ag->kind = item.Aggregate;
        ag->distinct = item.IsDistinctAg;
        // The argument is compiled without captures because it is worked out for each source row,
        // while the column's own tree further down is worked out once per group and uses
        // captures_.
        ag->arg = Compile(ResolveText(item.AggregateStr, true, static_cast<int>(i)));
        ag->arg_type = ag->arg->GetExprType();
        // Only a bare field passes on its decimals; for an argument such as "Price * 2" the value
        // stays -1 and the sum is not taken as fixed-point.
        if (auto* field = dynamic_cast<TSourceFieldExpr*>(ag->arg.get()))
          ag->decimals = field->Source()->Decimals();
        // The slot's type has to be settled before the column's text is compiled, since the
        // column's type follows from it. MIN and MAX keep the argument's type, so they also work
        // on strings.
        switch (ag->kind) {
          case akCOUNT:
            ag->slot.Type = ttInteger;
            break;
          case akSUM:
          case akAVG:
          case akSTDEV:
            if (ag->arg_type == ttString)
              throw EExpression(SqlFormatMessage("Operator %s incompatible with %s", "opPlus") +
                                "String");
            ag->slot.Type = ttFloat;
            break;
          case akMIN:
          case akMAX:
            ag->slot.Type = ag->arg_type;
            break;
        }
        // Slot names count within the column, while plan->aggregates holds positions in the list
        // of the whole run: the only aggregate of a second column is "Aggregate 0" but may be
        // aggregates_[1].
        bindings.BindSlot("Aggregate " + std::to_string(j), &ag->slot);
        plan->aggregates.push_back(static_cast<int>(aggregates_.size()));
        aggregates_.push_back(std::move(ag));
      }
      plan->tree = Compile(text, captures_.get(), &bindings);
    } else {
      for (size_t k = 0; k < c.SubqueryList.size(); ++k) {
        // A column subquery is run once, during planning and before the row loop, so it cannot
        // depend on the outer row.
        auto sub = RunSubquery(*c.SubqueryList[k]);
        int visible = 0;
        for (const TSqlField& sf : sub->Fields) visible += sf.Hidden ? 0 : 1;
        if (visible != 1) throw ESqlQueryError("Subquery with more than one column");
        // Hidden columns are already removed from a finished result, so the single visible column
        // is column 0.
        auto slot = std::make_unique<TExprValue>(TExprValue::Null(sub->Fields[0].StorageType()));
        bindings.BindSlot("Subquery " + std::to_string(k), slot.get());
        plan->subqueries.push_back(std::move(sub));
        plan->subquery_slots.push_back(std::move(slot));
      }
      // A HAVING written once per group reads plain fields from the group's own row.
      plan->tree = Compile(text, plan->column_slots.empty() ? nullptr : captures_.get(), &bindings);
      std::string marker;
      // Only a column that is nothing but one field is tied to its source; "a + 1" keeps no
      // SourceField and so can be found by its caption alone.
      if (c.SubqueryList.empty() && SingleMarker(c.ColumnExpr, marker)) {
        std::string table, field;
        SplitFieldName(ResolveText("\\f\"" + marker + "\"", false).substr(0), table, field);
        // Resolved markers read "[alias].[field]".
        std::string alias = table;
        // SplitFieldName leaves "[t]" in the table part, but tables are registered under the bare
        // alias.
        if (alias.size() >= 2 && alias.front() == '[') alias = alias.substr(1, alias.size() - 2);
        if (TQueryTable* t = resolver_.FindTable(alias)) {
          if (TQueryFieldSource* s = t->Field(field)) {
            f.SourceField = s->Field();
            f.SourceIsBase = t->Level == 0;
            plan->source_table = t;
          }
        }
      }
    }
    f.DataType = plan->tree->GetExprType();
    // A program function that reports a date kind gives a date, time or date-time column.
    if (f.CastType == tkNone && f.DataType == ttFloat) {
      // An explicit cast wins, as this is reached only with tkNone. The value itself stays a float
      // and only the shown kind changes.
      if (auto* udf = dynamic_cast<TUDFExpr*>(plan->tree.get())) {
        const TDateTimeType kind = udf->DateTimeType();
        f.CastType = kind == dttDate       ? tkDate
                     : kind == dttTime     ? tkTime
                     : kind == dttDateTime ? tkDateTime
                                           : tkNone;
      }
    }
    if (f.DataType == ttString) f.MaxLen = plan->tree->GetMaxLen();
    // Checked here because the type is known only once the tree is compiled, and this still stops
    // the statement before any row is read.
    if (f.Hidden && static_cast<int>(i) == a_.HavingCol && f.DataType != ttBoolean)
      throw ESqlQueryError("Expresion is not of boolean type !");
    plan->index = result_->AddField(std::move(f));
    columns_.push_back(std::move(plan));
  }
}

int TQueryRun::FindColumnByName(const std::string& name) const {
  // Captions are tried first, then the names of the fields behind the columns, so with "Price AS
  // P" both P and Price find the column. In each pass the first match wins, and -1 means no
  // column.
  const std::string key = QueryNameKey(name);
  for (size_t i = 0; i < result_->Fields.size(); ++i) {
    const TSqlField& f = result_->Fields[i];
    if (!f.Hidden && QueryNameKey(f.Caption) == key) return static_cast<int>(i);
  }
  std::string table, field;
  SplitFieldName(name, table, field);
  TQueryTable* t = table.empty() ? nullptr : resolver_.FindTable(table);
  for (size_t i = 0; i < result_->Fields.size(); ++i) {
    const TSqlField& f = result_->Fields[i];
    if (f.Hidden || !f.SourceField || !SameNameNoCase(f.SourceField->FieldName(), field)) continue;
    // A name with a known table in front matches only a column read from that same table, which
    // keeps equal field names of joined tables apart.
    if (t && columns_[i]->source_table != t) continue;
    return static_cast<int>(i);
  }
  return -1;
}

void TQueryRun::ResolveGroupAndOrder() {
  // Counted before any helper column is added below, so a numeric position cannot reach a column
  // added for sorting.
  int visible = 0;
  for (const TSqlField& f : result_->Fields) visible += f.Hidden ? 0 : 1;
  if (static_cast<int>(a_.GroupByList.size()) > visible)
    throw ESqlQueryError(a_.TransformColumnList.empty()
                             ? "No. of fields in GROUP unmatched with SELECT"
                             : "Number of columns in SELECT mismatch in GROUP BY");
  for (const TOrderByItem& item : a_.GroupByList) {
    // Positions count from 0 here, as one equal to `visible` is already out of range; a negative
    // one means the item is given by name.
    int col = item.ColIndex;
    if (col >= visible) throw ESqlQueryError("Field index incorrect");
    if (col < 0) col = FindColumnByName(item.ColName);
    if (col < 0) throw ESqlQueryError("Fields in GROUP BY must also exists in SELECT columns");
    group_cols_.push_back(col);
  }
  const bool grouped = !group_cols_.empty() || !aggregates_.empty();
  for (const TOrderByItem& item : a_.OrderByList) {
    int col = item.ColIndex;
    if (col >= visible || (item.ColName.empty() && col < 0))
      throw ESqlQueryError("Field index incorrect");
    if (col < 0) col = FindColumnByName(item.ColName);
    if (col < 0) {
      // A grouped result has one row for many source rows, so a field that is not shown has no
      // single value to sort by.
      if (grouped) throw ESqlQueryError(SqlFormatMessage("Field %s was not found", item.ColName));
      // Ordering by a field that is not shown: a hidden helper column.
      TColumnItem c;
      c.ColumnExpr = "\\f\"" + item.ColName + "\"";
      c.AsAlias = item.ColName;
      c.IsTemporaryCol = true;
      // The helper is appended to ColumnList, result_ and columns_ together, which keeps their
      // indices equal. It is filled like a normal column, used by Order and then dropped by
      // RemoveHidden.
      a_.ColumnList.push_back(std::move(c));
      const TColumnItem& added = a_.ColumnList.back();
      auto plan = std::make_unique<TColumnPlan>();
      TSqlField f;
      f.Caption = added.AsAlias;
      f.Hidden = true;
      f.Expression = ResolveText(added.ColumnExpr);
      plan->tree = Compile(f.Expression);
      f.DataType = plan->tree->GetExprType();
      plan->index = result_->AddField(std::move(f));
      col = plan->index;
      columns_.push_back(std::move(plan));
    }
    order_cols_.emplace_back(col, item.Desc);
  }
}

std::unique_ptr<TResultSet> TQueryRun::Select() {
  if (a_.Statement != ssSelect && a_.Statement != ssUnion)
    throw ESqlQueryError(
        "You must use UPDATE, DELETE, INSERT or CREATE TABLE only with ExecSQL method !");
  // Each step needs the one before: stars need the open tables, plans need the full column list,
  // and GROUP BY and ORDER BY are looked up among the planned columns.
  ResolveTables();
  ExpandColumns();
  BuildSubqueries();
  PlanColumns();
  ResolveGroupAndOrder();
  const bool transform = !a_.TransformColumnList.empty();
  if (transform) PlanTransform();
  PrepareRowLoop();
  // An aggregate without GROUP BY also takes the grouped path. A TRANSFORM never does: it goes
  // through RunPlain and does its own work afterwards.
  const bool grouped = !transform && (!group_cols_.empty() || !aggregates_.empty());
  if (grouped)
    RunGrouped();
  else
    RunPlain();
  // After a cancel the rows gathered so far are returned as they are, without sorting, DISTINCT,
  // TOP or the union, but hidden columns still must not reach the caller.
  if (cancelled_) {
    RemoveHidden(*result_);
    DetachSubqueryFields(*result_, from_subqueries_);
    return std::move(result_);
  }
  if (transform) {
    Transform(result_);
  } else {
    // The order of these steps matters. With DISTINCT, TOP 2 and the values 3, 1, 1, sorting gives
    // 1, 1, 3, DISTINCT leaves 1, 3 and TOP keeps both; cutting before DISTINCT would leave a
    // single row. Hidden columns go last because the sort may use them and order_cols_ holds
    // column indices.
    if (!order_cols_.empty()) Order(*result_, order_cols_);
    if (a_.IsDistinct) Distinct(*result_);
    if (a_.TopNInSelect > 0 && a_.TopNInGroupBy <= 0) result_->Truncate(a_.TopNInSelect);
    RemoveHidden(*result_);
  }
  // Appended after this statement's own sort, DISTINCT and TOP, so those have worked on its own
  // rows only.
  if (a_.UnionAnalizer) AppendUnion(*result_);
  // The views end with this run, so no field of the returned result may still point into them.
  DetachSubqueryFields(*result_, from_subqueries_);
  return std::move(result_);
}
