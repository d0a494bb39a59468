// varnel-cli info and dump.
#include "cli/table_commands.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/json_writer.h"
#include "dataset/date_time.h"
#include "engine/dbf_table.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace {

// What info and dump take from the command line. For info, `codepage` and `filter` keep their
// defaults, as ParseOptions rejects both options there.
struct TOptions {
  std::string table;
  bool json = false;
  std::string codepage = "auto";
  std::string filter;
};

TOptions ParseOptions(const std::vector<std::string>& args, bool with_codepage) {
  TOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      o.json = true;
    } else if (with_codepage && a == "--codepage") {
      if (i + 1 >= args.size()) throw UsageError{"--codepage needs a value"};
      o.codepage = args[++i];
    } else if (with_codepage && a.rfind("--codepage=", 0) == 0) {
      // 11 is the length of "--codepage=", so the value starts right behind the equals sign.
      o.codepage = a.substr(11);
    } else if (with_codepage && a == "--filter") {
      if (i + 1 >= args.size()) throw UsageError{"--filter needs an expression"};
      o.filter = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError{"unknown option \"" + a + "\""};
    } else if (o.table.empty()) {
      o.table = a;
    } else {
      throw UsageError{"unexpected argument \"" + a + "\""};
    }
  }
  if (o.table.empty()) throw UsageError{"missing TABLE"};
  return o;
}

// `v` is cut to one byte, so two digits are enough: 3 gives 0x03.
std::string HexByte(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
  return buf;
}

const char* MemoKindName(int kind) {
  switch (kind) {
    case 0:
      return "none";
    case 2:
      return "dBase III .dbt";
    case 3:
    case 5:
      return "dBase IV .dbt";
    case 6:
    case 7:
      return "FoxPro .fpt";
    default:
      return "unknown";
  }
}

// Empty when the three header bytes don't form a real date, as with month 0; RunInfo then prints
// null in JSON and "-" in text.
std::string UpdatedDate(const dbf::DBF_HEAD& h) {
  const int y = dbf::HeaderYear(h.raw[dbf::kYearAt]);
  const int m = h.raw[dbf::kMonthAt], d = h.raw[dbf::kDayAt];
  if (!IsValidDate(y, m, d)) return std::string();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// In a C field the `dec` byte is the high half of the length, which undoes the split made by
// AddField: 44 and 1 give 300 again.
int DescriptorLength(const TDBFFieldDef& def) {
  return def.field_type == 'C' ? def.len + 256 * def.dec : def.len;
}
// In a C field `dec` is already part of the length, so it must not show up as decimals as well.
int DescriptorDecimals(const TDBFFieldDef& def) {
  return def.field_type == 'C' ? 0 : def.dec;
}

// The _NullFlags bits of a Visual FoxPro field: "var 2 null 3", "-" when it has none.
std::string NullFlagBitsText(const TDBFFieldDef& def) {
  std::string s;
  if (def.VarLengthBit >= 0) s = "var " + std::to_string(def.VarLengthBit);
  if (def.NullBit >= 0) s += (s.empty() ? "null " : " null ") + std::to_string(def.NullBit);
  return s.empty() ? "-" : s;
}

// A negative bit number means that the field has none.
std::string JsonBit(int bit) {
  return bit >= 0 ? std::to_string(bit) : "null";
}

void Flush(std::string& out) {
  std::fwrite(out.data(), 1, out.size(), stdout);
  out.clear();
}

}  // namespace

