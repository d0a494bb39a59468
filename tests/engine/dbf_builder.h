// Test helper: writes DBF files byte by byte for a dialect and a field list, independently
// of the engine's own writer (header, descriptors, terminator, Visual FoxPro area, records).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dbf_format.h"

struct TFieldSpec {
  std::string name;
  char type = 'C';
  int len = 0;  // descriptor length byte (C: the whole 16-bit length)
  int dec = 0;
  uint8_t flags = 0;
  uint8_t ext = 0;  // E subtype
  uint32_t native_next = 1;
  uint8_t native_step = 1;
  uint32_t next_autoinc = 0;
};

class TDbfBuilder {
 public:
  explicit TDbfBuilder(xBaseVersion dialect);

  TDbfBuilder& Version(uint8_t version);
  TDbfBuilder& TableFlags(uint8_t flags);
  TDbfBuilder& CodePage(uint8_t cp);
  // Adds a field; in Visual FoxPro the builder adds _NULLFLAGS itself for nullable and V/Q
  // fields.
  TDbfBuilder& Field(const TFieldSpec& field);
  TDbfBuilder& Field(const std::string& name, char type, int len, int dec = 0, uint8_t flags = 0);
  // Foreign files: header length 32n+33 (0x0D without the 0x1A).
  TDbfBuilder& NoTerminatorEof();
  TDbfBuilder& RecordCountInHeader(uint32_t n);  // default: the number of records
  TDbfBuilder& TrailingEof(bool on);             // default on
  // A record from its field bytes (deletion flag excluded); padded with blanks.
  TDbfBuilder& Raw(const std::string& field_bytes, bool deleted = false);
  // A record from one text per field: C left-aligned, N/F right-aligned, others as given
  // (padded with blanks). _NULLFLAGS gets `null_flags` (repeated over its length).
  TDbfBuilder& Values(const std::vector<std::string>& texts, bool deleted = false,
                      uint8_t null_flags = 0);

  int RecordLength() const;
  int HeaderLength() const;
  int FieldOffset(const std::string& name) const;  // offset in the record
  int FieldCount() const { return static_cast<int>(fields_.size()); }

  std::string Bytes() const;
  std::string WriteTo(const std::string& path) const;  // returns path

 private:
  std::vector<TFieldSpec> AllFields() const;
  static int Width(const TFieldSpec& f, xBaseVersion dialect);

  xBaseVersion dialect_;
  uint8_t version_;
  uint8_t table_flags_ = 0;
  uint8_t code_page_ = 0;
  bool foreign_terminator_ = false;
  bool trailing_eof_ = true;
  bool count_set_ = false;
  uint32_t count_ = 0;
  std::vector<TFieldSpec> fields_;
  std::vector<std::string> records_;
};

// Field value bytes of the binary kinds, for Raw() records.
std::string LE32(uint32_t v);
std::string LE64(uint64_t v);
std::string BE32(uint32_t v);
std::string Hex(const std::string& bytes);  // "80 00 00 01"
std::string FromHex(const std::string& hex);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
