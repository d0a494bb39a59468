// The read-only dataset over a result set (see result_dataset.h).
#include "sql/result_dataset.h"

#include <algorithm>
#include <cmath>

#include "dataset/row_cursor.h"
#include "sql/dataset_field_source.h"

namespace {

// Presents a finished result set as dataset rows without copying them: a record buffer holds only
// a row index, and GetFieldData reads the cell from the result set when asked. A result must be
// set before opening; InternalOpen then derives the field definitions through ResultColumnType,
// and CreateFields adds display settings. cursor_ is the position that GetRecord steps and copies
// into the buffer, -1 standing before the first row and RecordCount after the last. Bookmarks
// carry the same index as four bytes. Posting, deleting or setting a field throws.
struct TRowBuffer : TRecordBuffer {
  int row = -1;
  std::unique_ptr<TRecordBuffer> Clone() const override {
    return std::make_unique<TRowBuffer>(*this);
  }
};

int Row(const TRecordBuffer& b) {
  return static_cast<const TRowBuffer&>(b).row;
}

// Drops each bracket wherever it stands: [Orders].[Id] becomes Orders.Id, which InternalOpen then
// cuts to Id.
std::string StripBrackets(const std::string& caption) {
  std::string out;
  for (char c : caption)
    if (c != '[' && c != ']') out += c;
  return out;
}

}  // namespace

// Tries three sources in order: the source field when no cast applies, then the cast, then the
// expression's own type. Size stays 0 except for text, and a DataType outside the four cases
// leaves type as the caller set it.
void ResultColumnType(const TResultSet& rs, int col, TFieldType& type, int& size) {
  const TSqlField& f = rs.Fields[static_cast<size_t>(col)];
  size = 0;
  if (f.SourceField && f.CastType == tkNone) {
    type = f.SourceField->DataType();
    size = f.SourceField->Size();
    if (type == TFieldType::ftFloat && f.SourceField->Currency()) type = TFieldType::ftCurrency;
    if (type == TFieldType::ftBCD) type = TFieldType::ftCurrency;
    if (type == TFieldType::ftFMTBcd) type = TFieldType::ftFloat;
    if (type == TFieldType::ftTimeStamp) type = TFieldType::ftDateTime;
    // A stored text can exceed the declared size, and 1 keeps a column of empty texts from getting
    // width 0. With a declared size of 10 and a longest text of 14 the column is 14 wide.
    if (IsStringType(type)) size = std::max({size, rs.LongestString(col), 1});
    return;
  }
  switch (f.CastType) {
    case tkChar:
      type = TFieldType::ftString;
      size = std::max(f.CastLen, 1);
      return;
    case tkInteger:
    case tkSmallint:
    case tkAutoInc:
      type = TFieldType::ftInteger;
      return;
    case tkBoolean:
      type = TFieldType::ftBoolean;
      return;
    case tkDate:
      type = TFieldType::ftDate;
      return;
    case tkTime:
      type = TFieldType::ftTime;
      return;
    case tkDateTime:
      type = TFieldType::ftDateTime;
      return;
    case tkFloat:
      type = TFieldType::ftFloat;
      return;
    case tkMoney:
      type = TFieldType::ftCurrency;
      return;
    default:
      break;
  }
  switch (f.DataType) {
    case ttString:
      type = TFieldType::ftString;
      // A text longer than the expression's own size widens the column.
      size = std::max({f.MaxLen, rs.LongestString(col), 1});
      return;
    case ttFloat:
      type = TFieldType::ftFloat;
      return;
    case ttInteger:
      type = TFieldType::ftInteger;
      return;
    case ttBoolean:
      type = TFieldType::ftBoolean;
      return;
  }
}

TResultDataSet::TResultDataSet() {
  SetReadOnly(true);
}

std::unique_ptr<TRecordBuffer> TResultDataSet::AllocRecordBuffer() {
  return std::make_unique<TRowBuffer>();
}

void TResultDataSet::InternalOpen() {
  if (!result_) throw EDatabaseError("No result to show");
  FieldDefs.Clear();
  std::vector<std::string> names;
  for (int i = 0; i < result_->ColumnCount(); ++i) {
    const TSqlField& f = result_->Fields[static_cast<size_t>(i)];
    std::string name = StripBrackets(f.Caption);
    if (name.empty()) name = "NULL";
    // The handler gets the name before the qualifier is cut, so it sees Orders.Id, and a dot in
    // the name it returns is cut as well.
    if (OnQueryFieldName) OnQueryFieldName(i, name);
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    if (name.empty()) name = "NULL";
    auto taken = [&](const std::string& n) {
      for (const std::string& other : names)
        if (SameNameNoCase(other, n)) return true;
      return false;
    };
    // Names must differ without regard to case. Columns Id, ID and Id become Id, ID_1 and Id_2, as
    // a suffix already in use is passed over.
    if (taken(name)) {
      const std::string base = name;
      for (int k = 1;; ++k) {
        name = base + "_" + std::to_string(k);
        if (!taken(name)) break;
      }
    }
    names.push_back(name);
    TFieldType type = TFieldType::ftString;
    int size = 0;
    ResultColumnType(*result_, i, type, size);
    TFieldDef& def = FieldDefs.Add(name, type, size);
    if (f.SourceField && f.CastType == tkNone) def.Precision = f.SourceField->Precision();
    if (type == TFieldType::ftCurrency) def.Currency = true;
  }
  cursor_ = -1;
}

