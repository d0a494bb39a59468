// SQL scripts: the table's INSERT script, the in-memory table's script, CREATE TABLE and
// the PostgreSQL load script (COPY ... FROM STDIN).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dataset/date_time.h"
#include "dataset/field.h"
#include "engine/dbf_table.h"
#include "export/export_values.h"
#include "export/export_writers.h"
#include "export/stored_copy_cell.h"
#include "platform/codepage.h"

namespace {

// How a column's values are written in a script. Other covers memos, blobs and unlisted letters:
// the INSERT script writes them as NULL, while the COPY script writes their content.
enum class TSqlKind { Number, Text, Logical, Date, Other };

TSqlKind KindOfColumn(const TExportColumn& c) {
  switch (c.type) {
    case 'N':
    case 'F':
    case 'I':
    case 'O':
    case '+':
    case 'Y':
      return TSqlKind::Number;
    case 'C':
    case 'V':
      return TSqlKind::Text;
    case 'L':
      return TSqlKind::Logical;
    case 'D':
    case '@':
    case 'T':
      return TSqlKind::Date;
    default:
      return TSqlKind::Other;
  }
}

// Appends a number's text with "." decimals, or `null` for NULL and for values no SQL
// number holds.
void AppendNumber(std::string& out, const TExportColumn& c, const TValue& v, const char* null) {
  // Infinity and NaN have no literal in a NUMERIC column, so they are written as the caller's null
  // text ("NULL" for INSERT, "\N" for COPY).
  if (v.IsNull() || (v.IsNumeric() && !std::isfinite(v.AsFloat()))) {
    out += null;
    return;
  }
  // Remembers where this number begins. It shows whether any text was added (a blank number
  // becomes null) and limits the comma replacement below to this cell: in "(1,3,50" with the cell
  // "3,50" only the last comma becomes a point.
  const size_t from = out.size();
  AppendCellText(out, c, v, 65001);
  if (out.size() == from) {
    out += null;
    return;
  }
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), ',', '.');
}

std::string TrimRight(std::string s) {
  // For a string of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
  // whole string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// With skip_binary, every blob field is left out, text memos included. WriteMemTableSql skips
// values by the same IsBlob test; the two must agree or names and values no longer line up.
std::string ColumnList(const TExportSource& source, bool skip_binary, const char* separator) {
  std::string s;
  for (const auto& c : source.columns) {
    if (skip_binary && c.field->IsBlob()) continue;
    if (!s.empty()) s += separator;
    s += SqlName(c.title);
  }
  return s;
}

std::string ColumnType(const TExportColumn& c) {
  // Keeps the declaration valid: the width is at least 1 and the decimals lie between 0 and the
  // width. Width 5 with 7 decimals gives NUMERIC(5,5).
  const int w = std::max(c.width, 1);
  const int d = std::clamp(c.decimals, 0, w);
  switch (c.type) {
    case 'C':
    case 'V':
      return c.binary ? "BYTEA" : "VARCHAR(" + std::to_string(w) + ")";
    case 'N':
    case 'F':
      return "NUMERIC(" + std::to_string(w) + "," + std::to_string(d) + ")";
    case 'I':
    case '+':
      return "INTEGER";
    case 'Y':
      return "NUMERIC(19,4)";
    case 'O':
      return "DOUBLE PRECISION";
    case 'L':
      return "BOOLEAN";
    case 'D':
      return "DATE";
    case 'T':
    case '@':
      return "TIMESTAMP";
    case 'M':
      return c.binary ? "BYTEA" : "TEXT";
    default:
      return "BYTEA";
  }
}

// TODATE('m/d/yyyy h:n:s:z','M/D/YYYY H24:N:S:Z') with the numbers without leading zeros.
std::string ToDateCall(const TValue& v) {
  // A Time value skips DecodeDate and keeps these defaults, so 13:05 becomes '12/30/1899
  // 13:5:0:0'.
  int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0, ms = 0;
  if (v.Kind() != TValueKind::Time) DecodeDate(v.AsFloat(), y, mo, d);
  DecodeTime(v.AsFloat(), h, mi, s, ms);
  char buf[96];
  std::snprintf(buf, sizeof buf, "TODATE('%d/%d/%d %d:%d:%d:%d','M/D/YYYY H24:N:S:Z')", mo, d, y, h,
                mi, s, ms);
  return buf;
}

void AppendHex(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char b : bytes) {
    // The cast to unsigned char matters where char is signed: byte 0xE9 would otherwise be
    // negative and index outside the table. Here it gives "e9".
    out += kHex[(static_cast<unsigned char>(b) >> 4)];
    out += kHex[static_cast<unsigned char>(b) & 15];
  }
}

}  // namespace

