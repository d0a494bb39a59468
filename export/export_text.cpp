// The grid exports: CSV, RTF and HTML of the columns and rows of a source.
#include <algorithm>

#include "dataset/field.h"
#include "export/export_values.h"
#include "export/export_writers.h"

namespace {

// Copies up to and including each quote, adds a second one, then goes on with what follows, so a"b
// becomes "a""b". As every cell is quoted, semicolons and line breaks in the text need no escape.
void AppendCsvCell(std::string& line, std::string_view text) {
  line += '"';
  for (size_t at; (at = text.find('"')) != std::string_view::npos; text.remove_prefix(at + 1))
    line.append(text.data(), at + 1) += '"';
  line += text;
  line += '"';
}

// \cellx takes the right edge of a cell and not its width, so the widths are summed from column to
// column. A width of 10 with a shorter title gives 10 * 120 + 240 = 1440; a width of 2 gives 480,
// raised to 600.
std::string RowDefinition(const TExportSource& source) {
  std::string def = "\\trowd\\trgaph60";
  int right = 0;
  for (const auto& c : source.columns) {
    right += std::clamp(std::max(c.width, static_cast<int>(c.title.size())) * 120 + 240, 600, 6000);
    def += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" +
           std::to_string(right);
  }
  return def + "\n";
}

}  // namespace

void WriteCsv(const TExportSource& source, TExportOutput& out) {
  std::string line;
  for (size_t i = 0; i < source.columns.size(); ++i) {
    if (i) line += ';';
    AppendCsvCell(line, source.columns[i].title);
  }
  // The titles go out without a line end. Each row brings its own CR LF in front, which leaves
  // none after the last row.
  out << line;
  std::string cell;
  WalkRows(source, [&](size_t) {
    line = "\r\n";
    for (size_t i = 0; i < source.columns.size(); ++i) {
      const TExportColumn& c = source.columns[i];
      if (i) line += ';';
      cell.clear();
      // Reads the field's value for the row the walk stands on, so it has to run inside the
      // callback.
      AppendCellText(cell, c, c.field->Value(), source.codepage);
      AppendCsvCell(line, cell);
    }
    out << line;
  });
  out.Commit();
}

void WriteRtf(const TExportSource& source, TExportOutput& out) {
  const std::string row_def = RowDefinition(source);
  // The declared code page never matters for the cells: AppendRtfEscaped emits only ASCII.
  std::string text =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\n";
  text += row_def;
  for (const auto& c : source.columns) {
    text += "\\pard\\intbl\\b ";
    AppendRtfEscaped(text, c.title);
    text += "\\b0\\cell\n";
  }
  text += "\\row\n";
  out << text;
  WalkRows(source, [&](size_t) {
    // Every RTF row needs its own definition, so the shared one is repeated in front of the cells.
    text = row_def;
    for (const auto& c : source.columns) {
      text += "\\pard\\intbl ";
      AppendRtfEscaped(text, CellText(c, c.field->Value(), source.codepage));
      text += "\\cell\n";
    }
    text += "\\row\n";
    out << text;
  });
  // The brace closes the group opened by {\rtf1.
  out << "\\pard\n}\n";
  out.Commit();
}

void WriteHtml(const TExportSource& source, TExportOutput& out) {
  std::string text = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendHtmlEscaped(text, source.table_name);
  text +=
      "</title>\n</head>\n<body>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>";
  for (const auto& c : source.columns) {
    text += "<th>";
    AppendHtmlEscaped(text, c.title);
    text += "</th>";
  }
  text += "</tr>\n";
  out << text;
  WalkRows(source, [&](size_t) {
    text = "<tr>";
    for (const auto& c : source.columns) {
      // Decided by the column's type and not by the value, so the empty cell of a NULL number is
      // aligned right too.
      const bool right = c.type == 'N' || c.type == 'F' || c.type == 'I' || c.type == 'Y' ||
                         c.type == 'O' || c.type == '+';
      text += right ? "<td align=\"right\">" : "<td>";
      AppendHtmlEscaped(text, CellText(c, c.field->Value(), source.codepage));
      text += "</td>";
    }
    text += "</tr>\n";
    out << text;
  });
  out << "</table>\n</body>\n</html>\n";
  out.Commit();
}