void TResultDataSet::CreateFields() {
  TDataSet::CreateFields();
  if (!result_) return;
  for (int i = 0; i < FieldCount() && i < result_->ColumnCount(); ++i) {
    const TSqlField& f = result_->Fields[static_cast<size_t>(i)];
    TField* field = Fields(i);
    field->ReadOnly = true;
    if (!f.SourceField) continue;
    // A caption flagged as an alias is kept even when UseDisplayLabel is on.
    if (UseDisplayLabel && !f.CaptionIsAlias) field->DisplayLabel = f.SourceField->DisplayLabel;
    const TFieldType t = field->DataType();
    if (IsFloatType(t) || IsIntegerType(t) || IsDateTimeType(t))
      field->DisplayFormat = f.SourceField->DisplayFormat;
  }
}

void TResultDataSet::InternalClose() {
  cursor_ = -1;
}

bool TResultDataSet::Visible(int row) {
  if (!Filtered() || !OnFilterRecord) return true;
  // A probe buffer stands for the candidate row, so testing it needs no change to cursor_.
  TRowBuffer probe;
  probe.row = row;
  return PassesFilterEvent(probe);
}

TGetResult TResultDataSet::GetRecord(TRecordBuffer& buffer, TGetMode mode) {
  const TGetResult r =
      StepRowCursor(cursor_, RecordCount(), mode, [this](int i) { return Visible(i); });
  if (r == TGetResult::grOK) static_cast<TRowBuffer&>(buffer).row = cursor_;
  return r;
}

void TResultDataSet::InternalSetToRecord(const TRecordBuffer& buffer) {
  cursor_ = Row(buffer);
}

TBookmark TResultDataSet::GetBookmarkData(const TRecordBuffer& buffer) const {
  const uint32_t row = static_cast<uint32_t>(Row(buffer));
  // The index is written high byte first: row 258 gives the bytes 0, 0, 1, 2. InternalGotoBookmark
  // and SetRecNo depend on this order.
  return TBookmark{static_cast<uint8_t>(row >> 24), static_cast<uint8_t>(row >> 16),
                   static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(row)};
}

void TResultDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
  if (bookmark.size() != 4) throw EDatabaseError("Record not found");
  const uint32_t row = static_cast<uint32_t>(bookmark[0]) << 24 |
                       static_cast<uint32_t>(bookmark[1]) << 16 |
                       static_cast<uint32_t>(bookmark[2]) << 8 | bookmark[3];
  // Compared unsigned, so a bookmark made from row -1 reads as 4294967295 and is refused, as is a
  // row beyond the present result.
  if (row >= static_cast<uint32_t>(RecordCount())) throw EDatabaseError("Record not found");
  cursor_ = static_cast<int>(row);
}

int TResultDataSet::RecNo() const {
  if (!Active() || IsEmpty()) return -1;
  return Row(ActiveBuffer()) + 1;
}

// Record numbers start at 1, so value 1 is row 0. A number outside the range is ignored and the
// position stays.
void TResultDataSet::SetRecNo(int value) {
  if (value < 1 || value > RecordCount()) return;
  const uint32_t row = static_cast<uint32_t>(value - 1);
  GotoBookmark(TBookmark{static_cast<uint8_t>(row >> 24), static_cast<uint8_t>(row >> 16),
                         static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(row)});
}

void TResultDataSet::InternalInitRecord(TRecordBuffer& buffer) {
  // Row -1 makes GetFieldData report no value for every field.
  static_cast<TRowBuffer&>(buffer).row = -1;
}

void TResultDataSet::InternalPost() {
  throw EDatabaseError("Cannot modify a read-only dataset");
}

void TResultDataSet::InternalDelete() {
  throw EDatabaseError("Cannot modify a read-only dataset");
}

void TResultDataSet::SetFieldData(TField&, TRecordBuffer&, const TValue&) {
  throw EDatabaseError("Cannot modify a read-only dataset");
}

bool TResultDataSet::GetFieldData(const TField& field, const TRecordBuffer& buffer,
                                  TValue& value) const {
  const int row = Row(buffer);
  const int col = field.FieldNo() - 1;
  if (!result_ || row < 0 || row >= result_->RowCount() || col < 0 ||
      col >= result_->ColumnCount() || result_->IsNull(col, row))
    return false;
  const TExprType storage = result_->Fields[static_cast<size_t>(col)].StorageType();
  // Text storage is answered as a string whatever the field's type; other storage is one number
  // that the field's type tells how to read.
  if (storage == ttString) {
    value = TValue::FromString(std::string(result_->String(col, row)));
    return true;
  }
  const double d = result_->Number(col, row);
  switch (field.DataType()) {
    case TFieldType::ftBoolean:
      value = TValue::FromBoolean(d != 0);
      break;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
      value = TValue::FromInteger(static_cast<int64_t>(std::llround(d)));
      break;
    case TFieldType::ftCurrency:
      // Currency is counted in ten-thousandths: 12.34 becomes 123400. Rounding matters because a
      // binary fraction's product may land just below the whole number.
      value = TValue::FromCurrencyScaled(static_cast<int64_t>(std::llround(d * 10000)));
      break;
    case TFieldType::ftDate:
      value = TValue::FromDate(d);
      break;
    case TFieldType::ftTime:
      value = TValue::FromTime(d);
      break;
    case TFieldType::ftDateTime:
      value = TValue::FromDateTime(d);
      break;
    default:
      if (IsStringType(field.DataType()) || field.DataType() == TFieldType::ftMemo)
        value = TValue::FromString(ConvertValue(result_->Value(col, row), ttString).AsString);
      else
        value = TValue::FromFloat(d);
      break;
  }
  return true;
}
