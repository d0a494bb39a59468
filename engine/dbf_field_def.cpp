// Width and kind rules of DBF field types.
#include "engine/dbf_field_def.h"

#include <cctype>

// Subtypes up to dbftD2_N are looked up by their enum value, so the table must keep the order of
// TDBFType; a subtype inserted there needs its entry here. In the table each _N form is one byte
// wider than its plain form, for the flag byte.
int ExtendedWidth(uint8_t subtype, int len, xBaseVersion dialect) {
  const int memo_ptr = dialect == xVisualFoxPro ? 4 : 10;
  static const int kFixed[] = {
      1, 2, 1, 2,                // S1 .. U1_N
      2, 3, 2, 3,                // S2 .. U2_N
      4, 5, 4, 5,                // S4 .. U4_N
      8, 9,                      // S8, S8_N
      4, 5, 6, 7, 8, 9, 10, 11,  // R4 .. R10_N
      8, 9, 8, 9,                // D1 .. D2_N
  };
  // Only the low 7 bits name the subtype, so the top bit is masked off before any comparison. The
  // other functions that take a subtype do the same.
  const uint8_t t = subtype & 0x7F;
  if (t <= dbftD2_N) return kFixed[t];
  switch (t) {
    case dbftString:
      return len + 2;
    case dbftString_N:
      return len + 3;
    case dbftFixedChar:
      return len + 1;
    case dbftWideString:
      // A length of 10 takes 24 bytes: 20 for the text and 4 for the prefix and terminator.
      return 2 * len + 4;  // length prefix, UTF-16 text, terminator
    case dbftCurrency:
      return 8;
    case dbftCurrency_N:
      return 9;
    case dbftClob:
    case dbftBlob:
    case dbftGraphic:
    case dbftFmtMemo:
      // The plain memo subtypes follow the dialect's pointer width, whereas their _NB forms below
      // take 4 bytes in every dialect.
      return memo_ptr;
    case dbftBCD:
      return 34;  // precision, sign/places, 32 nibble bytes
    case dbftDate:
    case dbftTime:
      return 4;
    case dbftDate_N:
    case dbftTime_N:
      return 5;
    case dbftD3:
      return 6;
    case dbftD3_N:
      return 7;
    // The _NB subtypes carry no extra flag byte. Presence is held in the value's top bit, so
    // dbftU2_NB takes 2 bytes where dbftU2_N takes 3.
    case dbftU1_NB:
      return 1;
    case dbftU2_NB:
      return 2;
    case dbftU4_NB:
    case dbftR4_NB:
      return 4;
    case dbftR6_NB:
      return 6;
    case dbftR8_NB:
    case dbftD1_NB:
    case dbftD2_NB:
    case dbftCurrency_NB:
      return 8;
    case dbftDate_NB:
    case dbftTime_NB:
      return 4;
    case dbftD3_NB:
      return 6;
    case dbftClob_NB:
    case dbftBlob_NB:
    case dbftGraphic_NB:
    case dbftFmtMemo_NB:
      return 4;
    case dbftDBFDataSet:
      return memo_ptr;
    case dbftDBFDataSet_NB:
      return 4;
    default:
      return 0;
  }
}

TExtPresence ExtendedPresence(uint8_t subtype) {
  const uint8_t t = subtype & 0x7F;
  // Relies on the _NB subtypes from dbftU1_NB to dbftFmtMemo_NB being consecutive in the enum.
  // dbftDBFDataSet_NB lies outside that run and needs its own test.
  if (t >= dbftU1_NB && t <= dbftFmtMemo_NB) return TExtPresence::TopBit;
  if (t == dbftDBFDataSet_NB) return TExtPresence::TopBit;
  switch (t) {
    case dbftS1_N:
    case dbftU1_N:
    case dbftS2_N:
    case dbftU2_N:
    case dbftS4_N:
    case dbftU4_N:
    case dbftS8_N:
    case dbftR4_N:
    case dbftR6_N:
    case dbftR8_N:
    case dbftR10_N:
    case dbftD1_N:
    case dbftD2_N:
    case dbftString_N:
    case dbftCurrency_N:
    case dbftDate_N:
    case dbftTime_N:
    case dbftD3_N:
      return TExtPresence::FlagByte;
    default:
      return TExtPresence::Plain;
  }
}

bool ExtendedIsMemo(uint8_t subtype) {
  const uint8_t t = subtype & 0x7F;
  // Both ranges depend on the enum order: the four memo subtypes stand together, once plain and
  // once as _NB. A new subtype placed between them would be taken for a memo.
  return (t >= dbftClob && t <= dbftFmtMemo) || (t >= dbftClob_NB && t <= dbftFmtMemo_NB) ||
         t == dbftDBFDataSet || t == dbftDBFDataSet_NB;
}

