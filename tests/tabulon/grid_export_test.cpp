// Export of the grid through the main window's Export action: the exact CSV and HTML texts,
// the columns as the grid shows them, and the files read back by their consumers
// (Python's csv and openpyxl, xmllint); a stopped export leaves no file.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <memory>

#include "tabulon/export_dialogs.h"
#include "tabulon/grid_export.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"
#include "tests/tabulon/main_window_fixture.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// These tests run the main window's Export action with a hook standing in for the save dialog,
// then compare the written bytes or hand the file to an outside reader. An index into this list
// selects the format everywhere below: 0 workbook, 1 HTML, 2 XML, 3 CSV. The hook hands the chosen
// filter text back to the action, so the texts and their order must match what the dialog offers.
// The stop test also calls ExportGrid directly to control its step function, and the last test
// checks the HTML helpers without a window.
const QStringList kFilters = {"Microsoft Excel Files (*.xlsx)", "HTML Files (*.html)",
                              "XML Files (*.xml)", "Comma Separated Files (*.csv)"};

class GridExportTest : public TabulonMainTest {
 protected:
  // A table of the field kinds the formats treat apart.
  TfrmTableForm* OpenGoods() {
    const std::string folder = tables.Folder().toStdString();
    RunFoxCommand("CREATE TABLE goods (NAME C(12), QTY N(5,0), PRICE N(8,2), BORN D, OK L, NOTE M)",
                  folder);
    // The values carry quotes, a comma, angle brackets and an ampersand, so each text format has
    // something to escape, and the later rows add negative numbers, an empty memo, an empty name
    // and zeros.
    RunFoxCommand(
        "INSERT INTO goods VALUES ('Anna', 3, 12.5, CTOD('01/31/2024'), .T., "
        "'say \"hi\", then <go> & stop')",
        folder);
    RunFoxCommand(
        "INSERT INTO goods VALUES ('a<b&c,\"d\"', -2, -1.25, CTOD('12/01/1999'), .F., '')", folder);
    RunFoxCommand("INSERT INTO goods VALUES ('', 0, 0, CTOD('02/29/2000'), .F., 'x')", folder);
    return main->OpenTableFile(tables.Path("goods.dbf"));
  }
  // Runs the Export action with the filter `format` (0..3) and the name `name`.
  void Export(int format, const QString& name) {
    // The captures are copies because the hook stays installed after this call returns, until
    // another replaces it or TearDown clears it.
    SaveFileHook = [=](const QString& filter, const QString&, QString* selected) {
      // The action must offer all four filters, in this order, joined with two semicolons as Qt
      // expects.
      EXPECT_EQ(filter, kFilters.join(";;"));
      *selected = kFilters[format];
      return name;
    };
    // The checks below, and the callers that read the file at once, rely on the export being
    // finished when trigger() returns.
    main->Action("acExport")->trigger();
    // The recorded messages add up over the whole test, so a second export also needs everything
    // before it to have been silent.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(main->StatusText(), QStringLiteral("Ready"));
    EXPECT_FALSE(main->CancelState().busy);
  }
};

TEST_F(GridExportTest, CsvOfThreeRecordsHasFourLinesEachEndingWithTheSeparator) {
  TfrmTableForm* w =
      main->OpenTableFile(tables.Table("t", {"('Anna', 1)", "('Bob', 2)", "('Cy', 3)"}));
  ASSERT_NE(w, nullptr);
  Export(3, tables.Path("out.txt"));  // the extension chosen gives way to the format's
  // Each value is followed by a comma, the last one too, so two columns give two commas per line.
  EXPECT_EQ(ReadFile(tables.Path("out.csv")),
            QByteArray("NAME,QTY,\r\nAnna,1,\r\nBob,2,\r\nCy,3,\r\n"));
  EXPECT_FALSE(QFile::exists(tables.Path("out.txt")));
}

