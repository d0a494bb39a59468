// Decoding and encoding of every DBF field type.
#include "engine/field_codec.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "dataset/date_time.h"
#include "platform/exception.h"

namespace {

// Converts between the raw bytes of a table record and typed values, one field at a time.
// DecodeField and EncodeField dispatch on the field's type letter to helpers that come in read and
// write pairs, so a layout change on one side needs the same change on the other. A false result
// from decoding stands for NULL, and encoding a null value goes through ClearField. For Visual
// FoxPro, null and varlength bits live in a shared flags area of the record, located by the codec
// context. InitBlankRecord prepares a fresh record whose flag bits are set before values are
// encoded into it.
constexpr int64_t kJulianDelta = 1'721'425;  // Julian day of 0001-01-01 minus 1

bool AllBytes(const uint8_t* p, int n, uint8_t b) {
  for (int i = 0; i < n; ++i)
    if (p[i] != b) return false;
  return true;
}

// The bits are copied with memcpy because reading them through a cast pointer would break the
// aliasing rules of the language.
double BitsToDouble(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}
uint64_t DoubleToBits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}
float BitsToFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}
uint32_t FloatToBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Walks from the last byte down so that the first byte ends up lowest: the bytes 34 12 give
// 0x1234. n may be at most 8, or the leading bytes are shifted out.
uint64_t GetLE(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
// Stores just the low n bytes. Negative numbers cast to unsigned therefore keep their two's
// complement form: -2 in two bytes becomes FE FF, which SignExtend turns back into -2.
void PutLE(uint8_t* p, int n, uint64_t v) {
  for (int i = 0; i < n; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}
// Flipping the sign bit and then subtracting it spreads the sign upwards. For one byte 0xFF, the
// xor with 0x80 gives 0x7F, and 0x7F - 0x80 is -1; 0x05 becomes 0x85 and then 5 again. Eight bytes
// return early because a shift by 64 bits is undefined.
int64_t SignExtend(uint64_t v, int bytes) {
  if (bytes >= 8) return static_cast<int64_t>(v);
  const uint64_t sign = uint64_t{1} << (bytes * 8 - 1);
  const uint64_t mask = (uint64_t{1} << (bytes * 8)) - 1;
  v &= mask;
  return static_cast<int64_t>((v ^ sign) - sign);
}

// Six-byte real (Pascal Real48): exponent byte, 39-bit mantissa, sign bit.
double Real48ToDouble(const uint8_t* p) {
  // A zero exponent byte means the value 0, whatever the mantissa bytes hold.
  if (p[0] == 0) return 0.0;
  // The exponent is biased by 129 because the mantissa is taken as 1.x with an implied leading 1.
  // For 1.5 the exponent byte is 129 and bit 38 is set: (1 + 0.5) * 2^0.
  const double exponent = static_cast<double>(p[0]) - 129.0;
  double mantissa = 1.0;
  uint64_t bits = GetLE(p + 1, 5);
  const bool negative = bits & (uint64_t{1} << 39);
  bits &= (uint64_t{1} << 39) - 1;
  mantissa += static_cast<double>(bits) / static_cast<double>(uint64_t{1} << 39);
  const double v = std::ldexp(mantissa, static_cast<int>(exponent));
  return negative ? -v : v;
}
void DoubleToReal48(double v, uint8_t* p) {
  std::memset(p, 0, 6);
  // The six zero bytes just written are already the stored form of 0, so nothing more is needed
  // here.
  if (v == 0 || !std::isfinite(v)) return;
  int exp;
  double m = std::frexp(std::fabs(v), &exp);  // m in [0.5, 1)
  // frexp gives a mantissa from 0.5 up to 1, while the format wants the fraction of 1.x. Doubling
  // and dropping the leading 1 does this, with one taken off the exponent. For 1.5, frexp gives
  // 0.75 and exponent 1, which become the fraction 0.5 and exponent 0.
  m = m * 2 - 1;
  exp -= 1;
  if (exp + 129 <= 0 || exp + 129 > 255) return;
  uint64_t bits = static_cast<uint64_t>(std::llround(m * static_cast<double>(uint64_t{1} << 39)));
  // Rounding can carry a fraction just below 1 up to 2^39, which would land on the sign bit. The
  // carry moves into the exponent and leaves a zero fraction.
  if (bits >> 39) {
    bits = 0;
    ++exp;
  }
  if (v < 0) bits |= uint64_t{1} << 39;
  p[0] = static_cast<uint8_t>(exp + 129);
  PutLE(p + 1, 5, bits);
}

// 80-bit extended precision.
double Extended80ToDouble(const uint8_t* p) {
  const uint64_t mant = GetLE(p, 8);
  const int se = static_cast<int>(GetLE(p + 8, 2));
  const bool negative = se & 0x8000;
  const int e = se & 0x7FFF;
  if (e == 0 && mant == 0) return negative ? -0.0 : 0.0;
  if (e == 0x7FFF) return negative ? -HUGE_VAL : HUGE_VAL;
  // This format stores its leading 1 explicitly, so the mantissa is an integer scaled by 2^63. For
  // 1.0 it is 2^63 with exponent 16383, and the two offsets cancel to 2^63 * 2^-63.
  const double v = std::ldexp(static_cast<double>(mant), e - 16383 - 63);
  return negative ? -v : v;
}
void DoubleToExtended80(double v, uint8_t* p) {
  std::memset(p, 0, 10);
  if (v == 0 || !std::isfinite(v)) return;
  int exp;
  const double m = std::frexp(std::fabs(v), &exp);  // [0.5,1)
  // Scaling by 2^64 puts the mantissa between 2^63 and 2^64, so the explicit leading bit is set.
  // Nothing is rounded, since a double has just 53 significant bits. For 1.0, m is 0.5 and exp is
  // 1, giving 2^63 and a stored exponent of 16383.
  const uint64_t mant = static_cast<uint64_t>(std::ldexp(m, 64));
  PutLE(p, 8, mant);
  PutLE(p + 8, 2, static_cast<uint64_t>((exp - 1 + 16383) | (v < 0 ? 0x8000 : 0)));
}

// Packed BCD of 34 bytes: precision, sign bit (0x80) + decimal places, 32 bytes of nibbles.
double BcdToDouble(const uint8_t* p) {
  // The digit count is capped at 64, the number of nibbles in 32 bytes, so a damaged count cannot
  // lead the loop past the field.
  const int precision = std::min<int>(p[0], 64);
  const int places = p[1] & 0x3F;
  double v = 0;
  for (int i = 0; i < precision; ++i) {
    const uint8_t byte = p[2 + i / 2];
    // The high nibble comes first. With precision 4, places 2 and the bytes 12 34, the loop builds
    // 1234 and the division below gives 12.34. A nibble above 9 counts as 0.
    const int digit = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
    v = v * 10 + (digit > 9 ? 0 : digit);
  }
  v /= std::pow(10.0, places);
  return (p[1] & 0x80) ? -v : v;
}
void DoubleToBcd(double v, int places, uint8_t* p) {
  std::memset(p, 0, 34);
  char buf[80];
  places = std::clamp(places, 0, 30);
  // The sign is kept out of the digits and goes into p[1]. -12.34 with two places gives the text
  // 12.34, the digits 1234, a count of 4, a second byte of 0x82 and the nibbles 12 34.
  std::snprintf(buf, sizeof buf, "%.*f", places, std::fabs(v));
  std::string digits;
  for (const char* c = buf; *c; ++c)
    if (*c >= '0' && *c <= '9') digits += *c;
  while (digits.size() > static_cast<size_t>(places) + 1 && digits[0] == '0') digits.erase(0, 1);
  // This also covers texts too long for buf: what snprintf leaves of them still has more than 64
  // digits, so a cut number is refused and not stored.
  if (digits.size() > 64) throw Exception("Value does not fit a BCD field");
  p[0] = static_cast<uint8_t>(digits.size());
  p[1] = static_cast<uint8_t>(places | (v < 0 ? 0x80 : 0));
  for (size_t i = 0; i < digits.size(); ++i) {
    const uint8_t d = static_cast<uint8_t>(digits[i] - '0');
    p[2 + i / 2] |= i % 2 == 0 ? static_cast<uint8_t>(d << 4) : d;
  }
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Accepts leading blanks, one optional sign and then digits up to the very end of the field; a
// trailing blank or a lone sign makes it fail. On failure out stays unset, and DecodeField reports
// the field as NULL.
bool ParseIntegerField(const uint8_t* p, int w, int64_t& out) {
  int i = 0;
  while (i < w && p[i] == ' ') ++i;
  if (i == w) return false;
  bool negative = false;
  if (p[i] == '-' || p[i] == '+') {
    negative = p[i] == '-';
    ++i;
  }
  if (i == w) return false;
  uint64_t v = 0;
  for (; i < w; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(p[i] - '0');
    // Tests before multiplying, so v cannot pass INT64_MAX and the negation below cannot overflow.
    // With v = 922337203685477580, a next digit of 7 is accepted and 8 is refused.
    if (v > (static_cast<uint64_t>(INT64_MAX) - digit) / 10) return false;
    v = v * 10 + digit;
  }
  out = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

// Text counts up to the first zero byte, and a blank field fails at once. If the text does not
// parse to a finite number as it stands, it is tried again with commas turned into points, so 12,5
// gets a second try as 12.5.
bool ParseFloatField(const uint8_t* p, int w, double& out) {
  std::string t(reinterpret_cast<const char*>(p), static_cast<size_t>(w));
  const size_t nul = t.find('\0');
  if (nul != std::string::npos) t.resize(nul);
  if (t.find_first_not_of(' ') == std::string::npos) return false;
  if (TextToFloat(t, out) && std::isfinite(out)) return true;
  for (auto& c : t)
    if (c == ',') c = '.';
  return TextToFloat(t, out) && std::isfinite(out);
}

// Reads eight digits as YYYYMMDD, so 20240229 splits into 2024, 2 and 29. A blank date already
// fails the digit test, and an impossible one such as 20230229 fails IsValidDate. In both cases
// serial is left alone.
bool DecodeDateDigits(const uint8_t* p, double& serial) {
  for (int i = 0; i < 8; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  auto num = [p](int from, int n) {
    int v = 0;
    for (int i = from; i < from + n; ++i) v = v * 10 + (p[i] - '0');
    return v;
  };
  const int y = num(0, 4), m = num(4, 2), d = num(6, 2);
  if (!IsValidDate(y, m, d)) return false;
  serial = EncodeDate(y, m, d);
  return true;
}

// The text must not be longer than w, because the copy would then start before dst. Callers have
// to check the length first.
void RightAlign(uint8_t* dst, int w, const std::string& text) {
  std::memset(dst, ' ', static_cast<size_t>(w));
  std::memcpy(dst + (w - static_cast<int>(text.size())), text.data(), text.size());
}

// Shared exit for values a field cannot hold. It does not return, so code after a failed range
// check can rely on the range.
[[noreturn]] void DoesNotFit(const TDBFFieldDef& def, const std::string& text) {
  throw EConvertError(EConvertError::ckDoesNotFit, text, def.Name, def.Width,
                      "Value " + text + " does not fit field " + def.Name + " (width " +
                          std::to_string(def.Width) + ")");
}

void EncodeNumber(const TDBFFieldDef& def, uint8_t* dst, const TValue& value) {
  const int w = def.Width;
  // Without decimals the value goes through a 64-bit integer and not a double, so large whole
  // numbers keep all their digits. Both paths check the length before they write, so a refused
  // value leaves the old bytes in place.
  if (def.dec == 0) {
    const std::string text = std::to_string(value.AsInteger());
    if (static_cast<int>(text.size()) > w) DoesNotFit(def, text);
    RightAlign(dst, w, text);
    return;
  }
  const double v = value.AsFloat();
  if (!std::isfinite(v)) DoesNotFit(def, FloatToText(v));
  // Fewer decimals rather than a cut-off number when the value is wide.
  for (int dec = std::min(def.dec, 30); dec >= 0; --dec) {
    // The text of "%.*f" (exactly rounded either way), without printf's cost per record.
    char buf[400];
    // Each pass drops one decimal and rounds the original value afresh. With width 7 and 3
    // decimals, 12345.678 is tried as 12345.678 and 12345.68, and then fits as 12345.7. The buffer
    // has room for the longest double, 309 digits before the point plus sign, point and 30
    // decimals. to_chars writes no terminator, hence r.ptr as the end.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, dec);
    const std::string text(buf, r.ptr);
    if (static_cast<int>(text.size()) <= w) {
      RightAlign(dst, w, text);
      return;
    }
  }
  DoesNotFit(def, FloatToText(v));
}

void DateToDigits(const TDBFFieldDef& def, double serial, uint8_t* dst) {
  int y, m, d;
  DecodeDate(serial, y, m, d);
  // Years outside 1 to 9999 would not print as exactly four digits, and the copy below takes just
  // eight characters.
  if (y < 1 || y > 9999) DoesNotFit(def, FormatIsoDate(serial));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  std::memcpy(dst, buf, 8);
}

int32_t CheckedInt32(const TDBFFieldDef& def, int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) DoesNotFit(def, std::to_string(v));
  return static_cast<int32_t>(v);
}

// Splits into whole days and a rounded rest, so the serial is built from whole milliseconds. For
// 129600000 ms the day is 1 and the rest 43200000, which is noon of 0001-01-01.
double TimestampMsToSerial(double ms) {
  if (!std::isfinite(ms)) return 0;
  const double day = std::floor(ms / static_cast<double>(kMsPerDay));
  const int64_t day_number = static_cast<int64_t>(day);
  const int64_t rest = std::llround(ms - day * static_cast<double>(kMsPerDay));
  return DayAndMsToSerial(day_number, rest);
}

// ---- E subtypes ------------------------------------------------------------------

bool DecodeExtended(const TDBFFieldDef& def, const uint8_t* p, const TCodecContext& ctx,
                    TValue& out) {
  // The high bit of the subtype byte is masked off, so the switch below and EncodeExtended see the
  // same codes with or without it.
  const uint8_t t = def.extend_type & 0x7F;
  const TExtPresence presence = ExtendedPresence(t);
  int w = def.Width;
  // Fields of this kind start with a byte that must be 1 for a value to be present. Anything else,
  // such as the blank ClearField writes, reads as NULL. From here on p and w describe the value
  // alone.
  if (presence == TExtPresence::FlagByte) {
    if (p[0] != 0x01) return false;
    ++p;
    --w;
  }
  // A copy of the value bytes with the presence bit masked off.
  uint8_t v[64] = {};
  const int n = std::min(w, 64);
  // The copy lets the presence bit be cleared without touching the record, and its zero filling
  // keeps fixed-size reads inside v when the field is narrow. Text subtypes read from p instead,
  // since they can be longer than 64 bytes.
  std::memcpy(v, p, static_cast<size_t>(n));
  if (presence == TExtPresence::TopBit) {
    // The highest bit of the last byte is the presence mark, not part of the number. A stored 0x85
    // in a one-byte field reads as 5, while 0x05 reads as NULL.
    if (!(v[n - 1] & 0x80)) return false;
    v[n - 1] &= 0x7F;
  }
  switch (t) {
    case dbftS1:
    case dbftS1_N:
      out = TValue::FromInteger(SignExtend(v[0], 1));
      return true;
    case dbftU1:
    case dbftU1_N:
    case dbftU1_NB:
      out = TValue::FromInteger(v[0]);
      return true;
    case dbftS2:
    case dbftS2_N:
      out = TValue::FromInteger(SignExtend(GetLE(v, 2), 2));
      return true;
    case dbftU2:
    case dbftU2_N:
    case dbftU2_NB:
      out = TValue::FromInteger(static_cast<int64_t>(GetLE(v, 2)));
      return true;
    case dbftS4:
    case dbftS4_N:
      out = TValue::FromInteger(SignExtend(GetLE(v, 4), 4));
      return true;
    case dbftU4:
    case dbftU4_N:
    case dbftU4_NB:
      out = TValue::FromInteger(static_cast<int64_t>(GetLE(v, 4)));
      return true;
    case dbftS8:
    case dbftS8_N:
      out = TValue::FromInteger(SignExtend(GetLE(v, 8), 8));
      return true;
    case dbftR4:
    case dbftR4_N:
    case dbftR4_NB:
      out = TValue::FromFloat(BitsToFloat(static_cast<uint32_t>(GetLE(v, 4))));
      return true;
    case dbftR6:
    case dbftR6_N:
    case dbftR6_NB:
      out = TValue::FromFloat(Real48ToDouble(v));
      return true;
    case dbftR8:
    case dbftR8_N:
    case dbftR8_NB:
      out = TValue::FromFloat(BitsToDouble(GetLE(v, 8)));
      return true;
    case dbftR10:
    case dbftR10_N:
      out = TValue::FromFloat(Extended80ToDouble(v));
      return true;
    case dbftCurrency:
    case dbftCurrency_N:
    case dbftCurrency_NB:
      out = TValue::FromCurrencyScaled(static_cast<int64_t>(GetLE(v, 8)));
      return true;
    case dbftBCD:
      out = TValue::FromFloat(BcdToDouble(v));
      return true;
    case dbftD1:
    case dbftD1_N:
    case dbftD1_NB:  // TDateTime serial
      out = TValue::FromDateTime(BitsToDouble(GetLE(v, 8)));
      return true;
    case dbftD2:
    case dbftD2_N:
    case dbftD2_NB: {  // milliseconds, 0001-01-01 = day 1
      const double ms = BitsToDouble(GetLE(v, 8));
      if (!std::isfinite(ms) || ms < 0 || ms > 4e14) return false;  // beyond 9999-12-31
      out = TValue::FromDateTime(TimestampMsToSerial(ms));
      return true;
    }
    case dbftD3:
    case dbftD3_N:
    case dbftD3_NB: {  // seconds, 0001-01-01 = day 1
      const int64_t secs = static_cast<int64_t>(GetLE(v, 6));
      // Day and time of day are separated before conversion: 90000 seconds are day 1 and 3600
      // seconds, passed on as 3600000 ms.
      out = TValue::FromDateTime(DayAndMsToSerial(secs / 86400, secs % 86400 * 1000));
      return true;
    }
    case dbftDate:
    case dbftDate_N:
    case dbftDate_NB: {  // day number, 0001-01-01 = 1
      const int64_t day = SignExtend(GetLE(v, 4), 4);
      // The stored number counts from 0001-01-01, and kDateDelta moves it to the zero day of the
      // serial.
      out = TValue::FromDate(static_cast<double>(day - kDateDelta));
      return true;
    }
    case dbftTime:
    case dbftTime_N:
    case dbftTime_NB: {  // milliseconds of the day
      const int64_t ms = SignExtend(GetLE(v, 4), 4);
      out = TValue::FromTime(static_cast<double>(ms) / static_cast<double>(kMsPerDay));
      return true;
    }
    case dbftString:
    case dbftString_N: {
      // The stored length is not taken at its word: it is limited to the bytes after the two-byte
      // count, and a width below 2 yields an empty text.
      const int len = std::min<int>(static_cast<int>(dbf::GetU16(p)), w - 2);
      std::string s(reinterpret_cast<const char*>(p + 2), static_cast<size_t>(std::max(len, 0)));
      if (ctx.oem) OemToAnsi(ctx.pair, s);
      out = TValue::FromString(std::move(s));
      return true;
    }
    case dbftFixedChar: {
      std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(w));
      const size_t nul = s.find('\0');
      if (nul != std::string::npos) s.resize(nul);
      if (ctx.oem) OemToAnsi(ctx.pair, s);
      out = TValue::FromString(std::move(s));
      return true;
    }
    case dbftWideString: {  // 16-bit character count, UTF-16LE text
      const int chars = std::min<int>(static_cast<int>(dbf::GetU16(p)), (w - 2) / 2);
      std::string s;
      for (int i = 0; i < chars; ++i) {
        const unsigned c = dbf::GetU16(p + 2 + 2 * i);
        // The result is a byte string, so just ASCII units carry over; each unit from 0x80 up
        // becomes one question mark.
        s += c < 0x80 ? static_cast<char>(c) : '?';
      }
      out = TValue::FromString(std::move(s));
      return true;
    }
    default:
      return false;
  }
}

// How many bytes of `text` fit in `room` without cutting a character of a double-byte code
// page in two (a lone lead byte would stay at the end of the field).
size_t FittingLength(const std::string& text, size_t room, const TCodecContext& ctx) {
  if (text.size() <= room) return text.size();
  // The lead bytes must be those of the code page the text is in at this point, so with OEM tables
  // the conversion has to come before this call.
  const std::array<bool, 256> lead = LeadBytes(ctx.oem ? ctx.pair.oem : ctx.pair.ansi);
  size_t end = 0;
  // The walk starts at the front because a byte can be told as a lead byte only from what precedes
  // it. For two double-byte characters and a room of 3, end reaches 2, the next step would need 4,
  // and 2 is returned. The result can thus be one less than room.
  while (end < room) {
    const size_t next = end + (lead[static_cast<uint8_t>(text[end])] ? 2 : 1);
    if (next > room) break;
    end = next;
  }
  return end;
}

// Counterpart of DecodeExtended: writes the presence byte or bit, clears the value bytes and
// stores the value by subtype. Subtypes without a case here, such as those kept in a memo file,
// raise an exception.
void EncodeExtended(const TDBFFieldDef& def, uint8_t* p, const TCodecContext& ctx,
                    const TValue& value) {
  const uint8_t t = def.extend_type & 0x7F;
  const TExtPresence presence = ExtendedPresence(t);
  int w = def.Width;
  if (presence == TExtPresence::FlagByte) {
    p[0] = 0x01;
    ++p;
    --w;
  }
  std::memset(p, 0, static_cast<size_t>(w));
  // The limits are checked on the 64-bit value before PutLE cuts it to size, so 300 for a one-byte
  // field is refused and not stored as 44.
  auto put_int = [&](int bytes, int64_t lo, int64_t hi) {
    const int64_t v = value.AsInteger();
    if (v < lo || v > hi) DoesNotFit(def, std::to_string(v));
    PutLE(p, bytes, static_cast<uint64_t>(v));
  };
  switch (t) {
    case dbftS1:
    case dbftS1_N:
      put_int(1, -128, 127);
      break;
    case dbftU1:
    case dbftU1_N:
      put_int(1, 0, 255);
      break;
    case dbftU1_NB:
      // Half the usual range, because the top bit of the last byte is needed for the presence
      // mark. The two-byte and four-byte variants below are limited in the same way.
      put_int(1, 0, 127);
      break;
    case dbftS2:
    case dbftS2_N:
      put_int(2, INT16_MIN, INT16_MAX);
      break;
    case dbftU2:
    case dbftU2_N:
      put_int(2, 0, UINT16_MAX);
      break;
    case dbftU2_NB:
      put_int(2, 0, 0x7FFF);
      break;
    case dbftS4:
    case dbftS4_N:
      put_int(4, INT32_MIN, INT32_MAX);
      break;
    case dbftU4:
    case dbftU4_N:
      put_int(4, 0, UINT32_MAX);
      break;
    case dbftU4_NB:
      put_int(4, 0, 0x7FFFFFFF);
      break;
    case dbftS8:
    case dbftS8_N:
      put_int(8, INT64_MIN, INT64_MAX);
      break;
    case dbftR4:
    case dbftR4_N:
    case dbftR4_NB:
      PutLE(p, 4, FloatToBits(static_cast<float>(value.AsFloat())));
      break;
    case dbftR6:
    case dbftR6_N:
    case dbftR6_NB:
      DoubleToReal48(value.AsFloat(), p);
      break;
    case dbftR8:
    case dbftR8_N:
    case dbftR8_NB:
      PutLE(p, 8, DoubleToBits(value.AsFloat()));
      break;
    case dbftR10:
    case dbftR10_N:
      DoubleToExtended80(value.AsFloat(), p);
      break;
    case dbftCurrency:
    case dbftCurrency_N:
    case dbftCurrency_NB:
      PutLE(p, 8, static_cast<uint64_t>(value.AsCurrencyScaled()));
      break;
    case dbftBCD:
      DoubleToBcd(value.AsFloat(), def.dec, p);
      break;
    case dbftD1:
    case dbftD1_N:
    case dbftD1_NB:
      PutLE(p, 8, DoubleToBits(value.AsDateTime()));
      break;
    case dbftD2:
    case dbftD2_N:
    case dbftD2_NB: {
      int64_t day, ms;
      SerialToDayAndMs(value.AsDateTime(), day, ms);
      // The day number is not reduced by one, since the reader takes day 1 as 0001-01-01. Midnight
      // of that date is stored as one full day of milliseconds.
      PutLE(p, 8, DoubleToBits(static_cast<double>(day * kMsPerDay + ms)));
      break;
    }
    case dbftD3:
    case dbftD3_N:
    case dbftD3_NB: {
      int64_t day, ms;
      SerialToDayAndMs(value.AsDateTime(), day, ms);
      // The integer division drops the fraction of a second, so a time read back can be up to 999
      // ms earlier than the one stored.
      PutLE(p, 6, static_cast<uint64_t>(day * 86400 + ms / 1000));
      break;
    }
    case dbftDate:
    case dbftDate_N:
    case dbftDate_NB: {
      int64_t day, ms;
      SerialToDayAndMs(value.AsDateTime(), day, ms);
      PutLE(p, 4, static_cast<uint64_t>(day));
      break;
    }
    case dbftTime:
    case dbftTime_N:
    case dbftTime_NB: {
      int64_t day, ms;
      SerialToDayAndMs(value.AsDateTime(), day, ms);
      PutLE(p, 4, static_cast<uint64_t>(ms));
      break;
    }
    case dbftString:
    case dbftString_N:
    case dbftFixedChar: {
      std::string s = value.AsString();
      if (ctx.oem) AnsiToOem(ctx.pair, s);
      // A fixed text keeps its last byte zero, which ends the text when it is read; the other kind
      // gives two bytes to its length. The length is stored after conversion and cutting, so it
      // counts the bytes actually in the field.
      const size_t room = static_cast<size_t>(t == dbftFixedChar ? w - 1 : w - 2);
      s.resize(FittingLength(s, room, ctx));
      if (t == dbftFixedChar) {
        std::memcpy(p, s.data(), s.size());
      } else {
        dbf::PutU16(p, static_cast<uint16_t>(s.size()));
        std::memcpy(p + 2, s.data(), s.size());
      }
      break;
    }
    case dbftWideString: {
      const std::string s = value.AsString();
      // Two bytes hold the count and at least two zero bytes stay at the end. A width of 22 takes
      // at most 9 characters: 2 + 18 bytes, with 2 left over.
      const size_t chars = std::min(s.size(), static_cast<size_t>((w - 4) / 2));
      dbf::PutU16(p, static_cast<uint16_t>(chars));
      for (size_t i = 0; i < chars; ++i) dbf::PutU16(p + 2 + 2 * i, static_cast<uint8_t>(s[i]));
      break;
    }
    default:
      throw Exception("Field " + def.Name + " cannot hold a value of this kind");
  }
  if (presence == TExtPresence::TopBit) {
    // The value must leave the presence bit free. A negative double filling the field has its sign
    // there, and once masked off it would read back as positive, so it is refused.
    if (p[w - 1] & 0x80) DoesNotFit(def, value.AsString());
    p[w - 1] |= 0x80;
  }
}

// ---- _NullFlags bits ---------------------------------------------------------------

bool FlagBit(int bit, const uint8_t* record, const TCodecContext& ctx) {
  if (bit < 0 || ctx.null_flags_offset < 0 || bit / 8 >= ctx.null_flags_length) return false;
  return record[ctx.null_flags_offset + bit / 8] & (1u << (bit % 8));
}

// Ignores the same bit numbers that FlagBit reads as unset, so a field without a bit can be passed
// in. Neighbouring bits belong to other fields and are kept.
void PutFlagBit(int bit, uint8_t* record, const TCodecContext& ctx, bool on) {
  if (bit < 0 || ctx.null_flags_offset < 0 || bit / 8 >= ctx.null_flags_length) return;
  uint8_t& b = record[ctx.null_flags_offset + bit / 8];
  const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
  b = on ? static_cast<uint8_t>(b | mask) : static_cast<uint8_t>(b & ~mask);
}

// ---- V and Q: values of variable length ------------------------------------------

bool DecodeVarLength(const TDBFFieldDef& def, const uint8_t* record, const TCodecContext& ctx,
                     TValue& out) {
  const uint8_t* p = record + def.Offset;
  const int w = def.Width;
  int n = w;
  // A set bit means the value is shorter than the field and its length is in the last byte;
  // otherwise the value takes the full width. With width 10, abc is stored as three letters, six
  // zeros and a 3.
  if (FlagBit(def.VarLengthBit, record, ctx)) {
    n = p[w - 1];
    // A length equal to the width is wrong too, as the last byte is taken by the length itself.
    // Such a record raises an exception instead of returning made-up text.
    if (n >= w)
      throw Exception("Field " + def.Name + " is damaged: its length byte says " +
                      std::to_string(n) + ", the field holds at most " + std::to_string(w - 1));
  }
  std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
  // Binary contents skip the code page conversion, which would change their bytes. EncodeVarLength
  // makes the same distinction.
  if (def.field_type == 'Q' || def.BinaryColumn()) {
    out = TValue::FromBlob(std::move(s));
    return true;
  }
  if (ctx.oem) OemToAnsi(ctx.pair, s);
  out = TValue::FromString(std::move(s));
  return true;
}

// A value as long as the field fills it; a shorter one is followed by zeros up to the
// last byte, which holds its length, and sets the varlength bit. Longer values are cut.
void EncodeVarLength(const TDBFFieldDef& def, uint8_t* record, const TCodecContext& ctx,
                     const TValue& value) {
  uint8_t* p = record + def.Offset;
  const size_t w = static_cast<size_t>(def.Width);
  std::string s = value.AsString();
  const bool text = def.field_type == 'V' && !def.BinaryColumn();
  if (text && ctx.oem) AnsiToOem(ctx.pair, s);
  s.resize(text ? FittingLength(s, w, ctx) : std::min(s.size(), w));
  std::memset(p, 0, w);
  std::memcpy(p, s.data(), s.size());
  // Tested after the cut, because avoiding half a character can shorten a value that filled the
  // field. If the tenth byte of a ten-byte field would be a lone lead byte, 9 bytes are kept, the
  // last byte becomes 9 and the bit is set. A full value must clear the bit, or its last character
  // would be read as a length.
  const bool shorter = s.size() < w;
  if (shorter) p[w - 1] = static_cast<uint8_t>(s.size());
  PutFlagBit(def.VarLengthBit, record, ctx, shorter);
}

// The empty value: no bytes, length 0.
void ClearVarLength(const TDBFFieldDef& def, uint8_t* record, const TCodecContext& ctx) {
  std::memset(record + def.Offset, 0, static_cast<size_t>(def.Width));
  PutFlagBit(def.VarLengthBit, record, ctx, true);
}

}  // namespace

bool NullFlagsBit(int bit, const uint8_t* record, const TCodecContext& ctx) {
  return FlagBit(bit, record, ctx);
}

void SetNullFlagsBit(int bit, uint8_t* record, const TCodecContext& ctx, bool on) {
  PutFlagBit(bit, record, ctx, on);
}

bool IsNullBitSet(const TDBFFieldDef& def, const uint8_t* record, const TCodecContext& ctx) {
  return FlagBit(def.NullBit, record, ctx);
}

void SetNullBit(const TDBFFieldDef& def, uint8_t* record, const TCodecContext& ctx, bool on) {
  PutFlagBit(def.NullBit, record, ctx, on);
}

// ---- memo pointers ---------------------------------------------------------------

bool IsMemoPointerField(const TDBFFieldDef& def, xBaseVersion dialect) {
  return NeedsMemoFile(def, dialect) || (def.field_type == 'P' && dialect != xVisualFoxPro);
}

// Returns 0 for no memo. Four-byte fields hold a binary block number, other widths hold digits.
// Digits that are malformed, negative or beyond 32 bits also give 0; ReadMemoPointer is the one to
// use when damage must be told apart from an empty field.
uint32_t GetMemoPointer(const TDBFFieldDef& def, const uint8_t* record, xBaseVersion dialect) {
  const uint8_t* p = record + def.Offset;
  if (def.Width == 4) {
    uint32_t v = dbf::GetU32(p);
    if (def.field_type == 'E' && ExtendedPresence(def.extend_type) == TExtPresence::TopBit) {
      if (!(v & 0x80000000u)) return 0;
      v &= 0x7FFFFFFFu;
    }
    return v;
  }
  (void)dialect;
  int64_t v = 0;
  if (!ParseIntegerField(p, def.Width, v) || v <= 0 || v > UINT32_MAX) return 0;
  return static_cast<uint32_t>(v);
}

// False means the digits are damaged, while an empty field succeeds with block 0. Unlike
// GetMemoPointer it also accepts blanks or zero bytes after the digits.
bool ReadMemoPointer(const TDBFFieldDef& def, const uint8_t* record, uint32_t& block) {
  if (def.Width == 4) {
    // The dialect has no influence on how the pointer is read, so xUnknown does here.
    block = GetMemoPointer(def, record, xUnknown);
    return true;
  }
  // Digits, right-aligned in blanks (or zero bytes) as writers of the family leave them.
  const uint8_t* p = record + def.Offset;
  int a = 0, b = def.Width;
  while (a < b && (p[a] == ' ' || p[a] == 0)) ++a;
  while (b > a && (p[b - 1] == ' ' || p[b - 1] == 0)) --b;
  uint64_t v = 0;
  for (int i = a; i < b; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + static_cast<uint64_t>(p[i] - '0');
    // Checked after each digit, so v stays small enough that the next multiplication cannot wrap
    // around 64 bits.
    if (v > UINT32_MAX) return false;
  }
  block = static_cast<uint32_t>(v);
  return true;
}

void SetMemoPointer(const TDBFFieldDef& def, uint8_t* record, xBaseVersion /*dialect*/,
                    uint32_t block) {
  uint8_t* p = record + def.Offset;
  if (def.Width == 4) {
    uint32_t v = block;
    if (def.field_type == 'E' && ExtendedPresence(def.extend_type) == TExtPresence::TopBit)
      v = block ? (block | 0x80000000u) : 0;
    dbf::PutU32(p, v);
    return;
  }
  if (block == 0) {
    std::memset(p, ' ', static_cast<size_t>(def.Width));
    return;
  }
  RightAlign(p, def.Width, std::to_string(block));
}

// ---- decode ----------------------------------------------------------------------

bool DecodeField(const TDBFFieldDef& def, const uint8_t* record, const TCodecContext& ctx,
                 TValue& out) {
  const bool vfp = ctx.dialect == xVisualFoxPro;
  // The null bit comes first because ClearField may leave the old bytes of a nullable field in
  // place; they must not be read as a value.
  if (vfp && def.CanStoreNull() && IsNullBitSet(def, record, ctx)) return false;
  const uint8_t* p = record + def.Offset;
  const int w = def.Width;
  switch (def.field_type) {
    case 'C': {
      if (vfp && def.BinaryColumn()) {
        out =
            TValue::FromBlob(std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(w)));
        return true;
      }
      const void* nul = std::memchr(p, 0, static_cast<size_t>(w));
      const size_t n =
          nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : static_cast<size_t>(w);
      std::string s(reinterpret_cast<const char*>(p), n);
      // Only with trimming on does a blank text read as NULL; without it the blanks are returned
      // as they are.
      if (ctx.trim_c) {
        s = TrimRight(std::move(s));
        if (s.empty()) return false;
      }
      if (ctx.oem) OemToAnsi(ctx.pair, s);
      out = TValue::FromString(std::move(s));
      return true;
    }
    case 'N':
    case 'F': {
      if (def.dec == 0) {
        int64_t v;
        if (!ParseIntegerField(p, w, v)) return false;
        out = TValue::FromInteger(v);
        return true;
      }
      double d;
      if (!ParseFloatField(p, w, d)) return false;
      out = TValue::FromFloat(d);
      return true;
    }
    case 'D': {
      double serial;
      if (!DecodeDateDigits(p, serial)) return false;
      out = TValue::FromDate(serial);
      return true;
    }
    case 'L':
      // Any other byte, such as a blank or a question mark, is a logical value not yet set and
      // reads as NULL.
      if (p[0] == 'T') {
        out = TValue::FromBoolean(true);
        return true;
      }
      if (p[0] == 'F') {
        out = TValue::FromBoolean(false);
        return true;
      }
      return false;
    case 'B':
      if (!vfp) return false;  // memo
      out = TValue::FromFloat(BitsToDouble(dbf::GetU64(p)));
      return true;
    case 'I':
    case '+': {
      if (vfp) {
        out = TValue::FromInteger(static_cast<int32_t>(dbf::GetU32(p)));
        return true;
      }
      // Outside Visual FoxPro the bytes are stored high byte first with the sign bit flipped, so
      // comparing bytes orders the numbers. 1 is stored as 80000001 and -1 as 7FFFFFFF; four zero
      // bytes are kept for NULL.
      const uint32_t stored = static_cast<uint32_t>(p[0]) << 24 |
                              static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
                              p[3];
      if (stored == 0) return false;
      out = TValue::FromInteger(static_cast<int32_t>(stored ^ 0x80000000u));
      return true;
    }
    case 'O': {
      if (AllBytes(p, 8, 0)) return false;
      uint64_t u = dbf::GetU64BE(p);
      // Undoes the ordering form made by EncodeField: a set top bit marks a positive number and is
      // removed, otherwise the bits were inverted. BFF0 followed by zeros becomes 3FF0 and zeros,
      // which is 1.0.
      u = (u & 0x8000000000000000ull) ? (u & 0x7FFFFFFFFFFFFFFFull) : ~u;
      out = TValue::FromFloat(BitsToDouble(u));
      return true;
    }
    case '@': {
      if (AllBytes(p, 8, 0)) return false;
      const double ms = BitsToDouble(dbf::GetU64BE(p));
      if (!std::isfinite(ms) || ms < 0 || ms > 4e14) return false;
      out = TValue::FromDateTime(TimestampMsToSerial(ms));
      return true;
    }
    case 'T': {
      if (p[0] == ' ' || AllBytes(p, 8, 0)) return false;
      const int64_t day = static_cast<int32_t>(dbf::GetU32(p)) - kJulianDelta;
      const int64_t ms = static_cast<int32_t>(dbf::GetU32(p + 4));
      // The date is stored as a Julian day followed by milliseconds. 2451545 less kJulianDelta is
      // 730120, which is 2000-01-01. Days outside years 1 to 9999 or times of a full day and more
      // read as NULL.
      if (day < 1 || day > DayNumber(9999, 12, 31) || ms < 0 || ms >= kMsPerDay) return false;
      out = TValue::FromDateTime(DayAndMsToSerial(day, ms));
      return true;
    }
    case 'Y':
      out = TValue::FromCurrencyScaled(static_cast<int64_t>(dbf::GetU64(p)));
      return true;
    case '0':
      out = TValue::FromBlob(std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(w)));
      return true;
    case 'V':
    case 'Q':
      return vfp && DecodeVarLength(def, record, ctx, out);
    case 'E':
      return DecodeExtended(def, p, ctx, out);
    default:
      return false;
  }
}