int FieldWidth(const TDBFFieldDef& def, xBaseVersion dialect) {
  const bool vfp = dialect == xVisualFoxPro;
  switch (def.field_type) {
    case 'C':
      // The decimals byte serves as the high byte of the length, so character fields can exceed
      // 255 bytes: len 44 with dec 1 gives 300.
      return def.len + 256 * def.dec;
    case 'N':
    case 'F':
    case '0':
      return def.len;
    case 'D':
      return 8;
    case 'L':
      return 1;
    case 'M':
    case 'G':
    case 'P':
      return vfp ? 4 : 10;
    case 'B':
      // The same letter means two things: an 8-byte number stored in the record in Visual FoxPro,
      // a 10-byte memo pointer elsewhere. NeedsMemoFile and FieldKindOf make the same split and
      // must stay in step.
      return vfp ? 8 : 10;
    case 'I':
    case '+':
      return 4;
    case 'O':
    case '@':
    case 'T':
    case 'Y':
      return 8;
    case 'V':
    case 'Q':
      // A width of 0 tells the caller that the dialect does not have this type; V, Q and W exist
      // only in Visual FoxPro.
      return vfp ? def.len : 0;
    case 'W':
      return vfp ? 4 : 0;
    case 'E':
      return ExtendedWidth(def.extend_type, def.len, dialect);
    default:
      return 0;
  }
}

bool NeedsMemoFile(const TDBFFieldDef& def, xBaseVersion dialect) {
  switch (def.field_type) {
    case 'M':
      return true;
    case 'G':
      return true;
    case 'P':
      return dialect == xFoxPro || dialect == xVisualFoxPro;
    case 'B':
      return dialect != xVisualFoxPro;
    case 'W':
      return dialect == xVisualFoxPro;
    case 'E':
      // For type E the letter alone does not decide; the subtype does.
      return ExtendedIsMemo(def.extend_type);
    default:
      return false;
  }
}

TFieldKindInfo FieldKindOf(const TDBFFieldDef& def, xBaseVersion dialect) {
  const bool vfp = dialect == xVisualFoxPro;
  TFieldKindInfo k;
  switch (def.field_type) {
    case 'C':
      // The binary flag is heeded for C and M only in Visual FoxPro; in other dialects these stay
      // text whatever the flag byte holds.
      k.type = vfp && def.BinaryColumn() ? TFieldType::ftBytes : TFieldType::ftString;
      k.size = def.len + 256 * def.dec;
      break;
    case 'N':
    case 'F':
      if (def.dec == 0) {
        // Nine digits reach at most 999,999,999, which fits in a signed 32-bit integer; ten digits
        // may not, so longer fields become ftLargeint.
        k.type = def.len <= 9 ? TFieldType::ftInteger : TFieldType::ftLargeint;
      } else {
        k.type = TFieldType::ftFloat;
        k.precision = def.dec;
      }
      k.size = def.len;
      break;
    case 'D':
      k.type = TFieldType::ftDate;
      break;
    case 'L':
      k.type = TFieldType::ftBoolean;
      break;
    case 'M':
      k.type = vfp && def.BinaryColumn() ? TFieldType::ftBlob : TFieldType::ftMemo;
      break;
    case 'G':
      k.type = vfp ? TFieldType::ftDBaseOle : TFieldType::ftGraphic;
      break;
    case 'V':
      k.type = def.BinaryColumn() ? TFieldType::ftVarBytes : TFieldType::ftString;
      k.size = def.len;
      break;
    case 'Q':
      k.type = TFieldType::ftVarBytes;
      k.size = def.len;
      break;
    case 'W':
      k.type = TFieldType::ftBlob;
      break;
    case 'P':
      k.type = TFieldType::ftGraphic;
      break;
    case 'B':
      if (vfp) {
        k.type = TFieldType::ftFloat;
        k.size = 34;
        k.precision = 16;
      } else {
        k.type = TFieldType::ftBlob;
      }
      break;
    case 'I':
      k.type = vfp && def.AutoIncrement() ? TFieldType::ftAutoInc : TFieldType::ftInteger;
      k.size = 11;
      break;
    case '+':
      k.type = TFieldType::ftAutoInc;
      k.size = 11;
      break;
    case 'O':
      k.type = TFieldType::ftFloat;
      k.size = 21;
      break;
    case '@':
    case 'T':
      k.type = TFieldType::ftDateTime;
      break;
    case 'Y':
      k.type = TFieldType::ftCurrency;
      k.size = 25;
      k.precision = 4;
      k.currency = true;
      break;
    case '0':
      k.type = TFieldType::ftBytes;
      k.size = def.len;
      break;
    case 'E': {
      const uint8_t t = def.extend_type & 0x7F;
      switch (t) {
        case dbftS1:
        case dbftS1_N:
        case dbftU1:
        case dbftU1_N:
        case dbftS2:
        case dbftS2_N:
        case dbftU2:
        case dbftU2_N:
        case dbftS4:
        case dbftS4_N:
        case dbftU1_NB:
        case dbftU2_NB:
          k.type = TFieldType::ftInteger;
          break;
        // Unsigned 4-byte values go up to 4,294,967,295, beyond a signed 32-bit integer, so they
        // are grouped with the 8-byte ones. The 1- and 2-byte unsigned subtypes fit in ftInteger.
        case dbftU4:
        case dbftU4_N:
        case dbftU4_NB:
        case dbftS8:
        case dbftS8_N:
          k.type = TFieldType::ftLargeint;
          break;
        case dbftR4:
        case dbftR4_N:
        case dbftR6:
        case dbftR6_N:
        case dbftR8:
        case dbftR8_N:
        case dbftR10:
        case dbftR10_N:
        case dbftR4_NB:
        case dbftR6_NB:
        case dbftR8_NB:
          k.type = TFieldType::ftFloat;
          break;
        case dbftBCD:
          k.type = TFieldType::ftBCD;
          k.precision = def.dec;
          break;
        case dbftCurrency:
        case dbftCurrency_N:
        case dbftCurrency_NB:
          k.type = TFieldType::ftCurrency;
          k.currency = true;
          k.precision = 4;
          break;
        case dbftD1:
        case dbftD1_N:
        case dbftD2:
        case dbftD2_N:
        case dbftD3:
        case dbftD3_N:
        case dbftD1_NB:
        case dbftD2_NB:
        case dbftD3_NB:
          k.type = TFieldType::ftDateTime;
          break;
        case dbftDate:
        case dbftDate_N:
        case dbftDate_NB:
          k.type = TFieldType::ftDate;
          break;
        case dbftTime:
        case dbftTime_N:
        case dbftTime_NB:
          k.type = TFieldType::ftTime;
          break;
        case dbftString:
        case dbftString_N:
        case dbftFixedChar:
          k.type = TFieldType::ftString;
          // The size is the text length from the descriptor, without the prefix, flag or
          // terminator bytes that ExtendedWidth adds.
          k.size = def.len;
          break;
        case dbftWideString:
          k.type = TFieldType::ftWideString;
          k.size = def.len;
          break;
        case dbftClob:
        case dbftClob_NB:
          k.type = TFieldType::ftMemo;
          break;
        case dbftBlob:
        case dbftBlob_NB:
          k.type = TFieldType::ftBlob;
          break;
        case dbftGraphic:
        case dbftGraphic_NB:
          k.type = TFieldType::ftGraphic;
          break;
        case dbftFmtMemo:
        case dbftFmtMemo_NB:
          k.type = TFieldType::ftFmtMemo;
          break;
        case dbftDBFDataSet:
        case dbftDBFDataSet_NB:
          k.type = TFieldType::ftDataSet;
          break;
        default:
          k.type = TFieldType::ftUnknown;
      }
      break;
    }
    default:
      k.type = TFieldType::ftUnknown;
  }
  return k;
}

