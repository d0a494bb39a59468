// Code pages: byte -> Unicode maps built with iconv, OEM <-> ANSI tables per pair derived
// from them, and the pair a table's language driver byte or the locale names.
//
// Maps and tables are built on first use and kept for the life of the process (1 KiB per
// single-byte page, 256 KiB more per double-byte page), so pointers to them stay valid
// without locking once handed out.
//
// Double-byte pages (932, 936, 949, 950): a lead byte followed by a trail byte that forms a
// character decodes as that character; a lead byte without one is an undefined byte.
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
  // Double-byte pages only: which bytes lead a pair, the character of each lead << 8 | trail
  // (kUndefined where none), and each pair character's preferred encoding.
  std::array<bool, 256> lead{};
  std::vector<char32_t> pair_to_unicode;
  std::unordered_map<char32_t, uint16_t> pair_from_unicode;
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
  if (codepage == 10007) names.insert(names.begin(), "MAC-CYRILLIC");
  return names;
}

// Converts in[0..n) as one character: the character, or kUndefined when iconv gives anything
// else. incomplete tells whether the input was cut short (the byte leads a pair).
char32_t ConvertOne(iconv_t cd, const char* in, size_t n, bool* incomplete = nullptr) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  unsigned char out[16];
  char* in_ptr = const_cast<char*>(in);
  char* out_ptr = reinterpret_cast<char*>(out);
  size_t in_left = n;
  size_t out_left = sizeof out;
  const size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  if (incomplete) *incomplete = rc == static_cast<size_t>(-1) && errno == EINVAL;
  if (rc == static_cast<size_t>(-1) || in_left != 0) return kUndefined;
  // Some decoders (1255) hold a letter back to combine it with a point that may follow:
  // the end of the input lets it out.
  if (iconv(cd, nullptr, nullptr, &out_ptr, &out_left) == static_cast<size_t>(-1))
    return kUndefined;
  if (sizeof out - out_left != 4) return kUndefined;
  return static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 |
         static_cast<char32_t>(out[2]) << 16 | static_cast<char32_t>(out[3]) << 24;
}

iconv_t OpenIconv(int codepage, bool to_unicode) {
  for (const std::string& name : IconvNames(codepage)) {
    iconv_t cd =
        to_unicode ? iconv_open("UTF-32LE", name.c_str()) : iconv_open(name.c_str(), "UTF-32LE");
    if (cd != reinterpret_cast<iconv_t>(-1)) return cd;
  }
  throw Exception("Code page " + std::to_string(codepage) + " is not supported");
}

// The pairs of a double-byte page, and for each character the encoding iconv writes for it
// (a character some pages encode twice then goes back the way Windows writes it).
void BuildPairs(iconv_t decode, int codepage, TCodePageMap& map) {
  map.pair_to_unicode.assign(65536, kUndefined);
  iconv_t encode = OpenIconv(codepage, false);
  for (int l = 0; l < 256; ++l) {
    if (!map.lead[l]) continue;
    for (int t = 0; t < 256; ++t) {
      const char in[2] = {static_cast<char>(l), static_cast<char>(t)};
      const char32_t u = ConvertOne(decode, in, 2);
      // A pair some pages give a private-use character of the range that stands for an
      // undefined byte (user-defined characters of 950) reads as two undefined bytes, so
      // that it still goes back as it was.
      if (u == kUndefined || (u >= kUndefinedBase && u < kUndefinedBase + 256)) continue;
      map.pair_to_unicode[l << 8 | t] = u;
      if (map.from_unicode.count(u) || map.pair_from_unicode.count(u)) continue;
      iconv(encode, nullptr, nullptr, nullptr, nullptr);
      char32_t wide = u;  // UTF-32LE on this little-endian target
      char* in_ptr = reinterpret_cast<char*>(&wide);
      unsigned char out[4];
      char* out_ptr = reinterpret_cast<char*>(out);
      size_t in_left = 4;
      size_t out_left = sizeof out;
      const size_t rc = iconv(encode, &in_ptr, &in_left, &out_ptr, &out_left);
      const bool preferred =
          rc != static_cast<size_t>(-1) && sizeof out - out_left == 2 && map.lead[out[0]];
      map.pair_from_unicode.emplace(u, preferred ? static_cast<uint16_t>(out[0] << 8 | out[1])
                                                 : static_cast<uint16_t>(l << 8 | t));
    }
  }
  iconv_close(encode);
}

std::unique_ptr<TCodePageMap> BuildMap(int codepage) {
  iconv_t cd = OpenIconv(codepage, true);
  auto map = std::make_unique<TCodePageMap>();
  bool double_byte = false;
  for (int b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    bool incomplete = false;
    const char32_t u = ConvertOne(cd, &in, 1, &incomplete);
    map->to_unicode[b] = u;
    map->lead[b] = incomplete;
    double_byte = double_byte || incomplete;
    if (u != kUndefined) map->from_unicode.emplace(u, static_cast<uint8_t>(b));
  }
  try {
    if (double_byte) BuildPairs(cd, codepage, *map);
  } catch (...) {
    iconv_close(cd);
    throw;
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
    if (pair.ansi == pair.oem) {
      // One page for both (the double-byte and Macintosh pages): the bytes stay as they are.
      for (int b = 0; b < 256; ++b) {
        slot->oem_to_ansi[b] = slot->ansi_to_oem[b] = static_cast<uint8_t>(b);
      }
    } else {
      slot->oem_to_ansi = BuildTable(oem, ansi);
      slot->ansi_to_oem = BuildTable(ansi, oem);
    }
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
    case 0x7C:
      return {874, 874};
    case 0x7D:
      return {1255, 862};
    case 0x7E:  // Windows pairs 1256 with OEM 720, which iconv lacks; 864 is the DOS Arabic page
      return {1256, 864};
    // Pages without a separate DOS partner: both sides are the page itself.
    case 0x13:
    case 0x7B:
      return {932, 932};
    case 0x4D:
    case 0x7A:
      return {936, 936};
    case 0x4E:
    case 0x79:
      return {949, 949};
    case 0x4F:
    case 0x78:
      return {950, 950};
    case 0x04:
      return {10000, 10000};
    case 0x96:
      return {10007, 10007};
    case 0x97:
      return {10029, 10029};
    default:  // 0, current ANSI (0x57), Greek Macintosh (iconv lacks it), unknown bytes
      return SystemCodePagePair();
  }
}

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();)
    if (NextUtf8(text, i) == kUndefined) return false;
  return true;
}

std::array<bool, 256> LeadBytes(int codepage) {
  return CodePageMap(codepage).lead;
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
  const bool double_byte = !map.pair_to_unicode.empty();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (double_byte && map.lead[b] && i + 1 < bytes.size()) {
      const char32_t u = map.pair_to_unicode[b << 8 | static_cast<uint8_t>(bytes[i + 1])];
      if (u != kUndefined) {
        AppendUtf8(out, u);
        ++i;
        continue;
      }
    }
    const char32_t u = map.to_unicode[b];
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
    } else if (auto pair = map.pair_from_unicode.find(u); pair != map.pair_from_unicode.end()) {
      out.push_back(static_cast<char>(pair->second >> 8));
      result = static_cast<char>(pair->second & 0xFF);
    } else if (u >= kUndefinedBase && u < kUndefinedBase + 256 &&
               map.to_unicode[u - kUndefinedBase] == kUndefined) {
      result = static_cast<char>(u - kUndefinedBase);
    }
    out.push_back(result);
  }
  return out;
}
