// The image of the fuzzers' small table, written byte by byte in the dBase III layout.
#include "fuzz/small_table.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dbf_table.h"

namespace {

// Builds a complete table file in memory from a list of field descriptions and a list of record
// texts, then loads it into a table's stream. The header and record lengths are computed from the
// field list, so the record texts must be kept in step with it.
struct FieldSpec {
  const char* name;
  char type;
  uint8_t len, dec;
};

constexpr FieldSpec kFields[] = {{"NAME", 'C', 10, 0},
                                 {"ID", 'N', 5, 0},
                                 {"PRICE", 'N', 8, 2},
                                 {"BORN", 'D', 8, 0},
                                 {"FLAG", 'L', 1, 0}};

const char* const kRecords[] = {
    " alpha         1   12.50 19991231T",  //
    " Beta          2    0.0020240229F",   //
    "*gamma        30 -123.45        ?",   //
    "             777         20000101 ",  //
};

// Stores the low byte first: 193 becomes C1 00.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

std::vector<uint8_t> Image() {
  const size_t fields = std::size(kFields);
  // The fixed part, one 32-byte descriptor per field and the closing byte: 32 + 32 * 5 + 1 = 193.
  const uint16_t header = static_cast<uint16_t>(32 + 32 * fields + 1);
  // Starts at 1 for the deletion mark in front of the fields: 1 + 10 + 5 + 8 + 8 + 1 = 33.
  uint16_t record = 1;
  for (const FieldSpec& f : kFields) record = static_cast<uint16_t>(record + f.len);
  std::vector<uint8_t> b(header, 0);
  b[0] = 0x03;
  b[1] = 124;
  b[2] = 1;
  b[3] = 1;
  b[4] = static_cast<uint8_t>(std::size(kRecords));
  Put16(b, 8, header);
  Put16(b, 10, record);
  size_t at = 32;
  for (const FieldSpec& f : kFields) {
    // The terminator is not copied; the zero-filled buffer pads the name up to the type byte at
    // offset 11.
    std::memcpy(&b[at], f.name, std::strlen(f.name));
    b[at + 11] = static_cast<uint8_t>(f.type);
    b[at + 16] = f.len;
    b[at + 17] = f.dec;
    at += 32;
  }
  b[at] = 0x0D;
  for (const char* r : kRecords) b.insert(b.end(), r, r + record);
  b.push_back(0x1A);
  return b;
}

}  // namespace

void OpenSmallTable(TDbfTable& table) {
  static const std::vector<uint8_t> image = Image();
  table.StorageType = pstInnerStream;
  table.AccessMode = TAccessMode(18);
  table.Handle().StreamType = pstInnerStream;
  table.Handle().Open();
  table.Handle().WriteAt(0, image.data(), image.size());
  table.Open();
}
