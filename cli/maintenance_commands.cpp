// varnel-cli create, pack and zap.
#include <cstdio>
#include <memory>

#include "cli/table_commands.h"
#include "engine/dbf_table.h"
#include "platform/exception.h"

namespace {

// Keeps empty parts, so that positions keep their meaning: "A::5" gives "A", "" and "5". An empty
// text gives one empty part; the result is never without an element, which out.back() relies on.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// At most five digits are let through, so the value ends at 99999 and std::stoi can't overflow. A
// sign, a blank or an empty text is a usage error.
int ParseNumber(const std::string& text, const std::string& what) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError{"bad " + what + " \"" + text + "\""};
  return std::stoi(text);
}

// Reads the parts from left to right, with `next` at the first one not used yet. Length and
// decimals are optional, and "null" may stand in place of either: "OK:L:null" leaves both at 0,
// while "PRICE:N:10:2:null" fills both and sets the null flag.
void AddField(TDbfTable& t, const std::string& definition) {
  const auto parts = Split(definition, ':');
  if (parts.size() < 2 || parts[0].empty() || parts[1].size() != 1)
    throw UsageError{"--field needs NAME:TYPE:LENGTH[:DECIMALS][:null], got \"" + definition +
                     "\""};
  // The definition joins the table before its other parts are checked. That does no harm on an
  // error, since the exception leaves RunCreate and the table object goes with it.
  TDBFFieldDef& def = t.DBFFieldDefs.Add();
  def.Name = parts[0];
  def.field_type = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
  size_t next = 2;
  int length = 0, decimals = 0;
  if (parts.size() > next && parts[next] != "null") length = ParseNumber(parts[next++], "length");
  if (parts.size() > next && parts[next] != "null")
    decimals = ParseNumber(parts[next++], "decimals");
  if (parts.size() > next) {
    if (parts[next] != "null")
      throw UsageError{"unexpected \"" + parts[next] + "\" in " + definition};
    def.FieldFlag |= dbf::kFlagCanStoreNull;
    ++next;
  }
  if (parts.size() > next) throw UsageError{"unexpected \"" + parts[next] + "\" in " + definition};
  if (def.field_type == 'C') {
    if (length < 1 || length > 65535) throw UsageError{"a C field needs a length of 1 to 65535"};
    // A C length can exceed one byte, so its low byte goes into `len` and its high byte into
    // `dec`: 300 becomes 44 and 1, as 44 + 256 * 1 = 300.
    def.len = length & 0xFF;
    def.dec = length >> 8;
  } else {
    if (length > 255) throw UsageError{"a field length above 255 is only possible for C"};
    if (decimals > 255) throw UsageError{"bad decimals in " + definition};
    def.len = length;
    def.dec = decimals;
  }
}

// Leaves `i` just behind the table name, so the callers can refuse whatever follows it.
std::string TableArgument(const std::vector<std::string>& args, size_t& i) {
  for (; i < args.size(); ++i)
    if (args[i].empty() || args[i][0] != '-') return args[i++];
  throw UsageError{"missing TABLE"};
}

std::unique_ptr<TNtxTable> OpenExclusive(const std::string& path) {
  auto t = std::make_unique<TNtxTable>();
  t->DBFFileName = path;
  t->AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
  t->Open();
  return t;
}

}  // namespace

int RunCreate(const std::vector<std::string>& args) {
  // The options are applied to this object as they are read, but CreateTable is called only after
  // the checks for a table name, a dialect and at least one field.
  TNtxTable t;
  std::string table;
  bool have_dialect = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--dialect") {
      if (++i >= args.size()) throw UsageError{"--dialect needs a name"};
      xBaseVersion v;
      if (!DialectFromName(args[i], v))
        throw UsageError{"unknown dialect \"" + args[i] +
                         "\" (Clipper, BaseIII, BaseIV, BaseV, BaseVII, FoxPro, VisualFoxPro)"};
      t.SetDbfVersion(v);
      have_dialect = true;
    } else if (a == "--field") {
      if (++i >= args.size()) throw UsageError{"--field needs a definition"};
      AddField(t, args[i]);
    } else if (a == "--block-size") {
      if (++i >= args.size()) throw UsageError{"--block-size needs a number"};
      t.SetLobBlockSize(ParseNumber(args[i], "block size"));
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError{"unknown option \"" + a + "\""};
    } else if (table.empty()) {
      table = a;
    } else {
      throw UsageError{"unexpected argument \"" + a + "\""};
    }
  }
  if (table.empty()) throw UsageError{"missing TABLE"};
  if (!have_dialect) throw UsageError{"missing --dialect"};
  if (t.DBFFieldDefs.Count() == 0) throw UsageError{"at least one --field is needed"};
  t.DBFFileName = table;
  t.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
  t.CreateTable();
  return 0;
}

int RunPack(const std::vector<std::string>& args) {
  size_t i = 0;
  const std::string table = TableArgument(args, i);
  if (i < args.size()) throw UsageError{"unexpected argument \"" + args[i] + "\""};
  auto t = OpenExclusive(table);
  // Taken before Pack, because the number removed is the difference of two counts: 10 before and 7
  // after print "7 records, 3 removed".
  const int before = t->RecordCount();
  t->Pack(true);
  std::printf("%d records, %d removed\n", t->RecordCount(), before - t->RecordCount());
  t->Close();
  return 0;
}

int RunZap(const std::vector<std::string>& args) {
  size_t i = 0;
  const std::string table = TableArgument(args, i);
  if (i < args.size()) throw UsageError{"unexpected argument \"" + args[i] + "\""};
  auto t = OpenExclusive(table);
  t->Zap();
  t->Close();
  return 0;
}
