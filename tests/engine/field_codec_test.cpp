// Field codecs: stored bytes of every field type read to values and values written back.
#include "engine/field_codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dataset/date_time.h"
#include "platform/exception.h"
#include "tests/engine/dbf_builder.h"

namespace {

// Describes a field as if it were the first in its record: offset 1 skips the deletion byte. The
// width comes from the engine's FieldWidth, so the tests that compare it with a known size check
// that function too.
TDBFFieldDef Def(xBaseVersion dialect, char type, int len, int dec = 0, uint8_t flags = 0,
                 uint8_t ext = dbftUndefined) {
  TDBFFieldDef d;
  d.Name = "F";
  d.field_type = type;
  d.len = len;
  d.dec = dec;
  d.FieldFlag = flags;
  // The subtype is kept for E fields only, so a stray ext argument cannot change how another type
  // is handled.
  d.extend_type = type == 'E' ? ext : static_cast<uint8_t>(dbftUndefined);
  d.Offset = 1;
  d.Width = FieldWidth(d, dialect);
  return d;
}

// Sets the dialect and leaves the other members at their defaults. Tests that need code pages or
// null flags fill them in on the returned copy.
TCodecContext Ctx(xBaseVersion dialect) {
  TCodecContext c;
  c.dialect = dialect;
  return c;
}

// The value read from `bytes` as text, nullopt for NULL.
std::optional<std::string> Decode(const TDBFFieldDef& def, const std::string& bytes,
                                  const TCodecContext& ctx) {
  // The leading blank stands for the deletion byte, which puts the field at the offset that Def
  // assigns.
  std::string rec = " " + bytes;
  TValue v;
  // DecodeField reports NULL through its return value, so v is read only after it returned true.
  if (!DecodeField(def, reinterpret_cast<const uint8_t*>(rec.data()), ctx, v)) return std::nullopt;
  return v.AsString();
}

std::string Encode(const TDBFFieldDef& def, const TValue& value, const TCodecContext& ctx,
                   char fill = '?') {
  // The record is filled with a marker character first. A byte that EncodeField fails to write
  // then shows up as '?' in the comparison instead of passing as a blank or a zero.
  std::string rec(static_cast<size_t>(1 + def.Width), fill);
  EncodeField(def, reinterpret_cast<uint8_t*>(rec.data()), ctx, value);
  return rec.substr(1);
}

std::string H(const char* hex) {
  return FromHex(hex);
}

// One row of the decoding table. The bytes are a std::string because many rows contain NUL, and
// ext comes last with a default so that only E rows have to name it.
struct TDecodeCase {
  const char* label;
  xBaseVersion dialect;
  char type;
  int len, dec;
  std::string bytes;
  std::optional<std::string> expect;  // nullopt: NULL
  uint8_t ext = dbftUndefined;
};

const std::vector<TDecodeCase>& DecodeCases() {
  // Some bytes worked out: 300 is 0x12C, and flipping the sign bit gives 80 00 01 2C. The double
  // 1.0 is 3F F0 and zeros; O flips its sign bit to get BF F0, while for -1.0 all bits are
  // inverted, so negative values sort below positive ones. One day is 86,400,000 milliseconds, the
  // double in the first @ row. Y counts ten-thousandths, so 125000 is 12.5. In U2_N the byte 01
  // marks a value and 34 12 is 0x1234, or 4660; U4_NB uses the top bit of its last byte as the
  // mark.
  static const std::vector<TDecodeCase> cases = {
      // N / F: integers need digits up to the end; floats try "." then ",".
      {"N trailing blank is NULL", xBaseIII, 'N', 5, 0, "  42 ", std::nullopt},
      {"N leading blanks", xBaseIII, 'N', 5, 0, "   42", "42"},
      {"N negative", xBaseIII, 'N', 5, 0, "  -42", "-42"},
      {"N all blank", xBaseIII, 'N', 5, 0, "     ", std::nullopt},
      {"N letters", xBaseIII, 'N', 5, 0, "  4x2", std::nullopt},
      {"N length 12 is 64-bit", xBaseIII, 'N', 12, 0, "123456789012", "123456789012"},
      {"N comma decimals", xBaseIII, 'N', 8, 2, "   12,50", "12.5"},
      {"N dot decimals, trailing blanks", xBaseIII, 'N', 8, 2, " 12.50  ", "12.5"},
      {"N decimals all blank", xBaseIII, 'N', 8, 2, "        ", std::nullopt},
      {"N decimals garbage", xBaseIII, 'N', 8, 2, "   ab.c ", std::nullopt},
      {"F negative", xBaseIV, 'F', 10, 3, "    -1.250", "-1.25"},
      // D
      {"D leap day", xBaseIII, 'D', 8, 0, "20240229", "2024-02-29"},
      {"D 30 February", xBaseIII, 'D', 8, 0, "20240230", std::nullopt},
      {"D 29 February of a common year", xBaseIII, 'D', 8, 0, "20230229", std::nullopt},
      {"D blanks", xBaseIII, 'D', 8, 0, "        ", std::nullopt},
      {"D zeros", xBaseIII, 'D', 8, 0, "00000000", std::nullopt},
      {"D month 13", xBaseIII, 'D', 8, 0, "20231301", std::nullopt},
      {"D year 1", xBaseIII, 'D', 8, 0, "00010101", "0001-01-01"},
      // L
      {"L T", xBaseIII, 'L', 1, 0, "T", "True"},
      {"L F", xBaseIII, 'L', 1, 0, "F", "False"},
      {"L Y", xBaseIII, 'L', 1, 0, "Y", std::nullopt},
      {"L lower t", xBaseIII, 'L', 1, 0, "t", std::nullopt},
      {"L question mark", xBaseIII, 'L', 1, 0, "?", std::nullopt},
      {"L blank", xBaseIII, 'L', 1, 0, " ", std::nullopt},
      // C: NUL ends the text, blanks are kept without TrimCType.
      {"C NUL ends", xBaseIII, 'C', 6, 0, std::string("ab\0cd ", 6), "ab"},
      {"C blanks kept", xBaseIII, 'C', 4, 0, "ab  ", "ab  "},
      // I: sign-flipped big-endian outside Visual FoxPro, plain little-endian inside.
      {"I xBaseVII 1", xBaseVII, 'I', 4, 0, H("80 00 00 01"), "1"},
      {"I xBaseVII -1", xBaseVII, 'I', 4, 0, H("7F FF FF FF"), "-1"},
      {"I xBaseVII max", xBaseVII, 'I', 4, 0, H("FF FF FF FF"), "2147483647"},
      {"I xBaseVII zeros are NULL", xBaseVII, 'I', 4, 0, H("00 00 00 00"), std::nullopt},
      {"+ xBaseVII 300", xBaseVII, '+', 4, 0, H("80 00 01 2C"), "300"},
      {"I VFP 1", xVisualFoxPro, 'I', 4, 0, H("01 00 00 00"), "1"},
      {"I VFP zeros are 0", xVisualFoxPro, 'I', 4, 0, H("00 00 00 00"), "0"},
      {"I VFP -2", xVisualFoxPro, 'I', 4, 0, H("FE FF FF FF"), "-2"},
      // O: byte-ordered doubles.
      {"O 1.0", xBaseVII, 'O', 8, 0, H("BF F0 00 00 00 00 00 00"), "1"},
      {"O -1.0", xBaseVII, 'O', 8, 0, H("40 0F FF FF FF FF FF FF"), "-1"},
      {"O 0.0", xBaseVII, 'O', 8, 0, H("80 00 00 00 00 00 00 00"), "0"},
      {"O zeros are NULL", xBaseVII, 'O', 8, 0, std::string(8, '\0'), std::nullopt},
      // @: milliseconds from 0001-01-01 = day 1, big-endian double.
      {"@ first day", xBaseVII, '@', 8, 0, H("41 94 99 70 00 00 00 00"), "0001-01-01 00:00:00"},
      {"@ with time", xBaseVII, '@', 8, 0, H("42 CD 08 86 38 10 C5 00"), "2024-02-29 13:45:30.250"},
      {"@ zeros are NULL", xBaseVII, '@', 8, 0, std::string(8, '\0'), std::nullopt},
      // T: Julian day and milliseconds, little-endian.
      {"T date and time", xVisualFoxPro, 'T', 8, 0, LE32(2460370) + LE32(49530250),
       "2024-02-29 13:45:30.250"},
      {"T blank first byte", xVisualFoxPro, 'T', 8, 0, std::string(8, ' '), std::nullopt},
      {"T eight zero bytes", xVisualFoxPro, 'T', 8, 0, std::string(8, '\0'), std::nullopt},
      // Y and VFP B
      {"Y 12.5", xVisualFoxPro, 'Y', 8, 4, LE64(125000), "12.5"},
      {"Y negative", xVisualFoxPro, 'Y', 8, 4, LE64(static_cast<uint64_t>(-15)), "-0.0015"},
      {"B VFP double", xVisualFoxPro, 'B', 8, 0, H("00 00 00 00 00 00 04 40"), "2.5"},
      // E subtypes: plain, flag byte, top bit.
      {"E S1", xBaseIII, 'E', 1, 0, H("FF"), "-1", dbftS1},
      {"E S4", xBaseIII, 'E', 4, 0, LE32(static_cast<uint32_t>(-5)), "-5", dbftS4},
      {"E U2_N present", xBaseIII, 'E', 3, 0, H("01 34 12"), "4660", dbftU2_N},
      {"E U2_N blank flag", xBaseIII, 'E', 3, 0, H("20 34 12"), std::nullopt, dbftU2_N},
      {"E U4_NB present", xBaseIII, 'E', 4, 0, H("05 00 00 80"), "5", dbftU4_NB},
      {"E U4_NB absent", xBaseIII, 'E', 4, 0, H("05 00 00 00"), std::nullopt, dbftU4_NB},
      {"E R8", xBaseIII, 'E', 8, 0, H("00 00 00 00 00 00 04 40"), "2.5", dbftR8},
      {"E S8_N", xBaseIII, 'E', 9, 0, "\x01" + LE64(1234567890123ull), "1234567890123", dbftS8_N},
  };
  return cases;
}

// Runs each row through Def and Decode. The text form of the value is compared, so one table can
// cover numbers, dates, logicals and strings.
TEST(FieldCodec, DecodesStoredBytes) {
  for (const auto& c : DecodeCases()) {
    SCOPED_TRACE(c.label);
    const auto def = Def(c.dialect, c.type, c.len, c.dec, 0, c.ext);
    // Stops here if the row's bytes and the computed width disagree, because the decoder would
    // otherwise work on a record of the wrong size.
    ASSERT_EQ(def.Width, static_cast<int>(c.bytes.size()));
    const auto got = Decode(def, c.bytes, Ctx(c.dialect));
    if (c.expect) {
      // Has to be an ASSERT: the next line dereferences the optional, which must not happen when
      // it is empty.
      ASSERT_TRUE(got.has_value()) << "read as NULL";
      EXPECT_EQ(*got, *c.expect);
    } else {
      // The streamed text is evaluated only when the check fails, and then got holds a value, so
      // the dereference is valid.
      EXPECT_FALSE(got.has_value()) << "read as " << *got;
    }
  }
}

// The kind depends on type, length, decimals, flags and dialect together, so each check varies one
// of these.
TEST(FieldCodec, NumericKinds) {
  // Nine digits reach at most 999,999,999 and fit in 32 bits. Ten digits can exceed 2,147,483,647,
  // so the next length up becomes a 64-bit kind.
  EXPECT_EQ(FieldKindOf(Def(xBaseIII, 'N', 9), xBaseIII).type, TFieldType::ftInteger);
  EXPECT_EQ(FieldKindOf(Def(xBaseIII, 'N', 10), xBaseIII).type, TFieldType::ftLargeint);
  EXPECT_EQ(FieldKindOf(Def(xBaseIII, 'N', 8, 2), xBaseIII).type, TFieldType::ftFloat);
  EXPECT_EQ(FieldKindOf(Def(xVisualFoxPro, 'I', 4, 0, dbf::kFlagAutoIncrement), xVisualFoxPro).type,
            TFieldType::ftAutoInc);
  // The letter B names two unrelated things: an 8-byte double in Visual FoxPro and a blob in
  // xBaseIV.
  EXPECT_EQ(FieldKindOf(Def(xVisualFoxPro, 'B', 8), xVisualFoxPro).type, TFieldType::ftFloat);
  EXPECT_EQ(FieldKindOf(Def(xBaseIV, 'B', 10), xBaseIV).type, TFieldType::ftBlob);
}

// One row of the encoding table; expect holds the field's bytes without the deletion byte.
struct TEncodeCase {
  const char* label;
  xBaseVersion dialect;
  char type;
  int len, dec;
  TValue value;
  std::string expect;
};

// Checks exact stored bytes rather than a round trip, so an error made the same way in reading and
// writing cannot cancel out. The E subtypes have their own round-trip test.
TEST(FieldCodec, EncodesValues) {
  const double leap = EncodeDate(2024, 2, 29);
  // 13:45:30.250 is 46,800,000 + 2,700,000 + 30,250 = 49,530,250 milliseconds, the second half of
  // the T row below. The first half, 2460370, is the Julian day of 2024-02-29.
  const double stamp = leap + EncodeTime(13, 45, 30, 250);
  // Numbers are right-aligned with the declared decimals, so 12.5 in N(8,2) gains a zero and three
  // leading blanks. A string value is accepted for an N field and rounded: "3.26" with one decimal
  // becomes 3.3. Text stops at the first NUL and the rest of the field is filled with blanks.
  const std::vector<TEncodeCase> cases = {
      {"I xBaseVII 1", xBaseVII, 'I', 4, 0, TValue::FromInteger(1), H("80 00 00 01")},
      {"I xBaseVII -1", xBaseVII, 'I', 4, 0, TValue::FromInteger(-1), H("7F FF FF FF")},
      {"I VFP 1", xVisualFoxPro, 'I', 4, 0, TValue::FromInteger(1), H("01 00 00 00")},
      {"I VFP -2", xVisualFoxPro, 'I', 4, 0, TValue::FromInteger(-2), H("FE FF FF FF")},
      {"O 1.0", xBaseVII, 'O', 8, 0, TValue::FromFloat(1.0), H("BF F0 00 00 00 00 00 00")},
      {"O -1.0", xBaseVII, 'O', 8, 0, TValue::FromFloat(-1.0), H("40 0F FF FF FF FF FF FF")},
      {"N 12.5 in 8,2", xBaseIII, 'N', 8, 2, TValue::FromFloat(12.5), "   12.50"},
      {"N 42 in 5", xBaseIII, 'N', 5, 0, TValue::FromInteger(42), "   42"},
      {"N -7 in 3", xBaseIII, 'N', 3, 0, TValue::FromInteger(-7), " -7"},
      {"N text number", xBaseIII, 'N', 6, 1, TValue::FromString("3.26"), "   3.3"},
      {"F 0.5 in 6,3", xBaseIV, 'F', 6, 3, TValue::FromFloat(0.5), " 0.500"},
      {"D date", xBaseIII, 'D', 8, 0, TValue::FromDate(leap), "20240229"},
      {"L true", xBaseIII, 'L', 1, 0, TValue::FromBoolean(true), "T"},
      {"L false", xBaseIII, 'L', 1, 0, TValue::FromBoolean(false), "F"},
      {"C padded", xBaseIII, 'C', 5, 0, TValue::FromString("abc"), "abc  "},
      {"C NUL ends", xBaseIII, 'C', 5, 0, TValue::FromString(std::string("ab\0cd", 5)), "ab   "},
      {"C cut", xBaseIII, 'C', 3, 0, TValue::FromString("abcdef"), "abc"},
      {"@ timestamp", xBaseVII, '@', 8, 0, TValue::FromDateTime(stamp),
       H("42 CD 08 86 38 10 C5 00")},
      {"T datetime", xVisualFoxPro, 'T', 8, 0, TValue::FromDateTime(stamp),
       LE32(2460370) + LE32(49530250)},
      {"Y 12.5", xVisualFoxPro, 'Y', 8, 4, TValue::FromFloat(12.5), LE64(125000)},
      {"B VFP 2.5", xVisualFoxPro, 'B', 8, 0, TValue::FromFloat(2.5), H("00 00 00 00 00 00 04 40")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto def = Def(c.dialect, c.type, c.len, c.dec);
    // Both sides go through Hex so that a failure shows readable bytes even for binary fields.
    EXPECT_EQ(Hex(Encode(def, c.value, Ctx(c.dialect))), Hex(c.expect));
  }
}

// A value cut to its field's width never ends in half of a double-byte character.
TEST(FieldCodec, CutTextKeepsDoubleByteCharactersWhole) {
  // Only the code page pair differs from the plain context; it decides where text may be cut.
  TCodecContext sjis = Ctx(xBaseIII);
  sjis.pair = {932, 932};
  const auto def = Def(xBaseIII, 'C', 3);
  // The field holds three bytes. In the first row a plain cut would keep 93 FA 96 and strand the
  // lead byte 96, so a blank takes its place. The third row shows that a high byte alone does not
  // prove a pair: B1 and B2 are whole characters, and only 93 must go.
  const struct {
    const char* value;
    const char* stored;
  } cases[] = {
      {"\x93\xFA\x96\x7B", "93 FA 20"},   // 日本: the second character left out
      {"a\x93\xFA\x96\x7B", "61 93 FA"},  // a日 fills the field
      {"\xB1\xB2\x93\xFA", "B1 B2 20"},   // two single-byte katakana, then 日
      {"ab\x83\x41", "61 62 20"},         // ア after ab: its trail byte is 'A'
  };
  for (const auto& c : cases) {
    // The expected hex doubles as the failure label, since the raw text may not be printable.
    EXPECT_EQ(Hex(Encode(def, TValue::FromString(c.value), sjis)), c.stored) << c.stored;
  }
  // A single-byte page cuts at the width.
  TCodecContext latin = Ctx(xBaseIII);
  latin.pair = {1252, 850};
  // The same four bytes as in the first row are four separate characters here, so the third one is
  // kept.
  EXPECT_EQ(Hex(Encode(def, TValue::FromString("\x93\xFA\x96\x7B"), latin)), "93 FA 96");
}

// Encodes a value, decodes the bytes and compares texts. The fractions used, such as 0.5 and
// -3.125, are exact in binary, so the narrower float formats return them without rounding.
TEST(FieldCodec, ExtendedRoundTrips) {
  struct TCase {
    uint8_t ext;
    int width;
    TValue value;
  };
  // The width includes the flag byte of the _N subtypes: U2_N takes 1 + 2 = 3 bytes and R8_N takes
  // 1 + 8 = 9. U4_NB stays at 4 because its mark sits inside the value. 65535 shows that a
  // separate flag byte costs U2_N none of its range.
  const std::vector<TCase> cases = {
      {dbftS1, 1, TValue::FromInteger(-100)},
      {dbftU2_N, 3, TValue::FromInteger(65535)},
      {dbftS4, 4, TValue::FromInteger(-70000)},
      {dbftU4_NB, 4, TValue::FromInteger(123456)},
      {dbftS8, 8, TValue::FromInteger(-1)},
      {dbftR8_N, 9, TValue::FromFloat(-2.75)},
      {dbftR4, 4, TValue::FromFloat(0.5)},
      {dbftR6, 6, TValue::FromFloat(1234.5)},
      {dbftR10, 10, TValue::FromFloat(-3.125)},
      {dbftCurrency_N, 9, TValue::FromFloat(7.5)},
      {dbftDate, 4, TValue::FromDate(EncodeDate(2001, 9, 11))},
  };
  for (const auto& c : cases) {
    // The cast makes the trace print a number; a uint8_t would be streamed as a character.
    SCOPED_TRACE(static_cast<int>(c.ext));
    const auto def = Def(xBaseIII, 'E', c.width, 0, 0, c.ext);
    ASSERT_EQ(def.Width, c.width);
    const std::string bytes = Encode(def, c.value, Ctx(xBaseIII));
    const auto back = Decode(def, bytes, Ctx(xBaseIII));
    // Checked before the comparison because back is dereferenced there, and a value just written
    // must not read as NULL.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.value.AsString());
  }
  // A top-bit member cannot hold a value that needs the presence bit.
  const auto nb = Def(xBaseIII, 'E', 1, 0, 0, dbftU1_NB);
  // One byte with its top bit taken leaves 0 to 127. 200 is 0xC8 and needs that bit itself, so it
  // is refused rather than stored as another number.
  EXPECT_THROW(Encode(nb, TValue::FromInteger(200), Ctx(xBaseIII)), Exception);
}

// A value outside the field's range must raise an Exception instead of being stored as something
// else.
TEST(FieldCodec, RefusesValuesThatDoNotFit) {
  // The smallest 32-bit integer would be stored as 0, which reads as NULL.
  EXPECT_THROW(Encode(Def(xBaseVII, 'I', 4), TValue::FromInteger(INT32_MIN), Ctx(xBaseVII)),
               Exception);
  EXPECT_THROW(
      Encode(Def(xVisualFoxPro, 'I', 4), TValue::FromInteger(1ll << 40), Ctx(xVisualFoxPro)),
      Exception);
  // The day before 0001-01-01 has no four-digit year that the eight characters of a D field could
  // hold.
  EXPECT_THROW(
      Encode(Def(xBaseIII, 'D', 8), TValue::FromDate(EncodeDate(1, 1, 1) - 1), Ctx(xBaseIII)),
      Exception);
}

// The first three checks give up decimals step by step, and the last two reach the point where the
// whole part is too wide.
TEST(FieldCodec, WideNumbersAreNeverCut) {
  // Cutting a number to its first width characters would store another number: a float
  // gives up decimals first, and a number that still does not fit is refused.
  EXPECT_EQ(Encode(Def(xBaseIII, 'N', 5, 2), TValue::FromFloat(123.45), Ctx(xBaseIII)), "123.5");
  // The sign uses a column too: with two decimals the text has six characters, with one it is
  // -12.3 and fits in five.
  EXPECT_EQ(Encode(Def(xBaseIII, 'N', 5, 2), TValue::FromFloat(-12.345), Ctx(xBaseIII)), "-12.3");
  // Five digits fill the field, so both the decimals and the point are dropped.
  EXPECT_EQ(Encode(Def(xBaseIII, 'N', 5, 2), TValue::FromFloat(12345.4), Ctx(xBaseIII)), "12345");
  // Written as try and catch because the message is checked as well as the exception type.
  try {
    Encode(Def(xBaseIII, 'N', 5), TValue::FromInteger(123456), Ctx(xBaseIII));
    // Reached only when Encode returned without throwing.
    FAIL() << "a six-digit number was stored in N(5)";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("does not fit"), std::string::npos) << e.what();
  }
  // Even without decimals this needs six digits, so dropping them cannot help.
  EXPECT_THROW(Encode(Def(xBaseIII, 'N', 5, 2), TValue::FromFloat(123456.7), Ctx(xBaseIII)),
               Exception);
}

// A cleared field must hold the bytes that decode as NULL for its type: zeros for the binary
// xBaseVII types, blanks for N, D and L. C has no such mark and simply becomes blank. Visual
// FoxPro uses null bits instead, which the next test covers.
TEST(FieldCodec, ClearingFollowsTheDialect) {
  struct TCase {
    xBaseVersion dialect;
    char type;
    int len;
    std::string expect;
  };
  const std::vector<TCase> cases = {
      {xBaseVII, 'I', 4, std::string(4, '\0')},
      {xBaseVII, 'O', 8, std::string(8, '\0')},
      {xBaseVII, '@', 8, std::string(8, '\0')},
      {xBaseIII, 'N', 5, "     "},
      {xBaseIII, 'D', 8, "        "},
      {xBaseIII, 'L', 1, " "},
      {xBaseIII, 'C', 3, "   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.type));
    const auto def = Def(c.dialect, c.type, c.len);
    // Filled with 'x', a value none of the rows expects, so a byte that ClearField skips is
    // noticed.
    std::string rec(static_cast<size_t>(1 + def.Width), 'x');
    ClearField(def, reinterpret_cast<uint8_t*>(rec.data()), Ctx(c.dialect));
    EXPECT_EQ(Hex(rec.substr(1)), Hex(c.expect));
    // The deletion byte lies outside the field and must survive the clearing.
    EXPECT_EQ(rec[0], 'x');
  }
}

// Record: deletion byte, A C(3) nullable, B N(4) nullable, C I, _NULLFLAGS(1).
TEST(FieldCodec, VisualFoxProNullBits) {
  TDBFFieldDefs defs;
  defs.Dialect = xVisualFoxPro;
  auto add = [&](char type, int len, uint8_t flags, int offset, int bit) {
    auto& d = defs.Add();
    d.field_type = type;
    d.len = len;
    d.FieldFlag = flags;
    d.Offset = offset;
    d.Width = FieldWidth(d, xVisualFoxPro);
    d.NullBit = bit;
    return &d;
  };
  // Bit 0 is mask 0x01 for the C field and bit 1 is mask 0x02 for the N field. The offsets follow
  // from the widths: 1, 1 + 3 = 4, 4 + 4 = 8 and 8 + 4 = 12.
  add('C', 3, dbf::kFlagCanStoreNull, 1, 0);
  add('N', 4, dbf::kFlagCanStoreNull, 4, 1);
  add('I', 4, 0, 8, -1);
  auto* nf = add('0', 1, dbf::kFlagSystem | dbf::kFlagBinaryColumn, 12, -1);
  nf->Name = "_NULLFLAGS";
  TCodecContext ctx = Ctx(xVisualFoxPro);
  // The codec locates the null bits through the context, so these two values must match the offset
  // and length of the type 0 field added above.
  ctx.null_flags_offset = 12;
  ctx.null_flags_length = 1;

  // Thirteen bytes are the deletion byte plus widths 3, 4, 4 and 1.
  std::vector<uint8_t> rec(13, 'x');
  InitBlankRecord(defs, rec.data(), 13, xVisualFoxPro);
  // A blank record starts with all eight bits set, including the six that belong to no field.
  EXPECT_EQ(rec[12], 0xFF);
  EXPECT_EQ(Hex(std::string(rec.begin() + 8, rec.begin() + 12)), "00 00 00 00");
  TValue v;
  EXPECT_FALSE(DecodeField(defs[0], rec.data(), ctx, v));
  EXPECT_FALSE(DecodeField(defs[1], rec.data(), ctx, v));

  EncodeField(defs[1], rec.data(), ctx, TValue::FromInteger(42));
  // 0xFF without mask 0x02 is 0xFD. Writing a value has to clear the field's own bit, or the value
  // would still read as NULL.
  EXPECT_EQ(rec[12], 0xFD);  // bit 1 cleared
  ASSERT_TRUE(DecodeField(defs[1], rec.data(), ctx, v));
  EXPECT_EQ(v.AsInteger(), 42);
  // The other nullable field keeps its bit, so it is still NULL.
  EXPECT_FALSE(DecodeField(defs[0], rec.data(), ctx, v));

  // Clearing sets the bit back and leaves the bytes as they were.
  ClearField(defs[1], rec.data(), ctx);
  EXPECT_EQ(rec[12], 0xFF);
  // The old digits remain in the record, so from here on only the bit says that the field is NULL.
  EXPECT_EQ(std::string(rec.begin() + 4, rec.begin() + 8), "  42");
  EXPECT_FALSE(DecodeField(defs[1], rec.data(), ctx, v));
}

// A memo pointer is binary in Visual FoxPro and text in xBaseIII, so both forms are read.
TEST(FieldCodec, MemoPointers) {
  auto vfp = Def(xVisualFoxPro, 'M', 4);
  std::string rec = " " + H("00 01 00 00");
  // Read with the low byte first, 00 01 00 00 is 1 * 256; the opposite order would give 65536.
  EXPECT_EQ(GetMemoPointer(vfp, reinterpret_cast<const uint8_t*>(rec.data()), xVisualFoxPro), 256u);
  auto d3 = Def(xBaseIII, 'M', 10);
  // Eight blanks and two digits fill the ten-character pointer, and the line after adds the
  // deletion byte in front.
  std::string r3 = "        17";
  r3 = " " + r3;
  EXPECT_EQ(GetMemoPointer(d3, reinterpret_cast<const uint8_t*>(r3.data()), xBaseIII), 17u);
  // Pointer 0 is written as ten blanks, not as the digit 0.
  SetMemoPointer(d3, reinterpret_cast<uint8_t*>(r3.data()), xBaseIII, 0);
  EXPECT_EQ(r3.substr(1), std::string(10, ' '));
}

}  // namespace
