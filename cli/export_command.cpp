// varnel-cli export TABLE --format F [-o FILE] [--filter EXPR] [--codepage CP] [--ddl]:
// every record without the deletion mark and every field, through the main window's writers.
#include "cli/export_command.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/table_commands.h"
#include "engine/ntx_table.h"
#include "export/export_output.h"
#include "export/export_writers.h"

// Exports one table from the command line. RunExport parses the arguments, checks the format,
// opens the table and settles the code page before the filter, because the filter text is
// converted to that code page. It then fills a TExportSource with the columns and a walk function
// that delivers the rows, and hands it to ExportRows with the output name. An unknown format or a
// misplaced --ddl is refused before the table is opened.
const char kExportUsage[] =
    "Usage: varnel-cli export TABLE --format FORMAT [-o FILE] [--filter EXPR]\n"
    "                         [--codepage auto|win|dos|NNN] [--ddl]\n"
    "\n"
    "Writes every record that is not marked for deletion, with every field.\n"
    "  --format csv|rtf|htm|xml|cds|sql|pgcopy\n"
    "      csv     titles, then one line per record; cells in double quotes, \";\" between\n"
    "      rtf     a document with a table of the cells\n"
    "      htm     an HTML page with a table of the cells\n"
    "      xml     the fields and records as an XML data packet\n"
    "      cds     the same data packet in binary form\n"
    "      sql     one INSERT statement per record\n"
    "      pgcopy  a PostgreSQL load script: CREATE TABLE and COPY ... FROM STDIN\n"
    "  -o FILE     the file to write (\"-\": standard output); default: the table's\n"
    "              path with the format's extension\n"
    "  --filter EXPR  only the records the table expression accepts\n"
    "  --codepage  the code page of the table's text (default: from the table header)\n"
    "  --ddl       (sql) a CREATE TABLE statement first, for PostgreSQL and SQLite\n";

namespace {

// An empty table or format means it was not given, which the parser rejects. An empty output asks
// for a name derived from the table, and an empty filter selects the single-pass walk.
struct TExportOptions {
  std::string table, output, filter, codepage = "auto";
  std::string format;
  bool ddl = false;
};

TExportOptions ParseExportOptions(const std::vector<std::string>& args) {
  TExportOptions o;
  // Moves the caller's index onto the value, so the loop does not read it again as an argument. A
  // value may start with a dash, which lets "-o -" through.
  auto value = [&](size_t& i, const char* what) -> std::string {
    if (i + 1 >= args.size()) throw UsageError{std::string(args[i]) + " needs " + what};
    return args[++i];
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--format") {
      o.format = value(i, "a format");
    } else if (a.rfind("--format=", 0) == 0) {
      o.format = a.substr(9);
    } else if (a == "-o" || a == "--output") {
      o.output = value(i, "a file name");
    } else if (a == "--filter") {
      o.filter = value(i, "an expression");
    } else if (a == "--codepage") {
      o.codepage = value(i, "a value");
    } else if (a.rfind("--codepage=", 0) == 0) {
      o.codepage = a.substr(11);
    } else if (a == "--ddl") {
      o.ddl = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // Needs at least two characters, so a lone "-" is taken as a positional argument instead.
      throw UsageError{"unknown option \"" + a + "\""};
    } else if (o.table.empty()) {
      o.table = a;
    } else {
      throw UsageError{"unexpected argument \"" + a + "\""};
    }
  }
  if (o.table.empty()) throw UsageError{"missing TABLE"};
  if (o.format.empty()) throw UsageError{"missing --format"};
  return o;
}

// "12% (120000 of 1000000 records)" on one line of the terminal.
void ShowProgress(size_t done, size_t expected) {
  // Without an expected count there is no percentage, which also avoids a division by zero. The
  // carriage return rewrites the same line until RunExport ends it.
  if (expected > 0)
    std::fprintf(stderr, "\rvarnel-cli: %3zu%% (%zu of %zu records)", done * 100 / expected, done,
                 expected);
  else
    std::fprintf(stderr, "\rvarnel-cli: %zu records", done);
}

}  // namespace

int RunExport(const std::vector<std::string>& args) {
  const TExportOptions o = ParseExportOptions(args);
  TExportFormat format;
  if (!ExportFormatOfName(o.format, format))
    throw UsageError{"unknown format \"" + o.format + "\""};
  if (o.ddl && format != TExportFormat::Sql) throw UsageError{"--ddl goes with --format sql"};

  auto table = OpenForReading(o.table);
  table->SetSetDeleted(true);
  TExportSource source;
  source.table_name = std::filesystem::path(o.table).stem().string();
  source.codepage = ChooseCodePage(o.codepage, table->Header());
  if (!o.filter.empty()) {
    // A filter that does not compile fails before any output.
    table->SetFilterText(FilterInCodePage(o.filter, source.codepage));
    table->SetFiltered(true);
  }
  source.columns = AllColumns(*table);
  TNtxTable& t = *table;
  if (o.filter.empty()) {
    // One pass over the file in large reads; marked records are skipped here.
    source.walk = [&t](const std::function<void()>& row) {
      // The handler refers to row, which is only borrowed for this call of walk, so it is cleared
      // once DBEval returns.
      t.OnDBEval = [&row](TDbfTable& ds, uint32_t, int&) {
        if (!ds.GetDeleted()) row();
      };
      t.DBEval();
      t.OnDBEval = nullptr;
    };
  } else {
    source.walk = WalkDataSet(t);
  }
  // Only the extension is cut off, so the folder stays: "data/bench.dbf" has 14 characters, and
  // dropping 4 leaves "data/bench".
  const std::string output =
      o.output.empty()
          ? o.table.substr(
                0, o.table.size() - std::filesystem::path(o.table).extension().string().size()) +
                ExportExtension(format)
          : o.output;
  CheckExportTarget(output, o.table);
  // Progress is shown only on a terminal, and not while the export itself goes to standard output.
  const bool progress = output != "-" && isatty(STDERR_FILENO);
  if (progress) {
    // Clamped first, since a negative count would turn into a huge size_t.
    source.expected_rows = static_cast<size_t>(std::max(t.RecordCount(), 0));
    source.progress = ShowProgress;
  }
  TSqlScriptOptions sql;
  sql.ddl = o.ddl;
  ExportRows(source, format, output, sql);
  if (progress) std::fputs("\n", stderr);
  return 0;
}
