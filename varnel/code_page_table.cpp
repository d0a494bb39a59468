// The code page table: 65 rows of language driver byte and name, searched from the first.
// Two names occur twice ("850 French OEM*" at 0E and 1D, "932 Japanese Shift-JIS" at 13
// and 7B); the first row wins when looking up a byte by name.
#include "varnel/code_page_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace {

// Translates between a code page byte and its display name by scanning one constant table, and
// prepares the list of names for a dialog. CodePageCaption goes from byte to text, and
// CodePagePreselectName cuts the name back out of that text, so the two depend on the same caption
// format. CodePageByte goes the other way. No state changes here, so the functions can be called
// in any order.
struct TCodePageRow {
  std::string_view byte;  // two upper-case hex digits
  // Compared byte for byte; the row at 7C contains a non-ASCII dash, so a lookup must pass the
  // same UTF-8 bytes.
  std::string_view name;
};

// clang-format off
constexpr std::array<TCodePageRow, 65> kCodePages{{
  {"01", "437 US MS-DOS"},
  {"02", "850 International MS-DOS"},
  {"03", "1252 Windows ANSI Latin I"},
  {"04", "10000 Standard Macintosh"},
  {"08", "865 Danish OEM"},
  {"09", "437 Dutch OEM"},
  {"0A", "850 Dutch OEM*"},
  {"0B", "437 Finnish OEM"},
  {"0D", "437 French OEM"},
  {"0E", "850 French OEM*"},
  {"0F", "437 German OEM"},
  {"10", "850 German OEM*"},
  {"11", "437 Italian OEM"},
  {"12", "850 Italian OEM*"},
  {"13", "932 Japanese Shift-JIS"},
  {"14", "850 Spanish OEM*"},
  {"15", "437 Swedish OEM"},
  {"16", "850 Swedish OEM*"},
  {"17", "865 Norwegian OEM"},
  {"18", "437 Spanish OEM"},
  {"19", "437 English OEM (Great Britain)"},
  {"1A", "850 English OEM (Great Britain)*"},
  {"1B", "437 English OEM (US)"},
  {"1C", "863 French OEM (Canada)"},
  {"1D", "850 French OEM*"},
  {"1F", "852 Czech OEM"},
  {"22", "852 Hungarian OEM"},
  {"23", "852 Polish OEM"},
  {"24", "860 Portuguese OEM"},
  {"25", "850 Portuguese OEM*"},
  {"26", "866 Russian OEM"},
  {"37", "850 English OEM (US)*"},
  {"40", "852 Romanian OEM"},
  {"4D", "936 Chinese GBK (PRC)"},
  {"4E", "949 Korean (ANSI/OEM)"},
  {"4F", "950 Chinese Big5 (Taiwan)"},
  {"50", "874 Thai (ANSI/OEM)"},
  {"57", "Current ANSI CP ANSI"},
  {"58", "1252 Western European ANSI"},
  {"59", "1252 Spanish ANSI"},
  {"64", "852 Eastern European MS-DOS"},
  {"65", "866 Russian MS-DOS"},
  {"66", "865 Nordic MS-DOS"},
  {"67", "861 Icelandic MS-DOS"},
  {"68", "895 Kamenicky (Czech) MS-DOS"},
  {"69", "620 Mazovia (Polish) MS-DOS"},
  {"6A", "737 Greek MS-DOS (437G)"},
  {"6B", "857 Turkish MS-DOS"},
  {"6C", "863 French-Canadian MS-DOS"},
  {"78", "950 Taiwan Big 5"},
  {"79", "949 Hangul (Wansung)"},
  {"7A", "936 PRC GBK"},
  {"7B", "932 Japanese Shift-JIS"},
  {"7C", "874 Thai Windows/MS–DOS"},
  {"86", "737 Greek OEM"},
  {"87", "852 Slovenian OEM"},
  {"88", "857 Turkish OEM"},
  {"96", "10007 Russian Macintosh"},
  {"97", "10029 Eastern European Macintosh"},
  {"98", "10006 Greek Macintosh"},
  {"C8", "1250 Eastern European Windows"},
  {"C9", "1251 Russian Windows"},
  {"CA", "1254 Turkish Windows"},
  {"CB", "1253 Greek Windows"},
  {"CC", "1257 Baltic Windows"},
}};
// clang-format on

constexpr std::string_view kCurrentAnsi = "Current ANSI CP ANSI";

std::string HexUnpadded(uint8_t byte) {
  // Room for two hex digits and the terminating zero.
  char buf[4];
  std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(byte));
  return buf;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Not reached for the table's own bytes, whose digits are all 0-9 or A-F.
  return 0;
}

// The leading decimal number of a name; names without one sort after all numbered ones.
long LeadingNumber(std::string_view name) {
  long n = 0;
  size_t i = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) n = n * 10 + (name[i] - '0');
  return i == 0 ? -1 : n;
}

}  // namespace

std::string CodePageCaption(uint8_t byte) {
  if (byte == 0) return "0";
  std::string hex = HexUnpadded(byte);
  // Rows store two digits, so byte 5 is searched as "05"; no row has it, and the unpadded "5" is
  // returned.
  const std::string padded = hex.size() == 1 ? "0" + hex : hex;
  for (const TCodePageRow& row : kCodePages)
    if (row.byte == padded) return padded + " - " + std::string(row.name);
  return hex;
}

// Row "26" gives 2 * 16 + 6 = 38. The name is the only key, so byte 1D does not survive a round
// trip: its name leads back to 0E.
uint8_t CodePageByte(const std::string& name) {
  if (name.empty()) return 0;
  for (const TCodePageRow& row : kCodePages)
    if (row.name == name)
      return static_cast<uint8_t>(HexDigit(row.byte[0]) * 16 + HexDigit(row.byte[1]));
  return 0;
}

std::vector<std::string> CodePageDialogNames() {
  std::vector<std::string_view> names;
  for (const TCodePageRow& row : kCodePages)
    if (row.name != kCurrentAnsi) names.push_back(row.name);
  // Comparing numbers puts 437 before 1252 and 1252 before 10000, where plain text order would
  // give 10000, 1252, 437. Equal numbers fall back to the text, so "437 Dutch OEM" comes before
  // "437 Finnish OEM".
  std::stable_sort(names.begin(), names.end(), [](std::string_view a, std::string_view b) {
    const long na = LeadingNumber(a), nb = LeadingNumber(b);
    if (na != nb) return na < nb;
    return a < b;
  });
  std::vector<std::string> out{std::string()};
  for (std::string_view n : names) out.emplace_back(n);
  // Kept out of the sort above and added here, which makes 66 entries: the empty one, 64 sorted
  // names and this one.
  out.emplace_back(kCurrentAnsi);
  return out;
}

std::string CodePagePreselectName(uint8_t byte) {
  const std::string caption = CodePageCaption(byte);
  // A bare caption has at most two characters, so a longer one comes from a row, and dropping "26
  // - " (five characters) leaves the name. The empty result matches the first entry of
  // CodePageDialogNames.
  return caption.size() > 2 ? caption.substr(5) : std::string();
}
