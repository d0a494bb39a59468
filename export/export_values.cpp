/*
 * Turns field values into UTF-8 text and escapes text for the output formats. WalkRows drives the
 * loop over a source and calls the writer back for each row; the writer gets the text of a cell
 * from AppendCellText or CellText and passes it through the escape of its format. The Append
 * functions only add to the end of the caller's string, so a whole row can grow in one buffer. RTF
 * needs code points and decodes them with NextCodePoint. The other text escapes work byte by byte,
 * which keeps multi-byte characters whole because the bytes they replace are all ASCII.
 */
#include "export/export_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>

#include "dataset/date_time.h"
#include "dataset/field.h"
#include "platform/codepage.h"

std::string CellText(const TExportColumn& column, const TValue& value, int codepage) {
  std::string text;
  AppendCellText(text, column, value, codepage);
  return text;
}

// Copies the leading ASCII run as it is and converts only from the first byte of 0x80 or more, so
// plain ASCII text never reaches ToUtf8. This relies on a code page whose lower half is ASCII.
void AppendAsUtf8(std::string& out, std::string_view bytes, int codepage) {
  size_t ascii = 0;
  while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
  out.append(bytes.data(), ascii);
  if (ascii < bytes.size()) out += ToUtf8(bytes.substr(ascii), codepage);
}

void AppendCellText(std::string& out, const TExportColumn& column, const TValue& value,
                    int codepage) {
  // NULL adds nothing, just like empty text. A caller whose format tells the two apart must test
  // the value itself.
  if (value.IsNull() || column.binary) return;
  char buf[64];
  switch (value.Kind()) {
    case TValueKind::String: {
      std::string_view bytes = value.Bytes();
      // Only type 'C' loses its trailing spaces. For all-blank text the search gives npos, and
      // npos + 1 wraps to 0, which leaves an empty view.
      if (column.type == 'C') bytes = bytes.substr(0, bytes.find_last_not_of(' ') + 1);
      AppendAsUtf8(out, bytes, codepage);
      return;
    }
    case TValueKind::Blob:
      return;
    case TValueKind::Integer: {
      const auto r = std::to_chars(buf, buf + sizeof buf, value.AsInteger());
      out.append(buf, r.ptr);
      return;
    }
    case TValueKind::Float: {
      const TFieldType t = column.field->DataType();
      const int p = column.field->Precision();
      // With a precision of 2, 2.5 becomes "2.50". Other types, precisions outside 1 to 19 and
      // non-finite values take the field's own display text below.
      if ((t == TFieldType::ftFloat || t == TFieldType::ftBCD || t == TFieldType::ftFMTBcd) &&
          p > 0 && p < 20 && std::isfinite(value.AsFloat())) {
        const auto r =
            std::to_chars(buf, buf + sizeof buf, value.AsFloat(), std::chars_format::fixed, p);
        // A huge value such as 1e300 has over 300 digits in fixed form and does not fit the
        // buffer; it falls through to the display text.
        if (r.ec == std::errc()) {
          out.append(buf, r.ptr);
          return;
        }
      }
      break;
    }
    case TValueKind::Date: {
      int y, m, d;
      DecodeDate(value.AsFloat(), y, m, d);
      // The code below writes exactly four year digits, two at a time, so a year outside 0 to 9999
      // would give characters that are not digits.
      if (y < 0 || y > 9999) break;
      char* p = buf;
      for (int v : {y / 100, y % 100}) {
        *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
      }
      for (int v : {m, d}) {
        *p++ = '-';
        *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
      }
      out.append(buf, p);
      return;
    }
    default:
      break;
  }
  // Reached by every break above. It asks the field and not `value`, so the field must still stand
  // on the row that `value` came from.
  out += column.field->DisplayText();
}

void WalkRows(const TExportSource& source, const std::function<void(size_t)>& row) {
  size_t n = 0;
  source.walk([&] {
    row(n++);
    // The count is already raised here, so reports come after 4096, 8192 and so on finished rows.
    if (source.progress && (n & 0xFFF) == 0) source.progress(n, source.expected_rows);
  });
  // The closing report gives the final count, even for a source with no rows.
  if (source.progress) source.progress(n, source.expected_rows);
}

// Needs i < s.size(). It consumes at least one byte even on malformed input, so a loop over the
// text always ends.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  // The lead byte tells how many continuation bytes follow. Bytes 0x80 to 0xC1 cannot begin a
  // character and give -1.
  int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  // The mask keeps the payload bits of the lead byte. For C3 A9 it leaves 3, and (3 << 6) | 0x29
  // gives U+00E9.
  char32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so it is read next as a character of its own: C3 41
    // gives U+FFFD and then "A".
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp > 0x10FFFF ? 0xFFFD : cp;
}

