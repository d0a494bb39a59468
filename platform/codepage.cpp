// Single-byte code pages: byte -> Unicode maps built with iconv, OEM <-> ANSI tables per
// pair derived from them, and the pair a table's language driver byte or the locale names.
//
// Maps and tables are built on first use and kept for the life of the process (a handful of
// 1 KiB maps), so pointers to them stay valid without locking once handed out.
//
// Undefined bytes: OEM <-> ANSI gives '?' for a byte the source page leaves undefined or whose
// character the target page lacks (ASCII bytes keep their value). ToUtf8 decodes an undefined
// byte b to the private-use character U+F700 + b and FromUtf8 encodes that back to b, so
// that text taken out to the windows and put back never loses a byte.
#include "platform/codepage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/exception.h"
#include "platform/locale_name.h"

namespace {

constexpr char32_t kUndefined = 0xFFFFFFFF;
constexpr char32_t kUndefinedBase = 0xF700;  // + byte: how ToUtf8 shows an undefined byte

struct TCodePageMap {
  std::array<char32_t, 256> to_unicode{};  // kUndefined where the page defines no character
  std::unordered_map<char32_t, uint8_t> from_unicode;
};

struct TPairTables {
  std::array<uint8_t, 256> oem_to_ansi{};
  std::array<uint8_t, 256> ansi_to_oem{};
};

// iconv names to try for a Windows/DOS code page number.
std::vector<std::string> IconvNames(int codepage) {
  std::vector<std::string> names{"CP" + std::to_string(codepage), "IBM" + std::to_string(codepage)};
  if (codepage == 10000) names.insert(names.begin(), "MACINTOSH");
  if (codepage == 20866) names.insert(names.begin(), "KOI8-R");
  if (codepage == 10029) names.insert(names.begin(), "MAC-CENTRALEUROPE");
  return names;
}

std::unique_ptr<TCodePageMap> BuildMap(int codepage) {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  for (const std::string& name : IconvNames(codepage)) {
    cd = iconv_open("UTF-32LE", name.c_str());
    if (cd != reinterpret_cast<iconv_t>(-1)) break;
  }
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw Exception("Code page " + std::to_string(codepage) + " is not supported");
  }
  auto map = std::make_unique<TCodePageMap>();
  for (int b = 0; b < 256; ++b) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char in = static_cast<char>(b);
    unsigned char out[16];
    char* in_ptr = &in;
    char* out_ptr = reinterpret_cast<char*>(out);
    size_t in_left = 1;
    size_t out_left = sizeof out;
    size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    char32_t u = kUndefined;
    // Exactly one character out; a lead byte of a multi-byte page gives none.
    if (rc != static_cast<size_t>(-1) && in_left == 0 && sizeof out - out_left == 4) {
      u = static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 |
          static_cast<char32_t>(out[2]) << 16 | static_cast<char32_t>(out[3]) << 24;
    }
    map->to_unicode[b] = u;
    if (u != kUndefined) map->from_unicode.emplace(u, static_cast<uint8_t>(b));
  }
  iconv_close(cd);
  return map;
}

std::mutex cache_mutex;

const TCodePageMap& CodePageMap(int codepage) {
  static std::map<int, std::unique_ptr<TCodePageMap>> maps;
  std::lock_guard guard(cache_mutex);
  auto& slot = maps[codepage];
  if (!slot) {
    try {
      slot = BuildMap(codepage);
    } catch (...) {
      maps.erase(codepage);
      throw;
    }
  }
  return *slot;
}

std::array<uint8_t, 256> BuildTable(const TCodePageMap& from, const TCodePageMap& to) {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    char32_t u = from.to_unicode[b];
    uint8_t result = '?';
    if (u != kUndefined) {
      auto found = to.from_unicode.find(u);
      if (found != to.from_unicode.end()) {
        result = found->second;
      } else if (b < 0x80) {
        result = static_cast<uint8_t>(b);
      }
    }
    table[b] = result;
  }
  return table;
}

const TPairTables& PairTables(const TCodePagePair& pair) {
  // Conversions run per field value; most threads use one pair over and over.
  thread_local TCodePagePair last_pair{0, 0};
  thread_local const TPairTables* last_tables = nullptr;
  if (last_tables != nullptr && last_pair == pair) return *last_tables;

  const TCodePageMap& ansi = CodePageMap(pair.ansi);
  const TCodePageMap& oem = CodePageMap(pair.oem);
  static std::map<std::pair<int, int>, std::unique_ptr<TPairTables>> tables;
  std::lock_guard guard(cache_mutex);
  auto& slot = tables[{pair.ansi, pair.oem}];
  if (!slot) {
    slot = std::make_unique<TPairTables>();
    slot->oem_to_ansi = BuildTable(oem, ansi);
    slot->ansi_to_oem = BuildTable(ansi, oem);
  }
  last_pair = pair;
  last_tables = slot.get();
  return *slot;
}

void Translate(const std::array<uint8_t, 256>& table, uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) bytes[i] = table[bytes[i]];
}

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