void WriteTableSql(const TExportSource& source, TExportOutput& out,
                   const TSqlScriptOptions& options) {
  // Lines are assembled in UTF-8 and converted as a whole just before output, so names and values
  // end up in the same code page.
  const bool utf8 = options.codepage == 65001;
  auto put = [&](const std::string& line) {
    if (utf8)
      out << line;
    else
      out << FromUtf8(line, options.codepage);
  };
  if (options.ddl) put(CreateTableSql(source));
  const std::string head = "INSERT INTO " + SqlName(source.table_name) + " (" +
                           ColumnList(source, false, ", ") + ") VALUES (";
  // Worked out once, since a column's kind does not change from row to row.
  std::vector<TSqlKind> kinds;
  for (const auto& c : source.columns) kinds.push_back(KindOfColumn(c));
  std::string line, cell;
  WalkRows(source, [&](size_t) {
    line = head;
    for (size_t i = 0; i < source.columns.size(); ++i) {
      const TExportColumn& c = source.columns[i];
      if (i) line += ',';
      // Decided before the value is read, so memo and blob content is not fetched for this script.
      if (kinds[i] == TSqlKind::Other) {
        line += "NULL";
        continue;
      }
      const TValue v = c.field->Value();
      if (v.IsNull()) {
        line += "NULL";
        continue;
      }
      switch (kinds[i]) {
        case TSqlKind::Number:
          AppendNumber(line, c, v, "NULL");
          break;
        case TSqlKind::Text:
          cell.clear();
          AppendCellText(cell, c, v, source.codepage);
          // Trailing blanks, the padding of fixed-width character fields, are dropped. A field of
          // blanks only becomes an empty string, not NULL.
          AppendSqlQuoted(line, TrimRight(std::move(cell)));
          break;
        case TSqlKind::Logical:
          // With ddl the script's own CREATE TABLE declares BOOLEAN, which takes TRUE and FALSE.
          // Without it, 1 and 0 are written.
          line += options.ddl ? (v.AsBoolean() ? "TRUE" : "FALSE") : (v.AsBoolean() ? "1" : "0");
          break;
        case TSqlKind::Date:
          AppendSqlQuoted(line, c.field->DisplayText());
          break;
        case TSqlKind::Other:
          break;
      }
    }
    line += ");\r\n";
    put(line);
  });
  // Must come last: if an exception leaves before this call, the output's destructor discards the
  // temporary file and the earlier export stays.
  out.Commit();
}

