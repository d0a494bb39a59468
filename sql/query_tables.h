// The tables a statement reads: the datasets registered with a query by alias
// (TSqlDataSets), the FROM tables of one run (TQueryTable) and the field sources and resolver
// the expression trees read them through.
//
// The base (first FROM) table is read through its dataset cursor. A joined table is read
// once into memory (the fields the statement names), so joins probe a hash of its keys
// and a table may be joined with itself.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "sql/field_source.h"

struct TSqlDataSetItem {
  std::string Alias;
  TDataSet* DataSet = nullptr;
};

class TSqlDataSets {
 public:
  // Raises ESqlQueryError "Alias already exists"; an empty alias takes the dataset's name.
  void Add(TDataSet* dataset, const std::string& alias);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  const TSqlDataSetItem& Item(int i) const { return items_.at(static_cast<size_t>(i)); }
  // By alias, without regard to case, square brackets ignored; nullptr when absent.
  TDataSet* Find(const std::string& alias) const;

 private:
  std::vector<TSqlDataSetItem> items_;
};

// Upper-case name without enclosing square brackets.
std::string QueryNameKey(const std::string& name);

class TQueryTable;

// A field of a FROM table at that table's current row. Reads as null, "", 0 and false
// while the table is disabled (the missing side of an outer join).
class TQueryFieldSource : public TFieldSource {
 public:
  TQueryFieldSource(TQueryTable* table, TField* field);
  TExprType ExprType() const override { return type_; }
  int Size() const override { return field_->Size(); }
  bool IsMemo() const override;
  bool IsWide() const override { return field_->DataType() == TFieldType::ftWideString; }
  int Decimals() const override;
  bool IsNull() const override;
  std::string AsString() const override;
  double AsFloat() const override;
  int32_t AsInteger() const override;
  bool AsBoolean() const override;
  TField* Field() const { return field_; }
  // The field's value at the current row (null while disabled).
  const TValue& Current() const;

 private:
  friend class TQueryTable;
  // The field's value at the dataset's record; an unreadable one reads as null when the
  // table reports such values (TQueryTable::Unreadable).
  TValue Read() const;
  TQueryTable* table_;
  TField* field_;
  TExprType type_;
  std::vector<TValue> rows_;  // in-memory copy, joined tables only
  // The value read at the cursor row numbered `cached_stamp_` (see TQueryTable::Stamp).
  mutable TValue cached_;
  mutable uint64_t cached_stamp_ = 0;
};

class TQueryTable {
 public:
  TQueryTable(std::string alias, std::string table_name, TDataSet* dataset, int level)
      : Alias(std::move(alias)), TableName(std::move(table_name)), DataSet(dataset), Level(level) {}
  std::string Alias, TableName;
  TDataSet* DataSet;
  int Level;              // position in FROM
  bool Disabled = false;  // outer join: no partner row
  bool InMemory = false;  // read once into memory (joined tables)
  // Values that cannot be read are reported here ("record N, field F: why") and read as
  // null; nullptr: they fail the statement.
  std::vector<std::string>* Unreadable = nullptr;
  int CurrentRow = 0;  // in-memory row being read
  // Numbers the cursor's rows while the row loop walks the table (0: not walking), so a
  // field read several times for one row is decoded once.
  uint64_t Stamp = 0;

  // The source of a field (created on first use); nullptr when the table has none.
  TQueryFieldSource* Field(const std::string& name);
  // Reads every visible record's used fields into memory.
  void Load();
  int RowCount() const { return row_count_; }

 private:
  std::map<std::string, std::unique_ptr<TQueryFieldSource>> fields_;
  int row_count_ = 0;
};

// Resolves "table.field" for the expression trees against the FROM tables (by alias,
// then by table name).
class TQueryResolver : public TFieldResolver {
 public:
  std::vector<std::unique_ptr<TQueryTable>> Tables;
  TQueryTable* FindTable(const std::string& name) const;
  bool HasDataSet(const std::string& table) override { return FindTable(table) != nullptr; }
  TFieldSource* FindField(const std::string& table, const std::string& name) override;
  std::string BaseTable() override { return Tables.empty() ? std::string() : Tables[0]->Alias; }
};