TEST_F(GridExportTest, ColumnsFollowTheGridAfterADragAndAHide) {
  TfrmTableForm* w = OpenGoods();
  ASSERT_NE(w, nullptr);
  QHeaderView* header = w->Grid()->horizontalHeader();
  // moveSection takes visual positions, so the logical column 2 is translated first. The shown
  // order becomes PRICE, NAME, QTY, BORN, OK, NOTE.
  header->moveSection(header->visualIndex(2), 0);  // PRICE first
  // hideSection takes logical indexes, which the move left alone: 1 is still QTY. With 1, 3 and 5
  // hidden, PRICE, NAME and OK remain.
  header->hideSection(1);                          // QTY hidden
  header->hideSection(3);                          // BORN hidden
  header->hideSection(5);                          // NOTE hidden
  Export(3, tables.Path("cols"));
  // Splitting at the line feed leaves the carriage return on each line, which is why the expected
  // texts end with it.
  const QList<QByteArray> lines = ReadFile(tables.Path("cols.csv")).split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0], QByteArray("PRICE,NAME,OK,\r"));
  // The price keeps the two decimals of its N(8,2) field, so 12.5 is written as 12.50, and a true
  // logical value as T.
  EXPECT_EQ(lines[1], QByteArray("12.50,Anna,T,\r"));
}

TEST_F(GridExportTest, CsvEscapesAndReadsBackWithPython) {
  ASSERT_NE(OpenGoods(), nullptr);
  Export(3, tables.Path("goods"));
  const QString file = tables.Path("goods.csv");
  int status = 0;
  // The empty newline argument hands the line ends to the csv module untouched, and printing as
  // JSON makes the field borders and the quotes in the values visible in one string.
  const std::string out = Shell(
      "/usr/bin/python3 -c 'import csv,sys,json; "
      "print(json.dumps(list(csv.reader(open(sys.argv[1], newline=\"\", "
      "encoding=\"cp1252\")))))' " +
          file.toStdString(),
      status);
  ASSERT_EQ(status, 0) << out;
  // Each row reads back with a seventh, empty field, because a separator also follows the last of
  // the six columns.
  EXPECT_EQ(out,
            "[[\"NAME\", \"QTY\", \"PRICE\", \"BORN\", \"OK\", \"NOTE\", \"\"], "
            "[\"Anna\", \"3\", \"12.50\", \"2024-01-31\", \"T\", "
            "\"say \\\"hi\\\", then <go> & stop\", \"\"], "
            "[\"a<b&c,\\\"d\\\"\", \"-2\", \"-1.25\", \"1999-12-01\", \"F\", \"\", \"\"], "
            "[\"\", \"0\", \"0.00\", \"2000-02-29\", \"F\", \"x\", \"\"]]\n");
}

TEST_F(GridExportTest, HtmlTextsWidthsAndEscapes) {
  TfrmTableForm* w =
      main->OpenTableFile(tables.Table("t", {"('Anna', 1)", "('', 22)", "('<&>', 3)"}));
  ASSERT_NE(w, nullptr);
  // The widths add up to 256, so the headers below must state 64 * 100 / 256 = 25% and 192 * 100 /
  // 256 = 75%.
  w->Grid()->setColumnWidth(0, 64);
  w->Grid()->setColumnWidth(1, 192);
  Export(1, tables.Path("page"));
  const QByteArray html = ReadFile(tables.Path("page.html"));
  // The expected head stops before the code page number, so the test does not depend on which one
  // the table has.
  const QByteArray head =
      "<!DOCTYPE HTML PUBLIC \" -//W3C//DTD HTML 4.0 Transitional//EN\" > \r\n<HTML> \r\n<HEAD> "
      "<META http-equiv=Content-Type content=\" text/html; \r\ncharset=windows-";
  EXPECT_TRUE(html.startsWith(head)) << html.left(300).toStdString();
  const QByteArray style_end =
      "TH.gridc {\r\n TEXT-ALIGN: center;\r\n}\r\n</STYLE> \r\n</HEAD> \r\n<BODY> \r\n";
  // An empty value is written as one more space, hence two spaces in the second record's first
  // cell against one before Anna. The numbers get the class gridr.
  const QByteArray body =
      "<TABLE WIDTH=\" 100%\"  CELLSPACING=1 CELLPADDING=1> \r\n"
      "<TR> \r\n"
      "<TH class=grid WIDTH=\" 25%\" > NAME</TH> \r\n"
      "<TH class=grid WIDTH=\" 75%\" > QTY</TH> \r\n"
      "</TR> \r\n"
      "<TR> \r\n<TD class=grid NOWRAP> Anna</TD> \r\n<TD class=gridr NOWRAP> 1</TD> \r\n</TR> \r\n"
      "<TR> \r\n<TD class=grid NOWRAP>  </TD> \r\n<TD class=gridr NOWRAP> 22</TD> \r\n</TR> \r\n"
      "<TR> \r\n<TD class=grid NOWRAP> &lt;&amp;&gt;</TD> \r\n<TD class=gridr NOWRAP> 3</TD> "
      "\r\n</TR> \r\n"
      "</TABLE> \r\n</BODY> </HTML> \r\n";
  EXPECT_TRUE(html.endsWith(style_end + body)) << html.right(700).toStdString();
  // A CR LF pair holds exactly one line feed, so equal counts mean that no line feed stands alone.
  EXPECT_EQ(html.count("\r\n"), html.count('\n')) << "every line ends with CR LF";
  int status = 0;
  // The error output is joined to the normal output so that a failure prints the parser's
  // complaints.
  const std::string out =
      Shell("/usr/bin/xmllint --html --noout " + tables.Path("page.html").toStdString() + " 2>&1",
            status);
  EXPECT_EQ(status, 0) << out;
}

