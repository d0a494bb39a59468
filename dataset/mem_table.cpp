// In-memory table over a vector of rows.
#include "dataset/mem_table.h"

#include <cmath>
#include <cstring>

#include "dataset/row_cursor.h"

namespace {

// Keeps the table's rows in a vector and serves them through the dataset's cursor hooks. A record
// buffer holds a copy of a row's values plus the row's id, so edits stay in the buffer until
// InternalPost writes them back. Bookmarks, posting, deleting and record numbers find the row by
// id, because positions shift with inserts and deletes. Id 0 stands for no row, both in a new
// record's buffer and as an insert position.
struct TMemBuffer : TRecordBuffer {
  std::vector<TValue> values;
  uint64_t id = 0;
  std::unique_ptr<TRecordBuffer> Clone() const override {
    return std::make_unique<TMemBuffer>(*this);
  }
};

// The cast is unchecked: the buffer must come from this table's AllocRecordBuffer or be a clone of
// such a buffer.
TMemBuffer& Mem(TRecordBuffer& b) {
  return static_cast<TMemBuffer&>(b);
}
const TMemBuffer& Mem(const TRecordBuffer& b) {
  return static_cast<const TMemBuffer&>(b);
}

TBookmark IdBookmark(uint64_t id) {
  TBookmark b(8);
  // Highest byte first: id 258 becomes six zero bytes, then 1 and 2. BookmarkId reads them back in
  // the same order.
  for (int i = 0; i < 8; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(id >> (56 - 8 * i));
  return b;
}

uint64_t BookmarkId(const TBookmark& b) {
  // A bookmark of another size, such as an empty one, maps to the no-row id.
  if (b.size() != 8) return 0;
  uint64_t id = 0;
  for (uint8_t byte : b) id = id << 8 | byte;
  return id;
}

}  // namespace

void TMemTable::CreateTable() {
  Close();
  rows_.clear();
  Open();
}

void TMemTable::EmptyTable() {
  rows_.clear();
  // The old cursor index may lie beyond the emptied vector, so an open table has to be
  // repositioned.
  if (Active()) First();
}

void TMemTable::InternalOpen() {
  if (FieldDefs.Count() == 0) throw EDatabaseError("Missing data provider or data packet");
  // Rows outlast a close, and the field list may have changed since; each row is padded or cut to
  // the current count.
  for (auto& r : rows_) r.values.resize(static_cast<size_t>(FieldDefs.Count()));
  cursor_ = -1;
}

std::unique_ptr<TRecordBuffer> TMemTable::AllocRecordBuffer() {
  auto b = std::make_unique<TMemBuffer>();
  b->values.resize(static_cast<size_t>(FieldDefs.Count()));
  return b;
}

// A linear scan, so each lookup by id costs time in proportion to the row count.
int TMemTable::IndexOfId(uint64_t id) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].id == id) return static_cast<int>(i);
  return -1;
}

void TMemTable::Fill(TRecordBuffer& buffer, int index) const {
  auto& b = Mem(buffer);
  b.values = rows_[static_cast<size_t>(index)].values;
  b.id = rows_[static_cast<size_t>(index)].id;
}

bool TMemTable::Visible(int index) {
  if (!Filtered() || !OnFilterRecord) return true;
  // The filter event runs on a separate buffer, which leaves the active record and any edit in it
  // untouched. Each tested row costs an allocation and a copy.
  auto probe = AllocRecordBuffer();
  Fill(*probe, index);
  return PassesFilterEvent(*probe);
}

TGetResult TMemTable::GetRecord(TRecordBuffer& buffer, TGetMode mode) {
  const TGetResult r = StepRowCursor(cursor_, static_cast<int>(rows_.size()), mode,
                                     [this](int i) { return Visible(i); });
  // Only a successful step fills the buffer; at either end it keeps its previous contents.
  if (r == TGetResult::grOK) Fill(buffer, cursor_);
  return r;
}

void TMemTable::InternalSetToRecord(const TRecordBuffer& buffer) {
  const int i = IndexOfId(Mem(buffer).id);
  // An id that is no longer found leaves the cursor where it was, unlike InternalGotoBookmark,
  // which throws.
  if (i >= 0) cursor_ = i;
}

TBookmark TMemTable::GetBookmarkData(const TRecordBuffer& buffer) const {
  return IdBookmark(Mem(buffer).id);
}

void TMemTable::InternalGotoBookmark(const TBookmark& bookmark) {
  const int i = IndexOfId(BookmarkId(bookmark));
  if (i < 0) throw EDatabaseError("Record not found");
  cursor_ = i;
}

bool TMemTable::BookmarkValid(const TBookmark& bookmark) {
  return IndexOfId(BookmarkId(bookmark)) >= 0;
}

