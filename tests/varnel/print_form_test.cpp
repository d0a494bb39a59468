// The print window: page controls for one page, printing the current page or all pages to
// a PDF (checked with poppler's pdfinfo and pdftoppm), Stop, the preview's width after a
// resize, the font and printer choices; and the grid's preview of a million records, which
// draws only the pages shown, and its page range.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "tests/engine/dbf_builder.h"
#include "varnel/grid_print.h"
#include "varnel/hex_form.h"
#include "varnel/hex_print_form.h"
#include "varnel/lang_text.h"
#include "varnel/main_window.h"

namespace {

// Runs the print window on two sources: bytes put into a hex window through WithPrintForm, and a
// large table previewed from the main window. In both cases a callback receives the window and
// makes the checks inside it, so a flag records that it was called at all. Output goes to PDF
// files in a temporary folder, which the poppler tools count, draw or turn to text; checks that
// need them are skipped when pdfinfo cannot be run.
class PrintFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel_print_XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // Runs `act` on the print window of a hex window holding `bytes`.
  void WithPrintForm(const QByteArray& bytes, const std::function<void(TFormPrinthex&)>& act,
                     int lang = kLangEnglish) {
    TFormHex hex;
    hex.Prepare(Dummy(), "NAME", false, lang);
    // Prepare needs a table and a field, but the test bytes then replace what it loaded, so the
    // table's content does not matter.
    hex.Editor().SetData(bytes);
    bool ran = false;
    hex.RunPrintForm = [&](TFormPrinthex& form) {
      ran = true;
      act(form);
    };
    hex.PrintCommand();
    // Without this a print command that opened no window would pass, because the checks live in
    // the callback.
    EXPECT_TRUE(ran);
  }
  // A table the hex window can be prepared on.
  TDbfTable& Dummy() {
    // Built on first use and kept open, so several print windows in one test share the same table.
    if (!dummy_) {
      TDbfBuilder b(xBaseIII);
      b.Field("NAME", 'C', 4).Values({"x"});
      dummy_ = std::make_unique<TNtxTable>();
      dummy_->DBFFileName = b.WriteTo(dir_ + "/d.dbf");
      dummy_->Open();
    }
    return *dummy_;
  }
  // Has to be called before each print that needs its own file, because the printer keeps its last
  // file name.
  std::string Pdf(TFormPrinthex& form, const std::string& name) {
    const std::string pdf = dir_ + "/" + name;
    form.Printer().setOutputFormat(QPrinter::PdfFormat);
    form.Printer().setOutputFileName(QString::fromStdString(pdf));
    return pdf;
  }
  // pdfinfo's page count (-1 when poppler is missing or the file is not a PDF).
  static int PdfPages(const std::string& pdf) {
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(pdf)});
    // A missing program never starts, so waitForFinished returns false and the caller sees -1.
    if (!info.waitForFinished(20000) || info.exitCode() != 0) return -1;
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n'))
      if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
  }
  // Page `page` turned into an image by pdftoppm; the share of pixels that are not white.
  double InkedShare(const std::string& pdf, int page) {
    const QString base = QString::fromStdString(dir_ + "/page");
    QProcess ppm;
    // With -singlefile the picture is named exactly base.png, without a page number, so each call
    // overwrites the one before. A low resolution is enough to measure ink.
    ppm.start("pdftoppm",
              {"-png", "-r", "40", "-f", QString::number(page), "-l", QString::number(page),
               "-singlefile", QString::fromStdString(pdf), base});
    if (!ppm.waitForFinished(30000) || ppm.exitCode() != 0) return -1;
    const QImage image(base + ".png");
    if (image.isNull()) return -1;
    long inked = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) inked += qGray(image.pixel(x, y)) < 200;
    return static_cast<double>(inked) / (image.width() * image.height());
  }

  std::string dir_;
  std::unique_ptr<TNtxTable> dummy_;
};

TEST_F(PrintFormTest, OnePageDisablesThePageControls) {
  WithPrintForm(QByteArray(100, 'a'), [](TFormPrinthex& form) {
    EXPECT_EQ(form.PageCount(), 1);
    EXPECT_FALSE(form.PageBox()->isEnabled());
    EXPECT_FALSE(form.PageLabel()->isEnabled());
    EXPECT_FALSE(form.PageCountLabel()->isEnabled());
    EXPECT_EQ(form.PageCountLabel()->text(), "of 1");
    EXPECT_EQ(form.windowTitle(), "Print");
    EXPECT_EQ(form.StopButton()->text(), "Stop");
  });
  WithPrintForm(
      QByteArray(100, 'a'),
      [](TFormPrinthex& form) { EXPECT_EQ(form.PageCountLabel()->text(), "из 1"); }, kLangRussian);
}

