#include "provider/fox_table.h"

#include <algorithm>
#include <cstring>

#include "engine/field_codec.h"
#include "provider/fox_errors.h"
#include "provider/fox_filter.h"
#include "provider/fox_text.h"

namespace {

struct TSortPart {
  const TDBFFieldDef* def = nullptr;
  TFieldType type = TFieldType::ftUnknown;
  bool desc = false;
  size_t bytes = 0;  // key bytes after the null byte
};

// Eight bytes that order as the double does.
void PutOrderedDouble(uint8_t* out, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<uint8_t>(bits);
    bits >>= 8;
  }
}

}  // namespace

TFoxTable::TFoxTable() {
  SetSetDeleted(false);
  AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareDenyNone);
}

TFoxTable::~TFoxTable() = default;

// The order reads the fields' types, so it is built once the fields exist.
void TFoxTable::CreateFields() {
  TDbfTable::CreateFields();
  if (!sort_.empty()) BuildOrder();
}

void TFoxTable::InternalClose() {
  order_.clear();
  place_.clear();
  filter_.reset();
  TDbfTable::InternalClose();
}

void TFoxTable::InternalRefresh() {
  TDbfTable::InternalRefresh();
  if (!sort_.empty()) BuildOrder();
}

void TFoxTable::SetSort(const std::string& sort) {
  const std::string previous = sort_;
  sort_ = FoxTrim(sort);
  if (!Active()) return;
  try {
    BuildOrder();
  } catch (...) {
    sort_ = previous;
    throw;
  }
  First();
}

void TFoxTable::BuildOrder() {
  order_.clear();
  place_.clear();
  if (sort_.empty()) return;
  std::vector<TSortPart> parts;
  size_t key_bytes = 0;
  size_t start = 0;
  while (start <= sort_.size()) {
    size_t comma = sort_.find(',', start);
    if (comma == std::string::npos) comma = sort_.size();
    std::string item = FoxTrim(sort_.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) throw EFoxError("Sort \"" + sort_ + "\": a field name is missing");
    TSortPart part;
    const size_t blank = item.find_last_of(' ');
    if (blank != std::string::npos) {
      const std::string dir = FoxUpper(item.substr(blank + 1));
      if (dir == "DESC" || dir == "ASC") {
        part.desc = dir == "DESC";
        item = FoxTrim(item.substr(0, blank));
      }
    }
    if (item.size() > 2 && item.front() == '[' && item.back() == ']')
      item = item.substr(1, item.size() - 2);
    for (const TDBFFieldDef& d : DBFFieldDefs)
      if (!d.IsNullFlagsField() && FoxUpper(d.Name) == FoxUpper(item)) part.def = &d;
    TField* field = FindField(item);
    if (!part.def || !field) throw EFoxError("Sort: unknown field \"" + item + "\"");
    part.type = field->DataType();
    if (IsMemoPointerField(*part.def, DbfVersion()) || field->IsBlob())
      throw EFoxError("Sort: field " + item + " cannot be sorted in memory");
    if (IsStringType(part.type) || part.type == TFieldType::ftBytes)
      part.bytes = static_cast<size_t>(part.def->Width);
    else if (part.type == TFieldType::ftBoolean)
      part.bytes = 1;
    else
      part.bytes = 8;
    key_bytes += 1 + part.bytes;
    parts.push_back(part);
  }

  const uint32_t count = PhysicalRecordCount();
  std::vector<uint8_t> keys(static_cast<size_t>(count) * key_bytes);
  const TCodecContext codec = Codec();
  TValue value;
  uint32_t filled = 0;
  ForEachChunk(4096, [&](uint8_t* chunk, uint32_t first, uint32_t n) {
    for (uint32_t i = 0; i < n && first + i <= count; ++i) {
      const uint8_t* rec = chunk + static_cast<size_t>(i) * static_cast<size_t>(RecordLength());
      uint8_t* key = keys.data() + static_cast<size_t>(first + i - 1) * key_bytes;
      for (const TSortPart& p : parts) {
        uint8_t* at = key;
        const bool is_null = !DecodeField(*p.def, rec, codec, value);
        *key++ = is_null ? 0 : 1;
        if (is_null) {
          std::memset(key, 0, p.bytes);
        } else if (IsStringType(p.type) || p.type == TFieldType::ftBytes) {
          // Bytes as stored: the order of the MACHINE collation.
          const std::string& b = value.Bytes();
          std::memset(key, ' ', p.bytes);
          std::memcpy(key, b.data(), std::min(b.size(), p.bytes));
        } else if (p.type == TFieldType::ftBoolean) {
          *key = value.AsBoolean() ? 1 : 0;
        } else if (IsDateTimeType(p.type)) {
          PutOrderedDouble(key, value.AsDateTime());
        } else {
          PutOrderedDouble(key, value.AsFloat());
        }
        key += p.bytes;
        if (p.desc)
          for (uint8_t* b = at; b < key; ++b) *b = static_cast<uint8_t>(~*b);
      }
      filled = std::max(filled, first + i);
    }
    return true;
  });
  order_.resize(filled);
  for (uint32_t i = 0; i < filled; ++i) order_[i] = i + 1;
  std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
    return std::memcmp(keys.data() + (a - 1) * key_bytes, keys.data() + (b - 1) * key_bytes,
                       key_bytes) < 0;
  });
  place_.assign(static_cast<size_t>(filled) + 1, 0);
  for (uint32_t i = 0; i < filled; ++i) place_[order_[i]] = i;
}

size_t TFoxTable::PlaceOf(uint32_t recno) const {
  if (recno < place_.size()) return place_[recno];
  return recno - 1;  // appended after the sort: in file order after the sorted ones
}

uint32_t TFoxTable::AtPlace(size_t place) {
  if (place < order_.size()) return order_[place];
  const uint64_t recno = static_cast<uint64_t>(place) + 1;
  return recno <= PhysicalRecordCount() ? static_cast<uint32_t>(recno) : 0;
}

uint32_t TFoxTable::OrderFirst() {
  return AtPlace(0);
}

uint32_t TFoxTable::OrderLast() {
  const size_t total = std::max<size_t>(order_.size(), PhysicalRecordCount());
  return total ? AtPlace(total - 1) : 0;
}

uint32_t TFoxTable::OrderNext(uint32_t recno, const uint8_t* /*record*/) {
  return AtPlace(PlaceOf(recno) + 1);
}

uint32_t TFoxTable::OrderPrior(uint32_t recno, const uint8_t* /*record*/) {
  const size_t place = PlaceOf(recno);
  return place == 0 ? 0 : AtPlace(place - 1);
}

void TFoxTable::FilterChanged() {
  if (!Filtered() || Filter.find_first_not_of(' ') == std::string::npos || !IsCursorOpen()) {
    filter_.reset();
    return;
  }
  filter_ = std::make_unique<TFoxFilter>(Filter, *this);
}

bool TFoxTable::FilterExpressionAccepts() {
  return !filter_ || filter_->Accepts();
}
