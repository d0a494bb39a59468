#include "cli/fox_command.h"

#include "cli/row_printer.h"
#include "cli/table_commands.h"
#include "engine/dbf_table.h"
#include "provider/fox_executor.h"
#include "sql/result_dataset.h"

namespace {

// The code page of the rows' texts: the first table's, as `dump` chooses it.
int RowsCodePage(const std::string& table) {
  if (table.empty()) return 0;
  TDbfTable t;
  t.DBFFileName = table;
  t.AccessMode.SetAccessModeValue(TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
  t.Open();
  return ChooseCodePage("auto", t.Header());
}

}  // namespace

int RunFox(const std::vector<std::string>& args) {
  std::string dir, command;
  TRowFormat format = TRowFormat::Text;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--dir") {
      if (i + 1 >= args.size()) throw UsageError{"--dir needs a folder"};
      dir = args[++i];
    } else if (a == "--json") {
      format = TRowFormat::Json;
    } else if (a == "--csv") {
      format = TRowFormat::Csv;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      throw UsageError{"unknown option \"" + a + "\""};
    } else if (command.empty()) {
      command = a;
    } else {
      throw UsageError{"unexpected argument \"" + a + "\""};
    }
  }
  if (dir.empty()) throw UsageError{"missing --dir FOLDER"};
  if (command.empty()) throw UsageError{"missing COMMAND"};

  TFoxResult result = RunFoxCommand(command, dir);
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
