// Field objects: typed access to one column of the dataset's active record.
#include "dataset/field.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "dataset/dataset.h"
#include "dataset/date_time.h"

// Gives typed and text access to one dataset column, along with the type tests and name matching
// used for it. A field holds no value of its own: reads go through Value to the dataset's
// GetFieldValue and writes through SetValue to its SetFieldValue, so one field object serves
// whichever record buffer is current. SetAsString first turns text into a value of the field's
// type, and its number and date errors name the field. Names match only at equal length, compared
// byte by byte through toupper.
bool SameNameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

const char* FieldTypeName(TFieldType type) {
  // Indexed by the enum's numeric value, so the order must follow TFieldType exactly; a type added
  // in the middle there needs its name at the same place here.
  static const char* const kNames[] = {
      "Unknown",     "String",    "Smallint",  "Integer",    "Word",     "Boolean",    "Float",
      "Currency",    "BCD",       "Date",      "Time",       "DateTime", "Bytes",      "VarBytes",
      "AutoInc",     "Blob",      "Memo",      "Graphic",    "FmtMemo",  "ParadoxOle", "DBaseOle",
      "TypedBinary", "Cursor",    "FixedChar", "WideString", "Largeint", "ADT",        "Array",
      "Reference",   "DataSet",   "OraBlob",   "OraClob",    "Variant",  "Interface",  "IDispatch",
      "Guid",        "TimeStamp", "FMTBcd"};
  const auto i = static_cast<size_t>(type);
  return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "Unknown";
}

// Memo types count as blobs here, so code that treats memos as text must test for them before
// calling this.
bool IsBlobType(TFieldType t) {
  switch (t) {
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
    case TFieldType::ftTypedBinary:
    case TFieldType::ftOraBlob:
    case TFieldType::ftOraClob:
      return true;
    default:
      return false;
  }
}

bool IsStringType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftWideString;
}

bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
         t == TFieldType::ftAutoInc || t == TFieldType::ftLargeint;
}

// Currency is included, so a caller that stores currency differently must test for it first.
bool IsFloatType(TFieldType t) {
  return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD ||
         t == TFieldType::ftFMTBcd;
}

bool IsDateTimeType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime ||
         t == TFieldType::ftTimeStamp;
}

// The returned reference points into the vector, and a later Add may reallocate and invalidate it.
// Duplicate names are accepted; IndexOf then finds the first.
TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType type, int size, bool required) {
  TFieldDef d;
  d.Name = name;
  d.DataType = type;
  d.Size = size;
  d.Required = required;
  // Taken before the push, so the first definition gets number 1.
  d.FieldNo = static_cast<int>(defs_.size()) + 1;
  defs_.push_back(d);
  return defs_.back();
}

int TFieldDefs::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (SameNameNoCase(defs_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

TField::TField(TDataSet* dataset, const TFieldDef& def, TFieldKind kind)
    : Required(def.Required),
      dataset_(dataset),
      name_(def.Name),
      type_(def.DataType),
      size_(def.Size),
      precision_(def.Precision),
      currency_(def.Currency || def.DataType == TFieldType::ftCurrency),
      field_no_(kind == TFieldKind::fkData ? def.FieldNo : 0),
      kind_(kind) {}

TValue TField::Value() const {
  return dataset_->GetFieldValue(*this);
}

void TField::SetValue(const TValue& v) {
  dataset_->SetFieldValue(*this, v);
}

std::string TField::AsString() const {
  const TValue v = Value();
  if (v.IsNull()) return std::string();
  // Spelled out here, while DisplayText shortens the same value to T or F.
  if (type_ == TFieldType::ftBoolean) return v.AsBoolean() ? "True" : "False";
  return v.AsString();
}

int32_t TField::AsInteger() const {
  const int64_t v = Value().AsInteger();
  // The value is read as 64 bits and checked before narrowing, so 3000000000 throws instead of
  // turning negative.
  if (v < INT32_MIN || v > INT32_MAX)
    throw EDatabaseError(std::to_string(v) + " is not a valid integer value for field '" + name_ +
                         "'");
  return static_cast<int32_t>(v);
}

void TField::SetAsString(const std::string& text) {
  // Text and blob fields keep the input as it is: blanks stay blanks and an empty string is not
  // turned into NULL here.
  if (IsStringType(type_) || IsBlobType(type_)) {
    SetValue(TValue::FromString(text));
    return;
  }
  // For the other types, empty text or text of spaces alone clears the field. A tab is not a space
  // here and goes on to the conversion.
  if (text.find_first_not_of(' ') == std::string::npos) {
    SetValue(TValue::Null());
    return;
  }
  TValue src = TValue::FromString(text);
  if (type_ == TFieldType::ftBoolean) {
    SetValue(TValue::FromBoolean(src.AsBoolean()));
  } else if (IsIntegerType(type_)) {
    int64_t i;
    // Parsed directly rather than through src, so that the error can carry the field name along
    // with the text.
    if (!TextToInteger(text, i))
      throw EConvertError(EConvertError::ckInteger, text, name_, 0,
                          "'" + text + "' is not a valid integer value for field '" + name_ + "'");
    SetValue(TValue::FromInteger(i));
  } else if (IsFloatType(type_)) {
    double d;
    if (!TextToFloat(text, d))
      throw EConvertError(
          EConvertError::ckFloat, text, name_, 0,
          "'" + text + "' is not a valid floating point value for field '" + name_ + "'");
    SetValue(TValue::FromFloat(d));
  } else if (IsDateTimeType(type_)) {
    try {
      SetAsDateTime(src.AsDateTime());
    } catch (const EConvertError& e) {
      // An error that already names a field passes unchanged; otherwise it is rebuilt with this
      // field's name, keeping its kind, text and width.
      if (!e.Field.empty()) throw;
      throw EConvertError(e.Kind, e.Text, name_, e.Width, e.what());
    }
  } else {
    SetValue(src);
  }
}

// Date fields lose their time part: 2.75 is stored as 2. Time and the remaining types receive the
// serial whole.
void TField::SetAsDateTime(double v) {
  if (type_ == TFieldType::ftDate)
    SetValue(TValue::FromDate(std::trunc(v)));
  else if (type_ == TFieldType::ftTime)
    SetValue(TValue::FromTime(v));
  else
    SetValue(TValue::FromDateTime(v));
}

std::string TField::DisplayText() const {
  const TValue v = Value();
  if (v.IsNull()) return std::string();
  switch (type_) {
    case TFieldType::ftBoolean:
      return v.AsBoolean() ? "T" : "F";
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      // The upper limit also bounds the buffer: a double has at most 309 digits before the point,
      // and sign, point and 19 decimals bring that to 330, within 400. Other precisions use the
      // value's own text.
      if (precision_ > 0 && precision_ < 20) {
        // As "%.*f" gives it (exactly rounded either way), at a fraction of printf's cost.
        char buf[400];
        const auto r =
            std::to_chars(buf, buf + sizeof buf, v.AsFloat(), std::chars_format::fixed, precision_);
        // to_chars writes no terminating zero, so the end pointer sets the length.
        return std::string(buf, r.ptr);
      }
      return v.AsString();
    case TFieldType::ftCurrency: {
      char buf[64];
      // Without a set precision, currency shows two decimals: 1234.5 becomes 1234.50.
      std::snprintf(buf, sizeof buf, "%.*f", precision_ > 0 ? precision_ : 2, v.AsFloat());
      return buf;
    }
    default:
      return v.AsString();
  }
}
