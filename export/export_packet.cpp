// The data packet: the fields with their types and every row's values, as XML or in a
// binary form of the same content.
//
// XML: <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname=.. fieldtype=../>..
// </FIELDS><PARAMS/></METADATA><ROWDATA><ROW NAME="value" .../>..</ROWDATA></DATAPACKET>;
// a NULL value has no attribute. Dates are YYYYMMDD, date-times YYYYMMDDTHH:MM:SSmmm,
// logicals TRUE/FALSE, numbers with "." decimals, binary values base64.
//
// Binary: "VNDP", version byte 1, the field count (u32), per field its name (u16 length +
// UTF-8), type letter, width and decimals (u16 each); then per row the byte 1 and per
// field a presence byte (0 NULL, 1 value) and the value (u32 length + the bytes: the XML
// form's text, binary values as they are); the byte 0 ends the rows. Little-endian.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "dataset/date_time.h"
#include "dataset/field.h"
#include "export/export_values.h"
#include "export/export_writers.h"

namespace {

std::string PacketType(const TExportColumn& c) {
  const std::string w = std::to_string(c.width), d = std::to_string(c.decimals);
  switch (c.type) {
    case 'C':
    case 'V':
      return c.binary ? "bin.hex\" SUBTYPE=\"Binary\" WIDTH=\"" + w : "string\" WIDTH=\"" + w;
    case 'N':
      if (c.decimals == 0 && c.width < 10) return "i4";
      return "fixed\" WIDTH=\"" + w + "\" DECIMALS=\"" + d;
    case 'I':
    case '+':
      return "i4";
    case 'F':
    case 'O':
      return "r8";
    case 'Y':
      return "fixed\" WIDTH=\"19\" DECIMALS=\"4";
    case 'L':
      return "boolean";
    case 'D':
      return "date";
    case 'T':
    case '@':
      return "dateTime";
    case 'M':
      return c.binary ? "bin.hex\" SUBTYPE=\"Binary" : "bin.hex\" SUBTYPE=\"Text";
    default:
      return "bin.hex\" SUBTYPE=\"Binary";
  }
}

// The value's text in the packet (binary values as their bytes: `binary` set).
std::string PacketValue(const TExportColumn& c, const TValue& v, int codepage, bool& binary) {
  binary = false;
  char buf[48];
  switch (v.Kind()) {
    case TValueKind::Boolean:
      return v.AsBoolean() ? "TRUE" : "FALSE";
    case TValueKind::Date: {
      int y, m, d;
      DecodeDate(v.AsFloat(), y, m, d);
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
      return buf;
    }
    case TValueKind::Time:
    case TValueKind::DateTime: {
      int y, mo, d, h, mi, s, ms;
      DecodeDate(v.AsFloat(), y, mo, d);
      DecodeTime(v.AsFloat(), h, mi, s, ms);
      std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d:%02d:%02d%03d", y, mo, d, h, mi, s, ms);
      return buf;
    }
    case TValueKind::Blob:
      binary = true;
      return v.Bytes();
    case TValueKind::String:
      if (c.binary) {
        binary = true;
        return v.Bytes();
      }
      [[fallthrough]];
    default:
      return CellText(c, v, codepage);
  }
}

// An XML name for each column: letters, digits, "_", "-" and "." kept, others "_",
// a leading digit prefixed; a name seen before gets a number.
std::vector<std::string> AttributeNames(const TExportSource& source) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const auto& c : source.columns) {
    std::string n;
    for (char ch : c.title) {
      const auto u = static_cast<unsigned char>(ch);
      n += (std::isalnum(u) && u < 0x80) || ch == '_' || ch == '-' || ch == '.' ? ch : '_';
    }
    if (n.empty() || !(std::isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_')) n = "_" + n;
    std::string unique = n;
    for (int k = 2; !seen.insert(unique).second; ++k) unique = n + "_" + std::to_string(k);
    names.push_back(unique);
  }
  return names;
}

void PutU16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

}  // namespace

void WriteDataPacket(const TExportSource& source, TExportOutput& out, bool binary) {
  std::string text;
  bool is_binary = false;
  if (binary) {
    text = "VNDP\x01";
    PutU32(text, static_cast<uint32_t>(source.columns.size()));
    for (const auto& c : source.columns) {
      PutU16(text, static_cast<unsigned>(std::min<size_t>(c.title.size(), 0xFFFF)));
      text.append(c.title, 0, std::min<size_t>(c.title.size(), 0xFFFF));
      text += c.type;
      PutU16(text, static_cast<unsigned>(c.width));
      PutU16(text, static_cast<unsigned>(c.decimals));
    }
    out << text;
    WalkRows(source, [&](size_t) {
      text = "\x01";
      for (const auto& c : source.columns) {
        const TValue v = c.field->Value();
        if (v.IsNull()) {
          text += '\0';
          continue;
        }
        const std::string s = PacketValue(c, v, source.codepage, is_binary);
        text += '\x01';
        PutU32(text, static_cast<uint32_t>(s.size()));
        text += s;
      }
      out << text;
    });
    out << std::string(1, '\0');
    out.Commit();
    return;
  }
  const std::vector<std::string> names = AttributeNames(source);
  text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n";
  for (size_t i = 0; i < source.columns.size(); ++i) {
    text +=
        "<FIELD attrname=\"" + names[i] + "\" fieldtype=\"" + PacketType(source.columns[i]) + "\"";
    if (names[i] != source.columns[i].title) {
      text += " fieldname=\"";
      AppendXmlAttribute(text, source.columns[i].title);
      text += "\"";
    }
    text += "/>\n";
  }
  text += "</FIELDS><PARAMS/></METADATA><ROWDATA>\n";
  out << text;
  WalkRows(source, [&](size_t) {
    text = "<ROW";
    for (size_t i = 0; i < source.columns.size(); ++i) {
      const TExportColumn& c = source.columns[i];
      const TValue v = c.field->Value();
      if (v.IsNull()) continue;
      const std::string s = PacketValue(c, v, source.codepage, is_binary);
      text += " " + names[i] + "=\"";
      if (is_binary)
        AppendBase64(text, s);
      else
        AppendXmlAttribute(text, s);
      text += '"';
    }
    text += "/>\n";
    out << text;
  });
  out << "</ROWDATA></DATAPACKET>\n";
  out.Commit();
}

void ExportToXmlCds(const TExportSource& source, const std::string& file_name, TXmlCdsForm form) {
  TExportOutput out(file_name);
  WriteDataPacket(source, out, form == TXmlCdsForm::Binary);
}
