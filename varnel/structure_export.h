// The structure editor's exports: the rows being edited written as the structure table
// ("Structure": N, NAME, TYPE, SIZE, PRECISION and, when shown, NULL) through the export
// writers, beside the table named in the editor.
#pragma once

#include <string>
#include <vector>

#include "export/export_writers.h"
#include "varnel/structure_checks.h"

struct TStructureExport {
  std::vector<TStructureRow> rows;  // in the grid's order
  // Column titles of the grid (N, NAME, TYPE, SIZE, PRECISION, NULL); the CSV, RTF and
  // HTML forms show them, the data packet and the SQL script name the fields.
  std::vector<std::string> titles;  // UTF-8
  bool with_null = false;           // the NULL column is shown (Visual FoxPro)
  int codepage = 1252;              // of the text written into the table's values
};

// "ORDERS.dbf" -> "ORDERS_.csv" (the extension replaced by "_" and the format's).
std::string StructureExportTarget(const std::string& file_name, TExportFormat format);
// Writes the rows in the format to `target` (complete or not at all).
void ExportStructure(const TStructureExport& what, TExportFormat format, const std::string& target);