// ---- encode ----------------------------------------------------------------------

void EncodeField(const TDBFFieldDef& def, uint8_t* record, const TCodecContext& ctx,
                 const TValue& value) {
  if (value.IsNull()) {
    ClearField(def, record, ctx);
    return;
  }
  const bool vfp = ctx.dialect == xVisualFoxPro;
  uint8_t* p = record + def.Offset;
  const int w = def.Width;
  switch (def.field_type) {
    case 'C': {
      std::string s = value.AsString();
      if (vfp && def.BinaryColumn()) {
        std::memset(p, ' ', static_cast<size_t>(w));
        std::memcpy(p, s.data(), std::min(s.size(), static_cast<size_t>(w)));
        break;
      }
      // The text is cut at a zero byte because DecodeField stops there as well. Padding with
      // blanks comes before the copy, so a shorter text leaves nothing of the old one behind.
      const size_t nul = s.find('\0');
      if (nul != std::string::npos) s.resize(nul);
      if (ctx.oem) AnsiToOem(ctx.pair, s);
      std::memset(p, ' ', static_cast<size_t>(w));
      std::memcpy(p, s.data(), FittingLength(s, static_cast<size_t>(w), ctx));
      break;
    }
    case 'N':
    case 'F':
      EncodeNumber(def, p, value);
      break;
    case 'D':
      DateToDigits(def, value.AsDateTime(), p);
      break;
    case 'L':
      p[0] = value.AsBoolean() ? 'T' : 'F';
      break;
    case 'B':
      if (!vfp) throw Exception("Field " + def.Name + " is a memo field");
      dbf::PutU64(p, DoubleToBits(value.AsFloat()));
      break;
    case 'I':
      EncodeIntegerBytes(def, record, ctx.dialect, value.AsInteger());
      break;
    case '+':
      return;  // only the engine assigns autoincrement values
    case 'O': {
      const double d = value.AsFloat();
      uint64_t u = DoubleToBits(d);
      // Makes the bytes sort like the numbers: positives get the top bit, negatives are inverted
      // so that larger magnitudes come first. 1.0 changes from 3FF0... to BFF0..., and -1.0 from
      // BFF0... to 400F.... No finite number yields eight zero bytes, which DecodeField takes as
      // NULL.
      u = (u & 0x8000000000000000ull) ? ~u : (u | 0x8000000000000000ull);
      dbf::PutU64BE(p, u);
      break;
    }
    case '@': {
      int64_t day, ms;
      SerialToDayAndMs(value.AsDateTime(), day, ms);
      // The reader expects at least day 1, so earlier dates are refused here and not stored as
      // something that would read as NULL.
      if (day < 1) DoesNotFit(def, value.AsString());
      dbf::PutU64BE(p, DoubleToBits(static_cast<double>(day * kMsPerDay + ms)));
      break;
    }
    case 'T': {
      int64_t day, ms;
      SerialToDayAndMs(value.AsDateTime(), day, ms);
      if (day < 1 || day > DayNumber(9999, 12, 31)) DoesNotFit(def, value.AsString());
      dbf::PutU32(p, static_cast<uint32_t>(day + kJulianDelta));
      dbf::PutU32(p + 4, static_cast<uint32_t>(ms));
      break;
    }
    case 'Y':
      dbf::PutU64(p, static_cast<uint64_t>(value.AsCurrencyScaled()));
      break;
    case '0': {
      const std::string& s = value.Bytes();
      std::memcpy(p, s.data(), std::min(s.size(), static_cast<size_t>(w)));
      break;
    }
    case 'V':
    case 'Q':
      if (!vfp) throw Exception("Field " + def.Name + " has an unknown type");
      EncodeVarLength(def, record, ctx, value);
      break;
    case 'E':
      EncodeExtended(def, p, ctx, value);
      break;
    default:
      throw Exception("Field " + def.Name + " has an unknown type");
  }
  // Done last, so a value refused by an exception above leaves the null bit as it was. Type + has
  // already returned and keeps its bit too.
  if (vfp && def.CanStoreNull()) SetNullBit(def, record, ctx, false);
}

