// Dataset fields as expression field sources (see dataset_field_source.h).
#include "sql/dataset_field_source.h"

#include "sql/sql_convert.h"
#include "sql/sql_errors.h"

namespace {

// Lookup form of a name: one enclosing pair of square brackets is dropped, then ASCII letters are
// upper-cased, so "[Name]" and "name" both give "NAME".
std::string Key(const std::string& name) {
  std::string s = name;
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

// Dates, times and 64-bit integers map to ttFloat because ttInteger values are read through the
// 32-bit AsInteger.
TExprType FieldTypeToExprType(TFieldType type) {
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftGuid:
      return ttString;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
      return ttInteger;
    case TFieldType::ftBoolean:
      return ttBoolean;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftLargeint:
    case TFieldType::ftTimeStamp:
    case TFieldType::ftFMTBcd:
      return ttFloat;
    default:
      return ttInteger;  // other blob-like types
  }
}

// The expression type is fixed here, while `disabled` is kept as a pointer and read again on each
// IsNull call, so the flag must outlive this source.
TDataSetFieldSource::TDataSetFieldSource(TField* field, const bool* disabled)
    : field_(field), disabled_(disabled), type_(FieldTypeToExprType(field->DataType())) {}

// Gives -1 when the type is not one of these four or its precision is not positive.
int FieldFixedDecimals(const TField& field) {
  switch (field.DataType()) {
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      return field.Precision() > 0 ? field.Precision() : -1;
    default:
      return -1;
  }
}

bool TDataSetFieldSource::IsMemo() const {
  return field_->DataType() == TFieldType::ftMemo || field_->DataType() == TFieldType::ftFmtMemo;
}

// Switches on the dataset type rather than type_, since ttFloat covers fields that need different
// accessors.
double TDataSetFieldSource::AsFloat() const {
  switch (field_->DataType()) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      return field_->AsDateTime();
    case TFieldType::ftLargeint:
      return static_cast<double>(field_->AsLargeInt());
    default:
      return field_->AsFloat();
  }
}

// Fields typed ttFloat go through AsFloat first, so dates and 64-bit integers get the accessor
// chosen there before truncation.
int32_t TDataSetFieldSource::AsInteger() const {
  if (type_ == ttFloat) return SqlTruncToInt(AsFloat());
  return field_->AsInteger();
}

// The duplicate test compares Key forms, so "[Orders]" is refused after "orders". The dataset is
// not owned and must stay alive while registered.
void TDataSetFieldResolver::AddDataSet(TDataSet* dataset, const std::string& alias) {
  if (FindEntry(alias)) throw ESqlQueryError("Alias already exists");
  auto e = std::make_unique<Entry>();
  e->alias = alias;
  e->dataset = dataset;
  entries_.push_back(std::move(e));
}

// Destroys the field sources and disabled flags too, so pointers handed out by FindField end here;
// base_table_ keeps its value.
void TDataSetFieldResolver::ClearDatasets() {
  entries_.clear();
}

TDataSetFieldResolver::Entry* TDataSetFieldResolver::FindEntry(const std::string& table) const {
  std::string key = Key(table);
  for (const auto& e : entries_)
    if (Key(e->alias) == key) return e.get();
  return nullptr;
}

TDataSet* TDataSetFieldResolver::FindDataSet(const std::string& alias) const {
  Entry* e = FindEntry(alias);
  return e ? e->dataset : nullptr;
}

// Sources made by FindField share this flag by pointer, so cached ones follow the change at once.
// An unknown alias is ignored.
void TDataSetFieldResolver::SetDisabled(const std::string& alias, bool disabled) {
  if (Entry* e = FindEntry(alias)) *e->disabled = disabled;
}

// Sources are created on first use and cached by Key form, so repeated lookups return the same
// pointer; a failed lookup is not cached.
TFieldSource* TDataSetFieldResolver::FindField(const std::string& table, const std::string& name) {
  Entry* e = FindEntry(table);
  if (!e) return nullptr;
  std::string key = Key(name);
  auto it = e->fields.find(key);
  if (it != e->fields.end()) return it->second.get();
  TField* field = e->dataset->FindField(key);
  if (!field) return nullptr;
  auto source = std::make_unique<TDataSetFieldSource>(field, e->disabled.get());
  TFieldSource* raw = source.get();
  e->fields[key] = std::move(source);
  return raw;
}

// Same caching as TDataSetFieldResolver::FindField, but without a disabled flag, so only the field
// itself decides whether it is null. The returned source belongs to this resolver.
TFieldSource* TDataSetFilterResolver::FindFilterField(const std::string& name) {
  std::string key = Key(name);
  auto it = fields_.find(key);
  if (it != fields_.end()) return it->second.get();
  TField* field = dataset_->FindField(key);
  if (!field) return nullptr;
  auto source = std::make_unique<TDataSetFieldSource>(field);
  TFieldSource* raw = source.get();
  fields_[key] = std::move(source);
  return raw;
}
