// The structure rows as an in-memory "Structure" table, written by the export writers.
#include "varnel/structure_export.h"

#include <filesystem>

#include "dataset/mem_table.h"
#include "export/export_output.h"
#include "platform/exception.h"
#include "varnel/structure_table.h"

namespace fs = std::filesystem;

// Only the last extension is dropped and the folder is kept: "data/ORDERS.v2.dbf" has the stem
// "ORDERS.v2" and gives "data/ORDERS.v2_.csv" for CSV.
std::string StructureExportTarget(const std::string& file_name, TExportFormat format) {
  fs::path target(file_name);
  const std::string stem = target.stem().string();
  target.replace_filename(stem + "_" + ExportExtension(format));
  return target.string();
}

namespace {

// SIZE and PRECISION as typed: a number, or NULL when empty (or not a number).
void SetNumber(TField& field, const std::string& text) {
  // strtol leaves `end` on the first character it did not use, so "10x" stops at the x and the
  // field stays NULL. An empty text also ends on the terminator, with the value 0, and needs its
  // own test to stay NULL.
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end) return;
  field.SetAsInteger(v);
}

}  // namespace

void ExportStructure(const TStructureExport& what, TExportFormat format,
                     const std::string& target) {
  TMemTable table;
  SetUpStructureTable(table);
  for (const TStructureRow& row : what.rows) {
    table.Append();
    table.FieldByName("N")->SetAsInteger(row.n);
    table.FieldByName("NAME")->SetValue(TValue::FromString(row.name));
    table.FieldByName("TYPE")->SetValue(TValue::FromString(row.type));
    SetNumber(*table.FieldByName("SIZE"), row.size);
    SetNumber(*table.FieldByName("PRECISION"), row.precision);
    if (what.with_null) table.FieldByName("NULL")->SetAsBoolean(row.null);
    // 0 marks an added field, which has no former number, so DATA stays NULL for it.
    if (row.data) table.FieldByName("DATA")->SetAsInteger(row.data);
    table.Post();
  }

  const bool grid_form =
      format == TExportFormat::Csv || format == TExportFormat::Rtf || format == TExportFormat::Html;
  TExportSource source;
  source.table_name = table.TableName;
  source.codepage = what.codepage;
  // The grid's columns only: DATA is never shown, NULL only for Visual FoxPro.
  const int columns = what.with_null ? 6 : 5;
  // Columns are taken by position, so this relies on the field order of SetUpStructureTable: 0 to
  // 4 are N to PRECISION, 5 is NULL and 6 is DATA. Stopping at 5 or 6 leaves out the rest.
  for (int i = 0; i < columns; ++i) {
    TExportColumn c = ColumnOfField(*table.Fields(i));
    // Where the titles run out, the field name stands in, so a short list is not read past its
    // end.
    if (grid_form && static_cast<size_t>(i) < what.titles.size())
      c.title = what.titles[i];
    else
      c.title = table.Fields(i)->FieldName();
    source.columns.push_back(std::move(c));
  }
  source.walk = WalkDataSet(table);
  source.expected_rows = what.rows.size();
  switch (format) {
    case TExportFormat::Xml:
    case TExportFormat::Cds:
      ExportToXmlCds(source, target,
                     format == TExportFormat::Xml ? TXmlCdsForm::Xml : TXmlCdsForm::Binary);
      break;
    case TExportFormat::Sql:
      MemTableToSql(source, target);
      break;
    case TExportFormat::PgCopy:
      // Thrown before a writer is called, so nothing is written to `target`.
      throw Exception("The structure is not exported in this format!");
    default:
      ExportRows(source, format, target);
  }
}
