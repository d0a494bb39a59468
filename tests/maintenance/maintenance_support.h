// Helpers of the maintenance tests: creating tables through the engine, filling them, and
// reading and patching their files byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/engine/engine_test_support.h"

struct TNewField {
  std::string name;
  char type = 'C';
  int len = 0;  // C: the whole 16-bit length
  int dec = 0;
  uint8_t flags = 0;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void PatchBytes(const std::string& path, size_t at, const std::string& bytes) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(at));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Compares file contents without printing them whole: size and first differing offset.
inline ::testing::AssertionResult SameBytes(const std::string& actual,
                                            const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at offset " << i;
}

inline uint8_t Byte(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s.at(at));
}
inline uint32_t LeU32(const std::string& s, size_t at) {
  return dbf::GetU32(reinterpret_cast<const uint8_t*>(s.data() + at));
}
inline uint16_t LeU16(const std::string& s, size_t at) {
  return dbf::GetU16(reinterpret_cast<const uint8_t*>(s.data() + at));
}
inline uint32_t BeU32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(Byte(s, at)) << 24 | static_cast<uint32_t>(Byte(s, at + 1)) << 16 |
         static_cast<uint32_t>(Byte(s, at + 2)) << 8 | Byte(s, at + 3);
}

inline void DefineFields(TDbfTable& t, const std::vector<TNewField>& fields) {
  t.DBFFieldDefs.Clear();
  for (const auto& f : fields) {
    TDBFFieldDef& d = t.DBFFieldDefs.Add();
    d.Name = f.name;
    d.field_type = f.type;
    d.len = f.type == 'C' ? f.len & 0xFF : f.len;
    d.dec = f.type == 'C' ? f.len >> 8 : f.dec;
    d.FieldFlag = f.flags;
  }
}

// Creates a table through the engine; the dataset is left closed.
inline void CreateTableFile(const std::string& path, xBaseVersion dialect,
                            const std::vector<TNewField>& fields, int block_size = 512) {
  TNtxTable t;
  t.DBFFileName = path;
  t.SetDbfVersion(dialect);
  t.SetLobBlockSize(block_size);
  t.AccessMode = TAccessMode(18);
  DefineFields(t, fields);
  t.CreateTable();
}

// A value of a field: text for M (and other string kinds), bytes for binary memo fields.
struct TCell {
  std::string field;
  std::string bytes;
  bool blob = false;
};
inline TCell Text(const std::string& f, const std::string& v) {
  return {f, v, false};
}
inline TCell Blob(const std::string& f, const std::string& v) {
  return {f, v, true};
}

inline void SetCell(TDataSet& t, const TCell& c) {
  t.FieldByName(c.field)->SetValue(c.blob ? TValue::FromBlob(c.bytes)
                                          : TValue::FromString(c.bytes));
}

inline void AppendRow(TDataSet& t, const std::vector<TCell>& cells) {
  t.Append();
  for (const auto& c : cells) SetCell(t, c);
  t.Post();
}

// The value of a field of the current record as raw bytes ("" when NULL).
inline std::string Cell(TDataSet& t, const std::string& field) {
  const TValue v = t.FieldByName(field)->Value();
  return v.IsNull() ? std::string() : v.Bytes();
}

// Deterministic bytes: text of printable characters, or every byte value.
inline std::string TextOf(size_t n, char seed = 'a') {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (seed - 'a' + i * 7) % 26);
  return s;
}
inline std::string BinaryOf(size_t n, uint8_t seed = 0) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((seed + i * 31) & 0xFF);
  return s;
}

// The record bytes of record `recno` read straight from the file.
inline std::string RecordBytes(const std::string& path, int recno) {
  const std::string f = ReadBytes(path);
  const size_t hl = LeU16(f, 8), rl = LeU16(f, 10);
  return f.substr(hl + static_cast<size_t>(recno - 1) * rl, rl);
}
