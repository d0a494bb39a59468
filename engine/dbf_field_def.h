// Field definitions of a DBF table: one TDBFFieldDef per descriptor, with the width
// rules of every type letter and of the extended type E.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dataset/field.h"
#include "engine/dbf_format.h"

// Extended subtypes of type E (descriptor byte 12 / 35, low 7 bits).
enum TDBFType : uint8_t {
  dbftS1,
  dbftS1_N,
  dbftU1,
  dbftU1_N,
  dbftS2,
  dbftS2_N,
  dbftU2,
  dbftU2_N,
  dbftS4,
  dbftS4_N,
  dbftU4,
  dbftU4_N,
  dbftS8,
  dbftS8_N,
  dbftR4,
  dbftR4_N,
  dbftR6,
  dbftR6_N,
  dbftR8,
  dbftR8_N,
  dbftR10,
  dbftR10_N,
  dbftD1,
  dbftD1_N,
  dbftD2,
  dbftD2_N,
  dbftString,
  dbftString_N,
  dbftFixedChar,
  dbftWideString,
  dbftCurrency,
  dbftCurrency_N,
  dbftClob,
  dbftBlob,
  dbftGraphic,
  dbftFmtMemo,
  dbftBCD,
  dbftDate,
  dbftDate_N,
  dbftTime,
  dbftTime_N,
  dbftD3,
  dbftD3_N,
  dbftU1_NB,
  dbftU2_NB,
  dbftU4_NB,
  dbftR4_NB,
  dbftR6_NB,
  dbftR8_NB,
  dbftD1_NB,
  dbftD2_NB,
  dbftCurrency_NB,
  dbftDate_NB,
  dbftTime_NB,
  dbftD3_NB,
  dbftClob_NB,
  dbftBlob_NB,
  dbftGraphic_NB,
  dbftFmtMemo_NB,
  dbftUndefined,
  dbftDBFDataSet,
  dbftDBFDataSet_NB,
  dbftBytes,
  dbftVarBytes,
  dbftTypedBinary,
  dbftADT,
  dbftArray,
  dbftReference,
  dbftVariant,
  dbftInterface,
  dbftIDispatch,
  dbftGuid
};

// Presence encoding of an E subtype.
enum class TExtPresence { Plain, FlagByte, TopBit };

struct TDBFFieldDef {
  std::string Name;
  char field_type = 'C';
  uint8_t extend_type = dbftUndefined;
  int len = 0;  // descriptor length byte
  int dec = 0;  // descriptor decimals byte
  uint8_t FieldFlag = 0;
  uint32_t NativeNextAutoInc = 1;
  uint8_t NativeStepAutoInc = 1;
  uint32_t NextAutoInc = 0;

  // Filled when a table is opened or created.
  int Offset = 0;         // offset in the record
  int Width = 0;          // bytes in the record
  uint64_t OffsetHD = 0;  // file offset of the descriptor
  int NullBit = -1;       // bit of its NULL flag in _NullFlags (Visual FoxPro), -1 when none
  int VarLengthBit = -1;  // bit set in _NullFlags when a V/Q value is shorter than the field

  bool CanStoreNull() const { return FieldFlag & dbf::kFlagCanStoreNull; }
  bool BinaryColumn() const { return FieldFlag & dbf::kFlagBinaryColumn; }
  bool AutoIncrement() const { return FieldFlag & dbf::kFlagAutoIncrement; }
  bool IsNullFlagsField() const { return field_type == '0'; }
  // Visual FoxPro varchar/varbinary: a value shorter than the field keeps its length in the
  // field's last byte and sets the field's varlength bit.
  bool IsVarLength() const { return field_type == 'V' || field_type == 'Q'; }
};

// Width in the record of a field of the dialect; 0 when the type letter has none.
int FieldWidth(const TDBFFieldDef& def, xBaseVersion dialect);
// Width of an E subtype with the given descriptor length; 0 for invalid subtypes.
int ExtendedWidth(uint8_t subtype, int len, xBaseVersion dialect);
TExtPresence ExtendedPresence(uint8_t subtype);
bool ExtendedIsMemo(uint8_t subtype);  // memo pointers and nested tables

// Does the field's value live in the memo file?
bool NeedsMemoFile(const TDBFFieldDef& def, xBaseVersion dialect);

class TDBFFieldDefs;

// _NullFlags bits of Visual FoxPro fields, given out in field order: a V/Q field's
// varlength bit first, then the null bit of a nullable field. Returns the number of bits.
int AssignNullFlagBits(TDBFFieldDefs& defs);
int NullFlagBitCount(const TDBFFieldDefs& defs);
// Version byte of a Visual FoxPro table with these fields.
uint8_t VfpVersionByte(const TDBFFieldDefs& defs);

// The dataset field type, size and decimals a DBF field presents.
struct TFieldKindInfo {
  TFieldType type = TFieldType::ftUnknown;
  int size = 0;
  int precision = 0;
  bool currency = false;
};
TFieldKindInfo FieldKindOf(const TDBFFieldDef& def, xBaseVersion dialect);

class TDBFFieldDefs {
 public:
  xBaseVersion Dialect = xBaseIII;

  TDBFFieldDef& Add() { return defs_.emplace_back(); }
  void Clear() { defs_.clear(); }
  int Count() const { return static_cast<int>(defs_.size()); }
  TDBFFieldDef& operator[](int i) { return defs_.at(static_cast<size_t>(i)); }
  const TDBFFieldDef& operator[](int i) const { return defs_.at(static_cast<size_t>(i)); }
  int IndexOf(const std::string& name) const;
  auto begin() { return defs_.begin(); }
  auto end() { return defs_.end(); }
  auto begin() const { return defs_.begin(); }
  auto end() const { return defs_.end(); }
  std::vector<TDBFFieldDef>& Items() { return defs_; }

 private:
  std::vector<TDBFFieldDef> defs_;
};
