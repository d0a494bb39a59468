// The printed pages of a hex view: the header/footer macros and the page arithmetic.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "gui/hex_print.h"

namespace {

// Checks how header and footer formats expand into three sections and how a value of a given size
// divides into printed pages. The layout tests build a THexPrintLayout from bytes, a character map
// and settings, then call SetPage before they ask for rows or pages or draw. The last one paints a
// page into an image and counts the pixels that are not white.
TEST(HexPrintMacros, Sections) {
  const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 2));
  struct TCase {
    const char* format;
    QStringList expected;
  };
  // An unknown macro such as %x and a lone % at the end stay as written, %% gives one %, missing
  // sections are empty and a fourth one is dropped.
  const TCase cases[] = {
      {"||(%<)", {"", "", "(MAC)"}},
      {"%d %t||%p/%P", {"07.03.2026 09:05:02", "", "3/12"}},
      {"NOTE||(DOS)", {"NOTE", "", "(DOS)"}},
      {"100%%|%x|", {"100%", "%x", ""}},
      {"", {"", "", ""}},
      {"a|b|c|d", {"a", "b", "c"}},
      {"end %", {"end %", "", ""}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ExpandPrintMacros(c.format, 3, 12, "MAC", when), c.expected) << c.format;
}

TEST(HexPrintLayout, PagesFromTheRowsThatFit) {
  const THexCharMap map(THexTranslation::Win, {1251, 866});
  THexPrintSettings small;
  small.font.setPointSize(8);  // a row fits the width of A4 at this size
  const auto layout = [&](qsizetype bytes) {
    THexPrintLayout l(QByteArray(bytes, 'a'), map, nullptr, small);
    l.SetPage(QSizeF(210, 297), 300);
    return l;
  };
  const int rows = layout(0).RowsPerPage();
  // Stops the test here if the row count is implausible, since the cases below are computed from
  // it.
  ASSERT_GT(rows, 20);
  // The sizes sit on the page boundaries at 16 bytes a row. With 50 rows, 800 bytes fill one page,
  // 801 need two and 3201 need five; an empty value still prints one page.
  const struct {
    qsizetype bytes;
    int pages;
  } cases[] = {{0, 1}, {1, 1}, {16 * rows, 1}, {16 * rows + 1, 2}, {16 * rows * 4 + 1, 5}};
  for (const auto& c : cases) EXPECT_EQ(layout(c.bytes).PageCount(), c.pages) << c.bytes;
  // A bigger print font (shrunk to the width) or a shorter sheet holds fewer rows.
  THexPrintSettings big;
  big.font.setPointSize(20);
  THexPrintLayout l(QByteArray(100, 'a'), map, nullptr, big);
  l.SetPage(QSizeF(210, 297), 300);
  THexPrintLayout shorter(QByteArray(100, 'a'), map, nullptr, small);
  shorter.SetPage(QSizeF(210, 148), 300);
  EXPECT_LT(shorter.RowsPerPage(), rows);
  EXPECT_LT(l.RowsPerPage(), rows);
}

TEST(HexPrintLayout, PageDrawsSomething) {
  THexPrintLayout l(
      QByteArray("hello, bytes"), THexCharMap(), [](qint64 p) { return p == 0; },
      THexPrintSettings{});
  l.SetPage(QSizeF(210, 297), 72);
  QImage image(l.PagePixels().toSize(), QImage::Format_RGB32);
  // A new QImage has undefined pixels, so without the fill the count below would mean nothing.
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image is read.
    QPainter p(&image);
    l.DrawPage(p, 1);
  }
  int inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) inked += image.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(inked, 200);
  EXPECT_EQ(image.pixel(image.width() - 5, image.height() / 2), qRgb(255, 255, 255));  // margin
}

}  // namespace
