// Field definitions and field objects of a dataset.
//
// A TField reads and writes the value of one column of its dataset's active record
// buffer (which buffer is active follows the dataset state). The value conversions are
// those of TValue; the dataset decides how the value is stored.
#pragma once

#include <string>
#include <vector>

#include "dataset/value.h"

class TDataSet;

enum class TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd
};

const char* FieldTypeName(TFieldType type);
// Field and table names compare without regard to ASCII case.
bool SameNameNoCase(const std::string& a, const std::string& b);
bool IsBlobType(TFieldType type);    // memo, blob, graphic, OLE, ...
bool IsStringType(TFieldType type);  // string, fixed char, wide string
bool IsIntegerType(TFieldType type);
bool IsFloatType(TFieldType type);  // float, currency, BCD
bool IsDateTimeType(TFieldType type);

enum class TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc };

struct TFieldDef {
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  int Size = 0;       // characters for strings, bytes for bytes
  int Precision = 0;  // decimals of numeric fields
  bool Required = false;
  bool Currency = false;
  int FieldNo = 0;  // 1-based
};

class TFieldDefs {
 public:
  void Clear() { defs_.clear(); }
  TFieldDef& Add(const std::string& name, TFieldType type, int size = 0, bool required = false);
  int Count() const { return static_cast<int>(defs_.size()); }
  TFieldDef& operator[](int i) { return defs_.at(static_cast<size_t>(i)); }
  const TFieldDef& operator[](int i) const { return defs_.at(static_cast<size_t>(i)); }
  int IndexOf(const std::string& name) const;  // case-insensitive, -1 when absent
  auto begin() { return defs_.begin(); }
  auto end() { return defs_.end(); }
  auto begin() const { return defs_.begin(); }
  auto end() const { return defs_.end(); }

 private:
  std::vector<TFieldDef> defs_;
};

class TField {
 public:
  TField(TDataSet* dataset, const TFieldDef& def, TFieldKind kind = TFieldKind::fkData);

  TDataSet* DataSet() const { return dataset_; }
  const std::string& FieldName() const { return name_; }
  TFieldType DataType() const { return type_; }
  int Size() const { return size_; }
  int Precision() const { return precision_; }
  bool Currency() const { return currency_; }
  int FieldNo() const { return field_no_; }  // 1-based among data fields, 0 for calculated
  int Index() const { return index_; }       // position in the dataset's field list
  TFieldKind FieldKind() const { return kind_; }
  bool Calculated() const { return kind_ != TFieldKind::fkData; }
  bool IsBlob() const { return IsBlobType(type_); }

  bool ReadOnly = false;
  bool Required = false;
  bool Visible = true;
  int DisplayWidth = 0;
  std::string DisplayLabel;  // empty: the field name
  std::string DisplayFormat;
  // Engine data bound to this field (the table engine's field definition).
  void* Tag = nullptr;

  TValue Value() const;
  void SetValue(const TValue& v);
  bool IsNull() const { return Value().IsNull(); }
  void Clear() { SetValue(TValue::Null()); }

  std::string AsString() const;
  int32_t AsInteger() const;  // throws when the value does not fit 32 bits
  int64_t AsLargeInt() const { return Value().AsInteger(); }
  double AsFloat() const { return Value().AsFloat(); }
  bool AsBoolean() const { return Value().AsBoolean(); }
  double AsDateTime() const { return Value().AsDateTime(); }
  int64_t AsCurrencyScaled() const { return Value().AsCurrencyScaled(); }

  void SetAsString(const std::string& v);
  void SetAsInteger(int64_t v) { SetValue(TValue::FromInteger(v)); }
  void SetAsFloat(double v) { SetValue(TValue::FromFloat(v)); }
  void SetAsBoolean(bool v) { SetValue(TValue::FromBoolean(v)); }
  void SetAsDateTime(double v);

  // The text a grid shows: strings as stored, numbers with the field's decimals, dates
  // ISO, Booleans "T"/"F"; empty for NULL.
  std::string DisplayText() const;
  const std::string& Label() const { return DisplayLabel.empty() ? name_ : DisplayLabel; }

 private:
  friend class TDataSet;
  TDataSet* dataset_;
  std::string name_;
  TFieldType type_;
  int size_;
  int precision_;
  bool currency_;
  int field_no_;
  int index_ = 0;
  TFieldKind kind_;
};
