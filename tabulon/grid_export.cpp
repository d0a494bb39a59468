/*
 * Writes the records of a data set, limited to the columns given, in one of four file formats.
 * ExportGrid picks the writer; each writer emits its heading and then hands Walk a callback that
 * formats the current record. The column fields belong to the data set that Walk moves, so a value
 * must be read inside that callback. Text is collected as bytes in the table's code page by
 * AppendValueBytes, then escaped or converted to UTF-8 as the format needs. A writer returns false
 * when the step callback stops the walk, and the target file is committed only after a complete
 * run.
 */
#include "tabulon/grid_export.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryFile>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "dataset/dataset.h"
#include "dataset/date_time.h"
#include "dataset/field.h"
#include "engine/dbf_table.h"
#include "export/export_output.h"
#include "export/export_values.h"
#include "gui/table_model.h"
#include "gui/text_codec.h"

namespace {

// The page's fixed head; every "\r" ends a line. The charset is the one of the text.
constexpr const char* kHtmlHead =
    "<!DOCTYPE HTML PUBLIC \" -//W3C//DTD HTML 4.0 Transitional//EN\" > \r<HTML> \r<HEAD> "
    "<META http-equiv=Content-Type content=\" text/html; \rcharset=%CHARSET%\" > \r<STYLE> "
    "\rBODY {\r BACKGROUND: white;\r COLOR: black;\r FONT-FAMILY: arial;\r FONT-SIZE: 8pt;\r "
    "VERTICAL-ALIGN: top\r}\rTABLE {\r BACKGROUND: white;\r BORDER-BOTTOM: silver 0px solid;\r "
    "BORDER-LEFT: silver 1px solid;\r BORDER-RIGHT: silver 0px solid;\r BORDER-TOP: silver 1px "
    "solid;\r FONT-FAMILY: arial;\r FONT-SIZE: 8pt;\r FONT-WEIGHT: normal;\r}\rTD {\r "
    "BORDER-BOTTOM: silver 1px solid;\r BORDER-LEFT: silver 0px solid;\r BORDER-RIGHT: silver "
    "1px solid;\r BORDER-TOP: silver 0px solid;\r VERTICAL-ALIGN: top;\r TEXT-ALIGN: "
    "left;\r}\rTD.grid {\r TEXT-ALIGN: left;\r}\rTD.gridr {\r TEXT-ALIGN: right;\r}\rTD.gridc "
    "{\r TEXT-ALIGN: center;\r}\rTH {\r BACKGROUND: silver;\r BORDER-BOTTOM: gray 1px solid;\r "
    "BORDER-LEFT: gray 0px solid;\r BORDER-RIGHT: gray 1px solid;\r BORDER-TOP: gray 0px "
    "solid;\r FONT-WEIGHT: bold;\r}\rTH.grid {\r TEXT-ALIGN: left;\r}\rTH.gridr {\r "
    "TEXT-ALIGN: right;\r}\rTH.gridc {\r TEXT-ALIGN: center;\r}\r</STYLE> \r</HEAD> \r<BODY> "
    "\r";
constexpr const char* kHtmlTableStart = "<TABLE WIDTH=\" 100%\"  CELLSPACING=1 CELLPADDING=1> \r";
constexpr const char* kHtmlRowStart = "<TR> \r";
constexpr const char* kHtmlRowEnd = "</TR> \r";
constexpr const char* kHtmlTableEnd = "</TABLE> \r";
constexpr const char* kHtmlPageEnd = "</BODY> </HTML> \r";

// The fixed texts with their line ends.
std::string Lines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 64);
  for (char c : text) {
    if (c == '\r')
      out += "\r\n";
    else
      out += c;
  }
  return out;
}

bool IsNumberType(char type) {
  return type == 'N' || type == 'F' || type == 'B' || type == 'I' || type == 'Y' || type == '+';
}

