// The structure editor's Export Structure and Print Preview Structure: the field grid's
// five columns through the export dialog's four formats (read back by Python's csv and
// openpyxl and by xmllint) and through the print preview window. Set
// TABULON_PREVIEW_PNG to a file name to keep a picture of the preview's page.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "provider/fox_executor.h"
#include "tabulon/export_dialogs.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/print_preview.h"
#include "tabulon/structure_editor.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"
#include "tests/tabulon/main_window_fixture.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// Works the structure dialog of a four-field table from within its own event loop and checks what
// export and print preview produce. InStructure queues a test's steps, then triggers the action,
// so the steps run while that call is still waiting on the dialog. Export answers the file name
// prompt through SaveFileHook, and the results are read back as raw bytes or through python3 and
// xmllint. SetUp opens the table once per test; window may be null, so the tests assert it before
// going on.
class StructureOutputTest : public TabulonMainTest {
 protected:
  void SetUp() override {
    TabulonMainTest::SetUp();
    main->show();
    RunFoxCommand(
        "CREATE TABLE goods (ID I AUTOINC NEXTVALUE 1 STEP 1 NOT NULL, NAME C(12), "
        "PRICE N(8,2) NOT NULL, NOTE M)",
        tables.Folder().toStdString());
    window = main->OpenTableFile(tables.Path("goods.dbf"));
  }
  // The Structure action; `steps` work the dialog while it is shown.
  void InStructure(const std::function<void(TfrmStruct&)>& steps) {
    bool ran = false;
    // Queued before the trigger below, because code after the trigger would not run until the
    // dialog had closed. With main as the context object, the timer is dropped if main is
    // destroyed first.
    QTimer::singleShot(0, main.get(), [&] {
      auto* dialog = main->findChild<TfrmStruct*>(QStringLiteral("frmStruct"));
      ASSERT_TRUE(dialog && dialog->isVisible());
      // A fatal assertion inside steps returns from steps alone, so the dialog is still rejected
      // and the trigger can return.
      steps(*dialog);
      ran = true;
      dialog->reject();
    });
    main->Action("acStructure")->trigger();
    // Catches the case where the dialog did not appear, in which the steps and their checks would
    // be skipped silently.
    EXPECT_TRUE(ran);
  }
  // The dialog's Export action with the filter `format` (0..3) and the name `name`.
  void Export(TfrmStruct& d, int format, const QString& name) {
    // Captures by value: the hook stays installed after Export returns, when references to its
    // parameters would dangle.
    SaveFileHook = [=](const QString& filter, const QString&, QString* selected) {
      EXPECT_EQ(filter, GridExportFilters().join(";;"));
      *selected = GridExportFilters()[format];
      // The name carries no extension. The callers then look for .csv, .html, .xml or .xlsx, so
      // the extension has to follow from the selected filter.
      return name;
    };
    ASSERT_TRUE(d.Action("acExport")->isEnabled());
    d.Action("acExport")->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  }
  TfrmTableForm* window = nullptr;
};