namespace {

// The single place where bit numbers are given out, shared by assigning and counting so the two
// cannot disagree. A nullable V, a nullable C and a plain Q in that order get varlength bit 0 and
// null bit 1, null bit 2, and varlength bit 3; the result is 4.
template <class Visit>
int WalkNullFlagBits(const TDBFFieldDefs& defs, Visit visit) {
  int bits = 0;
  for (int i = 0; i < defs.Count(); ++i) {
    const TDBFFieldDef& def = defs[i];
    // The counter advances only when the field takes a bit; otherwise visit receives -1. This line
    // must stay ahead of the null bit's, because the order of the two sets the numbering.
    const int var_bit = def.IsVarLength() ? bits++ : -1;
    // The flags field itself never gets a null bit, even if its own flag byte marks it nullable.
    const int null_bit = def.CanStoreNull() && !def.IsNullFlagsField() ? bits++ : -1;
    visit(i, var_bit, null_bit);
  }
  return bits;
}

}  // namespace

// Writes both members of every definition, so numbers left from an earlier field list are reset to
// -1. Call it again after fields are added or reordered, since each bit depends on the fields
// before it.
int AssignNullFlagBits(TDBFFieldDefs& defs) {
  return WalkNullFlagBits(defs, [&defs](int i, int var_bit, int null_bit) {
    defs[i].VarLengthBit = var_bit;
    defs[i].NullBit = null_bit;
  });
}

int NullFlagBitCount(const TDBFFieldDefs& defs) {
  return WalkNullFlagBits(defs, [](int, int, int) {});
}

uint8_t VfpVersionByte(const TDBFFieldDefs& defs) {
  bool autoinc = false;
  for (const auto& def : defs) {
    const char t = def.field_type;
    // These letters decide the version at once and outrank auto-increment. An auto-increment field
    // is only remembered, because a V, Q or W may still follow it.
    if (t == 'V' || t == 'Q' || t == 'W') return dbf::kVfpVarVersion;
    if (t == 'I' && def.AutoIncrement()) autoinc = true;
  }
  return autoinc ? dbf::kVfpAutoIncVersion : dbf::kVfpVersion;
}

// Gives the first match, so a later field with the same name cannot be reached through it; -1 when
// there is none. Test for -1 before indexing, as operator[] goes through at(), which throws.
int TDBFFieldDefs::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (SameNameNoCase(defs_[i].Name, name)) return static_cast<int>(i);
  return -1;
}
