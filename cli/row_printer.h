// Prints a dataset's rows for `sql` and `fox`: a tab-separated table with a title line,
// CSV, or JSON {"fields": [...], "rows": [[...], ...]}; texts converted from `codepage`.
#pragma once

#include <string>
#include <vector>

#include "dataset/dataset.h"

enum class TRowFormat { Text, Json, Csv };

void PrintRows(TDataSet& rows, TRowFormat format, int codepage);
// "{\"rows_affected\": n}", "rows_affected\nn" or "n rows affected".
void PrintRowsAffected(int count, TRowFormat format);

// The arguments `sql` and `fox` share: --dir FOLDER, --json or --csv, and one text (the
// statement or command, named `what` in usage errors).
struct TStatementArgs {
  std::string Dir;
  std::string Text;
  TRowFormat Format = TRowFormat::Text;
};
TStatementArgs ParseStatementArgs(const std::vector<std::string>& args, const std::string& what);