TEST_F(GridExportTest, XmlParsesWithItsRecordsAndFields) {
  ASSERT_NE(OpenGoods(), nullptr);
  Export(2, tables.Path("goods"));
  const QString file = tables.Path("goods.xml");
  const QByteArray xml = ReadFile(file);
  EXPECT_TRUE(
      xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<HEAD>\r\n  <RecNo_1>\r\n"
                     "    <Field Name=\"NAME\">Anna"))
      << xml.left(200).toStdString();
  int status = 0;
  std::string out = Shell("/usr/bin/xmllint --noout " + file.toStdString() + " 2>&1", status);
  EXPECT_EQ(status, 0) << out;
  // The XPath string() function returns the text with its entities resolved, so it must equal the
  // value put into the table. The line feed at the end comes from xmllint.
  out = Shell("/usr/bin/xmllint --xpath 'string(/HEAD/RecNo_1/Field[@Name=\"NOTE\"])' " +
                  file.toStdString(),
              status);
  EXPECT_EQ(out, "say \"hi\", then <go> & stop\n");
  out = Shell("/usr/bin/xmllint --xpath 'string(/HEAD/RecNo_2/Field[@Name=\"NAME\"])' " +
                  file.toStdString(),
              status);
  EXPECT_EQ(out, "a<b&c,\"d\"\n");
  // Each record is one child of HEAD, numbered from 1 in its element name, so three records count
  // as 3.
  out = Shell("/usr/bin/xmllint --xpath 'count(/HEAD/*)' " + file.toStdString(), status);
  EXPECT_EQ(out, "3\n");
  // A control character has no form in XML 1.0: it is left out, so the file still parses.
  ASSERT_NE(main->OpenTableFile(tables.Table("ctl", {"('a\x01\x1F"
                                                     "b', 1)"})),
            nullptr);
  // The table opened last is the current one, so this exports ctl although goods is still open.
  // The literal above is split after \x1F because the letter b is a hex digit and would otherwise
  // join the escape.
  Export(2, tables.Path("ctl"));
  out = Shell("/usr/bin/xmllint --xpath 'string(/HEAD/RecNo_1/Field[@Name=\"NAME\"])' " +
                  tables.Path("ctl.xml").toStdString() + " 2>&1",
              status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "ab\n");
}

