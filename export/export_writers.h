// The export writers: grid exports (CSV, RTF, HTML), the data packet (XML and binary),
// the table's SQL script, the in-memory table's SQL script and the PostgreSQL load script.
// Each streams the rows of the source into the output; nothing is held in memory.
#pragma once

#include <string>

#include "export/export_output.h"
#include "export/export_source.h"

// Titles, then one line per row; every cell in double quotes (quotes inside doubled),
// cells separated by ";", lines by CR LF with none after the last. UTF-8.
void WriteCsv(const TExportSource& source, TExportOutput& out);
// A table of the cells (titles in the first row); non-ASCII text as \uN.
void WriteRtf(const TExportSource& source, TExportOutput& out);
// An HTML document with a table of the cells, UTF-8.
void WriteHtml(const TExportSource& source, TExportOutput& out);

// The fields and rows as a data packet: XML (UTF-8) or the binary form (`binary`).
void WriteDataPacket(const TExportSource& source, TExportOutput& out, bool binary);
enum class TXmlCdsForm { Xml, Binary };
void ExportToXmlCds(const TExportSource& source, const std::string& file_name, TXmlCdsForm form);

struct TSqlScriptOptions {
  // Code page of the script's text (65001: UTF-8).
  int codepage = 65001;
  // A CREATE TABLE first; logicals then go as TRUE/FALSE, which a BOOLEAN column takes.
  bool ddl = false;
};
// One INSERT per row: numbers with "." decimals (empty ones NULL), text trimmed in single
// quotes, logicals 1/0, dates as shown in quotes, memo and binary columns NULL; CR LF after
// every line.
void WriteTableSql(const TExportSource& source, TExportOutput& out,
                   const TSqlScriptOptions& options);
// One INSERT per row of an in-memory table (binary columns left out): NULL, TODATE(...)
// for dates and times, quoted text, numbers with "."; CR LF, UTF-8.
void WriteMemTableSql(const TExportSource& source, TExportOutput& out);
void MemTableToSql(const TExportSource& source, const std::string& file_name);

// CREATE TABLE of the columns with types PostgreSQL and SQLite both take: NUMERIC(w,d),
// INTEGER, DOUBLE PRECISION, VARCHAR(n), DATE, TIMESTAMP, BOOLEAN, TEXT, BYTEA.
std::string CreateTableSql(const TExportSource& source);
// A PostgreSQL load script: CREATE TABLE, then COPY ... FROM STDIN with every row.
void WritePgCopy(const TExportSource& source, TExportOutput& out);

enum class TExportFormat { Csv, Rtf, Html, Xml, Cds, Sql, PgCopy };
// The format of a name ("csv", "rtf", "htm"/"html", "xml", "cds", "sql", "pgcopy");
// false when unknown.
bool ExportFormatOfName(const std::string& name, TExportFormat& format);
// The extension an export of the format writes beside the table (".csv", ...).
const char* ExportExtension(TExportFormat format);
// Writes the whole export to `file_name` ("-": standard output).
void ExportRows(const TExportSource& source, TExportFormat format, const std::string& file_name,
                const TSqlScriptOptions& sql = {});
