// NTX index files: the byte layout the index reads and writes.
//
//   offset 0      NTX_HEADER (1024 bytes)
//   offset 1024…  pages (NTX_BUFFER, 1024 bytes each); page offsets are multiples of 1024
//
// NTX_HEADER: signature (6 or 7), version counter, root page, free list head, item size,
// key size, key decimals, maximum items per page, half page, key expression (256 bytes,
// NUL-terminated), unique flag, 0, descending flag, 0, FOR expression (256 bytes), order
// name (9 bytes), zeros.
//
// NTX_BUFFER: n (2 bytes), then max + 1 slot offsets (2 bytes each) naming, in key order,
// the slots that hold the page's items; the slot named by offset n holds only the rightmost
// child pointer. Slots start at 2 * max + 4 and never move: inserting and removing items
// permutes the offset table.
//
// NTX_ITEM: left child page offset (4 bytes, 0 in a leaf), record number (4 bytes), key.
//
// All integers are little-endian and every page read from a file is checked (item count,
// slot offsets inside the page) before any item is touched.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/dbf_format.h"

namespace ntx {

constexpr uint32_t kPageSize = 1024;
constexpr uint32_t kHeaderSize = 1024;
constexpr uint16_t kSignature50x = 6;  // v500, v501
constexpr uint16_t kSignature52x = 7;  // v520, v530
constexpr uint16_t kVersionWrapAfter = 0xFFFB;

// NTX_HEADER offsets.
constexpr size_t kSignatureAt = 0;
constexpr size_t kVersionAt = 2;
constexpr size_t kRootAt = 4;
constexpr size_t kFreeAt = 8;
constexpr size_t kItemSizeAt = 12;
constexpr size_t kKeySizeAt = 14;
constexpr size_t kKeyDecAt = 16;
constexpr size_t kMaxItemAt = 18;
constexpr size_t kHalfPageAt = 20;
constexpr size_t kKeyExprAt = 22;
constexpr size_t kExprSize = 256;
constexpr size_t kUniqueAt = 278;
constexpr size_t kDescendAt = 280;
constexpr size_t kForExprAt = 282;
constexpr size_t kOrderAt = 538;
constexpr size_t kOrderSize = 9;
// The part of the header rewritten at every completed update.
constexpr size_t kVolatileHeaderSize = 12;

// NTX_ITEM offsets.
constexpr size_t kItemChildAt = 0;
constexpr size_t kItemRecnoAt = 4;
constexpr size_t kItemKeyAt = 8;

// A key longer than this leaves less than two items per page.
constexpr int kMaxKeySize = 330 - 8;

// Little-endian fields, as in the table's own header.
using dbf::GetU16;
using dbf::GetU32;
using dbf::PutU16;
using dbf::PutU32;

// Page geometry of a key size: half page and maximum items.
inline int HalfPageFor(int item_size) {
  return ((1020 - item_size) / (item_size + 2)) / 2;
}

// The decoded header of an index file.
struct NTX_HEADER {
  uint16_t sign = kSignature50x;
  uint16_t version = 1;
  uint32_t root = kHeaderSize;
  uint32_t next_page = 0;
  uint16_t item_size = 0;
  uint16_t key_size = 0;
  uint16_t key_dec = 0;
  uint16_t max_item = 0;
  uint16_t half_page = 0;
  std::string key_expr;
  bool unique = false;
  bool descend = false;
  std::string for_expr;
  std::string order;
  uint8_t raw[kHeaderSize] = {};

  void SetKeySize(int size) {
    key_size = static_cast<uint16_t>(size);
    item_size = static_cast<uint16_t>(size + 8);
    half_page = static_cast<uint16_t>(HalfPageFor(item_size));
    max_item = static_cast<uint16_t>(2 * half_page);
  }
  // Bytes 0..11 into raw.
  void StoreVolatile() {
    PutU16(raw + kSignatureAt, sign);
    PutU16(raw + kVersionAt, version);
    PutU32(raw + kRootAt, root);
    PutU32(raw + kFreeAt, next_page);
  }
  // The whole image (fields over raw; bytes 279 and 281 zero, unused bytes zero).
  void Store() {
    std::memset(raw, 0, sizeof raw);
    StoreVolatile();
    PutU16(raw + kItemSizeAt, item_size);
    PutU16(raw + kKeySizeAt, key_size);
    PutU16(raw + kKeyDecAt, key_dec);
    PutU16(raw + kMaxItemAt, max_item);
    PutU16(raw + kHalfPageAt, half_page);
    std::memcpy(raw + kKeyExprAt, key_expr.data(), std::min(key_expr.size(), kExprSize - 1));
    raw[kUniqueAt] = unique ? 1 : 0;
    raw[kDescendAt] = descend ? 1 : 0;
    std::memcpy(raw + kForExprAt, for_expr.data(), std::min(for_expr.size(), kExprSize - 1));
    std::memcpy(raw + kOrderAt, order.data(), std::min(order.size(), kOrderSize - 1));
  }
  // Fields from raw (no checks: see CheckHeader).
  void Load() {
    sign = GetU16(raw + kSignatureAt);
    version = GetU16(raw + kVersionAt);
    root = GetU32(raw + kRootAt);
    next_page = GetU32(raw + kFreeAt);
    item_size = GetU16(raw + kItemSizeAt);
    key_size = GetU16(raw + kKeySizeAt);
    key_dec = GetU16(raw + kKeyDecAt);
    max_item = GetU16(raw + kMaxItemAt);
    half_page = GetU16(raw + kHalfPageAt);
    key_expr = CString(raw + kKeyExprAt, kExprSize);
    unique = raw[kUniqueAt] != 0;
    descend = raw[kDescendAt] != 0;
    for_expr = CString(raw + kForExprAt, kExprSize);
    order = CString(raw + kOrderAt, kOrderSize);
  }
  void LoadVolatile() {
    sign = GetU16(raw + kSignatureAt);
    version = GetU16(raw + kVersionAt);
    root = GetU32(raw + kRootAt);
    next_page = GetU32(raw + kFreeAt);
  }
  static std::string CString(const uint8_t* p, size_t n) {
    size_t len = 0;
    while (len < n && p[len] != 0) ++len;
    return std::string(reinterpret_cast<const char*>(p), len);
  }
};

// A view of one page in memory (1024 bytes) for a given geometry. Offsets are checked when
// the page is loaded (PageFault), so the accessors trust them.
class NtxPage {
 public:
  NtxPage(uint8_t* data, int max_item, int item_size)
      : p_(data), max_(max_item), item_size_(item_size) {}

