// Stored encodings of DBF field values: decoding record bytes to values and back.
//
// Every function works within [record + def.Offset, record + def.Offset + def.Width) and on
// the _NULLFLAGS bytes; callers guarantee that the record holds the record length and that
// offsets were validated against it when the table was opened.
#pragma once

#include <cstdint>

#include "dataset/value.h"
#include "engine/dbf_field_def.h"
#include "platform/codepage.h"

struct TCodecContext {
  xBaseVersion dialect = xBaseIII;
  bool oem = false;
  TCodePagePair pair;
  bool trim_c = false;
  int null_flags_offset = -1;  // offset of _NULLFLAGS in the record, -1 when absent
  int null_flags_length = 0;
};

// Reads a field; false when the value is NULL. Memo pointers are not read here.
bool DecodeField(const TDBFFieldDef& def, const uint8_t* record, const TCodecContext& ctx,
                 TValue& out);
// Stores a non-null value (clears the field's null bit). Throws Exception when the value
// cannot be stored in the field (a number wider than the field, an impossible date).
void EncodeField(const TDBFFieldDef& def, uint8_t* record, const TCodecContext& ctx,
                 const TValue& value);
// Stores NULL by the dialect's rules.
void ClearField(const TDBFFieldDef& def, uint8_t* record, const TCodecContext& ctx);
// Fills a new, blank record.
void InitBlankRecord(const TDBFFieldDefs& defs, uint8_t* record, int record_length,
                     xBaseVersion dialect);

// A bit of _NullFlags by its number (a field's null or varlength bit); a bit outside the
// field (or -1) reads as clear and is never written.
bool NullFlagsBit(int bit, const uint8_t* record, const TCodecContext& ctx);
void SetNullFlagsBit(int bit, uint8_t* record, const TCodecContext& ctx, bool on);
bool IsNullBitSet(const TDBFFieldDef& def, const uint8_t* record, const TCodecContext& ctx);
void SetNullBit(const TDBFFieldDef& def, uint8_t* record, const TCodecContext& ctx, bool on);

// Memo pointers (M, G, P, B outside Visual FoxPro, E memo subtypes): 0 means no memo.
bool IsMemoPointerField(const TDBFFieldDef& def, xBaseVersion dialect);
// The block a pointer names; 0 for none and for a pointer text that is not a number (for
// callers that only free or replace the value).
uint32_t GetMemoPointer(const TDBFFieldDef& def, const uint8_t* record, xBaseVersion dialect);
// The block a pointer names (0: no value); false when a pointer text is not a block
// number ("-5", "0x10", "1 2"): the value is damaged.
bool ReadMemoPointer(const TDBFFieldDef& def, const uint8_t* record, uint32_t& block);
void SetMemoPointer(const TDBFFieldDef& def, uint8_t* record, xBaseVersion dialect, uint32_t block);

// Integer fields of the table's own kinds, used for autoincrement values.
void EncodeIntegerBytes(const TDBFFieldDef& def, uint8_t* record, xBaseVersion dialect,
                        int64_t value);
