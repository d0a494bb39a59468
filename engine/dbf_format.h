// DBF table files: the byte layout the engine reads and writes.
//
//   offset 0    DBF_HEAD (32 bytes)
//   offset 32   AFTER_DBF_HEAD (36 zero bytes), dBase V/VII only
//   then        field descriptors: FIELD_RECIII (32 bytes) or FIELD_RECV (48 bytes, dBase V/VII)
//   then        0x0D, 0x1A; Visual FoxPro adds VISUALFOXPRO_FOOTER (263 zero bytes)
//   header len  records: deletion byte (' ' live, '*' deleted, anything else live) + fields
//   end         one 0x1A after the last record of a file that was open for writing
//
// All integers are little-endian. The record count is taken from the file size, never from
// header bytes 4..7 (which are kept up to date for other readers).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

enum xBaseVersion {
  xUnknown = 0,
  xClipper = 1,
  xBaseIII = 2,
  xBaseIV = 3,
  xBaseV = 4,
  xBaseVII = 5,
  xFoxPro = 6,
  xVisualFoxPro = 7
};

const char* DialectName(xBaseVersion version);  // "Clipper", "BaseIII", ... (no prefix)
bool DialectFromName(const std::string& name, xBaseVersion& out);

namespace dbf {

constexpr size_t kHeaderSize = 32;
constexpr size_t kHeaderExtensionSize = 36;      // AFTER_DBF_HEAD
constexpr size_t kShortDescriptorSize = 32;      // FIELD_RECIII
constexpr size_t kLongDescriptorSize = 48;       // FIELD_RECV
constexpr size_t kVfpFooterSize = 263;           // VISUALFOXPRO_FOOTER
constexpr char kNullFlagsName[] = "_NullFlags";  // the hidden null-flag field, as FoxPro spells it
constexpr uint8_t kDescriptorEnd = 0x0D;
constexpr uint8_t kEofMarker = 0x1A;
constexpr uint8_t kLiveMark = 0x20;
constexpr uint8_t kDeletedMark = 0x2A;

// DBF_HEAD offsets.
constexpr size_t kVersionAt = 0;
constexpr size_t kYearAt = 1;
constexpr size_t kMonthAt = 2;
constexpr size_t kDayAt = 3;
constexpr size_t kRecordCountAt = 4;
constexpr size_t kHeaderLengthAt = 8;
constexpr size_t kRecordLengthAt = 10;
constexpr size_t kTableFlagsAt = 28;
constexpr size_t kCodePageAt = 29;

// Visual FoxPro version bytes: plain, with an autoincrement field, with V/Q/W fields.
constexpr uint8_t kVfpVersion = 0x30;
constexpr uint8_t kVfpAutoIncVersion = 0x31;
constexpr uint8_t kVfpVarVersion = 0x32;

// Table flags (byte 28).
constexpr uint8_t kHasGotIndex = 0x01;
constexpr uint8_t kHasGotMemo = 0x02;
constexpr uint8_t kItIsDatabase = 0x04;

// Field flags (descriptor byte 18 / 37).
constexpr uint8_t kFlagSystem = 0x01;
constexpr uint8_t kFlagCanStoreNull = 0x02;
constexpr uint8_t kFlagBinaryColumn = 0x04;
constexpr uint8_t kFlagAutoIncrement = 0x08;

// FIELD_RECIII offsets.
namespace shortdesc {
constexpr size_t kName = 0, kNameSize = 11, kType = 11, kExtType = 12, kLen = 16, kDec = 17,
                 kFlags = 18, kNativeNext = 19, kNativeStep = 23, kNextAutoInc = 24;
constexpr size_t kMaxName = 10;
}  // namespace shortdesc
// FIELD_RECV offsets.
namespace longdesc {
constexpr size_t kName = 0, kNameSize = 32, kType = 32, kLen = 33, kDec = 34, kExtType = 35,
                 kFlags = 37, kNextAutoInc = 38, kNativeNext = 42;
constexpr size_t kMaxName = 31;
}  // namespace longdesc

inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint64_t GetU64(const uint8_t* p) {
  return static_cast<uint64_t>(GetU32(p)) | static_cast<uint64_t>(GetU32(p + 4)) << 32;
}
inline void PutU64(uint8_t* p, uint64_t v) {
  PutU32(p, static_cast<uint32_t>(v));
  PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline uint64_t GetU64BE(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
  return v;
}
inline void PutU64BE(uint8_t* p, uint64_t v) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

// The 32-byte file header as held in memory.
struct DBF_HEAD {
  std::array<uint8_t, kHeaderSize> raw{};

  uint8_t Version() const { return raw[kVersionAt]; }
  uint32_t RecordCount() const { return GetU32(&raw[kRecordCountAt]); }
  void SetRecordCount(uint32_t n) { PutU32(&raw[kRecordCountAt], n); }
  uint16_t HeaderLength() const { return GetU16(&raw[kHeaderLengthAt]); }
  uint16_t RecordLength() const { return GetU16(&raw[kRecordLengthAt]); }
  uint8_t TableFlags() const { return raw[kTableFlagsAt]; }
  uint8_t CodePage() const { return raw[kCodePageAt]; }
};

// Dialect and memo kind from a version byte; false for bytes no dialect uses.
bool DialectOfVersionByte(uint8_t version, uint8_t table_flags, xBaseVersion& dialect,
                          int& memo_kind);
// Version byte written for a dialect, without or with a memo file. Visual FoxPro picks
// its byte from the fields (VfpVersionByte in dbf_field_def.h); this gives the plain one.
uint8_t VersionByteFor(xBaseVersion dialect, bool with_memo);
// Year as the header's update date holds it, read back: y <= 49 -> 2000 + y, else
// 1900 + y, minus 108 above 2100.
int HeaderYear(uint8_t year_byte);

}  // namespace dbf