  int Count() const { return GetU16(p_); }
  void SetCount(int n) { PutU16(p_, static_cast<uint16_t>(n)); }
  uint16_t SlotOffset(int i) const { return GetU16(p_ + 2 + 2 * i); }
  void SetSlotOffset(int i, uint16_t v) { PutU16(p_ + 2 + 2 * i, v); }
  uint8_t* Item(int i) { return p_ + SlotOffset(i); }
  const uint8_t* Item(int i) const { return p_ + SlotOffset(i); }
  uint32_t Child(int i) const { return GetU32(Item(i) + kItemChildAt); }
  void SetChild(int i, uint32_t child) { PutU32(Item(i) + kItemChildAt, child); }
  uint32_t Recno(int i) const { return GetU32(Item(i) + kItemRecnoAt); }
  const uint8_t* Key(int i) const { return Item(i) + kItemKeyAt; }
  int Max() const { return max_; }
  int ItemSize() const { return item_size_; }
  uint8_t* Data() { return p_; }

  // A fresh page: n = 0, slots in order and cleared, no child.
  void Init() {
    SetCount(0);
    for (int i = 0; i <= max_; ++i)
      SetSlotOffset(i, static_cast<uint16_t>(FirstSlot() + i * item_size_));
    std::memset(p_ + FirstSlot(), 0, kPageSize - static_cast<size_t>(FirstSlot()));
  }
  // Sets the rightmost child; the rest of that slot is cleared, since some readers take a
  // nonzero record number there for an entry.
  void SetRightmost(uint32_t child) {
    uint8_t* it = Item(Count());
    std::memset(it, 0, static_cast<size_t>(item_size_));
    PutU32(it + kItemChildAt, child);
  }
  int FirstSlot() const { return 2 * max_ + 4; }

  // Inserts an item at position p (n < max): the unused slot named by offset n + 1 takes
  // position p.
  void InsertAt(int p, uint32_t child, uint32_t recno, const uint8_t* key, int key_size) {
    const int n = Count();
    const uint16_t slot = SlotOffset(n + 1);
    for (int i = n + 1; i > p; --i) SetSlotOffset(i, SlotOffset(i - 1));
    SetSlotOffset(p, slot);
    uint8_t* it = p_ + slot;
    PutU32(it + kItemChildAt, child);
    PutU32(it + kItemRecnoAt, recno);
    std::memcpy(it + kItemKeyAt, key, static_cast<size_t>(key_size));
    SetCount(n + 1);
  }
  // Removes the item at position p: its offset moves behind the rightmost slot.
  void RemoveAt(int p) {
    const int n = Count();
    const uint16_t slot = SlotOffset(p);
    for (int i = p; i < n; ++i) SetSlotOffset(i, SlotOffset(i + 1));
    SetSlotOffset(n, slot);
    SetCount(n - 1);
  }

  // A description of what is wrong with the page as read from a file, or nullptr.
  const char* Fault() const {
    const int n = Count();
    if (n > max_) return "item count above the page maximum";
    const int first = FirstSlot();
    const int last = static_cast<int>(kPageSize) - item_size_;
    uint8_t seen[kPageSize / 8] = {};
    for (int i = 0; i <= max_; ++i) {
      const int off = SlotOffset(i);
      if (off < first || off > last || (off - first) % item_size_ != 0)
        return "slot offset outside the page";
      const int slot = (off - first) / item_size_;
      if (seen[slot / 8] & (1 << (slot % 8))) return "two offsets name one slot";
      seen[slot / 8] = static_cast<uint8_t>(seen[slot / 8] | (1 << (slot % 8)));
    }
    return nullptr;
  }

 private:
  uint8_t* p_;
  int max_;
  int item_size_;
};

}  // namespace ntx
