// TRANSFORM ... PIVOT (see query_run.h): the select part's rows are collected with their
// pivot text and the arguments of the transform aggregates, then folded into one row per
// distinct row header, with one column per pivot value and transform aggregate.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "sql/query_plan.h"
#include "sql/sql_errors.h"

namespace {

// Folds ordinary result rows into a cross table. PlanTransform() checks the column order and
// appends hidden columns for the pivot expression and the aggregate arguments, so it has to run
// before rows are collected. It records their positions in transform_pivot_col_ and
// transform_args_, which Transform() uses to read the finished rows. Transform() gathers sums,
// squares, extremes and counts in one cell per output row, pivot value and aggregate, then writes
// the results and replaces the caller's result set.
struct TCell {
  double sum = 0, sumsq = 0, min = 0, max = 0;
  long long count = 0;
  bool null_seen = false;
};

}  // namespace

void TQueryRun::PlanTransform() {
  // The select part's GROUP BY and ORDER BY must list the select columns in order.
  int visible = 0;
  for (const TSqlField& f : result_->Fields) visible += f.Hidden ? 0 : 1;
  if (static_cast<int>(group_cols_.size()) > visible)
    throw ESqlQueryError("Number of columns in SELECT mismatch in GROUP BY");
  // The grouping must be a leading run of the select columns, positions 0, 1, 2 and so on. "SELECT
  // a, b GROUP BY b, a" gives 1, 0 and is refused, while grouping by a alone passes.
  for (size_t k = 0; k < group_cols_.size(); ++k)
    if (group_cols_[k] != static_cast<int>(k))
      throw ESqlQueryError("Column order in GROUP BY must match in SELECT");
  if (static_cast<int>(order_cols_.size()) > visible)
    throw ESqlQueryError("Number of columns in SELECT mismatch in ORDER BY");
  for (size_t k = 0; k < order_cols_.size(); ++k)
    if (order_cols_[k].first != static_cast<int>(k))
      throw ESqlQueryError("Column order in order BY must match in SELECT");
  // Transform() reads the headers as positions 0 up to this count, so visible columns must stand
  // before hidden ones.
  transform_headers_ = visible;
  // The pivot expression and each transform aggregate's argument become hidden columns.
  auto add_hidden = [&](const std::string& text, const std::string& caption) {
    auto plan = std::make_unique<TColumnPlan>();
    TSqlField f;
    f.Caption = caption;
    f.Hidden = true;
    f.Expression = ResolveText(text, true);
    plan->tree = Compile(f.Expression);
    f.DataType = plan->tree->GetExprType();
    plan->index = result_->AddField(std::move(f));
    // Copied out because plan is empty once it has been moved into columns_.
    const int index = plan->index;
    columns_.push_back(std::move(plan));
    return index;
  };
  transform_pivot_col_ = add_hidden(a_.PivotStr, "PIVOT");
  transform_args_.clear();
  for (const TColumnItem& c : a_.TransformColumnList) {
    if (c.AggregateList.empty()) throw ESqlQueryError("Expresion is not of boolean type !");
    const TAggregateItem& ag = c.AggregateList.front();
    // Pairs the hidden column's position with the aggregate kind; only the first aggregate of a
    // transform column is used.
    transform_args_.push_back({add_hidden(ag.AggregateStr, c.AsAlias), ag.Aggregate});
  }
}