TEST_F(PrintFormTest, CurrentPageAloneOrAllPagesToPdf) {
  WithPrintForm(QByteArray(16 * 400, 'b'), [&](TFormPrinthex& form) {
    const int pages = form.PageCount();
    ASSERT_GE(pages, 5);
    EXPECT_TRUE(form.PageBox()->isEnabled());
    EXPECT_EQ(form.PageBox()->maximum(), pages);
    form.SetCurrentPage(3);
    form.CurrentPageButton()->setChecked(true);
    std::vector<int> printed;
    form.OnPrintPage = [&](int page) {
      printed.push_back(page);
      // The bar follows the page number, not the number of pages done: printing page 3 alone shows
      // 3 of 3.
      EXPECT_EQ(form.Progress()->maximum(), 3);
      EXPECT_EQ(form.Progress()->value(), 3);
    };
    const std::string one = Pdf(form, "one.pdf");
    form.PrintButton()->click();
    EXPECT_EQ(printed, std::vector<int>{3});
    // The bar returns to 0 after the print.
    EXPECT_EQ(form.Progress()->value(), 0);
    const int one_pages = PdfPages(one);
    // Placed after the checks that need no outside tool, so those still run without poppler.
    if (one_pages < 0) GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    EXPECT_EQ(one_pages, 1);

    printed.clear();
    form.OnPrintPage = [&](int page) { printed.push_back(page); };
    form.AllPagesButton()->setChecked(true);
    const std::string all = Pdf(form, "all.pdf");
    form.PrintButton()->click();
    EXPECT_EQ(static_cast<int>(printed.size()), pages);
    EXPECT_EQ(PdfPages(all), pages);
    const double inked = InkedShare(all, 2);
    // The limits tell a page of text from a blank sheet (near 0) and from a mostly black one
    // (above one half).
    EXPECT_GT(inked, 0.01);  // rows of bytes, not a blank sheet
    EXPECT_LT(inked, 0.5);
  });
}

TEST_F(PrintFormTest, StopEndsThePrintBetweenPages) {
  WithPrintForm(QByteArray(16 * 400, 'c'), [&](TFormPrinthex& form) {
    Pdf(form, "stopped.pdf");
    std::vector<int> printed;
    form.OnPrintPage = [&](int page) {
      printed.push_back(page);
      // Stop is pressed from within the print itself, while page 2 is reported. Page 3 must not
      // start, and PrintPages answers false for a print that was cut short.
      if (page == 2) form.StopButton()->click();
    };
    EXPECT_FALSE(form.PrintPages(1, form.PageCount()));
    EXPECT_EQ(printed, (std::vector<int>{1, 2}));
    EXPECT_EQ(form.Progress()->value(), 0);
  });
}

TEST_F(PrintFormTest, PreviewFollowsTheWidthFontAndPrinter) {
  WithPrintForm(QByteArray(16 * 400, 'd'), [&](TFormPrinthex& form) {
    form.resize(600, 500);
    form.show();
    QApplication::processEvents();
    const int narrow = form.PreviewImage()->width();
    const QSizeF mm = form.Printer().pageLayout().fullRect(QPageLayout::Millimeter).size();
    // The preview keeps the shape of the paper: on a sheet of 210 by 297 mm, a width of 420 pixels
    // needs a height of 594. One pixel is allowed for rounding.
    EXPECT_NEAR(form.PreviewImage()->height(), narrow * mm.height() / mm.width(), 1.0);
    form.resize(900, 500);
    QApplication::processEvents();
    // The window grows by 300 pixels; the check asks for more than 200, leaving room for changes
    // in the layout around the image.
    EXPECT_GT(form.PreviewImage()->width(), narrow + 200);
    // Esc is Stop here: the window stays.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());

    const int pages = form.PageCount();
    // Standing on the last page while font and paper change makes the window lay out its pages
    // again from the far end.
    form.SetCurrentPage(pages);
    // Stands in for the font dialog; returning true means the choice was accepted. Twice the size
    // leaves fewer rows on a page, so the page count must rise.
    form.RunFontDialog = [](QFont& font) {
      font.setPointSize(font.pointSize() * 2);
      return true;
    };
    // Buttons are found by their English caption, which works because WithPrintForm defaults to
    // English.
    for (QPushButton* b : form.findChildren<QPushButton*>())
      if (b->text() == "Font") b->click();
    EXPECT_GT(form.PageCount(), pages);
    const int with_big_font = form.PageCount();
    form.RunPrinterSetup = [](QPrinter& printer) {
      printer.setPageOrientation(QPageLayout::Landscape);  // a shorter page
      return true;
    };
    for (QPushButton* b : form.findChildren<QPushButton*>())
      if (b->text() == "Printer") b->click();
    EXPECT_GT(form.PageCount(), with_big_font);
    form.hide();
  });
}

