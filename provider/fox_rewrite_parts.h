// Pieces the table rewrites share (fox_rewrite.cpp, fox_alter.cpp): opening the table a
// command rewrites, and writing its new table under a temporary name.
#pragma once

#include <string>
#include <vector>

#include "engine/dbf_table.h"
#include "platform/files.h"
#include "provider/fox_table_files.h"

// Opens `path` for the rewrite of `command` with every record, deleted ones included.
void OpenExclusive(TDbfTable& t, const std::string& path, const char* command);
// Opens the new table at `tmp` for writing.
void OpenNew(TDbfTable& t, const std::string& tmp);

// Writes the new table under a temporary name beside `beside` with the code page byte
// `code_page`; deletes it when anything fails.
template <class Fill>
std::string WriteTemporary(const std::string& beside, std::vector<TDBFFieldDef> defs,
                           uint8_t code_page, Fill fill) {
  const std::string tmp = FoxTempTablePath(beside);
  try {
    CreateFoxTable(tmp, std::move(defs), code_page);
    TDbfTable out;
    OpenNew(out, tmp);
    fill(out);
    out.Close();
  } catch (...) {
    DeleteFileIfExists(tmp);
    DeleteFileIfExists(CompanionPath(tmp, ".fpt"));
    throw;
  }
  return tmp;
}
