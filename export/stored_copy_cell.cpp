/*
 * Builds COPY text from the raw bytes of a record without decoding the value. StoredCopyEligible
 * judges the field definition and has to come first, because AppendStoredCopyCell does not look
 * for nullable or binary columns itself. The latter then judges each value; its false is no error
 * but sends that value to the decoding path. Each helper finishes its checks before it appends, so
 * the caller can go on with the same string.
 */
#include "export/stored_copy_cell.h"

#include "engine/dbf_field_def.h"
#include "export/export_values.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Right-aligned [-]digits[.digits] with exactly `dec` decimals, no leading zeros and no
// negative zero: the text the decoded value prints. It is written as stored, so numbers
// with more digits than a double carries keep every digit.
bool AppendCanonicalNumber(std::string& out, std::string_view s, int dec) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const size_t start = i;
  const bool negative = i < s.size() && s[i] == '-';
  if (negative) ++i;
  const size_t int_from = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  const size_t int_digits = i - int_from;
  // Refuses ".50" and "007", while "0.50" passes.
  if (int_digits == 0 || (int_digits > 1 && s[int_from] == '0')) return false;
  if (dec > 0) {
    if (i >= s.size() || s[i] != '.') return false;
    ++i;
    const size_t frac_from = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    // With two decimals "12.50" passes and "12.5" does not.
    if (i - frac_from != static_cast<size_t>(dec)) return false;
  }
  // Whatever is left over, such as trailing spaces or an exponent, refuses the value.
  if (i != s.size()) return false;
  if (negative) {
    bool nonzero = false;
    for (size_t k = int_from; k < s.size(); ++k)
      nonzero = nonzero || (IsDigit(s[k]) && s[k] != '0');
    // Refuses "-0.00" but keeps "-0.01".
    if (!nonzero) return false;
  }
  out.append(s.data() + start, s.size() - start);
  return true;
}

// Reads eight characters without a length check; StoredCopyEligible admits only dates of width 8.
// A blank date fails the digit test.
bool AppendIsoDate(std::string& out, std::string_view s) {
  for (char c : s)
    if (!IsDigit(c)) return false;
  auto num = [&](size_t from, size_t n) {
    int v = 0;
    for (size_t k = from; k < from + n; ++k) v = v * 10 + (s[k] - '0');
    return v;
  };
  const int y = num(0, 4), m = num(4, 2), d = num(6, 2);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1600 || m < 1 || m > 12 || d < 1) return false;
  // 20240229 becomes 2024-02-29, while 20230229 is refused.
  if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
  out.append(s.data(), 4);
  out += '-';
  out.append(s.data() + 4, 2);
  out += '-';
  out.append(s.data() + 6, 2);
  return true;
}

}  // namespace

bool StoredCopyEligible(const TDBFFieldDef& def) {
  if (def.CanStoreNull() || def.BinaryColumn()) return false;
  switch (def.field_type) {
    case 'C':
    case 'N':
    case 'F':
      return true;
    case 'D':
      return def.Width == 8;
    case 'L':
      return def.Width >= 1;
    default:
      return false;
  }
}

bool AppendStoredCopyCell(std::string& out, const TDBFFieldDef& def, std::string_view record) {
  // The signs are tested before the casts, since a negative number would turn into a huge size_t.
  if (def.Offset < 0 || def.Width <= 0 ||
      static_cast<size_t>(def.Offset) + static_cast<size_t>(def.Width) > record.size())
    return false;
  const std::string_view s =
      record.substr(static_cast<size_t>(def.Offset), static_cast<size_t>(def.Width));
  switch (def.field_type) {
    case 'C': {
      const size_t end = s.find_last_not_of(' ');
      if (end == std::string_view::npos) return false;  // empty: null or '' by the table
      const std::string_view text = s.substr(0, end + 1);
      // Bytes from 0x80 up depend on the code page, which is not known here. The whole text is
      // checked before anything is appended.
      for (char c : text)
        if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return false;
      AppendCopyEscaped(out, text);
      return true;
    }
    case 'N':
    case 'F':
      return AppendCanonicalNumber(out, s, def.dec);
    case 'D':
      return AppendIsoDate(out, s);
    case 'L':
      // Only capital T and F are taken; a blank or any other letter goes to the decoding path.
      if (s[0] == 'T' || s[0] == 'F') {
        out += s[0] == 'T' ? 't' : 'f';
        return true;
      }
      return false;
    default:
      return false;
  }
}
