// In-memory tables for the SQL tests: fields that read values from plain vectors at a
// current row, and a resolver over named tables.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sql/field_source.h"
#include "sql/sql_convert.h"

// Serves SQL expressions with table values held in plain vectors, so no file is needed. The tables
// object owns every field and one shared row number; each field keeps a pointer to that number and
// reads its vector there on every call. Moving the number therefore moves all fields of all tables
// together. The index is not checked, so each vector must reach the row in use.
class TMemField : public TFieldSource {
 public:
  TMemField(TExprType type, int size, std::vector<TExprValue> rows, const size_t* row)
      : type_(type), size_(size), rows_(std::move(rows)), row_(row) {}
  TExprType ExprType() const override { return type_; }
  int Size() const override { return size_; }
  bool IsNull() const override { return Cur().IsNull; }
  std::string AsString() const override {
    const TExprValue& v = Cur();
    return v.Type == ttString ? v.AsString : SqlFloatToStr(v.AsFloat);
  }
  double AsFloat() const override {
    const TExprValue& v = Cur();
    return v.Type == ttInteger ? v.AsInteger : v.AsFloat;
  }
  int32_t AsInteger() const override {
    const TExprValue& v = Cur();
    return v.Type == ttInteger ? v.AsInteger : SqlTruncToInt(v.AsFloat);
  }
  bool AsBoolean() const override { return Cur().AsBoolean; }

 private:
  const TExprValue& Cur() const { return rows_[*row_]; }
  TExprType type_;
  int size_;
  std::vector<TExprValue> rows_;
  const size_t* row_;
};

class TMemTables : public TFieldResolver, public TFilterFieldResolver {
 public:
  size_t row = 0;
  void AddField(const std::string& table, const std::string& name, TExprType type, int size,
                std::vector<TExprValue> rows) {
    // Each field stores the address of this object's row, so the object must stay in place once it
    // has fields. Adding the same name again destroys the earlier field and any pointer FindField
    // gave out for it.
    tables_[Up(table)][Up(name)] = std::make_unique<TMemField>(type, size, std::move(rows), &row);
    // The first table added answers unqualified filter names.
    if (base_.empty()) base_ = table;
  }
  bool HasDataSet(const std::string& table) override { return tables_.count(Up(table)) > 0; }
  TFieldSource* FindField(const std::string& table, const std::string& name) override {
    auto t = tables_.find(Up(table));
    if (t == tables_.end()) return nullptr;
    auto f = t->second.find(Up(name));
    return f == t->second.end() ? nullptr : f->second.get();
  }
  TFieldSource* FindFilterField(const std::string& name) override { return FindField(base_, name); }
  std::string BaseTable() override { return base_; }

 private:
  static std::string Up(std::string s) {
    // The unsigned char cast matters because toupper is undefined for negative char values.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  std::string base_;
  std::map<std::string, std::map<std::string, std::unique_ptr<TMemField>>> tables_;
};
