// Internal structures of TQueryRun shared by its source files: column and aggregate
// plans, join levels and the resolver that reads a group's own source row.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "sql/query_run.h"
#include "sql/result_dataset.h"

struct TQueryRun::TColumnPlan {
  int index = 0;  // result column
  TExprPtr tree;  // value of the column (aggregates read their slots)
  std::vector<int> aggregates;
  TQueryTable* source_table = nullptr;
  std::vector<std::unique_ptr<TResultSet>> subqueries;  // "{Subquery n}" of the column
  std::vector<std::unique_ptr<TExprValue>> subquery_slots;
  // HAVING naming an aggregate column by its alias reads that column's group value.
  std::vector<std::pair<int, std::unique_ptr<TExprValue>>> column_slots;
  bool HasAggregates() const { return !aggregates.empty(); }
  // Written once per group, after the row loop.
  bool Deferred() const { return HasAggregates() || !column_slots.empty(); }
};

struct TQueryRun::TAggregatePlan {
  TAggregateKind kind = akCOUNT;
  bool distinct = false;
  TExprPtr arg;
  TExprType arg_type = ttInteger;
  int decimals = -1;  // SUM and AVG of a fixed-point field add its values exactly
  TExprValue slot;    // the final value, read by the column's tree
};

struct TQueryRun::TJoinLevel {
  TQueryTable* table = nullptr;
  TJoinAction kind = jkLeftInnerJoin;
  std::vector<TExprPtr> build, probe;  // equal keys: this table's side, the earlier side
  std::vector<TExprType> key_types;
  std::unordered_map<std::string, std::vector<int>> hash;
  std::vector<TExprPtr> on;       // ON parts tested for each candidate row
  std::vector<TExprPtr> filters;  // WHERE parts complete once this level is positioned
  std::vector<uint8_t> matched;   // rows some left combination matched (right/full joins)
  bool IsLeftOuter() const { return kind == jkLeftOuterJoin || kind == jkFullOuterJoin; }
  bool IsRightOuter() const { return kind == jkRightOuterJoin || kind == jkFullOuterJoin; }
};

// A table field read from the values captured when a group's first row was added, so
// that columns mixing aggregates with plain fields read each group's own source row.
class TCaptureSource : public TFieldSource {
 public:
  TCaptureSource(TFieldSource* real, size_t index, const std::vector<TExprValue>* const* current)
      : real_(real), index_(index), current_(current) {}
  TExprType ExprType() const override { return real_->ExprType(); }
  int Size() const override { return real_->Size(); }
  bool IsMemo() const override { return real_->IsMemo(); }
  bool IsWide() const override { return real_->IsWide(); }
  bool IsNull() const override { return Cur().IsNull; }
  std::string AsString() const override;
  double AsFloat() const override;
  int32_t AsInteger() const override;
  bool AsBoolean() const override { return Cur().AsBoolean; }

 private:
  const TExprValue& Cur() const;
  TFieldSource* real_;
  size_t index_;
  const std::vector<TExprValue>* const* current_;
};

class TCaptureResolver : public TFieldResolver {
 public:
  explicit TCaptureResolver(TQueryResolver* real) : real_(real) {}
  bool HasDataSet(const std::string& table) override { return real_->HasDataSet(table); }
  TFieldSource* FindField(const std::string& table, const std::string& name) override;
  std::string BaseTable() override { return real_->BaseTable(); }
  // The current values of every captured field.
  std::vector<TExprValue> Capture() const;
  const std::vector<TExprValue>* current = nullptr;

 private:
  TQueryResolver* real_;
  std::vector<TFieldSource*> reals_;
  std::vector<std::unique_ptr<TCaptureSource>> captures_;
};

// A value of a field source as a typed value.
TExprValue SourceValue(const TFieldSource& source);
