// TFoxTable's in-memory sort. A record's key is the bytes of its sort fields laid out so that
// memcmp orders them (a null byte per field, texts as stored, numbers and dates as ordered
// doubles, DESC fields complemented). Holding every key would cost the key's width per record
// (31 MB for a C(30) field over a million records), so the sort holds 12-byte items instead:
// 8 key bytes and the record number, which also keeps equal keys in file order. Records whose
// 8 bytes tie are settled by further passes over the file that read the next key bytes of
// those records only, leaving out key bytes that cannot tell any two records apart (a null
// byte of a field without nulls, the blanks after the longest text of a field).
#include <algorithm>
#include <cstring>

#include "engine/field_codec.h"
#include "provider/fox_errors.h"
#include "provider/fox_table.h"
#include "provider/fox_text.h"

namespace {

struct TSortPart {
  const TDBFFieldDef* def = nullptr;
  TFieldType type = TFieldType::ftUnknown;
  bool desc = false;
  bool text = false;
  // A C field read straight from the record: never null, its bytes up to a zero byte (what
  // decoding gives when no code page conversion, trimming or null flag is involved).
  bool raw_text = false;
  size_t offset = 0;  // of the null byte in the key
  size_t bytes = 0;   // key bytes after the null byte
  // Seen while the first pass reads the keys.
  bool nulls = false, values = false;
  size_t used = 0;  // of a text: bytes up to its last non-blank in any record
};

constexpr size_t kDigitBytes = 8;

// Eight key bytes (a "digit" of the key) and the record number, ordered as the bytes then the
// record number: 12 bytes an item.
struct TSortItem {
  uint32_t hi = 0, lo = 0;  // the digit, big-endian
  uint32_t recno = 0;
  bool SameDigit(const TSortItem& o) const { return hi == o.hi && lo == o.lo; }
  bool operator<(const TSortItem& o) const {
    if (hi != o.hi) return hi < o.hi;
    if (lo != o.lo) return lo < o.lo;
    return recno < o.recno;
  }
};

// Where a pass takes its digit from in a record's key.
struct TDigitSource {
  std::vector<size_t> positions;  // at most kDigitBytes
  bool contiguous = false;

  explicit TDigitSource(std::vector<size_t> at) : positions(std::move(at)) {
    contiguous =
        positions.size() == kDigitBytes && positions.back() - positions.front() == kDigitBytes - 1;
  }
  TSortItem Item(const uint8_t* key, uint32_t recno) const {
    uint8_t d[kDigitBytes] = {};
    if (contiguous)
      std::memcpy(d, key + positions.front(), kDigitBytes);
    else
      for (size_t i = 0; i < positions.size(); ++i) d[i] = key[positions[i]];
    TSortItem item;
    item.hi = uint32_t{d[0]} << 24 | uint32_t{d[1]} << 16 | uint32_t{d[2]} << 8 | d[3];
    item.lo = uint32_t{d[4]} << 24 | uint32_t{d[5]} << 16 | uint32_t{d[6]} << 8 | d[7];
    item.recno = recno;
    return item;
  }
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

// Writes the key of `rec` into `key`; with `note`, records what the parts hold.
void EncodeKey(std::vector<TSortPart>& parts, const uint8_t* rec, const TCodecContext& codec,
               TValue& value, uint8_t* key, bool note) {
  for (TSortPart& p : parts) {
    uint8_t* at = key + p.offset;
    uint8_t* data = at + 1;
    if (p.raw_text) {
      const uint8_t* src = rec + p.def->Offset;
      const void* zero = std::memchr(src, 0, p.bytes);
      const size_t n =
          zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - src) : p.bytes;
      *at = 1;
      std::memcpy(data, src, n);
      std::memset(data + n, ' ', p.bytes - n);
      if (note) {
        size_t used = n;
        while (used > p.used && data[used - 1] == ' ') --used;
        p.used = std::max(p.used, used);
        p.values = true;
      }
      if (p.desc)
        for (uint8_t* b = at; b < data + p.bytes; ++b) *b = static_cast<uint8_t>(~*b);
      continue;
    }
    const bool is_null = !DecodeField(*p.def, rec, codec, value);
    *at = is_null ? 0 : 1;
    if (is_null) {
      std::memset(data, 0, p.bytes);
    } else if (p.text) {
      // Bytes as stored: the order of the MACHINE collation.
      const std::string& b = value.Bytes();
      const size_t n = std::min(b.size(), p.bytes);
      std::memcpy(data, b.data(), n);
      std::memset(data + n, ' ', p.bytes - n);
      if (note) {
        size_t used = n;
        while (used > p.used && data[used - 1] == ' ') --used;
        p.used = std::max(p.used, used);
      }
    } else if (p.type == TFieldType::ftBoolean) {
      *data = value.AsBoolean() ? 1 : 0;
    } else if (IsDateTimeType(p.type)) {
      PutOrderedDouble(data, value.AsDateTime());
    } else {
      PutOrderedDouble(data, value.AsFloat());
    }
    if (note) (is_null ? p.nulls : p.values) = true;
    if (p.desc)
      for (uint8_t* b = at; b < data + p.bytes; ++b) *b = static_cast<uint8_t>(~*b);
  }
}

// Key positions that can differ between records equal in all positions before them: a
// null byte when the field has both nulls and values; a value's bytes when it has values,
// of a text only those up to its longest text (the blanks after it are alike in every record).
std::vector<size_t> VaryingPositions(const std::vector<TSortPart>& parts) {
  std::vector<size_t> out;
  for (const TSortPart& p : parts) {
    if (p.nulls && p.values) out.push_back(p.offset);
    if (!p.values) continue;
    const size_t n = p.text ? p.used : p.bytes;
    for (size_t i = 0; i < n; ++i) out.push_back(p.offset + 1 + i);
  }
  return out;
}

}  // namespace

