// Export of a grid's data to a workbook (.xlsx), an HTML page, an XML document and comma
// separated text. The columns are the grid's shown columns in the order shown; each
// column's title and values come from the same field. The records are the data set's from
// the first, as the grid presents them (filter and order). Every file is written under a
// temporary name beside the target and moved in when complete: a stopped or failed export
// leaves no file (and an earlier file of that name as it was).
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class TDataSet;
class TField;
class QTableView;
class TTableModel;

struct TGridExportColumn {
  TField* field = nullptr;
  QString title;     // the title caption
  std::string name;  // the field name
  int width = 0;     // pixels
  char type = 'C';   // DBF type letter
};

// The shown columns of `grid` (over `model`) in the order shown.
std::vector<TGridExportColumn> GridExportColumns(const QTableView& grid, const TTableModel& model);

struct TGridExportSource {
  TDataSet* dataset = nullptr;
  std::vector<TGridExportColumn> columns;
  int codepage = 1252;  // of the text values
  // After every record; false stops the export.
  std::function<bool()> step;
};

enum class TGridExportFormat { Workbook, Html, Xml, Csv };

// The file a format writes for the base name (".xlsx", ".html", ".xml", ".csv").
QString GridExportFileName(const QString& base, TGridExportFormat format);
// Writes the export; false when `step` stopped it. Throws std::exception on failures.
bool ExportGrid(const TGridExportSource& source, TGridExportFormat format, const QString& file);

// The HTML page's class of a data cell: "grid", "gridr" (numbers) or "gridc" (logicals).
const char* HtmlCellClass(char type);
// Title widths in percent of the sum of the widths (integer division).
std::vector<int> HtmlWidthPercentages(const std::vector<int>& widths);