// Range-checks the value and stores it in the byte order of the dialect. It does not touch the
// null bit; EncodeField does that after the call.
void EncodeIntegerBytes(const TDBFFieldDef& def, uint8_t* record, xBaseVersion dialect,
                        int64_t value) {
  uint8_t* p = record + def.Offset;
  const int32_t v = CheckedInt32(def, value);
  if (dialect == xVisualFoxPro) {
    dbf::PutU32(p, static_cast<uint32_t>(v));
    return;
  }
  // The smallest integer would store as 0, which reads back as NULL.
  if (v == INT32_MIN) DoesNotFit(def, std::to_string(value));
  // Flipping the sign bit gives the sortable form that DecodeField reverses: 5 becomes 80000005
  // and is written high byte first.
  const uint32_t stored = static_cast<uint32_t>(v) ^ 0x80000000u;
  p[0] = static_cast<uint8_t>(stored >> 24);
  p[1] = static_cast<uint8_t>(stored >> 16);
  p[2] = static_cast<uint8_t>(stored >> 8);
  p[3] = static_cast<uint8_t>(stored);
}

// Each dialect has its own mark for NULL, so what is written here must match the tests in
// DecodeField. Visual FoxPro uses the null bit where the field has one, the other formats rely on
// special byte patterns.
void ClearField(const TDBFFieldDef& def, uint8_t* record, const TCodecContext& ctx) {
  uint8_t* p = record + def.Offset;
  const size_t w = static_cast<size_t>(def.Width);
  if (ctx.dialect == xVisualFoxPro) {
    const char t = def.field_type;
    if (t == 'M' || t == 'G' || t == 'P' || t == 'W') {
      std::memset(p, 0, w);
    } else if (def.IsVarLength()) {
      ClearVarLength(def, record, ctx);
    } else if (!def.CanStoreNull()) {
      // No null bit: store the type's empty form so no stale value remains.
      if (t == 'I' || t == 'B' || t == 'T' || t == 'Y' || t == 'O' || t == '@' || t == 'E')
        std::memset(p, 0, w);
      else if (t == '+' || t == '0')
        return;
      else
        std::memset(p, ' ', w);
    }
    // A nullable field of variable length ends up with both bits set: empty by its varlength bit
    // and NULL by this one. For other nullable types outside the memo group, this bit is the sole
    // change.
    if (def.CanStoreNull()) SetNullBit(def, record, ctx, true);
    return;
  }
  switch (def.field_type) {
    case 'I':
    case '+':
      // Four zero bytes mean NULL here; the number 0 is stored as 80000000.
      std::memset(p, 0, 4);
      break;
    case '@':
    case 'O':
      std::memset(p, 0, 8);
      break;
    case 'E':
      // Each kind gets the pattern its reader takes as absent: a first byte that is not 1, or a
      // last byte with its top bit clear. Plain subtypes have no such mark, so zeroed numbers read
      // back as 0 and not as NULL.
      switch (ExtendedPresence(def.extend_type)) {
        case TExtPresence::FlagByte:
          std::memset(p, ' ', w);
          break;
        case TExtPresence::TopBit:
          std::memset(p, 0, w);
          break;
        case TExtPresence::Plain:
          if (ExtendedIsMemo(def.extend_type))
            SetMemoPointer(def, record, ctx.dialect, 0);
          else
            std::memset(p, 0, w);
          break;
      }
      break;
    default:
      std::memset(p, ' ', w);
  }
}

