/*
 * Reads the arguments of a statement and prints what it yields, as tab-separated text, CSV or
 * JSON. ParseStatementArgs comes first and settles the format; the command then hands its dataset
 * to PrintRows, or just a number to PrintRowsAffected. PrintRows collects its output in one
 * string, which it writes to stdout in chunks and empties as it goes.
 */
#include "cli/row_printer.h"

#include <cstdio>

#include "cli/json_writer.h"
#include "cli/table_commands.h"
#include "platform/codepage.h"

namespace {

void AppendCsv(std::string& out, const std::string& text) {
  // Quotes are put only round a text that holds a comma, a quote or a line end. A quote within is
  // doubled, so 5" pipe becomes "5"" pipe".
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

void PrintRows(TDataSet& rows, TRowFormat format, int codepage) {
  if (!rows.Active()) rows.Open();
  std::string out;
  const int n = rows.FieldCount();
  if (format == TRowFormat::Json) {
    out += "{\"fields\": [";
    for (int i = 0; i < n; ++i) {
      if (i) out += ", ";
      AppendJsonString(out, ToUtf8(rows.Fields(i)->FieldName(), codepage));
    }
    out += "],\n\"rows\": [";
  } else {
    for (int i = 0; i < n; ++i) {
      if (i) out += format == TRowFormat::Csv ? "," : "\t";
      const std::string name = ToUtf8(rows.Fields(i)->FieldName(), codepage);
      if (format == TRowFormat::Csv)
        AppendCsv(out, name);
      else
        out += name;
    }
    out += "\n";
  }
  bool first = true;
  std::string cell;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    if (format == TRowFormat::Json) {
      out += first ? "\n[" : ",\n[";
      first = false;
      for (int i = 0; i < n; ++i) {
        if (i) out += ", ";
        AppendFieldValue(out, *rows.Fields(i), codepage, true);
      }
      out += "]";
    } else {
      for (int i = 0; i < n; ++i) {
        if (i) out += format == TRowFormat::Csv ? "," : "\t";
        cell.clear();
        // The value is built in `cell` first, since AppendCsv must see the whole text to decide
        // about quotes. With `false`, AppendFieldValue has already turned tabs and line ends of
        // strings into blanks.
        AppendFieldValue(cell, *rows.Fields(i), codepage, false);
        if (format == TRowFormat::Csv)
          AppendCsv(out, cell);
        else
          out += cell;
      }
      out += "\n";
    }
    if (out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  if (format == TRowFormat::Json) out += "\n]}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

void PrintRowsAffected(int count, TRowFormat format) {
  const std::string n = std::to_string(count);
  const std::string out = format == TRowFormat::Json  ? "{\"rows_affected\": " + n + "}\n"
                          : format == TRowFormat::Csv ? "rows_affected\n" + n + "\n"
                                                      : n + " rows affected\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// The first plain argument becomes the text, so a statement with blanks must arrive as one quoted
// argument. A lone "-" counts as text. When --dir or the format is repeated, the last one holds.
TStatementArgs ParseStatementArgs(const std::vector<std::string>& args, const std::string& what) {
  TStatementArgs out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--dir") {
      if (i + 1 >= args.size()) throw UsageError{"--dir needs a folder"};
      out.Dir = args[++i];
    } else if (a == "--json") {
      out.Format = TRowFormat::Json;
    } else if (a == "--csv") {
      out.Format = TRowFormat::Csv;
    } else if (!a.empty() && a[0] == '-' && a.size() > 1) {
      throw UsageError{"unknown option \"" + a + "\""};
    } else if (out.Text.empty()) {
      out.Text = a;
    } else {
      throw UsageError{"unexpected argument \"" + a + "\""};
    }
  }
  if (out.Dir.empty()) throw UsageError{"missing --dir FOLDER"};
  if (out.Text.empty()) throw UsageError{"missing " + what};
  return out;
}
