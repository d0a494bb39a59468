// JSON string escaping and hex text.
#include "cli/json_writer.h"

void AppendJsonString(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    // The cast matters: as a signed char, a UTF-8 byte from 0x80 up would be negative, pass the c
    // < 0x20 test and index kHex out of range.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// The digits come with quotes round them, ready as a JSON string: bytes 0a ff give "0aff".
void AppendHex(std::string& out, std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  out += '"';
}

void AppendJsonError(std::string& out, std::string_view message) {
  out += "\"error\": ";
  AppendJsonString(out, message);
}