// The value as the grid shows it, in the table's code page (memo text whole, the blanks
// that pad a character field left out); nothing for NULL, binary values and values that
// cannot be read.
void AppendValueBytes(std::string& out, const TField& field) {
  TValue v;
  try {
    v = field.Value();
  } catch (const EUnreadableValue&) {
    return;
  }
  if (v.IsNull()) return;
  if (field.IsBlob()) {
    if (field.DataType() == TFieldType::ftMemo && v.Kind() == TValueKind::String) out += v.Bytes();
    return;
  }
  if (v.Kind() == TValueKind::String) {
    const std::string& bytes = v.Bytes();
    // Only trailing blanks go: "  AB  " becomes "  AB". A value of nothing but blanks gives npos
    // and appends nothing.
    const size_t end = bytes.find_last_not_of(' ');
    out.append(bytes, 0, end == std::string::npos ? 0 : end + 1);
    return;
  }
  // The field's display text, from the value already read.
  const int decimals = field.Precision();
  // Room for the longest fixed notation of a double: a sign, 309 digits, the point and up to 19
  // decimals make 330 characters.
  char buf[400];
  switch (field.DataType()) {
    case TFieldType::ftBoolean:
      out += v.AsBoolean() ? 'T' : 'F';
      return;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      // With 2 decimals 3.5 becomes "3.50". Without decimals, or with 20 and more, the value takes
      // the general AsString form at the end.
      if (decimals > 0 && decimals < 20) {
        const auto r =
            std::to_chars(buf, buf + sizeof buf, v.AsFloat(), std::chars_format::fixed, decimals);
        // to_chars writes no terminating zero, so the end pointer sets the length.
        out.append(buf, r.ptr);
        return;
      }
      break;
    case TFieldType::ftCurrency:
      std::snprintf(buf, sizeof buf, "%.*f", decimals > 0 ? decimals : 2, v.AsFloat());
      out += buf;
      return;
    default:
      break;
  }
  out += v.AsString();
}

void AppendHtmlText(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

// XML text: markup characters escaped, line breaks and tabs kept (as references in
// attributes), other control characters left out (XML 1.0 has no form for them).
void AppendXmlText(std::string& out, std::string_view utf8, bool attribute) {
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"' && attribute)
      out += "&quot;";
    else if (c == '\r')
      out += "&#13;";
    else if ((c == '\n' || c == '\t') && attribute)
      out += c == '\n' ? "&#10;" : "&#9;";
    else if (u < 0x20 && c != '\n' && c != '\t')
      continue;
    else
      out += c;
  }
}

