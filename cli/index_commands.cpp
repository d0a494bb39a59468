// varnel-cli index: build an NTX file, list its entries, check it against the table.
#include "cli/index_commands.h"

#include <cstdio>
#include <memory>

#include "cli/json_writer.h"
#include "cli/table_commands.h"
#include "engine/ntx_check.h"
#include "engine/ntx_table.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace {

// The share mode is exclusive for reading too: create, dump and check pass `writable` as false and
// still ask for sole use of the table. The caller owns the opened table, and the index references
// it takes from Indexes belong to that table.
std::unique_ptr<TNtxTable> OpenTableFile(const std::string& path, bool writable) {
  auto t = std::make_unique<TNtxTable>();
  t->DBFFileName = path;
  t->AccessMode.SetAccessModeValue((writable ? TAccessMode::OpenReadWrite : TAccessMode::OpenRead) |
                                   TAccessMode::ShareExclusive);
  t->Open();
  return t;
}

// The arguments are checked in full before the table is opened, so a usage error touches no file.
// The index is then described by its setters, and CreateIndex comes last because it builds from
// those settings.
int Create(const std::vector<std::string>& args) {
  std::string table, key, for_expr, out;
  bool unique = false, desc = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` on to the option's value, so the loop doesn't take that value for an argument of
    // its own. A value may therefore begin with '-', as in --key "-AMOUNT".
    auto value = [&](const char* what) {
      if (++i >= args.size()) throw UsageError{std::string(what) + " needs a value"};
      return args[i];
    };
    if (a == "--key")
      key = value("--key");
    else if (a == "--for")
      for_expr = value("--for");
    else if (a == "-o")
      out = value("-o");
    else if (a == "--unique")
      unique = true;
    else if (a == "--desc")
      desc = true;
    else if (!a.empty() && a[0] == '-')
      throw UsageError{"unknown option \"" + a + "\""};
    else if (table.empty())
      table = a;
    else
      throw UsageError{"unexpected \"" + a + "\""};
  }
  if (table.empty() || key.empty() || out.empty())
    throw UsageError{"index create needs TABLE, --key EXPR and -o FILE.ntx"};
  auto t = OpenTableFile(table, false);
  TNTXIndex& ix = t->Indexes.Add();
  ix.SetNTXFileName(out);
  ix.SetKeyExpresion(key);
  ix.SetForExpresion(for_expr);
  ix.SetUnique(unique);
  ix.SetDesc(desc);
  ix.CreateIndex(false);
  t->Close();
  return 0;
}

// Shared by dump and check: the first plain argument is the table, the second the index file, and
// options may stand anywhere among them. `loose` stays null for dump, which makes --apollo-halcyon
// an unknown option there. A caller that passes it must set it to false beforehand, since it is
// only raised to true here.
void TwoFiles(const std::vector<std::string>& args, std::string& table, std::string& index,
              bool& json, bool* loose = nullptr) {
  json = false;
  for (const std::string& a : args) {
    if (a == "--json")
      json = true;
    else if (loose && a == "--apollo-halcyon")
      *loose = true;
    else if (!a.empty() && a[0] == '-')
      throw UsageError{"unknown option \"" + a + "\""};
    else if (table.empty())
      table = a;
    else if (index.empty())
      index = a;
    else
      throw UsageError{"unexpected \"" + a + "\""};
  }
  // `index` is filled only after `table`, so this one test covers both names.
  if (index.empty()) throw UsageError{"needs TABLE and FILE.ntx"};
}

// Control bytes become \xNN, so a tab or line end within a key can't break the layout of one entry
// per line: byte 9 prints as \x09. Bytes from 128 up pass unchanged.
std::string Printable(const std::string& key) {
  std::string s;
  // Read as unsigned, because a signed char from 128 up would be negative and count as a control
  // byte.
  for (unsigned char c : key) {
    if (c < 32 || c == 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

int Dump(const std::vector<std::string>& args) {
  std::string table, index;
  bool json;
  TwoFiles(args, table, index, json);
  auto t = OpenTableFile(table, false);
  TNTXIndex& ix = t->Indexes.Add();
  ix.SetNTXFileName(index);
  ix.Open();
  // A fault doesn't stop the dump: the entries gathered so far are still printed, and the fault
  // sets the exit code at the end.
  const TNtxCheckResult r = NtxCheckTree(ix);
  const auto& h = ix.Header();
  // Keys are shown in UTF-8 from the table's code page (DOS for a 0x65 driver byte, as the
  // dump command's "auto" does).
  const uint8_t driver = t->Header().CodePage();
  const TCodePagePair pair = CodePagePairForLanguageDriver(driver);
  const int codepage = driver == 0x65 ? pair.oem : pair.ansi;
  std::string out;
  if (json) {
    out += "{\"header\": {\"signature\": " + std::to_string(h.sign) +
           ", \"version\": " + std::to_string(h.version) + ", \"root\": " + std::to_string(h.root) +
           ", \"free\": " + std::to_string(h.next_page) +
           ", \"item_size\": " + std::to_string(h.item_size) +
           ", \"key_size\": " + std::to_string(h.key_size) +
           ", \"key_decimals\": " + std::to_string(h.key_dec) +
           ", \"max_items\": " + std::to_string(h.max_item) +
           ", \"half_page\": " + std::to_string(h.half_page) + ", \"key\": ";
    AppendJsonString(out, h.key_expr);
    out += ", \"for\": ";
    AppendJsonString(out, h.for_expr);
    out += std::string(", \"unique\": ") + (h.unique ? "true" : "false") +
           ", \"descending\": " + (h.descend ? "true" : "false") + ", \"order\": ";
    AppendJsonString(out, h.order);
    out += "}, \"entries\": [";
    bool first = true;
    for (const auto& e : r.entries) {
      out += first ? "" : ", ";
      first = false;
      out += "{\"recno\": " + std::to_string(e.recno) + ", \"key\": ";
      AppendJsonString(out, ToUtf8(e.key, codepage));
      out += "}";
      // Writes whenever the buffer passes 1 MiB (1 << 20 bytes), so the text of a large index
      // isn't held in memory as a whole.
      if (out.size() > (1 << 20)) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
      }
    }
    out += "]";
    // Entries cut short by a damaged page must not read as the whole index.
    if (!r.fault.empty()) {
      out += ", ";
      AppendJsonError(out, r.fault);
    }
    out += "}\n";
  } else {
    out += "signature: " + std::to_string(h.sign) + "\nversion: " + std::to_string(h.version) +
           "\nroot: " + std::to_string(h.root) + "\nfree: " + std::to_string(h.next_page) +
           "\nkey size: " + std::to_string(h.key_size) +
           "\nkey decimals: " + std::to_string(h.key_dec) +
           "\nmax items: " + std::to_string(h.max_item) +
           "\nhalf page: " + std::to_string(h.half_page) + "\nkey: " + h.key_expr +
           "\nfor: " + h.for_expr + "\nunique: " + (h.unique ? "yes" : "no") +
           "\ndescending: " + (h.descend ? "yes" : "no") + "\norder: " + h.order +
           "\nentries: " + std::to_string(r.entries.size()) + "\n";
    for (const auto& e : r.entries) {
      // Printable works on the raw key bytes, before the conversion to UTF-8.
      out += std::to_string(e.recno) + "\t" + ToUtf8(Printable(e.key), codepage) + "\n";
      if (out.size() > (1 << 20)) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
      }
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // The fault goes to stderr in both formats, so a script that looks only at stderr or the exit
  // code learns of it too.
  if (!r.fault.empty()) {
    std::fprintf(stderr, "varnel-cli: %s\n", r.fault.c_str());
    return 1;
  }
  return 0;
}

int Check(const std::vector<std::string>& args) {
  std::string table, index;
  bool json, loose = false;
  TwoFiles(args, table, index, json, &loose);
  auto t = OpenTableFile(table, false);
  TNTXIndex& ix = t->Indexes.Add();
  ix.SetNTXFileName(index);
  // Deletions in that style leave pages below half and prune emptied pages.
  if (loose) ix.DeleteKeyStyle = dksApolloHalcyon;
  // Opened after the deletion style is set, so the style is in place when the check runs.
  ix.Open();
  // An empty text means that no fault was found. The tree is walked once more after that to get
  // the counts for the "ok" line.
  const std::string fault = NtxCheckIndex(*t, ix);
  if (!fault.empty()) {
    std::fprintf(stderr, "varnel-cli: %s: %s\n", index.c_str(), fault.c_str());
    return 1;
  }
  const TNtxCheckResult r = NtxCheckTree(ix);
  std::printf("ok: %zu entries, %u pages, depth %d, %u free pages\n", r.entries.size(), r.pages,
              r.depth, r.free_pages);
  return 0;
}

}  // namespace

int RunIndex(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError{"index needs create, dump or check"};
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "create") return Create(rest);
  if (args[0] == "dump") return Dump(rest);
  if (args[0] == "check") return Check(rest);
  throw UsageError{"unknown index command \"" + args[0] + "\""};
}
