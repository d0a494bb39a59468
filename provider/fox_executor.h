// Runs one FoxPro command text over the tables of a folder: the parse, the tables opened
// for it (deleted records left out unless the command calls DELETED()), the SQL engine's
// run of queries and record changes, and the table commands.
#pragma once

#include <memory>
#include <string>

#include "provider/fox_statement.h"
#include "sql/expr_parser.h"
#include "sql/result_set.h"

class TFoxOpenTables;

struct TFoxResult {
  TFoxCommandKind Kind = TFoxCommandKind::Select;
  // Records a command changed, or the rows a SELECT gave.
  int RowsAffected = 0;
  // The rows of a SELECT (also when they were written INTO a table). Their columns may
  // refer to fields of the tables read, which stay open while `Tables` is held.
  std::shared_ptr<TResultSet> Rows;
  std::shared_ptr<TFoxOpenTables> Tables;
  // Where the rows went: nowhere (kept in Rows), or a table file (INTO TABLE / DBF).
  TFoxIntoKind Into = TFoxIntoKind::None;
  // The first table the command names ("" for none): its code page is the rows' one.
  std::string FirstTable;
};

// Raises EFoxError (or the engine's Exception for a file that fails) with a text naming
// the command part at fault.
TFoxResult RunFoxCommand(const std::string& text, const std::string& data_source,
                         const TQueryParams* params = nullptr);