// A table of `records` records with one N(7) field, written straight to the file.
std::string MillionTable(const std::string& path, int records) {
  TDbfBuilder b(xBaseIII);
  // The header announces the records although none are added to the builder, and its end mark is
  // left out because the records are appended below and the mark must follow them.
  b.Field("N", 'N', 7).RecordCountInHeader(static_cast<uint32_t>(records)).TrailingEof(false);
  std::string bytes = b.Bytes();
  bytes.reserve(bytes.size() + static_cast<size_t>(records) * 8 + 1);
  char rec[16];
  for (int i = 1; i <= records; ++i) {
    // Each record is 8 bytes: a blank for "not deleted" and the number right aligned in 7 places.
    // Record 1000000 fills the field exactly.
    std::snprintf(rec, sizeof rec, " %7d", i);
    bytes.append(rec, 8);
  }
  bytes += '\x1A';
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST_F(PrintFormTest, GridPreviewOfAMillionRecordsDrawsOnlyThePagesShown) {
  TForm1 form(kLangEnglish);
  form.OpenTable(MillionTable(dir_ + "/big.dbf", 1000000));
  ASSERT_EQ(form.Model().rowCount(), 1000000);
  bool ran = false;
  form.RunPrintPreview = [&](TFormPrinthex& preview) {
    ran = true;
    auto* source = dynamic_cast<TGridPageSource*>(preview.Source());
    ASSERT_NE(source, nullptr);
    const int first = source->RowsOnFirstPage();
    const int per = source->RowsPerPage();
    // The first page holds its own number of rows, and the rest are divided by the rows per page,
    // rounded up. With 40 and 50 rows, 999960 rows remain, which makes 20000 pages and 20001 in
    // all.
    EXPECT_EQ(preview.PageCount(), 1 + (1000000 - first + per - 1) / per);
    EXPECT_LE(source->PagesDrawn(), 1);
    EXPECT_TRUE(preview.RangeButton()->isVisibleTo(&preview));
    EXPECT_EQ(preview.windowTitle(), "Print - big.dbf");
    // The last page holds what is left.
    preview.SetCurrentPage(preview.PageCount());
    EXPECT_EQ(source->RowsOn(preview.PageCount()), 1000000 - source->FirstRow(preview.PageCount()));
    // Jumping from the first page to the last may draw one more page, but none of those between.
    EXPECT_LE(source->PagesDrawn(), 2);
    // Pages 2 to 4 of the range.
    const std::string pdf = Pdf(preview, "range.pdf");
    preview.RangeButton()->setChecked(true);
    preview.RangeFrom()->setValue(2);
    preview.RangeTo()->setValue(4);
    preview.PrintCommand();
    const int pages = PdfPages(pdf);
    // This returns from the callback only, so PrintCommand still finishes and the flag checked at
    // the end is set.
    if (pages < 0) GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    EXPECT_EQ(pages, 3);
    // Page 1 of the PDF is page 2 of the preview, because the range starts there.
    EXPECT_GT(InkedShare(pdf, 1), 0.01);
    QProcess text;
    // The dash sends the text to standard output. These checks run only if the tool succeeds.
    text.start("pdftotext", {"-f", "1", "-l", "1", QString::fromStdString(pdf), "-"});
    if (text.waitForFinished(20000) && text.exitCode() == 0) {
      const QString out = QString::fromUtf8(text.readAllStandardOutput());
      // Page 2 starts with the row after the first page's last one.
      EXPECT_TRUE(out.contains(QString::number(first + 1))) << out.left(300).toStdString();
      // The printed page number counts within the whole table, not within the chosen range.
      EXPECT_TRUE(out.contains("2 / " + QString::number(preview.PageCount())));
    }
  };
  form.PrintCommand();
  EXPECT_TRUE(ran);
}

}  // namespace