int TMemTable::RecNo() const {
  if (!Active() || IsEmpty()) return -1;
  const int i = IndexOfId(Mem(ActiveBuffer()).id);
  // Counts from 1 over all rows, including those the filter hides. An unposted new record has id 0
  // and no row yet, so it reports -1.
  return i < 0 ? -1 : i + 1;
}

void TMemTable::SetRecNo(int value) {
  if (value < 1 || value > static_cast<int>(rows_.size())) return;
  GotoBookmark(IdBookmark(rows_[static_cast<size_t>(value - 1)].id));
}

void TMemTable::InternalInitRecord(TRecordBuffer& buffer) {
  auto& b = Mem(buffer);
  // Must run before the id is reset below: the old id marks the row to insert in front of. Append
  // stores 0, meaning the end.
  insert_before_id_ = Appending() ? 0 : b.id;
  b.values.assign(static_cast<size_t>(FieldDefs.Count()), TValue::Null());
  b.id = 0;
}

void TMemTable::InternalPost() {
  auto& b = Mem(ActiveBuffer());
  if (State() == TDataSetState::dsInsert) {
    Row row{next_id_++, b.values};
    int at = insert_before_id_ ? IndexOfId(insert_before_id_) : -1;
    // Appending, or a target row that has since gone, puts the row at the end. With ids 5 and 6,
    // inserting before 6 gives at = 1 and the order 5, new, 6.
    if (at < 0) at = static_cast<int>(rows_.size());
    rows_.insert(rows_.begin() + at, std::move(row));
    // The buffer takes over the new id, so later lookups from the active record find the posted
    // row.
    b.id = rows_[static_cast<size_t>(at)].id;
    cursor_ = at;
  } else {
    const int i = IndexOfId(b.id);
    if (i < 0) throw EDatabaseError("Record not found");
    rows_[static_cast<size_t>(i)].values = b.values;
    cursor_ = i;
  }
}

void TMemTable::InternalDelete() {
  const int i = IndexOfId(Mem(ActiveBuffer()).id);
  if (i < 0) throw EDatabaseError("Record not found");
  rows_.erase(rows_.begin() + i);
  // Resync looks for the record after the deleted one first.
  if (i < static_cast<int>(rows_.size())) {
    // After the erase, index i holds the following row: deleting index 1 of 3 selects the old
    // index 2. Deleting the last row selects the new last one.
    Mem(ActiveBuffer()).id = rows_[static_cast<size_t>(i)].id;
  } else if (!rows_.empty()) {
    Mem(ActiveBuffer()).id = rows_.back().id;
  } else {
    Mem(ActiveBuffer()).id = 0;
  }
  // Gives -1, before the first row, when the table is now empty.
  cursor_ = std::min(i, static_cast<int>(rows_.size()) - 1);
}

bool TMemTable::GetFieldData(const TField& field, const TRecordBuffer& buffer,
                             TValue& value) const {
  const auto& b = Mem(buffer);
  // For FieldNo 0, a calculated field, the index wraps to a huge value, so the size check below
  // reports NULL.
  const size_t i = static_cast<size_t>(field.FieldNo() - 1);
  if (i >= b.values.size() || b.values[i].IsNull()) return false;
  value = b.values[i];
  return true;
}

void TMemTable::SetFieldData(TField& field, TRecordBuffer& buffer, const TValue& value) {
  auto& b = Mem(buffer);
  const size_t i = static_cast<size_t>(field.FieldNo() - 1);
  if (i >= b.values.size()) return;
  // NULL is stored directly, ahead of the conversions below.
  if (value.IsNull()) {
    b.values[i] = value;
    return;
  }
  // Store in the field's own kind so that readers see a consistent type.
  const TFieldType t = field.DataType();
  // The order of tests matters: memos come before IsBlobType, currency before IsFloatType, and
  // date and time before IsDateTimeType, since each broader test would accept them too.
  if (IsStringType(t) || t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo)
    b.values[i] = TValue::FromString(value.AsString());
  else if (IsBlobType(t))
    b.values[i] = TValue::FromBlob(value.AsString());
  else if (IsIntegerType(t))
    b.values[i] = TValue::FromInteger(value.AsInteger());
  else if (t == TFieldType::ftCurrency)
    b.values[i] = TValue::FromCurrencyScaled(value.AsCurrencyScaled());
  else if (IsFloatType(t))
    b.values[i] = TValue::FromFloat(value.AsFloat());
  else if (t == TFieldType::ftBoolean)
    b.values[i] = TValue::FromBoolean(value.AsBoolean());
  else if (t == TFieldType::ftDate)
    b.values[i] = TValue::FromDate(std::trunc(value.AsDateTime()));  // the day only
  else if (t == TFieldType::ftTime)
    b.values[i] = TValue::FromTime(value.AsDateTime());
  else if (IsDateTimeType(t))
    b.values[i] = TValue::FromDateTime(value.AsDateTime());
  else
    b.values[i] = value;
}