TEST_F(StructureOutputTest, ExportsTheFiveColumnsInEachFormat) {
  ASSERT_NE(window, nullptr);
  InStructure([&](TfrmStruct& d) {
    // Row 2 is PRICE. Starting away from the first row lets the check after the export notice a
    // grid left on another row.
    d.Grid()->setCurrentIndex(d.Grid()->model()->index(2, 1));
    Export(d, 3, tables.Path("fields"));
    // Each line ends with a comma before CR LF, which a csv reader sees as an empty sixth value;
    // the Python check therefore cuts rows to five.
    EXPECT_EQ(ReadFile(tables.Path("fields.csv")), QByteArray("NAME,TYPE,WIDTH,DECIMAL,NULL,\r\n"
                                                              "ID,Integer autoinc,4,0,False,\r\n"
                                                              "NAME,Character,12,0,True,\r\n"
                                                              "PRICE,Numeric,8,2,False,\r\n"
                                                              "NOTE,Memo,4,0,True,\r\n"));
    EXPECT_EQ(d.Grid()->currentIndex().row(), 2) << "the grid stays on its row";
    int status = 0;
    // Index 3 is PRICE, since the title line is row 0.
    std::string out = Shell(
        "/usr/bin/python3 -c 'import csv,sys; "
        "print([r[:5] for r in csv.reader(open(sys.argv[1], newline=\"\"))][3])' " +
            tables.Path("fields.csv").toStdString(),
        status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "['PRICE', 'Numeric', '8', '2', 'False']\n");

    Export(d, 1, tables.Path("fields"));
    const QByteArray html = ReadFile(tables.Path("fields.html"));
    // The HTML titles are the display texts, such as Name, while the csv titles are upper-case
    // field names.
    for (const char* title :
         {"> Name</TH>", "> Type</TH>", "> Width</TH>", "> Decimal</TH>", "> Null</TH>"})
      EXPECT_TRUE(html.contains(title)) << title;
    EXPECT_TRUE(html.contains("<TD class=grid NOWRAP> Integer autoinc</TD>"));
    // 2>&1 brings the parser's complaints into out, so a failure prints them.
    out = Shell(
        "/usr/bin/xmllint --html --noout " + tables.Path("fields.html").toStdString() + " 2>&1",
        status);
    EXPECT_EQ(status, 0) << out;

    Export(d, 2, tables.Path("fields"));
    const std::string xml = tables.Path("fields.xml").toStdString();
    // Records are numbered from 1 in the element names, so RecNo_3 is PRICE, a Numeric field.
    out = Shell("/usr/bin/xmllint --xpath 'string(/HEAD/RecNo_3/Field[@Name=\"TYPE\"])' " + xml,
                status);
    EXPECT_EQ(out, "Numeric\n");
    out = Shell("/usr/bin/xmllint --xpath 'count(/HEAD/RecNo_1/Field)' " + xml, status);
    EXPECT_EQ(out, "5\n") << "the hidden columns stay out";

    Export(d, 0, tables.Path("fields"));
    // max_row=3 reads the titles and two fields. Width and Decimal must come back as numbers and
    // Null as text; the bold flag tells titles from data.
    out = Shell(
        "/usr/bin/python3 -c 'import openpyxl,sys\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "for row in ws.iter_rows(max_row=3):\n"
        "  print([(c.value, c.font.b) for c in row])' " +
            tables.Path("fields.xlsx").toStdString(),
        status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out,
              "[('Name', True), ('Type', True), ('Width', True), ('Decimal', True), "
              "('Null', True)]\n"
              "[('ID', False), ('Integer autoinc', False), (4, False), (0, False), "
              "('False', False)]\n"
              "[('NAME', False), ('Character', False), (12, False), (0, False), "
              "('True', False)]\n");
  });
}

TEST_F(StructureOutputTest, PreviewShowsTheFieldGridUnderItsTitle) {
  ASSERT_NE(window, nullptr);
  InStructure([&](TfrmStruct& d) {
    EXPECT_TRUE(d.Action("acPrintPreview")->isEnabled());
    bool shown = false;
    // A second timer, nested in the first one's steps, runs while the preview is open in the same
    // way.
    QTimer::singleShot(0, [&] {
      TfrmPrintPreview* preview = main->PrintPreviewWindow();
      shown = preview->isVisible();
      EXPECT_EQ(preview->windowTitle(),
                QStringLiteral("Structure of \"%1\"").arg(window->FileName()));
      EXPECT_EQ(preview->PageText(), QStringLiteral("Page 1 of 1"));
      const QImage& page = preview->PageImage();
      // Rows are drawn: the title row and four field rows hold ink below the title.
      int inked_rows = 0;
      for (int y = 0; y < page.height(); ++y) {
        bool ink = false;
        // Looks for one dark pixel in the leftmost 300 columns and stops at the first, so a pixel
        // row counts once however much ink it has.
        for (int x = 0; x < 300 && !ink; ++x) ink = qGray(page.pixel(x, y)) < 128;
        inked_rows += ink;
      }
      // A lower bound and not an exact count, because the height of the text depends on the font.
      EXPECT_GT(inked_rows, 40);
      if (const QByteArray png = qgetenv("TABULON_PREVIEW_PNG"); !png.isEmpty())
        preview->grab().save(QString::fromLocal8Bit(png));
      // Closes the preview so that the trigger below can return.
      QTest::keyClick(preview, Qt::Key_Escape);
    });
    d.Action("acPrintPreview")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(d.isVisible()) << "the structure editor stays open";
  });
}

}  // namespace
