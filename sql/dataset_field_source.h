// The bridge from the expression trees to the dataset framework: TField values read as
// TFieldSource, and the registered datasets of a query (by alias) and the dataset of a
// filter resolved as TFieldResolver / TFilterFieldResolver.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "sql/field_source.h"

// Expression type of a dataset field type.
TExprType FieldTypeToExprType(TFieldType type);
// Decimals of a fixed-point numeric field (TFieldSource::Decimals).
int FieldFixedDecimals(const TField& field);

class TDataSetFieldSource : public TFieldSource {
 public:
  // `disabled`, when given, marks the field's table as absent for the current row (the
  // missing side of an outer join): the field then reads as null.
  TDataSetFieldSource(TField* field, const bool* disabled = nullptr);
  TExprType ExprType() const override { return type_; }
  int Size() const override { return field_->Size(); }
  bool IsMemo() const override;
  bool IsWide() const override { return field_->DataType() == TFieldType::ftWideString; }
  int Decimals() const override { return FieldFixedDecimals(*field_); }
  bool IsNull() const override { return (disabled_ && *disabled_) || field_->IsNull(); }
  std::string AsString() const override { return field_->AsString(); }
  double AsFloat() const override;
  int32_t AsInteger() const override;
  bool AsBoolean() const override { return field_->AsBoolean(); }
  TField* Field() const { return field_; }

 private:
  TField* field_;
  const bool* disabled_;
  TExprType type_;
};

// The datasets registered with a query, looked up by alias without regard to case
// (square brackets ignored).
class TDataSetFieldResolver : public TFieldResolver {
 public:
  // Raises ESqlQueryError "Alias already exists" for a second dataset under one alias.
  void AddDataSet(TDataSet* dataset, const std::string& alias);
  void ClearDatasets();
  TDataSet* FindDataSet(const std::string& alias) const;
  // Marks a table absent for the current row (outer joins).
  void SetDisabled(const std::string& alias, bool disabled);
  void SetBaseTable(const std::string& alias) { base_table_ = alias; }

  bool HasDataSet(const std::string& table) override { return FindEntry(table) != nullptr; }
  TFieldSource* FindField(const std::string& table, const std::string& name) override;
  std::string BaseTable() override { return base_table_; }

 private:
  struct Entry {
    std::string alias;
    TDataSet* dataset = nullptr;
    std::unique_ptr<bool> disabled = std::make_unique<bool>(false);
    std::map<std::string, std::unique_ptr<TDataSetFieldSource>> fields;  // by upper name
  };
  Entry* FindEntry(const std::string& table) const;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::string base_table_;
};

// The fields of one dataset by bare name, for filter expressions.
class TDataSetFilterResolver : public TFilterFieldResolver {
 public:
  explicit TDataSetFilterResolver(TDataSet* dataset) : dataset_(dataset) {}
  TFieldSource* FindFilterField(const std::string& name) override;

 private:
  TDataSet* dataset_;
  std::map<std::string, std::unique_ptr<TDataSetFieldSource>> fields_;
};
