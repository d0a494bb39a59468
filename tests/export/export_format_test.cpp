// The exact framing of the exports (CSV, the table's SQL script, the in-memory table's
// script), the escapes of every format, and which rows and columns go out.
#include <gtest/gtest.h>

#include "dataset/mem_table.h"
#include "export/export_values.h"
#include "tests/export/export_test_support.h"

namespace {

std::string Export(const TExportSource& s, TExportFormat f, const TTempDir& dir,
                   const TSqlScriptOptions& sql = {}) {
  // Every call within a test writes to the same path, so a later export also has to replace the
  // earlier one completely.
  const std::string path = dir.File("out.txt");
  ExportRows(s, f, path, sql);
  return ReadBytes(path);
}

TEST(ExportFraming, CsvQuotesEveryCellSeparatesWithSemicolonAndEndsWithoutLineBreak) {
  TTempDir dir;
  auto t = OpenTable(MakeGoods(dir));
  // Quotes inside a cell are doubled and its line break is kept. The stored 1252 byte DC comes out
  // as UTF-8 C3 9C, and NULL is an empty pair of quotes.
  EXPECT_EQ(Export(SourceOf(*t), TExportFormat::Csv, dir),
            "\"ID\";\"TITLE\";\"PRICE\";\"SOLD\";\"OK\";\"NOTES\"\r\n"
            "\"1\";\"Rock'n'roll\";\"12.50\";\"2010-11-05\";\"T\";"
            "\"first; \"\"quoted\"\"\r\nsecond line\"\r\n"
            "\"2\";\"plain\";\"\";\"\";\"F\";\"\"\r\n"
            "\"4\";\"<b>&\xC3\x9C\t\\ {x}\";\"-0.25\";\"\";\"\";\"bell\x07\"");
}

TEST(ExportFraming, OnlyTheGivenColumnsInTheirOrderAndTheRowsThatArePresented) {
  TTempDir dir;
  auto t = OpenTable(MakeGoods(dir));
  TExportSource s = SourceOf(*t);
  s.columns = {ColumnOfField(*t->FieldByName("TITLE")), ColumnOfField(*t->FieldByName("ID"))};
  // The filter is set after the source was made, yet it applies, because the walk goes through the
  // table at export time. It lets through 2, 3 and 4, and 3 is hidden as marked.
  t->SetFilterText("ID > 1");
  t->SetFiltered(true);
  EXPECT_EQ(Export(s, TExportFormat::Csv, dir),
            "\"TITLE\";\"ID\"\r\n\"plain\";\"2\"\r\n\"<b>&\xC3\x9C\t\\ {x}\";\"4\"");
  // A grid's rows in its own order; a marked record among them stays out.
  t->SetFiltered(false);
  // The list order decides the row order, so 4 comes before 1.
  s.walk = WalkRecNos(*t, {4, 3, 1});
  EXPECT_EQ(Export(s, TExportFormat::Csv, dir),
            "\"TITLE\";\"ID\"\r\n\"<b>&\xC3\x9C\t\\ {x}\";\"4\"\r\n\"Rock'n'roll\";\"1\"");
  // No rows: the title line alone.
  s.walk = [](const std::function<void()>&) {};
  EXPECT_EQ(Export(s, TExportFormat::Csv, dir), "\"TITLE\";\"ID\"");
}

TEST(ExportFraming, TableSqlScriptWritesEachKindAsItsRuleSays) {
  TTempDir dir;
  auto t = OpenTable(MakeGoods(dir));
  const std::string head = "INSERT INTO GOODS (ID, TITLE, PRICE, SOLD, OK, NOTES) VALUES (";
  TSqlScriptOptions ansi;
  // With code page 1252 the letter leaves as the single byte DC; the second script below sets no
  // code page and gets UTF-8.
  ansi.codepage = 1252;
  // Without a table definition logicals are written as 1 and 0. NOTES is NULL even for record 1,
  // which has memo text, since this format leaves memo contents out.
  EXPECT_EQ(Export(SourceOf(*t), TExportFormat::Sql, dir, ansi),
            head + "1,'Rock''n''roll',12.50,'2010-11-05',1,NULL);\r\n" + head +
                "2,'plain',NULL,NULL,0,NULL);\r\n" + head +
                "4,'<b>&\xDC\t\\ {x}',-0.25,NULL,NULL,NULL);\r\n");
  // With the table definition first, logicals are written as a BOOLEAN column takes them.
  TSqlScriptOptions ddl;
  ddl.ddl = true;
  const std::string script = Export(SourceOf(*t), TExportFormat::Sql, dir, ddl);
  // Everything before the first INSERT is the table definition, so this compares it in full.
  EXPECT_EQ(script.substr(0, script.find(head)),
            "CREATE TABLE GOODS (\r\n  ID NUMERIC(4,0),\r\n  TITLE VARCHAR(20),\r\n"
            "  PRICE NUMERIC(8,2),\r\n  SOLD DATE,\r\n  OK BOOLEAN,\r\n  NOTES TEXT\r\n);\r\n");
  EXPECT_NE(script.find("12.50,'2010-11-05',TRUE,NULL);\r\n"), std::string::npos) << script;
  EXPECT_NE(script.find("'<b>&\xC3\x9C\t\\ {x}'"), std::string::npos) << "UTF-8 by default";
}

TEST(ExportFraming, NamesThatAreNotPlainIdentifiersAreQuoted) {
  EXPECT_EQ(SqlName("GOODS"), "GOODS");
  EXPECT_EQ(SqlName("_a1"), "_a1");
  // A plain word still needs quotes if SQL reserves it.
  EXPECT_EQ(SqlName("order"), "\"order\"");
  EXPECT_EQ(SqlName("my table"), "\"my table\"");
  // The quote inside the name is doubled, so the rest of the text stays part of the identifier
  // instead of ending it.
  EXPECT_EQ(SqlName("x\"); DROP TABLE t; --"), "\"x\"\"); DROP TABLE t; --\"");
  EXPECT_EQ(SqlName("1st"), "\"1st\"");
}

TEST(ExportFraming, MemTableScriptLeavesBlobsOutAndWritesDatesThroughToDate) {
  TTempDir dir;
  TMemTable m;
  m.TableName = "q";
  m.FieldDefs.Add("NAME", TFieldType::ftString, 10);
  m.FieldDefs.Add("N", TFieldType::ftInteger);
  m.FieldDefs.Add("F", TFieldType::ftFloat);
  m.FieldDefs.Add("D", TFieldType::ftDateTime);
  m.FieldDefs.Add("B", TFieldType::ftBoolean);
  m.FieldDefs.Add("BL", TFieldType::ftBlob);
  m.CreateTable();
  m.Append();
  m.FieldByName("NAME")->SetValue(TValue::FromString("O'Brien"));
  m.FieldByName("N")->SetAsInteger(7);
  m.FieldByName("F")->SetAsFloat(2.5);
  // The time carries 6 milliseconds, which appear as the last part of 3:4:5:6. The parts are
  // written without leading zeros, matching the mask in the expected TODATE call.
  m.FieldByName("D")->SetValue(
      TValue::FromDateTime(EncodeDate(2024, 1, 2) + EncodeTime(3, 4, 5, 6)));
  m.FieldByName("B")->SetAsBoolean(true);
  // The blob gets a value so that its absence from the column list can't be put down to an empty
  // cell.
  m.FieldByName("BL")->SetValue(TValue::FromBlob("\x01\x02"));
  m.Post();
  // A record posted with nothing set must give NULL in each column, the logical included.
  m.Append();
  m.Post();
  TExportSource s;
  s.table_name = m.TableName;
  s.columns = AllColumns(m);
  s.walk = WalkDataSet(m);
  MemTableToSql(s, dir.File("q.sql"));
  const std::string head = "INSERT INTO q (NAME, N, F, D, B) VALUES (";
  EXPECT_EQ(ReadBytes(dir.File("q.sql")),
            head + "'O''Brien',7,2.5,TODATE('1/2/2024 3:4:5:6','M/D/YYYY H24:N:S:Z'),True);\r\n" +
                head + "NULL,NULL,NULL,NULL,NULL);\r\n");
}

TEST(ExportEscapes, EachFormatEscapesWhatItMust) {
  struct TCase {
    void (*append)(std::string&, std::string_view);
    std::string in, out;
  };
  // RTF takes signed 16-bit units, so U+1F600 is split into the surrogates D83D and DE00, written
  // as 55357 - 65536 = -10179 and 56832 - 65536 = -8704; "?" is the fallback character. HTML and
  // XML replace the control character 01 with U+FFFD, while SQL and COPY drop zero bytes. The
  // explicit string lengths keep those zero bytes in the input.
  const TCase cases[] = {
      {AppendHtmlEscaped, "a<b>&\"c\"\r\nd\x01", "a&lt;b&gt;&amp;&quot;c&quot;<br>d&#xFFFD;"},
      {AppendXmlAttribute, "<&>\"'\t\n\r\x01",
       "&lt;&amp;&gt;&quot;&apos;&#9;&#10;&#13;\xEF\xBF\xBD"},
      {AppendRtfEscaped, "\\{}\r\n\xC3\x9C\xE2\x82\xAC\xF0\x9F\x98\x80",
       "\\\\\\{\\}\\line \\u220?\\u8364?\\u-10179?\\u-8704?"},
      {AppendSqlQuoted, std::string("it's\0x", 6), "'it''sx'"},
      {AppendCopyEscaped, std::string("a\\b\tc\nd\re\0", 11), "a\\\\b\\tc\\nd\\re"},
      {AppendBase64, "Man", "TWFu"},
      {AppendBase64, "Ma", "TWE="},
      {AppendBase64, "M", "TQ=="},
  };
  for (const auto& c : cases) {
    std::string out;
    c.append(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(ExportOutput, AFailedExportLeavesTheEarlierFileAndNoTemporaryFile) {
  TTempDir dir;
  auto t = OpenTable(MakeGoods(dir));
  const std::string target = dir.File("GOODS.csv");
  WriteBytes(target, "earlier");
  TExportSource s = SourceOf(*t);
  // One row goes out before the exception, so the failure strikes when writing has already begun.
  s.walk = [](const std::function<void()>& row) {
    row();
    throw Exception("read failure");
  };
  EXPECT_EQ(ErrorOf([&] { ExportRows(s, TExportFormat::Csv, target); }), "read failure");
  EXPECT_EQ(ReadBytes(target), "earlier");
  // Counting the folder's entries catches a leftover temporary file whatever its name is.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 3) << "GOODS.dbf, GOODS.dbt and GOODS.csv only";
  // A target in a folder that doesn't exist must be reported as an error.
  EXPECT_NE(ErrorOf([&] { ExportRows(SourceOf(*t), TExportFormat::Csv, dir.File("no/x.csv")); }),
            "");
}

}  // namespace

// The COPY script takes canonical stored forms straight from the record bytes; every other
// stored form goes through the decoded value. Both must give the text a reader loads.
TEST(ExportPgCopy, StoredFormsAndDecodedValuesGiveTheSameText) {
  TTempDir dir;
  const std::string path = dir.File("RAW.dbf");
  // The widths add up to 20 + 20 + 8 + 1 + 8 = 57, the length every raw record below must have.
  CreateTableFile(path, xBaseIV,
                  {{"I", 'N', 20}, {"P", 'N', 20, 2}, {"D", 'D', 8}, {"L", 'L', 1}, {"C", 'C', 8}});
  const std::vector<std::string> records = {
      // canonical forms, text with COPY escapes
      std::string("                   7               12.5020240229Ta\tb\\    "),
      // leading zeros, digits beyond a double, an invalid date, unknown logical, 1252 text
      std::string("                 00712345678901234567.8920230229?caf\xE9    "),
      // negative zero, a blank date, a zero byte inside text, digits beyond 64 bits
      std::string("12345678901234567890               -0.00        Fab\0cd   ", 57),
      // a number with a blank after it, a decimal comma, all-blank text
      std::string("                 -42               1,50 18991231F        "),
  };
  {
    // The records are first appended the normal way, so the header and the record count are valid;
    // only the field bytes are replaced afterwards. That allows stored forms the field setters
    // would not produce.
    auto t = OpenTable(path);
    for (size_t i = 0; i < records.size(); ++i) {
      t->Append();
      t->FieldByName("C")->SetValue(TValue::FromString("x"));
      t->Post();
    }
  }
  std::string bytes = ReadBytes(path);
  // The header length is a little-endian 16-bit number in bytes 8 and 9 of the file.
  const size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9])
                                                                   << 8;
  for (size_t i = 0; i < records.size(); ++i) {
    // A record of another length would shift everything behind it when it is put in.
    ASSERT_EQ(records[i].size(), 57u) << i;
    // Each record takes 58 bytes on disk, the deletion mark and the 57 field bytes; + 1 leaves the
    // mark alone.
    bytes.replace(header + i * 58 + 1, 57, records[i]);
  }
  WriteBytes(path, bytes);

  auto t = OpenTable(path);
  TExportSource s = SourceOf(*t, "RAW");
  // Numbers keep every stored digit, so 12345678901234567.89 is not rounded through a double. An
  // invalid or blank date and an unknown logical become \N, text ends at a zero byte, a decimal
  // comma becomes a point, and all-blank text is an empty string rather than \N.
  const std::string rows =
      "7\t12.50\t2024-02-29\tt\ta\\tb\\\\\n"
      "7\t12345678901234567.89\t\\N\t\\N\tcaf\xC3\xA9\n"
      "12345678901234567890\t-0.00\t\\N\tf\tab\n"
      "-42\t1.50\t1899-12-31\tf\t\n";
  std::string out = Export(s, TExportFormat::PgCopy, dir);
  const size_t from = out.find("FROM STDIN;\n");
  ASSERT_NE(from, std::string::npos);
  // "FROM STDIN;\n" is 12 characters long, so the comparison starts at the first data row and
  // includes the end-of-data line and the COMMIT.
  EXPECT_EQ(out.substr(from + 12), rows + "\\.\nCOMMIT;\n");
  // The same through a DBEval pass, whose fields read a temporary buffer.
  s.walk = [&t](const std::function<void()>& row) {
    // The handler holds row by reference, and row lives only for the duration of this walk; it is
    // therefore removed again once DBEval returns.
    t->OnDBEval = [&row](TDbfTable&, uint32_t, int&) { row(); };
    t->DBEval();
    t->OnDBEval = nullptr;
  };
  out = Export(s, TExportFormat::PgCopy, dir);
  EXPECT_EQ(out.substr(out.find("FROM STDIN;\n") + 12), rows + "\\.\nCOMMIT;\n");
}