TEST_F(GridExportTest, WorkbookReadsBackWithItsTypes) {
  ASSERT_NE(OpenGoods(), nullptr);
  // The extension .xls gives way to .xlsx, as in the CSV test.
  Export(0, tables.Path("book.xls"));
  const QString file = tables.Path("book.xlsx");
  ASSERT_TRUE(QFile::exists(file));
  int status = 0;
  // The script prints value, Python type and bold flag per cell, so a number or date stored as
  // text would show up as str.
  const std::string out = Shell(
      "/usr/bin/python3 -c 'import openpyxl,sys\n"
      "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
      "for row in ws.iter_rows():\n"
      "  print([(c.value, type(c.value).__name__, c.font.b) for c in row])' " +
          file.toStdString(),
      status);
  ASSERT_EQ(status, 0) << out;
  // Only the header row is bold. Empty texts read back as None, and the zero price as int rather
  // than float because the stored number has no fraction.
  EXPECT_EQ(out,
            "[('NAME', 'str', True), ('QTY', 'str', True), ('PRICE', 'str', True), "
            "('BORN', 'str', True), ('OK', 'str', True), ('NOTE', 'str', True)]\n"
            "[('Anna', 'str', False), (3, 'int', False), (12.5, 'float', False), "
            "(datetime.datetime(2024, 1, 31, 0, 0), 'datetime', False), (True, 'bool', False), "
            "('say \"hi\", then <go> & stop', 'str', False)]\n"
            "[('a<b&c,\"d\"', 'str', False), (-2, 'int', False), (-1.25, 'float', False), "
            "(datetime.datetime(1999, 12, 1, 0, 0), 'datetime', False), (False, 'bool', False), "
            "(None, 'NoneType', False)]\n"
            "[(None, 'NoneType', False), (0, 'int', False), (0, 'int', False), "
            "(datetime.datetime(2000, 2, 29, 0, 0), 'datetime', False), (False, 'bool', False), "
            "('x', 'str', False)]\n");
}

TEST_F(GridExportTest, StoppedExportLeavesNoFile) {
  TfrmTableForm* w = OpenGoods();
  ASSERT_NE(w, nullptr);
  TGridExportSource source;
  source.dataset = &w->Table();
  source.columns = GridExportColumns(*w->Grid(), w->Model());
  source.codepage = 1252;
  int records = 0;
  // The first call returns true (1 < 2) and the second false (2 < 2), so the export of three
  // records is stopped after it has begun.
  source.step = [&] { return ++records < 2; };
  for (auto format : {TGridExportFormat::Workbook, TGridExportFormat::Html, TGridExportFormat::Xml,
                      TGridExportFormat::Csv}) {
    // The lambda counts through a reference, so without this reset the next format would be
    // stopped at its first call.
    records = 0;
    const QString file = GridExportFileName(tables.Path("stopped"), format);
    EXPECT_FALSE(ExportGrid(source, format, file));
    EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    // An earlier file of that name stays as it was.
    QFile earlier(file);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    // The second run needs the same fresh count, so that it too is stopped after one successful
    // step.
    records = 0;
    EXPECT_FALSE(ExportGrid(source, format, file));
    EXPECT_EQ(ReadFile(file), QByteArray("earlier"));
  }
  // Through the action: a cancel request stops it before any file is written.
  SaveFileHook = [&](const QString&, const QString&, QString* selected) {
    *selected = kFilters[3];
    // The request is made while the file name is being chosen, so it is already set when the
    // export begins. The action is triggered directly because Export() would install its own hook
    // over this one.
    main->CancelState().cancel_request = true;
    return tables.Path("cancelled");
  };
  main->Action("acExport")->trigger();
  EXPECT_FALSE(QFile::exists(tables.Path("cancelled.csv")));
  EXPECT_FALSE(main->CancelState().cancel_request) << "the request is cleared at the end";
  // The Hidden flag is needed for temporary names that start with a dot, which entryList otherwise
  // leaves out.
  const QStringList left =
      QDir(tables.Folder()).entryList({"*.tmp", ".*tmp*"}, QDir::Files | QDir::Hidden);
  EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

TEST(GridExportTextTest, WidthPercentagesAndCellClasses) {
  EXPECT_EQ(HtmlWidthPercentages({64, 192}), (std::vector<int>{25, 75}));
  // The shares are cut to whole numbers: 100 / 3 gives 33 each, and the missing 1% is not handed
  // to any column.
  EXPECT_EQ(HtmlWidthPercentages({1, 1, 1}), (std::vector<int>{33, 33, 33}));
  // A total width of zero gives zeros instead of a division by zero.
  EXPECT_EQ(HtmlWidthPercentages({0, 0}), (std::vector<int>{0, 0}));
  // Fields of type N and Y share gridr, L gets gridc, and C and D both use the plain class.
  EXPECT_STREQ(HtmlCellClass('C'), "grid");
  EXPECT_STREQ(HtmlCellClass('N'), "gridr");
  EXPECT_STREQ(HtmlCellClass('Y'), "gridr");
  EXPECT_STREQ(HtmlCellClass('L'), "gridc");
  EXPECT_STREQ(HtmlCellClass('D'), "grid");
}

}  // namespace
