// Byte case tables per code page: decode each byte to Unicode, map its case in the C.UTF-8
// locale, encode back; a byte whose partner the code page lacks keeps its case.
#include "platform/case_map.h"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <map>
#include <mutex>

#include "platform/codepage.h"

namespace {

struct TCaseTables {
  std::array<unsigned char, 256> upper{}, lower{};
  std::array<bool, 256> lead{};  // a double-byte page's lead bytes: the next byte is kept
  bool double_byte = false;
};

// Decodes one UTF-8 sequence (the output of ToUtf8 for one byte).
char32_t DecodeOne(const std::string& s) {
  if (s.empty()) return 0;
  const unsigned char c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return c;
  if ((c & 0xE0) == 0xC0 && s.size() >= 2) return (c & 0x1Fu) << 6 | (s[1] & 0x3F);
  if ((c & 0xF0) == 0xE0 && s.size() >= 3)
    return (c & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3F);
  if (s.size() >= 4)
    return (c & 0x07u) << 18 | (s[1] & 0x3Fu) << 12 | (s[2] & 0x3Fu) << 6 | (s[3] & 0x3F);
  return 0;
}

std::string EncodeOne(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

const TCaseTables& TablesFor(int codepage) {
  static std::mutex mutex;
  static std::map<int, TCaseTables> cache;
  std::lock_guard<std::mutex> guard(mutex);
  auto it = cache.find(codepage);
  if (it != cache.end()) return it->second;
  TCaseTables t;
  t.lead = LeadBytes(codepage);
  for (bool lead : t.lead) t.double_byte = t.double_byte || lead;
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  for (int b = 0; b < 256; ++b) {
    t.upper[static_cast<size_t>(b)] = t.lower[static_cast<size_t>(b)] =
        static_cast<unsigned char>(b);
    if (b < 0x80) {
      if (b >= 'a' && b <= 'z')
        t.upper[static_cast<size_t>(b)] = static_cast<unsigned char>(b - 32);
      if (b >= 'A' && b <= 'Z')
        t.lower[static_cast<size_t>(b)] = static_cast<unsigned char>(b + 32);
      continue;
    }
    if (!utf8) continue;
    const std::string one(1, static_cast<char>(b));
    const char32_t cp = DecodeOne(ToUtf8(one, codepage));
    if (cp == 0 || (cp >= 0xF700 && cp <= 0xF7FF)) continue;
    for (int dir = 0; dir < 2; ++dir) {
      const char32_t mapped =
          static_cast<char32_t>(dir == 0 ? towupper_l(static_cast<wint_t>(cp), utf8)
                                         : towlower_l(static_cast<wint_t>(cp), utf8));
      if (mapped == cp) continue;
      const std::string back = FromUtf8(EncodeOne(mapped), codepage);
      if (back.size() == 1 && back[0] != '?') {
        auto& table = dir == 0 ? t.upper : t.lower;
        table[static_cast<size_t>(b)] = static_cast<unsigned char>(back[0]);
      }
    }
  }
  return cache.emplace(codepage, t).first->second;
}

// A trail byte of a double-byte page can be an ASCII letter; it is part of its character
// and keeps its case.
void MapCase(std::string& bytes, const TCaseTables& t, const std::array<unsigned char, 256>& map) {
  if (!t.double_byte) {
    for (auto& c : bytes) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (t.lead[b]) {
      ++i;
      continue;
    }
    bytes[i] = static_cast<char>(map[b]);
  }
}

}  // namespace

void AnsiUpperInPlace(std::string& bytes, int codepage) {
  const auto& t = TablesFor(codepage);
  MapCase(bytes, t, t.upper);
}

void AnsiLowerInPlace(std::string& bytes, int codepage) {
  const auto& t = TablesFor(codepage);
  MapCase(bytes, t, t.lower);
}