// Builds the record in two passes: blanks throughout, then the types whose empty form is not
// blank. The first byte stays blank, which in a DBF record means not deleted.
void InitBlankRecord(const TDBFFieldDefs& defs, uint8_t* record, int record_length,
                     xBaseVersion dialect) {
  std::memset(record, ' ', static_cast<size_t>(record_length));
  const bool vfp = dialect == xVisualFoxPro;
  for (const auto& def : defs) {
    // A field that would reach past the record is skipped, so a damaged definition cannot cause a
    // write outside the buffer.
    if (def.Offset + def.Width > record_length) continue;
    uint8_t* p = record + def.Offset;
    const size_t w = static_cast<size_t>(def.Width);
    switch (def.field_type) {
      case '0':
        // Sets the flag bits together, so nullable fields start as NULL. EncodeField clears a
        // field's null bit once it gets a value.
        std::memset(p, 0xFF, w);
        break;
      case '@':
      case 'O':
      case 'Y':
      case 'T':
        std::memset(p, 0, w);
        break;
      case 'B':
        // In the other dialects this type is a memo pointer in digits, and the blanks already
        // there mean no memo.
        if (vfp) std::memset(p, 0, w);
        break;
      case 'I':
      case '+':
        std::memset(p, 0, w);
        break;
      case 'M':
      case 'G':
      case 'P':
      case 'V':  // with its varlength bit set by the 0xFF of _NullFlags: empty
      case 'Q':
      case 'W':
        if (vfp) std::memset(p, 0, w);
        break;
      default:
        break;
    }
  }
}