// Quotes a value only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b". Other values, empty ones included, go out unchanged.
void AppendCsvValue(std::string& out, std::string_view bytes) {
  if (bytes.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += bytes;
    return;
  }
  out += '"';
  for (char c : bytes) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Gives "utf-8" for 65001 and, for example, "windows-1252" for 1252.
std::string CharsetName(int codepage) {
  return codepage == 65001 ? std::string("utf-8") : "windows-" + std::to_string(codepage);
}

// Runs row once per record from the first one on. The callback must leave the record position
// alone, because Next continues from it. step is asked after the move, so a stop after the last
// record still makes the result false; an empty data set returns true without asking step at all.
bool Walk(const TGridExportSource& source, const std::function<void()>& row) {
  TDataSet& ds = *source.dataset;
  ds.First();
  while (!ds.Eof()) {
    row();
    ds.Next();
    if (source.step && !source.step()) return false;
  }
  return true;
}

bool WriteHtml(const TGridExportSource& source, TExportOutput& out) {
  std::string head = Lines(kHtmlHead);
  const std::string marker = "%CHARSET%";
  // The marker must stay in kHtmlHead: without it find returns npos and replace throws.
  head.replace(head.find(marker), marker.size(), CharsetName(source.codepage));
  out << head << Lines(kHtmlTableStart) << Lines(kHtmlRowStart);
  std::vector<int> widths;
  for (const TGridExportColumn& c : source.columns) widths.push_back(c.width);
  const std::vector<int> percent = HtmlWidthPercentages(widths);
  std::string line;
  for (size_t i = 0; i < source.columns.size(); ++i) {
    line = "<TH class=grid";
    // A percentage of 0, from a very narrow column or a zero width sum, leaves the attribute out
    // so that the browser chooses the width.
    if (percent[i] > 0) line += " WIDTH=\" " + std::to_string(percent[i]) + "%\" ";
    line += "> ";
    const std::string bytes = QStringToBytes(source.columns[i].title, source.codepage);
    if (source.columns[i].title.trimmed().isEmpty())
      line += ' ';
    else
      AppendHtmlText(line, bytes);
    line += "</TH> \r\n";
    out << line;
  }
  out << Lines(kHtmlRowEnd);
  std::string value;
  const bool done = Walk(source, [&] {
    line = Lines(kHtmlRowStart);
    for (const TGridExportColumn& c : source.columns) {
      value.clear();
      AppendValueBytes(value, *c.field);
      line += "<TD class=";
      line += HtmlCellClass(c.type);
      line += " NOWRAP> ";
      // An empty or blank value is written as a single blank, so the cell is never without
      // content.
      if (value.find_first_not_of(' ') == std::string::npos)
        line += ' ';
      else
        AppendHtmlText(line, value);
      line += "</TD> \r\n";
    }
    line += Lines(kHtmlRowEnd);
    out << line;
  });
  if (!done) return false;
  out << Lines(kHtmlTableEnd) << Lines(kHtmlPageEnd);
  return true;
}

bool WriteXml(const TGridExportSource& source, TExportOutput& out) {
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<HEAD>\r\n";
  // The opening tag of a column is the same in every record, so the conversion and escaping of its
  // name are done once here and the loop only copies the result.
  std::vector<std::string> openings;
  for (const TGridExportColumn& c : source.columns) {
    std::string o = "    <Field Name=\"";
    std::string name;
    AppendAsUtf8(name, c.name, source.codepage);
    AppendXmlText(o, name, true);
    o += "\">";
    openings.push_back(std::move(o));
  }
  std::string line, value, utf8;
  size_t recno = 0;
  const bool done = Walk(source, [&] {
    // A running count of the exported records, not the table's own record number: the first record
    // written is RecNo_1 whatever the filter or order.
    ++recno;
    line = "  <RecNo_" + std::to_string(recno) + ">\r\n";
    for (size_t i = 0; i < source.columns.size(); ++i) {
      value.clear();
      utf8.clear();
      AppendValueBytes(value, *source.columns[i].field);
      AppendAsUtf8(utf8, value, source.codepage);
      line += openings[i];
      AppendXmlText(line, utf8, false);
      line += "</Field>\r\n";
    }
    line += "  </RecNo_" + std::to_string(recno) + ">\r\n";
    out << line;
  });
  if (!done) return false;
  out << "</HEAD>\r\n";
  return true;
}

bool WriteCsv(const TGridExportSource& source, TExportOutput& out) {
  std::string line;
  for (const TGridExportColumn& c : source.columns) {
    AppendCsvValue(line, c.name);
    // The comma follows each value, the last included, so header and data lines both end in a
    // comma: fields A and B give "A,B,". The header uses field names rather than captions, and all
    // bytes stay in the table's code page.
    line += ',';
  }
  line += "\r\n";
  out << line;
  std::string value;
  return Walk(source, [&] {
    line.clear();
    for (const TGridExportColumn& c : source.columns) {
      value.clear();
      AppendValueBytes(value, *c.field);
      AppendCsvValue(line, value);
      line += ',';
    }
    line += "\r\n";
    out << line;
  });
}

// The workbook is written by libxlsxwriter under a temporary name beside the target.
class TWorkbookFile {
 public:
  explicit TWorkbookFile(const QString& target) : target_(target) {
    // Creating the file reserves a unique name, and auto-removal is off so that it outlasts this
    // local object. Placing it in the target's directory keeps the later rename within one file
    // system.
    QTemporaryFile temp(QFileInfo(target).dir().filePath(QStringLiteral(".export-XXXXXX.tmp")));
    temp.setAutoRemove(false);
    if (!temp.open()) throw std::runtime_error("Could not write " + target.toStdString());
    temp_ = temp.fileName();
  }
  ~TWorkbookFile() {
    if (book_) lxw_workbook_free(book_);
    if (!committed_) QFile::remove(temp_);
  }
  lxw_workbook* Open() {
    lxw_workbook_options options = {};
    // Keeps only the current row in memory, which obliges the caller to write rows in ascending
    // order; a cell for an earlier row would be lost.
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    temp_bytes_ = QFile::encodeName(temp_).toStdString();
    book_ = workbook_new_opt(temp_bytes_.c_str(), &options);
    if (!book_) throw std::runtime_error("Could not write " + target_.toStdString());
    return book_;
  }
  void Commit() {
    lxw_workbook* book = book_;
    // workbook_close frees the book even when it fails, so the member is cleared first; otherwise
    // the destructor would free it a second time.
    book_ = nullptr;
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR)
      throw std::runtime_error("Could not write " + target_.toStdString() + ": " +
                               lxw_strerror(error));
    // The rename comes after the close, when the workbook is completely written. A failure here
    // leaves committed_ false, and the destructor deletes the temporary file.
    if (std::rename(temp_bytes_.c_str(), QFile::encodeName(target_).constData()) != 0)
      throw std::runtime_error("Could not write " + target_.toStdString());
    committed_ = true;
  }

 private:
  QString target_, temp_;
  std::string temp_bytes_;
  lxw_workbook* book_ = nullptr;
  bool committed_ = false;
};