void TFoxTable::BuildOrder() {
  if (sort_.empty()) {
    std::vector<uint32_t>().swap(order_);
    std::vector<uint32_t>().swap(place_);
    return;
  }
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
    part.text = IsStringType(part.type) || part.type == TFieldType::ftBytes;
    if (part.text)
      part.bytes = static_cast<size_t>(part.def->Width);
    else if (part.type == TFieldType::ftBoolean)
      part.bytes = 1;
    else
      part.bytes = 8;
    part.offset = key_bytes;
    key_bytes += 1 + part.bytes;
    parts.push_back(part);
  }
  // A sort refused above keeps the order in force; one that runs frees it first (clear()
  // would keep its memory through the new sort).
  std::vector<uint32_t>().swap(order_);
  std::vector<uint32_t>().swap(place_);

  const uint32_t count = PhysicalRecordCount();
  const TCodecContext codec = Codec();
  const bool vfp = codec.dialect == xVisualFoxPro;
  for (TSortPart& p : parts)
    p.raw_text = p.def->field_type == 'C' && !codec.oem && !codec.trim_c &&
                 !(vfp && (p.def->CanStoreNull() || p.def->BinaryColumn()));
  const size_t record_length = static_cast<size_t>(RecordLength());
  std::vector<uint8_t> key(key_bytes);
  TValue value;
  // The first pass takes the first key bytes, leaving out the null bytes that are always set.
  std::vector<size_t> positions;
  for (const TSortPart& p : parts) {
    if (!p.raw_text) positions.push_back(p.offset);
    for (size_t i = 0; i < p.bytes; ++i) positions.push_back(p.offset + 1 + i);
  }
  if (positions.size() > kDigitBytes) positions.resize(kDigitBytes);
  TDigitSource digit(positions);
  std::vector<TSortItem> items(count);
  uint32_t filled = 0;
  ForEachChunk(4096, [&](uint8_t* chunk, uint32_t first, uint32_t n) {
    for (uint32_t i = 0; i < n && first + i <= count; ++i) {
      EncodeKey(parts, chunk + i * record_length, codec, value, key.data(), true);
      items[first + i - 1] = digit.Item(key.data(), first + i);
      filled = std::max(filled, first + i);
    }
    return true;
  });
  items.resize(filled);
  std::sort(items.begin(), items.end());

  // Runs of items with equal digits so far, [begin, end) pairs, longer than one item.
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  auto add_runs = [&](uint32_t begin, uint32_t end) {
    for (uint32_t b = begin; b < end;) {
      uint32_t e = b + 1;
      while (e < end && items[e].SameDigit(items[b])) ++e;
      if (e - b > 1) runs.emplace_back(b, e);
      b = e;
    }
  };
  add_runs(0, filled);
  const std::vector<size_t> varying = VaryingPositions(parts);
  auto next = positions.empty()
                  ? varying.end()
                  : std::upper_bound(varying.begin(), varying.end(), positions.back());
  if (!runs.empty() && next != varying.end()) {
    place_.assign(static_cast<size_t>(filled) + 1, 0);
    for (uint32_t i = 0; i < filled; ++i) place_[items[i].recno] = i;
  }
  std::vector<bool> tied;
  while (!runs.empty() && next != varying.end()) {
    const auto end = varying.end() - next > static_cast<ptrdiff_t>(kDigitBytes)
                         ? next + static_cast<ptrdiff_t>(kDigitBytes)
                         : varying.end();
    digit = TDigitSource(std::vector<size_t>(next, end));
    next = end;
    tied.assign(filled, false);
    for (const auto& [b, e] : runs)
      for (uint32_t i = b; i < e; ++i) tied[i] = true;
    ForEachChunk(4096, [&](uint8_t* chunk, uint32_t first, uint32_t n) {
      for (uint32_t i = 0; i < n && first + i <= filled; ++i) {
        const uint32_t at = place_[first + i];
        if (!tied[at]) continue;
        EncodeKey(parts, chunk + i * record_length, codec, value, key.data(), false);
        items[at] = digit.Item(key.data(), first + i);
      }
      return true;
    });
    std::vector<std::pair<uint32_t, uint32_t>> settled;
    settled.swap(runs);
    for (const auto& [b, e] : settled) {
      std::sort(items.begin() + b, items.begin() + e);
      for (uint32_t i = b; i < e; ++i) place_[items[i].recno] = i;
      add_runs(b, e);
    }
  }
  std::vector<bool>().swap(tied);

  // The order comes from the items, or from the places once the items are gone: either way
  // only two of the three arrays are held at once.
  if (place_.empty()) {
    order_.resize(filled);
    for (uint32_t i = 0; i < filled; ++i) order_[i] = items[i].recno;
    std::vector<TSortItem>().swap(items);
    place_.assign(static_cast<size_t>(filled) + 1, 0);
    for (uint32_t i = 0; i < filled; ++i) place_[order_[i]] = i;
  } else {
    std::vector<TSortItem>().swap(items);
    order_.resize(filled);
    for (uint32_t r = 1; r <= filled; ++r) order_[place_[r]] = r;
  }
}
