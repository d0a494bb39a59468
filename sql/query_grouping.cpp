// Result rows of TQueryRun: plain rows, and grouped rows aggregated while the row loop
// runs (hash grouping: memory grows with the number of groups, not of rows), with
// HAVING and the final order by the GROUP BY columns.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "sql/distinct_set.h"
#include "sql/query_plan.h"
#include "sql/sql_errors.h"

namespace {

void AppendValueKey(std::string& key, const TExprValue& v) {
  if (v.IsNull) {
    key += '\0';
    return;
  }
  key += '\1';
  switch (v.Type) {
    case ttString: {
      const uint32_t n = static_cast<uint32_t>(v.AsString.size());
      key.append(reinterpret_cast<const char*>(&n), sizeof n);
      key += v.AsString;
      break;
    }
    case ttFloat: {
      double d = v.AsFloat;
      if (d == 0) d = 0;
      key.append(reinterpret_cast<const char*>(&d), sizeof d);
      break;
    }
    case ttInteger:
      key.append(reinterpret_cast<const char*>(&v.AsInteger), sizeof v.AsInteger);
      break;
    case ttBoolean:
      key += v.AsBoolean ? '\1' : '\0';
      break;
  }
}

constexpr double kPow10[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
constexpr int64_t kExactWhole = int64_t{1} << 53;  // doubles hold every whole number below

// Adds a value of a field with `decimals` places to `sum` (in units of the last place);
// false when the value is not such a number or the sum would leave 64 bits.
bool AddScaled(double value, int decimals, int64_t& sum) {
  if (decimals >= static_cast<int>(std::size(kPow10))) return false;
  const double scaled = value * kPow10[decimals];
  if (!(std::fabs(scaled) < static_cast<double>(kExactWhole))) return false;
  const double units = std::nearbyint(scaled);
  if (units / kPow10[decimals] != value) return false;
  return !__builtin_add_overflow(sum, static_cast<int64_t>(units), &sum);
}

}  // namespace

void TQueryRun::SetColumnSubqueryValues(int row) {
  for (auto& plan : columns_) {
    for (size_t k = 0; k < plan->subqueries.size(); ++k) {
      const TResultSet& rs = *plan->subqueries[k];
      TExprValue& slot = *plan->subquery_slots[k];
      // The subquery's row at the same position, its last row when it has fewer.
      if (rs.RowCount() == 0)
        slot = TExprValue::Null(slot.Type);
      else
        slot = rs.Value(0, std::min(row, rs.RowCount() - 1));
    }
  }
}

class TQueryRun::TPlainRows : public TRowAction {
 public:
  explicit TPlainRows(TQueryRun& run) : run_(run) {}
  void OnRow(int base_recno) override {
    TResultSet& rs = *run_.result_;
    const int row = rs.AddRow(base_recno);
    run_.SetColumnSubqueryValues(row);
    for (auto& plan : run_.columns_) rs.Store(plan->index, row, *plan->tree);
  }

 private:
  TQueryRun& run_;
};

class TQueryRun::TGroupedRows : public TRowAction {
 public:
  explicit TGroupedRows(TQueryRun& run) : run_(run) {}

  void OnRow(int base_recno) override {
    key_.clear();
    for (int col : run_.group_cols_)
      AppendValueKey(key_, EvaluateToValue(*run_.columns_[static_cast<size_t>(col)]->tree));
    auto it = index_.find(key_);
    TGroup* group;
    if (it == index_.end()) {
      index_.emplace(key_, static_cast<int>(groups_.size()));
      groups_.emplace_back();
      group = &groups_.back();
      group->first_row = AddRow(base_recno);
      group->aggs.resize(run_.aggregates_.size());
      group->captures = run_.captures_->Capture();
      row_group_.push_back(static_cast<int>(groups_.size()) - 1);
    } else {
      group = &groups_[static_cast<size_t>(it->second)];
      const int limit = run_.a_.TopNInGroupBy;
      if (limit > 0 && !run_.group_cols_.empty() && group->rows < limit) {
        ++group->rows;
        AddRow(base_recno);
        row_group_.push_back(it->second);
      }
    }
    for (size_t i = 0; i < run_.aggregates_.size(); ++i)
      Accumulate(*run_.aggregates_[i], group->aggs[i]);
  }

  // Writes each group's aggregate columns, applies HAVING and orders by the groups.
  void Finish() {
    TResultSet& rs = *run_.result_;
    if (groups_.empty() && run_.group_cols_.empty()) {
      // Aggregates without GROUP BY make one group even over no rows: COUNT gives 0, the
      // others null; plain columns have no row to read and stay null.
      groups_.emplace_back();
      groups_.back().first_row = rs.AddRow(0);
      groups_.back().aggs.resize(run_.aggregates_.size());
      run_.SetColumnSubqueryValues(groups_.back().first_row);
      row_group_.push_back(0);
    }
    std::vector<uint8_t> keep(groups_.size(), 1);
    for (size_t g = 0; g < groups_.size(); ++g) {
      TGroup& group = groups_[g];
      for (size_t i = 0; i < run_.aggregates_.size(); ++i)
        Final(*run_.aggregates_[i], group.aggs[i]);
      run_.captures_->current = &group.captures;
      for (auto& plan : run_.columns_)
        if (plan->HasAggregates() && plan->column_slots.empty())
          rs.Store(plan->index, group.first_row, *plan->tree);
      for (auto& plan : run_.columns_) {
        if (plan->column_slots.empty()) continue;
        for (auto& [col, slot] : plan->column_slots) *slot = rs.Value(col, group.first_row);
        rs.Store(plan->index, group.first_row, *plan->tree);
      }
      const int having = run_.a_.HavingCol;
      if (having >= 0 && having < rs.ColumnCount() &&
          (rs.IsNull(having, group.first_row) || rs.Number(having, group.first_row) == 0))
        keep[g] = 0;
    }
    run_.captures_->current = nullptr;
    std::vector<int> rows;
    for (int r = 0; r < rs.RowCount(); ++r)
      if (keep[static_cast<size_t>(row_group_[static_cast<size_t>(r)])]) rows.push_back(r);
    if (static_cast<int>(rows.size()) != rs.RowCount()) rs.Reorder(rows);
    std::vector<std::pair<int, bool>> keys;
    for (int col : run_.group_cols_) keys.emplace_back(col, false);
    if (!keys.empty()) run_.Order(rs, keys);
  }