// Rows of a worksheet, the title row included.
constexpr size_t kWorksheetRows = 1048576;

// Writes typed cells instead of formatted text, so numbers, logicals and dates stay usable in the
// sheet. Leaving by false or by an exception destroys target uncommitted, which drops the
// unfinished workbook.
bool WriteWorkbook(const TGridExportSource& source, const QString& file) {
  TWorkbookFile target(file);
  lxw_workbook* book = target.Open();
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  lxw_format* date = workbook_add_format(book);
  format_set_num_format(date, "yyyy-mm-dd");
  lxw_format* date_time = workbook_add_format(book);
  format_set_num_format(date_time, "yyyy-mm-dd hh:mm:ss");
  // Widest content seen per column, in characters, starting with the title; it becomes the column
  // width after the walk.
  std::vector<size_t> chars(source.columns.size(), 0);
  for (size_t c = 0; c < source.columns.size(); ++c) {
    const QByteArray title = source.columns[c].title.toUtf8();
    worksheet_write_string(sheet, 0, lxw_col_t(c), title.constData(), bold);
    chars[c] = size_t(source.columns[c].title.size());
  }
  lxw_row_t row = 0;
  std::string bytes, utf8;
  bool too_many = false;
  TGridExportSource walked = source;
  // Wraps the caller's step so that the row limit ends the walk too. Once too_many is set, the
  // caller's step is no longer asked.
  walked.step = [&] { return !too_many && (!source.step || source.step()); };
  const bool done = Walk(walked, [&] {
    // Row 0 holds the titles, so data uses rows 1 to 1048575. Record 1048576 brings row to the
    // limit and stops the export instead of being dropped silently.
    if (++row >= kWorksheetRows) {
      too_many = true;
      return;
    }
    for (size_t c = 0; c < source.columns.size(); ++c) {
      const TField& field = *source.columns[c].field;
      TValue v;
      try {
        v = field.Value();
      } catch (const EUnreadableValue&) {
        // An unreadable value leaves its cell empty, and the rest of the record is still written.
        continue;
      }
      if (v.IsNull()) continue;
      const auto col = lxw_col_t(c);
      size_t width = 0;
      if (v.IsNumeric()) {
        worksheet_write_number(sheet, row, col, v.AsFloat(), nullptr);
        // Estimated from the field size, or 12 when there is none, because the displayed length of
        // a number is not known here.
        width = size_t(field.Size() > 0 ? field.Size() : 12);
      } else if (v.Kind() == TValueKind::Boolean) {
        worksheet_write_boolean(sheet, row, col, v.AsBoolean(), nullptr);
        width = 5;
      } else if (v.IsDateLike()) {
        int y, m, d, hh, mm, ss, ms;
        const double serial = v.AsDateTime();
        DecodeDate(serial, y, m, d);
        DecodeTime(serial, hh, mm, ss, ms);
        const bool whole_day = v.Kind() == TValueKind::Date;
        // The workbook calendar begins in 1900, so an earlier date cannot be stored as a date
        // cell.
        if (y >= 1900) {
          // Milliseconds become a fraction of the seconds: 5 s and 250 ms give 5.25.
          lxw_datetime when = {y, m, d, hh, mm, ss + ms / 1000.0};
          worksheet_write_datetime(sheet, row, col, &when, whole_day ? date : date_time);
        } else {
          // before the workbook calendar: the date as text
          const std::string text = whole_day ? FormatIsoDate(serial) : FormatIsoDateTime(serial);
          worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
        }
        width = whole_day ? 10 : 19;
      } else {
        bytes.clear();
        utf8.clear();
        AppendValueBytes(bytes, field);
        if (bytes.empty()) continue;
        AppendAsUtf8(utf8, bytes, source.codepage);
        worksheet_write_string(sheet, row, col, utf8.c_str(), nullptr);  // too long: left out
        // Counts bytes in the table's code page, which is close enough for a column width.
        width = bytes.size();
      }
      chars[c] = std::max(chars[c], width);
    }
  });
  // Must come before the test of done: the row limit also makes Walk return false, and would
  // otherwise look like a stop by the user.
  if (too_many) throw std::runtime_error("The data has more rows than a worksheet holds (1048575)");
  if (!done) return false;
  // Two characters are added as margin and the width is capped at 80: a longest value of 10 gives
  // 12, one of 120 gives 80.
  for (size_t c = 0; c < chars.size(); ++c)
    worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                         double(std::min<size_t>(chars[c] + 2, 80)), nullptr);
  target.Commit();
  return true;
}

}  // namespace