void TQueryRun::Transform(std::unique_ptr<TResultSet>& rs) {
  TResultSet& in = *rs;
  // Pivot values: the IN constants, the pivot subquery's rows, or the distinct texts.
  std::vector<std::string> pivots;
  // The pivot subquery is taken from the end of the subquery list, and its first column supplies
  // the values. Subquery and IN values keep their given order.
  if (a_.PivotValuesFromSubquery && !a_.SubqueryList.empty()) {
    auto sub = RunSubquery(*a_.SubqueryList.back());
    for (int r = 0; r < sub->RowCount(); ++r)
      pivots.push_back(ConvertValue(sub->Value(0, r), ttString).AsString);
  } else if (!a_.PivotInList.empty()) {
    pivots = a_.PivotInList;
  } else {
    for (int r = 0; r < in.RowCount(); ++r)
      pivots.push_back(ConvertValue(in.Value(transform_pivot_col_, r), ttString).AsString);
    // Values sort as text, so "10" comes before "9".
    std::sort(pivots.begin(), pivots.end());
    pivots.erase(std::unique(pivots.begin(), pivots.end()), pivots.end());
  }
  std::unordered_map<std::string, size_t> pivot_index;
  // For a repeated value emplace keeps the first position, so a later duplicate column receives no
  // values.
  for (size_t i = 0; i < pivots.size(); ++i) pivot_index.emplace(pivots[i], i);

  auto out = std::make_unique<TResultSet>();
  for (int c = 0; c < transform_headers_; ++c) out->AddField(in.Fields[static_cast<size_t>(c)]);
  const size_t per_pivot = transform_args_.size();
  for (const std::string& p : pivots) {
    for (const auto& [col, kind] : transform_args_) {
      (void)col;
      TSqlField f;
      f.Caption = p;
      f.DataType = kind == akCOUNT ? ttInteger : ttFloat;
      out->AddField(std::move(f));
    }
  }
  std::unordered_map<std::string, int> rows;
  std::vector<std::vector<TCell>> cells;
  std::string key;
  for (int r = 0; r < in.RowCount(); ++r) {
    key.clear();
    for (int c = 0; c < transform_headers_; ++c) {
      const TExprValue v = in.Value(c, r);
      // Each header adds a null flag, its text length and its text. The flag separates null from
      // an empty text, and the length separates "ab", "c" from "a", "bc".
      key += v.IsNull ? '\0' : '\1';
      const std::string text = ConvertValue(v, ttString).AsString;
      const uint32_t n = static_cast<uint32_t>(text.size());
      key.append(reinterpret_cast<const char*>(&n), sizeof n);
      key += text;
    }
    auto it = rows.find(key);
    int row;
    if (it == rows.end()) {
      row = out->AddRow(in.SourceRecNo(r));
      for (int c = 0; c < transform_headers_; ++c) out->SetValue(c, row, in.Value(c, r));
      rows.emplace(key, row);
      // Grows in step with the output rows, so a row number also indexes its cells.
      cells.emplace_back(pivots.size() * per_pivot);
    } else {
      row = it->second;
    }
    const std::string pivot = ConvertValue(in.Value(transform_pivot_col_, r), ttString).AsString;
    auto p = pivot_index.find(pivot);
    // A row whose pivot value is not listed adds to no cell, but its header row has already been
    // created and stays in the result.
    if (p == pivot_index.end()) continue;
    for (size_t t = 0; t < per_pivot; ++t) {
      TCell& cell = cells[static_cast<size_t>(row)][p->second * per_pivot + t];
      const int col = transform_args_[t].first;
      if (in.IsNull(col, r)) {
        cell.null_seen = true;
        continue;
      }
      const double d = ConvertValue(in.Value(col, r), ttFloat).AsFloat;
      // The count tells whether a value has been seen. Without it the initial 0 would win as the
      // minimum of 5 and 7.
      cell.min = cell.count ? std::min(cell.min, d) : d;
      cell.max = cell.count ? std::max(cell.max, d) : d;
      cell.sum += d;
      cell.sumsq += d * d;
      ++cell.count;
    }
  }
  for (int row = 0; row < out->RowCount(); ++row) {
    for (size_t i = 0; i < pivots.size() * per_pivot; ++i) {
      const TCell& cell = cells[static_cast<size_t>(row)][i];
      // One null argument leaves the whole cell unset, for COUNT as well. A cell that no row
      // reached is also left unset, so COUNT shows no 0 there.
      if (cell.null_seen || cell.count == 0) continue;
      // Inverts the cell layout. With 2 headers and 2 aggregates, i = 3 is the second pivot
      // value's second aggregate and lands in column 5.
      const int col = transform_headers_ + static_cast<int>(i);
      const double n = static_cast<double>(cell.count);
      switch (transform_args_[i % per_pivot].second) {
        case akSUM:
          out->SetNumber(col, row, cell.sum);
          break;
        case akAVG:
          out->SetNumber(col, row, cell.sum / n);
          break;
        case akSTDEV: {
          double v = 0;
          if (cell.count >= 2) {
            // Sample variance from the running sums: 2, 4 and 6 give sum 12 and squares 56, so (56
            // - 48) / 2 = 4 and a deviation of 2. Rounding can push the variance slightly below
            // zero, hence the test before the root. A single value yields 0.
            const double variance = (cell.sumsq - cell.sum * cell.sum / n) / (n - 1);
            v = variance > 0 ? std::sqrt(variance) : 0;
          }
          out->SetNumber(col, row, v);
          break;
        }
        case akMIN:
          out->SetNumber(col, row, cell.min);
          break;
        case akMAX:
          out->SetNumber(col, row, cell.max);
          break;
        case akCOUNT:
          out->SetNumber(col, row, n);
          break;
      }
    }
  }
  std::vector<std::pair<int, bool>> order;
  for (int c = 0; c < transform_headers_; ++c) order.emplace_back(c, false);
  // Sorting comes last because the cells are indexed by the unsorted row numbers.
  Order(*out, order);
  // Destroys the input set, so the reference "in" must not be used after this.
  rs = std::move(out);
}
