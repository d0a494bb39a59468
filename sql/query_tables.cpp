// Registered datasets, FROM tables and their field sources (see query_tables.h).
#include "sql/query_tables.h"

#include "sql/dataset_field_source.h"
#include "sql/sql_convert.h"
#include "sql/sql_errors.h"

// Looks up datasets, FROM tables and fields by an upper-cased, unbracketed name and reads field
// values for the expression trees. A lookup passes from the resolver to a table, which keeps one
// shared source per field name. The typed getters go through Current(), which yields null for a
// disabled table, a loaded row, or the cursor's row cached by stamp. Load() copies only the fields
// already requested through Field(), so sources must exist before it runs; one created later finds
// no rows and reads as null.
std::string QueryNameKey(const std::string& name) {
  std::string s = name;
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void TSqlDataSets::Add(TDataSet* dataset, const std::string& alias) {
  const std::string name = alias.empty() && dataset ? dataset->Name : alias;
  // Find() compares folded names, so registering "[Orders]" after "orders" is a duplicate.
  if (Find(name)) throw ESqlQueryError("Alias already exists");
  items_.push_back({name, dataset});
}

TDataSet* TSqlDataSets::Find(const std::string& alias) const {
  const std::string key = QueryNameKey(alias);
  for (const auto& item : items_)
    if (QueryNameKey(item.Alias) == key) return item.DataSet;
  return nullptr;
}

// ---- TQueryFieldSource

TQueryFieldSource::TQueryFieldSource(TQueryTable* table, TField* field)
    : table_(table), field_(field), type_(FieldTypeToExprType(field->DataType())) {}

int TQueryFieldSource::Decimals() const {
  return FieldFixedDecimals(*field_);
}

bool TQueryFieldSource::IsMemo() const {
  return field_->DataType() == TFieldType::ftMemo || field_->DataType() == TFieldType::ftFmtMemo;
}

// The reference may point at the cache, which the next cursor row overwrites, so copy the value to
// keep it longer.
const TValue& TQueryFieldSource::Current() const {
  static const TValue kNull{};
  if (table_->Disabled) return kNull;
  if (table_->InMemory) {
    const size_t row = static_cast<size_t>(table_->CurrentRow);
    return row < rows_.size() ? rows_[row] : kNull;
  }
  // A stamp of 0 gives no row identity, so the cache is bypassed and each call reads the field
  // again.
  if (table_->Stamp == 0 || cached_stamp_ != table_->Stamp) {
    cached_ = Read();
    cached_stamp_ = table_->Stamp;
  }
  return cached_;
}

TValue TQueryFieldSource::Read() const {
  if (!table_->Unreadable) return field_->Value();
  try {
    return field_->Value();
  } catch (const EUnreadableValue& e) {
    table_->Unreadable->push_back("record " + std::to_string(table_->DataSet->RecNo()) +
                                  ", field " + field_->FieldName() + ": " + e.what());
    return TValue();
  }
}

bool TQueryFieldSource::IsNull() const {
  return Current().IsNull();
}

std::string TQueryFieldSource::AsString() const {
  const TValue& v = Current();
  if (v.IsNull()) return std::string();
  if (field_->DataType() == TFieldType::ftBoolean) return v.AsBoolean() ? "True" : "False";
  return v.AsString();
}

double TQueryFieldSource::AsFloat() const {
  const TValue& v = Current();
  if (v.IsNull()) return 0;
  switch (field_->DataType()) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      return v.AsDateTime();
    case TFieldType::ftLargeint:
      return static_cast<double>(v.AsInteger());
    default:
      return v.AsFloat();
  }
}

int32_t TQueryFieldSource::AsInteger() const {
  // Float fields go through truncation; the remaining types take the exact 64-bit path below,
  // where 3000000000 raises an error instead of wrapping.
  if (type_ == ttFloat) return SqlTruncToInt(AsFloat());
  const TValue& v = Current();
  if (v.IsNull()) return 0;
  const int64_t i = v.AsInteger();
  if (i < INT32_MIN || i > INT32_MAX)
    throw EExpression(SqlFormatMessage("Cannot read %s as Integer", std::to_string(i)));
  return static_cast<int32_t>(i);
}

bool TQueryFieldSource::AsBoolean() const {
  const TValue& v = Current();
  return v.IsNull() ? false : v.AsBoolean();
}

// ---- TQueryTable

TQueryFieldSource* TQueryTable::Field(const std::string& name) {
  const std::string key = QueryNameKey(name);
  auto it = fields_.find(key);
  if (it != fields_.end()) return it->second.get();
  TField* field = DataSet->FindField(key);
  if (!field) return nullptr;
  auto source = std::make_unique<TQueryFieldSource>(this, field);
  TQueryFieldSource* raw = source.get();
  // The map owns the source through a pointer, so the raw pointer handed to compiled trees
  // survives later insertions.
  fields_[key] = std::move(source);
  return raw;
}

void TQueryTable::Load() {
  InMemory = false;
  // Clearing first lets a second Load() replace the rows instead of appending to them. Every
  // source gets one value per record, so a single CurrentRow indexes them all.
  for (auto& [name, f] : fields_) f->rows_.clear();
  row_count_ = 0;
  for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
    for (auto& [name, f] : fields_) f->rows_.push_back(f->Read());
    ++row_count_;
  }
  // Set only after the walk, so an exception part way leaves the table reading through its cursor.
  InMemory = true;
  CurrentRow = 0;
}

// ---- TQueryResolver

TQueryTable* TQueryResolver::FindTable(const std::string& name) const {
  const std::string key = QueryNameKey(name);
  for (const auto& t : Tables)
    if (QueryNameKey(t->Alias) == key) return t.get();
  // Aliases of all tables are tried before any table name. With "FROM Items Parts, Parts P", the
  // name Parts means the first table.
  for (const auto& t : Tables)
    if (QueryNameKey(t->TableName) == key) return t.get();
  return nullptr;
}

TFieldSource* TQueryResolver::FindField(const std::string& table, const std::string& name) {
  TQueryTable* t = FindTable(table);
  return t ? t->Field(name) : nullptr;
}
