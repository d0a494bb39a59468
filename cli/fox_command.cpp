/*
 * Runs one FoxPro command over a folder and prints either its rows or a count. RowsCodePage opens
 * the result's first table itself, just to read the header that decides how texts are converted.
 */
#include "cli/fox_command.h"

#include "cli/row_printer.h"
#include "cli/table_commands.h"
#include "engine/dbf_table.h"
#include "provider/fox_executor.h"
#include "sql/result_dataset.h"

namespace {

// The code page of the rows' texts: the first table's, as `dump` chooses it.
int RowsCodePage(const std::string& table) {
  // Without a table there is no header to ask, so 0 is passed on.
  if (table.empty()) return 0;
  TDbfTable t;
  t.DBFFileName = table;
  t.AccessMode.SetAccessModeValue(TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
  t.Open();
  return ChooseCodePage("auto", t.Header());
}

}  // namespace

int RunFox(const std::vector<std::string>& args) {
  const TStatementArgs in = ParseStatementArgs(args, "COMMAND");
  const TRowFormat format = in.Format;

  TFoxResult result = RunFoxCommand(in.Text, in.Dir);
  // Rows that went into a table or DBF file are reported as a count, not printed.
  const bool rows =
      result.Rows && result.Into != TFoxIntoKind::Table && result.Into != TFoxIntoKind::Dbf;
  if (!rows) {
    PrintRowsAffected(result.RowsAffected, format);
    return 0;
  }
  const int codepage = RowsCodePage(result.FirstTable);
  TResultDataSet view;
  view.SetResult(result.Rows);
  view.Open();
  PrintRows(view, format, codepage);
  return 0;
}
