// Cell rules and table creation of the structure editor.
#include "varnel/structure_checks.h"

#include <charconv>

#include "engine/ntx_table.h"

namespace {

struct TTypeEntry {
  const char* text;
  bool (*offered)(int index);
};

// The first character of each text is the type letter that CheckStructureType keeps. B stands on
// two lines, Binary and Double: indexes 3 to 5 offer only the first and 6 only the second, so an
// index in 0..6 never shows both.
const TTypeEntry kTypeEntries[] = {
    {"N - Numeric", [](int) { return true; }},
    {"C - Character", [](int) { return true; }},
    {"D - Date", [](int) { return true; }},
    {"L - Logical", [](int) { return true; }},
    {"M - Memo", [](int) { return true; }},
    {"F - Float", [](int i) { return i > 1; }},
    {"B - Binary", [](int i) { return i > 2 && i != 6; }},
    {"G - General", [](int i) { return i > 2; }},
    {"I - Integer", [](int i) { return i > 3; }},
    {"O - Double", [](int i) { return i > 3; }},
    {"@ - Timestamp", [](int i) { return i > 3; }},
    {"+ - Autoincrement", [](int i) { return i > 3; }},
    {"T - DateTime", [](int i) { return i > 4; }},
    {"P - Picture", [](int i) { return i > 4; }},
    {"Y - Currency", [](int i) { return i > 5; }},
    {"B - Double", [](int i) { return i > 5; }},
};

// A whole decimal integer, sign allowed; false for anything else.
bool ParseInt(const std::string& s, int& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  // from_chars takes a minus sign but no plus, so a plus is skipped by hand.
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, out);
  // The first test refuses an empty text or a lone plus, the second an overflow, and the last any
  // trailing characters, as in "12a".
  return b != e && ec == std::errc() && p == e;
}

int IntOrZero(const std::string& s) {
  int v = 0;
  return ParseInt(s, v) ? v : 0;
}

}  // namespace

const std::vector<std::string>& StructureFileTypes() {
  static const std::vector<std::string> types = {"xClipper", "xBaseIII", "xBaseIV",      "xBaseV",
                                                 "xBaseVII", "xFoxPro",  "xVisualFoxPro"};
  return types;
}

xBaseVersion DialectOfFileTypeIndex(int index) {
  // Ties the order of StructureFileTypes to the enumeration: index 0 becomes value 1, so a type
  // put in the middle of that list shifts those after it.
  return static_cast<xBaseVersion>(index + 1);
}

std::vector<std::string> StructureTypeEntries(int index) {
  std::vector<std::string> out;
  for (const TTypeEntry& e : kTypeEntries)
    if (index < 0 || e.offered(index)) out.emplace_back(e.text);
  return out;
}

TCellCheck CheckStructureName(const std::string& value) {
  return {value.substr(0, 10), 0};
}

// Accepts a whole list line as well as a single letter: "N - Numeric" gives N. Lower case letters
// are refused.
TCellCheck CheckStructureType(const std::string& value) {
  if (value.empty()) return {"", 0};
  const std::string letter = value.substr(0, 1);
  if (std::string("NCDLMFBGIO@+TPY").find(letter[0]) == std::string::npos) return {"", 151};
  return {letter, 0};
}

// Accepted numbers are rewritten from the parsed integer, so "+07" comes back as "7". D, L and M
// take no size and get an empty one without an error; types beyond N, F, C, D, L and M pass as
// typed.
TCellCheck CheckStructureSize(const std::string& type, const std::string& value) {
  if (value.empty()) return {"", 0};  // a cleared cell stays clear
  if (type.empty()) return {"", 152};
  if (type == "N" || type == "F" || type == "C") {
    const int top = type == "C" ? 254 : 20;
    int v = 0;
    if (!ParseInt(value, v) || v < 0 || v > top) return {"", 153};
    return {std::to_string(v), 0};
  }
  if (type == "D" || type == "L" || type == "M") return {"", 0};
  return {value, 0};
}

TCellCheck CheckStructurePrecision(const std::string& type, const std::string& size,
                                   const std::string& value) {
  if (value.empty()) return {"", 0};  // a cleared cell stays clear
  if (type.empty() || size.empty()) return {"", 154};
  if (type == "N" || type == "F") {
    int v = 0;
    // Two places of the size are kept back, enough for a digit and the point, and 16 is the
    // ceiling: size 10 allows 0 to 8, while size 20 stops at 16 and not 18.
    if (!ParseInt(value, v) || v < 0 || v > IntOrZero(size) - 2 || v > 16) return {"", 155};
    return {std::to_string(v), 0};
  }
  if (type == "C" || type == "D" || type == "L" || type == "M") return {"", 0};
  return {value, 0};
}

// Takes the rows as they are, without running the cell checks; a blank or unreadable number
// becomes 0.
void CreateTableFromStructure(const std::string& path, xBaseVersion dialect,
                              const std::vector<TStructureRow>& rows) {
  TNtxTable table;
  table.DBFFileName = path;
  table.SetDbfVersion(dialect);
  for (const TStructureRow& row : rows) {
    TDBFFieldDef& def = table.DBFFieldDefs.Add();
    def.Name = row.name;
    def.field_type = row.type.empty() ? ' ' : row.type[0];
    const int size = IntOrZero(row.size);
    // Character fields longer than 255 keep the high byte of the length in the decimals.
    if (def.field_type == 'C') {
      // A size of 300 is stored as 44 here and 1 in the decimals, since 1 * 256 + 44 = 300; the
      // row's precision is not used for character fields.
      def.len = size & 0xFF;
      def.dec = size >> 8;
    } else {
      def.len = size;
      def.dec = IntOrZero(row.precision);
    }
    if (dialect == xVisualFoxPro && row.null) def.FieldFlag |= dbf::kFlagCanStoreNull;
  }
  table.CreateTable();
}
