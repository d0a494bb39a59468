// The rules of the structure editor's cells: the type list of each file type, the check
// of each cell as it is stored, and the table created from the edited rows.
#pragma once

#include <string>
#include <vector>

#include "engine/dbf_format.h"

// One row of the structure being edited. SIZE and PRECISION are kept as typed (empty
// counts as 0 when the table is made).
struct TStructureRow {
  int n = 0;
  std::string name;
  std::string type;
  std::string size;
  std::string precision;
  bool null = false;
  int data = 0;  // the field's number in the table it came from; 0 for an added field
};

// The file types of the type list, in order; entry i is the dialect i + 1.
const std::vector<std::string>& StructureFileTypes();
xBaseVersion DialectOfFileTypeIndex(int index);
// The TYPE pick list ("N - Numeric", ...) for the file type at `index`; -1 (none chosen)
// offers all sixteen entries.
std::vector<std::string> StructureTypeEntries(int index);

// The outcome of a cell check: the value to store and the interface text key of the
// message to show (0: none).
struct TCellCheck {
  std::string value;
  int message = 0;
};

// A name keeps its first ten characters.
TCellCheck CheckStructureName(const std::string& value);
// The first character of the entry; a letter that is no field type gives text 151 and an
// empty value (SIZE and PRECISION are emptied with it).
TCellCheck CheckStructureType(const std::string& value);
TCellCheck CheckStructureSize(const std::string& type, const std::string& value);
TCellCheck CheckStructurePrecision(const std::string& type, const std::string& size,
                                   const std::string& value);

// Creates the table at `path` in `dialect` with one field per row, in the order given.
// Throws Exception with the engine's message when a definition is refused.
void CreateTableFromStructure(const std::string& path, xBaseVersion dialect,
                              const std::vector<TStructureRow>& rows);
