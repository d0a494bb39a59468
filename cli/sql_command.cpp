// varnel-cli sql --dir FOLDER "STATEMENT" [--json|--csv]: every DBF file of the folder is
// registered under its file name without extension (opened when the statement names it)
// and the result rows are printed; a statement that changes data runs through ExecSQL
// over tables opened for writing and the number of rows affected is printed. A SELECT's
// INTO ... FOR APPEND table is opened for writing too. The program's own functions (ASNUM,
// INC, ROUNDEX, DTBETWEEN, ...) are there as in the SQL window.
#include "cli/sql_command.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/row_printer.h"
#include "cli/table_commands.h"
#include "engine/ntx_table.h"
#include "platform/codepage.h"
#include "sql/program_functions.h"
#include "sql/query.h"
#include "sql/sql_parser.h"
#include "sql/statement_route.h"

namespace {

bool IsDbfName(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".dbf";
}

// SELECT and TRANSFORM (also behind a leading TOP n) give rows; everything else goes to
// ExecSQL, as in the SQL window.
bool ChangesData(const std::string& statement) {
  return !StatementGivesRows(statement);
}

// The table a SELECT appends its rows to (INTO ... FOR APPEND), "" when none; a statement
// that does not parse is left to the query to report.
std::string IntoTable(const std::string& statement) {
  TSqlAnalizer root;
  TSqlSyntaxError error;
  return ParseSqlStatement(statement, root, error) ? root.IntoTable : std::string();
}

}  // namespace

int RunSql(const std::vector<std::string>& args) {
  const TStatementArgs in = ParseStatementArgs(args, "STATEMENT");
  const std::string& dir = in.Dir;
  const std::string& statement = in.Text;
  const TRowFormat format = in.Format;

  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file() && IsDbfName(entry.path())) files.push_back(entry.path());
  if (ec) throw Exception("cannot read folder " + dir + ": " + ec.message());
  std::sort(files.begin(), files.end());

  const bool changes = ChangesData(statement);
  const std::string into = changes ? std::string() : IntoTable(statement);
  std::vector<std::unique_ptr<TNtxTable>> tables;
  TSqlQuery query;
  TProgramFunctions functions;
  AttachProgramFunctions(query, functions);
  for (const auto& path : files) {
    auto t = std::make_unique<TNtxTable>();
    t->DBFFileName = path.string();
    const bool written =
        changes || (!into.empty() && QueryNameKey(into) == QueryNameKey(path.stem().string()));
    t->AccessMode.SetAccessModeValue(written
                                         ? TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive
                                         : TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
    // As the SQL window registers them: deleted records hidden, C values without trailing
    // blanks (so CITY = 'Berlin' matches a C(20) field).
    t->SetSetDeleted(true);
    t->TrimCType = true;
    t->Name = path.stem().string();
    query.AddDataSet(t.get(), t->Name);
    tables.push_back(std::move(t));
  }
  query.SetSQL(statement);
  if (changes) {
    query.ExecSQL();
    PrintRowsAffected(query.RowsAffected(), format);
    for (auto& t : tables) t->Close();
    return 0;
  }
  query.Open();

  // Texts are shown in the code page of the first table the statement opened.
  int codepage = 0;
  for (const auto& t : tables)
    if (t->Active()) {
      codepage = ChooseCodePage("auto", t->Header());
      break;
    }
  PrintRows(query, format, codepage);
  // Damaged memo values are null in the rows; each is named here and the run fails.
  for (const std::string& what : query.UnreadableValues())
    std::fprintf(stderr, "varnel-cli: %s\n", what.c_str());
  return query.UnreadableValues().empty() ? 0 : 1;
}