// Decodes one UTF-8 character at text[i], advancing i; kUndefined for a malformed sequence
// (overlong, surrogate, out of range or cut short), which then consumes one byte.
char32_t NextUtf8(std::string_view text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  uint8_t lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  size_t extra;
  char32_t u;
  char32_t min;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, u = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, u = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, u = lead & 0x07, min = 0x10000;
  } else {
    ++i;
    return kUndefined;
  }
  if (text.size() - i <= extra) {
    ++i;
    return kUndefined;
  }
  for (size_t k = 1; k <= extra; ++k) {
    uint8_t c = byte(i + k);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return kUndefined;
    }
    u = (u << 6) | (c & 0x3F);
  }
  if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
    ++i;
    return kUndefined;
  }
  i += extra + 1;
  return u;
}

TCodePagePair PairOfLocale(const TLocaleName& locale) {
  const std::string& lang = locale.language;
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (lang == name) return true;
    }
    return false;
  };
  if (lang == "sr" && locale.modifier == "latin") return {1250, 852};
  if (is({"ru", "uk", "be", "bg", "sr", "mk", "kk", "tt", "ky", "mn"})) return {1251, 866};
  if (is({"pl", "cs", "sk", "hu", "sl", "hr", "ro", "bs", "sq"})) return {1250, 852};
  if (is({"el"})) return {1253, 737};
  if (is({"tr"})) return {1254, 857};
  if (is({"lt", "lv", "et"})) return {1257, 775};
  if (lang == "en") {
    return locale.territory.empty() || locale.territory == "us" ? TCodePagePair{1252, 437}
                                                                : TCodePagePair{1252, 850};
  }
  if (is({"de", "fr", "es", "it", "pt", "nl", "da", "sv", "nb", "nn", "no", "fi", "is",
          "ca", "eu", "gl", "ga", "fo", "af", "lb", "rm", "gd", "cy", "br", "oc", "fy"})) {
    return {1252, 850};
  }
  return {1252, 437};  // C, POSIX and every other language
}

}  // namespace

TCodePagePair SystemCodePagePair() {
  return PairOfLocale(ParseLocaleName(LocaleFromEnvironment({"LC_ALL", "LC_CTYPE", "LANG"})));
}

TCodePagePair CodePagePairForLanguageDriver(uint8_t driver) {
  switch (driver) {
    case 0x01:
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x1B:
      return {1252, 437};
    case 0x02:
    case 0x03:
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37:
    case 0x58:
    case 0x59:
      return {1252, 850};
    case 0x08:
    case 0x17:
    case 0x66:
      return {1252, 865};
    case 0x1C:
    case 0x6C:
      return {1252, 863};
    case 0x24:
      return {1252, 860};
    case 0x67:
      return {1252, 861};
    // 895 (Kamenicky) and 620 (Mazovia) are approximated by 852, which iconv has.
    case 0x1F:
    case 0x22:
    case 0x23:
    case 0x40:
    case 0x64:
    case 0x68:
    case 0x69:
    case 0x87:
    case 0xC8:
      return {1250, 852};
    case 0x26:
    case 0x65:
    case 0xC9:
      return {1251, 866};
    case 0x6A:
    case 0x86:
    case 0xCB:
      return {1253, 737};
    case 0x6B:
    case 0x88:
    case 0xCA:
      return {1254, 857};
    case 0xCC:
      return {1257, 775};
    default:  // 0, current ANSI (0x57), multi-byte and Macintosh pages, unknown bytes
      return SystemCodePagePair();
  }
}

void OemToAnsi(const TCodePagePair& pair, uint8_t* bytes, size_t n) {
  Translate(PairTables(pair).oem_to_ansi, bytes, n);
}

void AnsiToOem(const TCodePagePair& pair, uint8_t* bytes, size_t n) {
  Translate(PairTables(pair).ansi_to_oem, bytes, n);
}

void OemToAnsi(const TCodePagePair& pair, std::string& bytes) {
  OemToAnsi(pair, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
}

void AnsiToOem(const TCodePagePair& pair, std::string& bytes) {
  AnsiToOem(pair, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
}

std::string ToUtf8(std::string_view bytes, int codepage) {
  const TCodePageMap& map = CodePageMap(codepage);
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    char32_t u = map.to_unicode[b];
    AppendUtf8(out, u == kUndefined ? kUndefinedBase + b : u);
  }
  return out;
}

std::string FromUtf8(std::string_view utf8, int codepage) {
  const TCodePageMap& map = CodePageMap(codepage);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t u = NextUtf8(utf8, i);
    char result = '?';
    if (auto found = map.from_unicode.find(u); found != map.from_unicode.end()) {
      result = static_cast<char>(found->second);
    } else if (u >= kUndefinedBase && u < kUndefinedBase + 256 &&
               map.to_unicode[u - kUndefinedBase] == kUndefined) {
      result = static_cast<char>(u - kUndefinedBase);
    }
    out.push_back(result);
  }
  return out;
}