// Chooses the SQL form by the kind of each value, not by the column's type letter as WriteTableSql
// does. The output stays in UTF-8.
void WriteMemTableSql(const TExportSource& source, TExportOutput& out) {
  const std::string head = "INSERT INTO " + SqlName(source.table_name) + " (" +
                           ColumnList(source, true, ", ") + ") VALUES (";
  std::string line;
  WalkRows(source, [&](size_t) {
    line = head;
    // The index cannot tell where commas go, because the first columns may be blobs that are
    // skipped.
    bool first = true;
    for (const auto& c : source.columns) {
      if (c.field->IsBlob()) continue;
      if (!first) line += ',';
      first = false;
      const TValue v = c.field->Value();
      switch (v.Kind()) {
        case TValueKind::Null:
          line += "NULL";
          break;
        case TValueKind::Date:
        case TValueKind::Time:
        case TValueKind::DateTime:
          line += ToDateCall(v);
          break;
        case TValueKind::String:
          AppendSqlQuoted(line, ToUtf8(v.Bytes(), source.codepage));
          break;
        case TValueKind::Integer:
        case TValueKind::Float:
        case TValueKind::Currency:
          AppendNumber(line, c, v, "NULL");
          break;
        default:
          line += v.AsString();
      }
    }
    line += ");\r\n";
    out << line;
  });
  out.Commit();
}

void MemTableToSql(const TExportSource& source, const std::string& file_name) {
  TExportOutput out(file_name);
  WriteMemTableSql(source, out);
}

// Lists every column, blobs included, in source order. WriteTableSql and WritePgCopy name the same
// columns in their own lists, so the table fits the rows that follow.
std::string CreateTableSql(const TExportSource& source) {
  std::string s = "CREATE TABLE " + SqlName(source.table_name) + " (";
  for (size_t i = 0; i < source.columns.size(); ++i) {
    s += i ? ",\r\n  " : "\r\n  ";
    s += SqlName(source.columns[i].title) + " " + ColumnType(source.columns[i]);
  }
  return s + "\r\n);\r\n";
}

// Wraps table creation and load in one transaction, so a row that PostgreSQL rejects leaves no
// half-filled table behind. Cells are tab-separated, one row per line, in COPY's text format.
void WritePgCopy(const TExportSource& source, TExportOutput& out) {
  std::string text =
      "SET client_encoding = 'UTF8';\nSET standard_conforming_strings = on;\nBEGIN;\n";
  std::string create = CreateTableSql(source);
  // CreateTableSql ends its lines with CR LF; the rest of this script uses LF alone.
  for (size_t at; (at = create.find('\r')) != std::string::npos;) create.erase(at, 1);
  text += create;
  text += "COPY " + SqlName(source.table_name) + " (" + ColumnList(source, false, ", ") +
          ") FROM STDIN;\n";
  out << text;
  std::vector<TSqlKind> kinds;
  for (const auto& c : source.columns) kinds.push_back(KindOfColumn(c));
  // Columns of a table's own fields may be written from the record bytes.
  std::vector<const TDBFFieldDef*> stored(source.columns.size(), nullptr);
  // The one table whose record bytes are used. The first eligible column sets it, and columns of
  // another table take the value path, since only one record is fetched per row.
  const TDbfTable* table = nullptr;
  for (size_t i = 0; i < source.columns.size(); ++i) {
    TField* f = source.columns[i].field;
    const auto* t = dynamic_cast<const TDbfTable*>(f->DataSet());
    const auto* def = static_cast<const TDBFFieldDef*>(f->Tag);
    if (!t || !def || f->Calculated() || source.columns[i].binary || (table && t != table))
      continue;
    // A letter that ColumnOfField remapped, such as 'B' turned into 'O', no longer matches the
    // stored layout and goes through the field value.
    if (source.columns[i].type != def->field_type || !StoredCopyEligible(*def)) continue;
    table = t;
    stored[i] = def;
  }
  std::string cell;
  WalkRows(source, [&](size_t) {
    text.clear();
    // Fetched anew for each row, because the walk has moved the table since the last one.
    const std::string_view record = table ? table->CurrentRecordBytes() : std::string_view();
    for (size_t i = 0; i < source.columns.size(); ++i) {
      const TExportColumn& c = source.columns[i];
      if (i) text += '\t';
      // A false result falls through to the value path, which then appends the cell. The call must
      // therefore leave text unchanged when it returns false.
      if (stored[i] && AppendStoredCopyCell(text, *stored[i], record)) continue;
      const TValue v = c.field->Value();
      if (v.IsNull()) {
        text += "\\N";
        continue;
      }
      if (c.binary || v.Kind() == TValueKind::Blob) {
        // Writes two backslashes and an x. COPY reduces the pair to one, leaving the \x prefix of
        // a hex bytea: the bytes 41 42 are written as \\x4142.
        text += "\\\\x";
        AppendHex(text, v.Bytes());
        continue;
      }
      switch (kinds[i]) {
        case TSqlKind::Number:
          AppendNumber(text, c, v, "\\N");
          break;
        case TSqlKind::Logical:
          text += v.AsBoolean() ? 't' : 'f';
          break;
        case TSqlKind::Date:
          // A pure date is written without a time part; the other kinds are formatted as an ISO
          // date and time.
          if (v.Kind() == TValueKind::Date)
            AppendCellText(text, c, v, 65001);
          else
            text += FormatIsoDateTime(v.AsFloat());
          break;
        case TSqlKind::Text:
          cell.clear();
          AppendCellText(cell, c, v, source.codepage);
          // Escaping is needed because a raw tab, line break or backslash in the text would be
          // read as COPY syntax. Unlike WriteTableSql, this path does not trim trailing blanks
          // itself.
          AppendCopyEscaped(text, cell);
          break;
        case TSqlKind::Other:
          AppendCopyEscaped(text, CellText(c, v, source.codepage));
          break;
      }
    }
    text += '\n';
    out << text;
  });
  // The line "\." ends the COPY data; without it PostgreSQL would read COMMIT as another row.
  out << "\\.\nCOMMIT;\n";
  out.Commit();
}