void AppendHtmlEscaped(std::string& out, std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\r':
        // CR LF counts as one line break.
        if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        out += "<br>";
        break;
      case '\n':
        out += "<br>";
        break;
      default:
        // Other control characters are not allowed in HTML text.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
          out += "&#xFFFD;";
        else
          out += c;
    }
  }
}

void AppendXmlAttribute(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // Kept as references: a parser turns raw ones in attributes into blanks.
      case '\t':
        out += "&#9;";
        break;
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        // XML 1.0 has no form at all for the other control characters.
        if (static_cast<unsigned char>(c) < 0x20)
          out += "\xEF\xBF\xBD";
        else
          out += c;
    }
  }
}

void AppendRtfEscaped(std::string& out, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const size_t at = i;
    const char32_t cp = NextCodePoint(s, i);
    if (cp == '\\' || cp == '{' || cp == '}') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp == '\r') {
      if (i < s.size() && s[i] == '\n') ++i;
      // The space ends the control word and is not shown; without it, letters that follow would
      // become part of the word.
      out += "\\line ";
    } else if (cp == '\n') {
      out += "\\line ";
    } else if (cp == '\t') {
      out += "\\tab ";
    } else if (cp < 0x20) {
      out += '?';
    } else if (cp < 0x80) {
      out += s[at];
    } else {
      // \uN takes a signed 16-bit number; characters past the BMP go as a surrogate pair.
      auto unit = [&out](unsigned u) {
        out += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?";
      };
      if (cp >= 0x10000) {
        // U+1F600 leaves v = 0xF600, which splits into the units D83D and DE00.
        const char32_t v = cp - 0x10000;
        unit(0xD800 + (v >> 10));
        unit(0xDC00 + (v & 0x3FF));
      } else {
        unit(cp);
      }
    }
  }
}

void AppendSqlQuoted(std::string& out, std::string_view text) {
  out += '\'';
  for (char c : text) {
    if (c == '\0') continue;  // no SQL string can hold it
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
}

// A raw tab or line break would end the column or row in COPY text. Doubling the backslash also
// keeps a stored \N as text, where COPY would otherwise read NULL.
void AppendCopyEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\v':
        out += "\\v";
        break;
      case '\0':
        break;  // a text value of PostgreSQL cannot hold it
      default:
        out += c;
    }
  }
}

void AppendBase64(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One or two bytes are left over, and the missing ones count as zero bits. "Hi" gives "SGk=" and
  // "H" gives "SA==".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
}

std::string SqlName(const std::string& name) {
  // Words SQLite or PostgreSQL refuse as bare column or table names.
  static constexpr std::string_view kReserved[] = {
      "ADD",          "ALL",       "ALTER",        "AND",          "ANY",
      "AS",           "ASC",       "BETWEEN",      "BY",           "CASE",
      "CAST",         "CHECK",     "COLLATE",      "COLUMN",       "CONSTRAINT",
      "CREATE",       "CROSS",     "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
      "CURRENT_USER", "DEFAULT",   "DELETE",       "DESC",         "DISTINCT",
      "DO",           "DROP",      "ELSE",         "END",          "EXCEPT",
      "EXISTS",       "FALSE",     "FOR",          "FOREIGN",      "FROM",
      "FULL",         "GROUP",     "HAVING",       "IN",           "INNER",
      "INSERT",       "INTERSECT", "INTO",         "IS",           "JOIN",
      "LEFT",         "LIMIT",     "NOT",          "NULL",         "OFFSET",
      "ON",           "OR",        "ORDER",        "PRIMARY",      "REFERENCES",
      "SELECT",       "TABLE",     "TO",           "TRUE",         "UNION",
      "UNIQUE",       "UPDATE",    "USER",         "USING",        "VALUES",
      "WHEN",         "WHERE",     "WITH"};
  // An empty name is not plain and comes out as a pair of double quotes.
  bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_') ||
        static_cast<unsigned char>(c) >= 0x80)
      plain = false;
  if (plain) {
    // The upper-case copy serves only the comparison: order matches ORDER and is returned as
    // "order", in its own case.
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto is = [&](std::string_view w) { return w == upper; };
    if (std::any_of(std::begin(kReserved), std::end(kReserved), is)) plain = false;
  }
  if (plain) return name;
  std::string q = "\"";
  for (char c : name) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}