 private:
  struct TAggState {
    double sum = 0, sumsq = 0;
    int64_t scaled = 0;  // exact sum of a fixed-point field, in units of its last decimal
    bool exact = true;   // `scaled` holds the sum
    long long count = 0;
    TExprValue best;
    bool has = false;
    TDistinctSet seen;
  };
  struct TGroup {
    int first_row = 0;
    int rows = 1;
    std::vector<TAggState> aggs;
    std::vector<TExprValue> captures;
  };

  int AddRow(int base_recno) {
    TResultSet& rs = *run_.result_;
    const int row = rs.AddRow(base_recno);
    run_.SetColumnSubqueryValues(row);
    for (auto& plan : run_.columns_)
      if (!plan->Deferred()) rs.Store(plan->index, row, *plan->tree);
    return row;
  }

  void Accumulate(TAggregatePlan& ag, TAggState& st) {
    if (ag.kind == akCOUNT && !ag.distinct) {
      ++st.count;  // COUNT counts every row, null or not
      return;
    }
    TExpression& arg = *ag.arg;
    if (arg.GetIsNull()) return;
    if (ag.kind == akCOUNT) {  // DISTINCT: the value goes straight into the set
      st.seen.Add(arg);
      return;
    }
    if (!ag.distinct && (ag.kind == akSUM || ag.kind == akAVG || ag.kind == akSTDEV)) {
      AddToSum(ag, st, arg.GetAsFloat());
      ++st.count;
      return;
    }
    const TExprValue v = EvaluateToValue(arg);
    if (ag.distinct && !st.seen.Insert(v)) return;
    ++st.count;
    switch (ag.kind) {
      case akSUM:
      case akAVG:
      case akSTDEV:
        AddToSum(ag, st, ConvertValue(v, ttFloat).AsFloat);
        break;
      case akMIN:
      case akMAX:
        if (!st.has) {
          st.best = v;
          st.has = true;
        } else {
          const int c = CompareValues(v, st.best);
          if ((ag.kind == akMIN && c < 0) || (ag.kind == akMAX && c > 0)) st.best = v;
        }
        break;
      case akCOUNT:
        break;
    }
  }

  static void AddToSum(const TAggregatePlan& ag, TAggState& st, double d) {
    st.sum += d;
    st.sumsq += d * d;
    if (st.exact && ag.decimals >= 0) st.exact = AddScaled(d, ag.decimals, st.scaled);
  }

  // The sum, exact for a fixed-point field while it stays within the doubles' whole numbers.
  static double Sum(const TAggregatePlan& ag, const TAggState& st) {
    if (ag.decimals < 0 || !st.exact || std::llabs(st.scaled) >= kExactWhole) return st.sum;
    return static_cast<double>(st.scaled) / kPow10[ag.decimals];
  }

  static void Final(TAggregatePlan& ag, TAggState& st) {
    const TExprType type = ag.slot.Type;
    switch (ag.kind) {
      case akCOUNT:
        if (ag.distinct) st.count = static_cast<long long>(st.seen.Count());
        ag.slot =
            TExprValue::Integer(static_cast<int32_t>(std::min<long long>(st.count, INT32_MAX)));
        break;
      case akSUM:
        ag.slot = st.count ? TExprValue::Float(Sum(ag, st)) : TExprValue::Null(ttFloat);
        break;
      case akAVG:
        ag.slot = st.count ? TExprValue::Float(Sum(ag, st) / static_cast<double>(st.count))
                           : TExprValue::Null(ttFloat);
        break;
      case akSTDEV: {
        double value = 0;
        const double n = static_cast<double>(st.count);
        if (st.count >= 2) {
          const double variance = (st.sumsq - st.sum * st.sum / n) / (n - 1);
          value = variance > 0 ? std::sqrt(variance) : 0;
        }
        ag.slot = TExprValue::Float(value);
        break;
      }
      case akMIN:
      case akMAX:
        ag.slot = st.has ? st.best : TExprValue::Null(type);
        break;
    }
    ag.slot.Type = type;
  }

  TQueryRun& run_;
  std::string key_;
  std::unordered_map<std::string, int> index_;
  std::vector<TGroup> groups_;
  std::vector<int> row_group_;
};

void TQueryRun::RunPlain() {
  TPlainRows rows(*this);
  // Without joins a row per base record is the most there can be.
  if (levels_.size() == 1 && a_.JoinList.empty())
    if (TDataSet* base = BaseDataSet()) result_->Reserve(base->RecordCount());
  RunRows(rows);
}

void TQueryRun::RunGrouped() {
  TGroupedRows groups(*this);
  RunRows(groups);
  // A stopped run keeps the groups collected so far, unordered and without HAVING.
  if (!cancelled_) groups.Finish();
}