// Opened without denying others access, so the table may be in use elsewhere meanwhile. After a
// failed open, access() is asked about the same path: if it can't be read, the system's reason,
// such as "Permission denied", is joined to the engine's message.
std::unique_ptr<TNtxTable> OpenForReading(const std::string& path) {
  auto t = std::make_unique<TNtxTable>();
  t->DBFFileName = path;
  t->AccessMode.SetAccessModeValue(TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
  try {
    t->Open();
  } catch (const Exception& e) {
    // The engine names the file; the system's reason tells the user what to do about it.
    if (access(path.c_str(), R_OK) != 0)
      throw Exception(std::string(e.what()) + ": " + std::strerror(errno));
    // The path is readable, so the cause lies elsewhere; a bare throw keeps the exception's own
    // type.
    throw;
  }
  return t;
}

// "win" and "dos" pick one half of the pair that belongs to the header's language driver byte,
// "auto" lets that byte pick the half, and a number stands for itself whatever the header says.
int ChooseCodePage(const std::string& option, const dbf::DBF_HEAD& header) {
  const TCodePagePair pair = CodePagePairForLanguageDriver(header.CodePage());
  if (option == "win") return pair.ansi;
  if (option == "dos") return pair.oem;
  if (option == "auto") return header.CodePage() == 0x65 ? pair.oem : pair.ansi;
  int cp = 0;
  for (char c : option) {
    if (c < '0' || c > '9') throw UsageError{"--codepage must be auto, win, dos or a number"};
    cp = cp * 10 + (c - '0');
    // Stops a long row of digits before `cp` can overflow: the largest value reached is 1000009,
    // from 100000 followed by a 9.
    if (cp > 100000) break;
  }
  ToUtf8("", cp);  // throws for a code page that is not known
  return cp;
}

// Text that isn't UTF-8 is passed on as it stands. UTF-8 is converted to the code page and back,
// and a difference shows that a character was lost, as a Cyrillic letter would be in code page
// 1252. Without that test the filter would compare with a text the user never typed.
std::string FilterInCodePage(const std::string& filter, int codepage) {
  if (!IsUtf8(filter)) return filter;
  std::string bytes = FromUtf8(filter, codepage);
  if (ToUtf8(bytes, codepage) != filter)
    throw Exception("The filter has characters that code page " + std::to_string(codepage) +
                    " cannot hold");
  return bytes;
}

// Appends one value; `json` selects JSON literals, else plain text.
void AppendFieldValue(std::string& out, const TField& field, int codepage, bool json) {
  // Read before anything is appended: if the read throws, as RunDump expects for damaged memo
  // values, `out` holds no half-written cell.
  const TValue v = field.Value();
  switch (v.Kind()) {
    case TValueKind::Null:
      // Plain text gets nothing here, so a null and an empty string look alike outside JSON.
      if (json) out += "null";
      return;
    case TValueKind::Boolean:
      out += v.AsBoolean() ? "true" : "false";
      return;
    case TValueKind::Integer:
    case TValueKind::Currency:
      out += v.AsString();
      return;
    case TValueKind::Float: {
      const double d = v.AsFloat();
      // JSON has no literal for infinity or NaN, so both become null there.
      if (!std::isfinite(d)) {
        out += json ? "null" : FloatToText(d);
        return;
      }
      out += FloatToText(d);
      return;
    }
    case TValueKind::Date:
    case TValueKind::Time:
    case TValueKind::DateTime: {
      std::string s = v.Kind() == TValueKind::Date   ? FormatIsoDate(v.AsFloat())
                      : v.Kind() == TValueKind::Time ? FormatTime(v.AsFloat())
                                                     : FormatIsoDateTime(v.AsFloat());
      if (json)
        AppendJsonString(out, s);
      else
        out += s;
      return;
    }
    case TValueKind::String: {
      // In plain text a tab or line end becomes a blank after the conversion, so a cell can't
      // spill into the next column or row. JSON keeps them as escapes.
      const std::string utf8 = ToUtf8(v.Bytes(), codepage);
      if (json)
        AppendJsonString(out, utf8);
      else
        for (char c : utf8) out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
      return;
    }
    case TValueKind::Blob:
      if (json) {
        AppendHex(out, v.Bytes());
      } else {
        std::string hex;
        AppendHex(hex, v.Bytes());
        // Strips the two quotes that AppendHex adds: two bytes give 6 characters, of which the 4
        // from position 1 remain. An empty blob gives only the quotes and leaves nothing.
        out += hex.substr(1, hex.size() - 2);
      }
      return;
  }
}

int RunInfo(const std::vector<std::string>& args) {
  const TOptions o = ParseOptions(args, false);
  auto t = OpenForReading(o.table);
  const dbf::DBF_HEAD& h = t->Header();
  const int records = t->RecordCount();
  std::string out;
  if (o.json) {
    out += "{\"file\": ";
    AppendJsonString(out, o.table);
    out += ", \"version\": " + std::to_string(h.Version());
    out += ", \"dialect\": ";
    AppendJsonString(out, DialectName(t->DbfVersion()));
    out += ", \"memo\": ";
    AppendJsonString(out, MemoKindName(t->MemoKind()));
    out += ", \"codepage\": " + std::to_string(h.CodePage());
    out += ", \"updated\": ";
    const std::string updated = UpdatedDate(h);
    if (updated.empty())
      out += "null";
    else
      AppendJsonString(out, updated);
    out += ", \"header_length\": " + std::to_string(t->HeaderLength());
    out += ", \"record_length\": " + std::to_string(t->RecordLength());
    out += ", \"records\": " + std::to_string(records);
    out += ", \"flags\": " + std::to_string(h.TableFlags());
    out += ", \"fields\": [";
    bool first = true;
    for (const auto& def : t->DBFFieldDefs) {
      if (!first) out += ", ";
      first = false;
      out += "{\"name\": ";
      AppendJsonString(out, def.Name);
      out += ", \"type\": ";
      AppendJsonString(out, std::string(1, def.field_type));
      out += ", \"length\": " + std::to_string(DescriptorLength(def));
      out += ", \"decimals\": " + std::to_string(DescriptorDecimals(def));
      out += ", \"flags\": " + std::to_string(def.FieldFlag);
      out += ", \"varlength_bit\": " + JsonBit(def.VarLengthBit);
      out += ", \"null_bit\": " + JsonBit(def.NullBit) + "}";
    }
    out += "]}\n";
  } else {
    out += "File:          " + o.table + "\n";
    out += "Version byte:  " + HexByte(h.Version()) + " (" + DialectName(t->DbfVersion()) + ")\n";
    out += "Memo file:     " + std::string(MemoKindName(t->MemoKind())) + "\n";
    out += "Code page:     " + HexByte(h.CodePage()) + "\n";
    const std::string updated = UpdatedDate(h);
    out += "Updated:       " + (updated.empty() ? std::string("-") : updated) + "\n";
    out += "Header length: " + std::to_string(t->HeaderLength()) + "\n";
    out += "Record length: " + std::to_string(t->RecordLength()) + "\n";
    out += "Records:       " + std::to_string(records) + "\n";
    out += "Table flags:   " + HexByte(h.TableFlags()) + "\n";
    out += "Fields:\n";
    char line[160];
    std::snprintf(line, sizeof line, "  %-32s %-4s %6s %4s %6s  %s\n", "NAME", "TYPE", "LENGTH",
                  "DEC", "FLAGS", "_NULLFLAGS BITS");
    out += line;
    for (const auto& def : t->DBFFieldDefs) {
      std::string type(1, def.field_type);
      // A field of type E carries a further number: with an extend_type of 4 it shows as E/4.
      if (def.field_type == 'E') type += "/" + std::to_string(def.extend_type);
      std::snprintf(line, sizeof line, "  %-32s %-4s %6d %4d %6s  %s\n", def.Name.c_str(),
                    type.c_str(), DescriptorLength(def), DescriptorDecimals(def),
                    HexByte(def.FieldFlag).c_str(), NullFlagBitsText(def).c_str());
      out += line;
    }
  }
  Flush(out);
  return 0;
}

// Sends title, records and ending through one buffer; `emit` adds a record and calls `value` for
// each of its fields. Two kinds of failure are kept apart: an unreadable value costs one cell and
// the dump goes on, while any other Exception during the walk ends it in the handler below. Both
// lead to exit code 1.
int RunDump(const std::vector<std::string>& args) {
  const TOptions o = ParseOptions(args, true);
  auto t = OpenForReading(o.table);
  const int codepage = ChooseCodePage(o.codepage, t->Header());
  if (!o.filter.empty()) {
    // A filter that does not compile fails before anything is written.
    t->SetFilterText(FilterInCodePage(o.filter, codepage));
    t->SetFiltered(true);
  }
  std::string out;
  out.reserve(1 << 20);
  const int n = t->FieldCount();
  if (o.json) {
    out += "{\"fields\": [";
    for (int i = 0; i < n; ++i) {
      if (i) out += ", ";
      AppendJsonString(out, ToUtf8(t->Fields(i)->FieldName(), codepage));
    }
    out += "],\n\"records\": [";
  } else {
    out += "RECNO\tDEL";
    for (int i = 0; i < n; ++i) out += "\t" + ToUtf8(t->Fields(i)->FieldName(), codepage);
    out += "\n";
  }
  bool first = true;
  // Values that cannot be read (damaged memo values) show as a marker in their cell and
  // are reported on stderr; the other values and records are still written.
  std::string unreadable;  // JSON items
  int unreadable_count = 0;
  auto value = [&](TDbfTable& ds, uint32_t recno, int i) {
    try {
      AppendFieldValue(out, *ds.Fields(i), codepage, o.json);
    } catch (const EUnreadableValue& e) {
      const std::string field = ToUtf8(ds.Fields(i)->FieldName(), codepage);
      out += o.json ? "null" : kUnreadableValueText;
      std::fprintf(stderr, "varnel-cli: record %u, field %s: %s\n", recno, field.c_str(), e.what());
      // The counter is tested before it goes up, so the first item gets just a line break and
      // later ones a comma as well.
      unreadable += unreadable_count++ ? ",\n" : "\n";
      unreadable += "{\"recno\": " + std::to_string(recno) + ", \"field\": ";
      AppendJsonString(unreadable, field);
      unreadable += ", ";
      AppendJsonError(unreadable, e.what());
      unreadable += "}";
    }
  };
  auto emit = [&](TDbfTable& ds, uint32_t recno) {
    if (o.json) {
      out += first ? "\n" : ",\n";
      first = false;
      out += "{\"recno\": " + std::to_string(recno) + ", \"deleted\": ";
      out += ds.GetDeleted() ? "true" : "false";
      out += ", \"values\": [";
      for (int i = 0; i < n; ++i) {
        if (i) out += ", ";
        value(ds, recno, i);
      }
      out += "]}";
    } else {
      out += std::to_string(recno);
      out += ds.GetDeleted() ? "\t*" : "\t";
      for (int i = 0; i < n; ++i) {
        out += '\t';
        value(ds, recno, i);
      }
      out += '\n';
    }
    if (out.size() > (1 << 20)) Flush(out);
  };
  try {
    // Without a filter the engine walks the table and calls back for the records; with one, the
    // walk is the First/Next loop. Both end in `emit`, so the output has the same form.
    if (o.filter.empty()) {
      t->OnDBEval = [&](TDbfTable& ds, uint32_t recno, int&) { emit(ds, recno); };
      t->DBEval();
    } else {
      for (t->First(); !t->Eof(); t->Next()) emit(*t, static_cast<uint32_t>(t->RecNo()));
    }
  } catch (const Exception& e) {
    // The buffer goes out first, so the records before the failure are kept. In text mode main
    // reports the exception. The JSON branch still has to end its document, so it prints the
    // message itself and returns.
    Flush(out);
    if (!o.json) throw;
    // The records so far must not read as the whole table: the document says it failed.
    out += "\n],\n";
    AppendJsonError(out, e.what());
    out += "}\n";
    Flush(out);
    std::fprintf(stderr, "varnel-cli: %s\n", e.what());
    return 1;
  }
  if (o.json) {
    out += "\n]";
    // The member appears only when a value was unreadable, so its presence alone tells a reader
    // that some nulls stand for damage.
    if (unreadable_count) out += ",\n\"unreadable\": [" + unreadable + "\n]";
    out += "}\n";
  }
  Flush(out);
  // The output is complete by now, yet the status is 1, so that a script notices the gaps.
  if (unreadable_count) {
    std::fprintf(stderr, "varnel-cli: %d value%s could not be read\n", unreadable_count,
                 unreadable_count == 1 ? "" : "s");
    return 1;
  }
  return 0;
}