std::vector<TGridExportColumn> GridExportColumns(const QTableView& grid, const TTableModel& model) {
  std::vector<TGridExportColumn> out;
  const QHeaderView& header = *grid.horizontalHeader();
  const auto* table = model.DataSet();
  for (int visual = 0; visual < header.count(); ++visual) {
    // Goes through visual positions and maps each to its model column, so columns the user has
    // moved are exported in their new order. Hidden columns and those without a field are skipped.
    const int logical = header.logicalIndex(visual);
    if (logical < 0 || header.isSectionHidden(logical)) continue;
    TField* field = model.FieldOfColumn(logical);
    if (!field) continue;
    TGridExportColumn column;
    column.field = field;
    column.title = model.headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    column.name = field->FieldName();
    column.width = header.sectionSize(logical);
    if (table) {
      // The type letter comes from the table definition with the same field name; a field not
      // found there keeps the default 'C' and is treated as text.
      const int d = table->DBFFieldDefs.IndexOf(field->FieldName());
      if (d >= 0) column.type = table->DBFFieldDefs[d].field_type;
    }
    out.push_back(std::move(column));
  }
  return out;
}

QString GridExportFileName(const QString& base, TGridExportFormat format) {
  switch (format) {
    case TGridExportFormat::Workbook:
      return base + QStringLiteral(".xlsx");
    case TGridExportFormat::Html:
      return base + QStringLiteral(".html");
    case TGridExportFormat::Xml:
      return base + QStringLiteral(".xml");
    case TGridExportFormat::Csv:
      return base + QStringLiteral(".csv");
  }
  return base;
}

const char* HtmlCellClass(char type) {
  if (type == 'L') return "gridc";
  return IsNumberType(type) ? "gridr" : "grid";
}

// Rounds down, so the sum may stay below 100: widths 1, 1, 1 give 33 each, while 100, 50, 50 give
// 50, 25, 25. Negative widths count as 0, and a zero sum gives 0 for each column instead of
// dividing by it. The factor 100LL makes the product 64-bit, so a large width cannot overflow.
std::vector<int> HtmlWidthPercentages(const std::vector<int>& widths) {
  long long sum = 0;
  for (int w : widths) sum += std::max(0, w);
  std::vector<int> out;
  for (int w : widths) out.push_back(sum > 0 ? int(std::max(0, w) * 100LL / sum) : 0);
  return out;
}

bool ExportGrid(const TGridExportSource& source, TGridExportFormat format, const QString& file) {
  // The workbook takes its own path because libxlsxwriter writes the file itself; the three text
  // formats share TExportOutput.
  if (format == TGridExportFormat::Workbook) return WriteWorkbook(source, file);
  TExportOutput out(QFile::encodeName(file).toStdString());
  bool done = false;
  switch (format) {
    case TGridExportFormat::Html:
      done = WriteHtml(source, out);
      break;
    case TGridExportFormat::Xml:
      done = WriteXml(source, out);
      break;
    default:
      done = WriteCsv(source, out);
  }
  // A stopped export returns without Commit, so the partial output is not moved to the target
  // name.
  if (done) out.Commit();
  return done;
}
