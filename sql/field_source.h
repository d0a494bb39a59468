// What the expression trees need of the tables: one field of a table read at its table's
// current record. The query layer implements these over its datasets (see
// dataset_field_source.h); tests and benchmarks implement them over plain values.
#pragma once

#include <cstdint>
#include <string>

#include "sql/expr_types.h"

class TFieldSource {
 public:
  virtual ~TFieldSource() = default;
  virtual TExprType ExprType() const = 0;
  virtual int Size() const = 0;                  // field size in characters
  virtual bool IsMemo() const { return false; }  // sizes the max string to 10
  virtual bool IsWide() const { return false; }  // two bytes per character
  // Decimals of a fixed-point numeric field (its values are decimal numbers with that
  // many places), -1 for every other field.
  virtual int Decimals() const { return -1; }
  // True for a null value and for a field whose table is disabled for the current row
  // (the missing side of an outer join).
  virtual bool IsNull() const = 0;
  virtual std::string AsString() const = 0;
  virtual double AsFloat() const = 0;
  virtual int32_t AsInteger() const = 0;
  virtual bool AsBoolean() const = 0;
};

// Finds fields for TExprParser. The query implements the analyser form (tables by name);
// a table being filtered implements FindFilterField.
class TFieldResolver {
 public:
  virtual ~TFieldResolver() = default;
  // A column of the result being built, for statements with JOINs once their result set
  // exists; "table.field" as written. nullptr when there is none.
  virtual TFieldSource* FindResultSetColumn(const std::string& /*qualified*/) { return nullptr; }
  // Whether a registered table of this name (or alias) exists.
  virtual bool HasDataSet(const std::string& table) = 0;
  // The field of a registered table, nullptr if the table has none of that name.
  virtual TFieldSource* FindField(const std::string& table, const std::string& name) = 0;
  // Name of the analyser's base table (first FROM table), empty if none.
  virtual std::string BaseTable() { return {}; }
};

class TFilterFieldResolver {
 public:
  virtual ~TFilterFieldResolver() = default;
  virtual TFieldSource* FindFilterField(const std::string& name) = 0;
};
