// Version bytes and dialects.
#include "engine/dbf_format.h"

namespace {
// Translates between the version byte of a table header, the dialect value and the dialect's name.
// The name table is indexed by the numeric value of xBaseVersion, so its order has to follow that
// enum. DialectOfVersionByte and VersionByteFor are not exact inverses: xBaseV without a memo is
// written as 0x04, which reads back as xBaseVII.
const char* const kDialectNames[] = {"Unknown", "Clipper", "BaseIII", "BaseIV",
                                     "BaseV",   "BaseVII", "FoxPro",  "VisualFoxPro"};
}

const char* DialectName(xBaseVersion version) {
  const int i = static_cast<int>(version);
  return i >= 0 && i <= 7 ? kDialectNames[i] : "Unknown";
}

bool DialectFromName(const std::string& name, xBaseVersion& out) {
  for (int i = 0; i <= 7; ++i) {
    std::string a = kDialectNames[i], b = name;
    // One leading x is dropped, so "xFoxPro" and "foxpro" both find FoxPro; the size test leaves a
    // lone "x" as it is.
    if (b.size() > 1 && b[0] == 'x') b = b.substr(1);
    bool same = a.size() == b.size();
    for (size_t k = 0; same && k < a.size(); ++k)
      same = std::tolower(static_cast<unsigned char>(a[k])) ==
             std::tolower(static_cast<unsigned char>(b[k]));
    if (same) {
      out = static_cast<xBaseVersion>(i);
      return true;
    }
  }
  return false;
}

namespace dbf {

bool DialectOfVersionByte(uint8_t version, uint8_t table_flags, xBaseVersion& dialect,
                          int& memo_kind) {
  switch (version) {
    case 0x03:
      dialect = xBaseIII;
      memo_kind = 0;
      return true;
    case 0x04:
      dialect = xBaseVII;
      memo_kind = 0;
      return true;
    case 0x07:
      dialect = xClipper;
      memo_kind = 0;
      return true;
    case kVfpVersion:
    case kVfpAutoIncVersion:
    case kVfpVarVersion:
      dialect = xVisualFoxPro;
      // These version bytes say nothing about a memo file, so the table flags decide: 0x02 set
      // gives kind 7, otherwise 0.
      memo_kind = (table_flags & kHasGotMemo) ? 7 : 0;
      return true;
    case 0x7B:
    case 0x8B:
    case 0x8E:
      dialect = xBaseIV;
      memo_kind = 3;
      return true;
    case 0x83:
      dialect = xBaseIII;
      memo_kind = 2;
      return true;
    case 0x8C:
      dialect = xBaseVII;
      memo_kind = 5;
      return true;
    case 0xF5:
      dialect = xFoxPro;
      memo_kind = 6;
      return true;
    default:
      // Both outputs keep their old values here, so callers must test the result first.
      return false;
  }
}

uint8_t VersionByteFor(xBaseVersion dialect, bool with_memo) {
  switch (dialect) {
    case xBaseIV:
      return with_memo ? 0x8B : 0x03;
    case xBaseV:
    case xBaseVII:
      return with_memo ? 0x8C : 0x04;
    case xFoxPro:
      return with_memo ? 0xF5 : 0x03;
    case xVisualFoxPro:
      return kVfpVersion;
    default:
      return with_memo ? 0x83 : 0x03;
  }
}

int HeaderYear(uint8_t year_byte) {
  // For example 24 gives 2024, 99 gives 1999, and 201 gives 2101, which becomes 1993.
  int y = year_byte <= 49 ? 2000 + year_byte : 1900 + year_byte;
  if (y > 2100) y -= 108;
  return y;
}

}  // namespace dbf
