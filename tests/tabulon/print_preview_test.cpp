// The print preview: the page arithmetic, the page order of the toolbar, orientation,
// row colours, and the page on view printed to PDF and rendered by pdftoppm.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <memory>
#include <regex>

#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/print_preview.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"
#include "tests/tabulon/main_window_fixture.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

TEST(PageArithmeticTest, ColumnAndRowPages) {
  struct TColumns {
    std::vector<int> widths;
    int image;
    std::vector<int> starts;
  } columns[] = {
      {{100, 100, 100}, 200, {0, 1, 2}},
      {{90, 90, 10}, 200, {0}},     // 5 + 89 + 89 + 9 = 192
      {{90, 90, 30}, 200, {0, 2}},  // 183 + 29 = 212
      {{500, 500}, 826, {0, 1}},
      {{1000}, 826, {0}},  // a column wider than the page has a page of its own
      {{1000, 10}, 826, {0, 1}},
      {{}, 826, {0}},
  };
  for (const TColumns& c : columns)
    EXPECT_EQ(ColumnPageStarts(c.widths, c.image), c.starts) << c.widths.size();
  struct TRows {
    int rows, height, image;
    std::vector<int> starts;
  } rows[] = {
      {10, 20, 100, {0, 3, 6, 9}},  // 25 + 19 x 3 = 82; a new page restarts at 45
      {3, 20, 100, {0}},            // 44, 63, 82: three rows fit one page
      {0, 20, 100, {0}},
      {70, 20, 584, {0, 29, 58}},
  };
  for (const TRows& r : rows)
    EXPECT_EQ(RowPageStarts(r.rows, r.height, r.image), r.starts) << r.rows;
}

class PrintPreviewTest : public TabulonMainTest {
 protected:
  void SetUp() override {
    TabulonMainTest::SetUp();
    QStringList rows;
    for (int i = 1; i <= 70; ++i) rows << QStringLiteral("('r%1', %1)").arg(i);
    window = main->OpenTableFile(tables.Table("t", rows));
    ASSERT_NE(window, nullptr);
    // Two column pages, three row pages on a landscape page.
    window->Grid()->setColumnWidth(0, 500);
    window->Grid()->setColumnWidth(1, 500);
    window->Grid()->verticalHeader()->setDefaultSectionSize(20);
  }
  // Runs the Print Preview action; `drive` works the window while it is shown.
  void RunPreview(const std::function<void(TfrmPrintPreview&)>& drive) {
    QTimer::singleShot(0, [&] {
      TfrmPrintPreview* preview = main->PrintPreviewWindow();
      drive(*preview);
      QTest::keyClick(preview, Qt::Key_Escape);
    });
    main->Action("acPrintPreview")->trigger();
    EXPECT_FALSE(main->PrintPreviewWindow()->isVisible()) << "Esc closes it";
  }
  TfrmTableForm* window = nullptr;
};

TEST_F(PrintPreviewTest, PagesRunAcrossThenDownAndOrientationStartsOver) {
  RunPreview([&](TfrmPrintPreview& p) {
    EXPECT_EQ(p.windowTitle(), window->FileName());
    EXPECT_EQ(p.ColumnPages(), 2);
    EXPECT_EQ(p.RowPages(), 3);
    EXPECT_EQ(p.PageText(), QStringLiteral("Page 1 of 6"));
    std::vector<std::pair<int, int>> order;
    for (int i = 0; i < 7; ++i) {  // the seventh Next stays on the last page
      order.emplace_back(p.ColumnPage(), p.RowPage());
      p.Action("acNext")->trigger();
    }
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{
                         {0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {1, 2}}));
    EXPECT_EQ(p.PageText(), QStringLiteral("Page 6 of 6"));
    p.Action("acPrior")->trigger();
    EXPECT_EQ(p.PageText(), QStringLiteral("Page 5 of 6"));
    p.Action("acPrior")->trigger();
    EXPECT_EQ(std::make_pair(p.ColumnPage(), p.RowPage()), std::make_pair(1, 1));
    p.Action("acFirst")->trigger();
    EXPECT_EQ(p.CurrentPage(), 1);
    p.Action("acPrior")->trigger();
    EXPECT_EQ(p.CurrentPage(), 1) << "stays on the first page";
    p.Action("acLast")->trigger();
    EXPECT_EQ(p.CurrentPage(), 6);
    EXPECT_EQ(p.PageImage().size(), QSize(826, 584));
    // Portrait: 584 wide (one column per page), 826 high (two row pages for 70 rows).
    p.Action("acVertical")->trigger();
    EXPECT_FALSE(p.Horizontal());
    EXPECT_EQ(p.PageImage().size(), QSize(584, 826));
    EXPECT_EQ(p.CurrentPage(), 1);
    EXPECT_EQ(p.ColumnPages(), 2);
    EXPECT_EQ(p.RowPages(), static_cast<int>(RowPageStarts(70, 20, 826).size()));
    EXPECT_GT(p.height(), p.width());
  });
}

TEST_F(PrintPreviewTest, RowColoursAndDeletedRecordsAndPrintingToPdf) {
  main->Settings().odd_color = QColor(0, 0, 255);
  main->Settings().even_color = QColor(0, 255, 0);
  window->DeletedList().insert(2);
  RunPreview([&](TfrmPrintPreview& p) {
    // Row y starts: title at 5, data rows at 24, 43, ... (row height 20, sharing borders).
    auto back = [&](int row) { return p.PageImage().pixelColor(300, 24 + row * 19 + 15); };
    EXPECT_EQ(back(0), QColor(Qt::white)) << "row colours are off by default";
    EXPECT_EQ(back(1), QColor(255, 204, 204)) << "record 2 is deleted";
    p.Action("acRowColours")->trigger();
    EXPECT_EQ(back(0), QColor(0, 0, 255));
    EXPECT_EQ(back(1), QColor(255, 204, 204));
    EXPECT_EQ(back(2), QColor(0, 0, 255));
    EXPECT_EQ(back(3), QColor(0, 255, 0));
    p.Action("acNext")->trigger();  // the second column page, where the number column is

    const QString pdf = tables.Path("page.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    p.PrintPage(printer);
    int status = 0;
    const std::string info = Shell("/usr/bin/pdfinfo " + pdf.toStdString(), status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +1\n"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +842 x 595 pts"))) << info;
    EXPECT_NE(info.find(window->FileName().toStdString()), std::string::npos) << "job title";
    const std::string png = tables.Path("page").toStdString();
    Shell("/usr/bin/pdftoppm -png -r 40 -singlefile " + pdf.toStdString() + " " + png, status);
    ASSERT_EQ(status, 0);
    QImage image(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), image.height()) << "landscape";
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) != QColor(Qt::white)) ++coloured;
    EXPECT_GT(coloured, image.width() * image.height() / 10) << "the rows are drawn";
  });
}

}  // namespace