// Matches the exact lower-case name, so "CSV" is not found. When the result is false, format keeps
// its earlier value.
bool ExportFormatOfName(const std::string& name, TExportFormat& format) {
  static const std::pair<const char*, TExportFormat> kNames[] = {
      {"csv", TExportFormat::Csv},   {"rtf", TExportFormat::Rtf},      {"htm", TExportFormat::Html},
      {"html", TExportFormat::Html}, {"xml", TExportFormat::Xml},      {"cds", TExportFormat::Cds},
      {"sql", TExportFormat::Sql},   {"pgcopy", TExportFormat::PgCopy}};
  for (const auto& [n, f] : kNames)
    if (name == n) {
      format = f;
      return true;
    }
  return false;
}

// Extensions do not always equal the names accepted by ExportFormatOfName: "html" gives .htm and
// "pgcopy" gives .pgsql.
const char* ExportExtension(TExportFormat format) {
  switch (format) {
    case TExportFormat::Csv:
      return ".csv";
    case TExportFormat::Rtf:
      return ".rtf";
    case TExportFormat::Html:
      return ".htm";
    case TExportFormat::Xml:
      return ".xml";
    case TExportFormat::Cds:
      return ".cds";
    case TExportFormat::Sql:
      return ".sql";
    case TExportFormat::PgCopy:
      return ".pgsql";
  }
  return "";
}

void ExportRows(const TExportSource& source, TExportFormat format, const std::string& file_name,
                const TSqlScriptOptions& sql) {
  // Opened once for whichever writer runs. The packet and SQL writers commit it themselves, so
  // there is no Commit here; if one throws, leaving this scope removes the unfinished file. The
  // sql options reach only the Sql format.
  TExportOutput out(file_name);
  switch (format) {
    case TExportFormat::Csv:
      WriteCsv(source, out);
      break;
    case TExportFormat::Rtf:
      WriteRtf(source, out);
      break;
    case TExportFormat::Html:
      WriteHtml(source, out);
      break;
    case TExportFormat::Xml:
      WriteDataPacket(source, out, false);
      break;
    case TExportFormat::Cds:
      WriteDataPacket(source, out, true);
      break;
    case TExportFormat::Sql:
      WriteTableSql(source, out, sql);
      break;
    case TExportFormat::PgCopy:
      WritePgCopy(source, out);
      break;
  }
}
