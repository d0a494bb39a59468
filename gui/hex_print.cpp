// THexPrintLayout: page arithmetic and drawing of the printed hex rows.
#include "gui/hex_print.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "gui/hex_view.h"

namespace {

// Turns a byte array into printed pages of fixed character cells. SetPage derives the font size,
// the cell width, the line height and the rows per page from the page size and resolution;
// PageCount and DrawPage rely on those results. The constructor calls SetPage with default values,
// so a layout can be used at once, but it must be called again for the real device. Each page is
// drawn independently from its number, so pages can be drawn in any order.
constexpr int kRow = THexView::kBytesPerRow;
const char kHexDigits[] = "0123456789ABCDEF";

// Characters a printed row takes: offset (0x + 8 digits), gap, 16 x 3 hex, gap, 16 chars.
constexpr int kRowChars = 10 + 2 + kRow * 3 + 1 + 2 + kRow;

}  // namespace

// Replaces macros in one pass from left to right after splitting, so inserted text is neither
// scanned for macros nor split at '|'. "||(%<)" with WIN gives two empty sections and "(WIN)".
QStringList ExpandPrintMacros(const QString& format, int page, int pages,
                              const QString& translation, const QDateTime& when) {
  QStringList sections = format.split(QLatin1Char('|'));
  while (sections.size() < 3) sections << QString();
  for (QString& s : sections) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
      // A '%' at the very end of a section has no letter after it and is printed as it stands.
      if (s[i] != QLatin1Char('%') || i + 1 >= s.size()) {
        out += s[i];
        continue;
      }
      const QChar m = s[++i];
      if (m == QLatin1Char('d'))
        out += when.toString(QStringLiteral("dd.MM.yyyy"));
      else if (m == QLatin1Char('t'))
        out += when.toString(QStringLiteral("hh:mm:ss"));
      else if (m == QLatin1Char('p'))
        out += QString::number(page);
      else if (m == QLatin1Char('P'))
        out += QString::number(pages);
      else if (m == QLatin1Char('<'))
        out += translation;
      else if (m == QLatin1Char('%'))
        out += QLatin1Char('%');
      else
        out += QLatin1Char('%') + m;  // not a macro: printed as written
    }
    s = out;
  }
  // Text after a third '|' is dropped: "a|b|c|d" gives a, b and c.
  return sections.mid(0, 3);
}

THexPrintLayout::THexPrintLayout(const QByteArray& data, const THexCharMap& map,
                                 std::function<bool(qint64)> changed, THexPrintSettings settings,
                                 QDateTime when)
    : data_(data),
      map_(map),
      changed_(std::move(changed)),
      settings_(std::move(settings)),
      when_(std::move(when)) {
  SetPage(page_mm_, dpi_);
}

void THexPrintLayout::SetPage(const QSizeF& page_mm, double dpi) {
  page_mm_ = page_mm;
  dpi_ = dpi;
  // An inch is 25.4 mm: at 96 dpi a page 210 mm wide is about 794 pixels.
  const double px_per_mm = dpi / 25.4;
  page_px_ = QSizeF(page_mm.width() * px_per_mm, page_mm.height() * px_per_mm);
  const double width = (page_mm.width() - settings_.left_mm - settings_.right_mm) * px_per_mm;
  const double height = (page_mm.height() - settings_.top_mm - settings_.bottom_mm) * px_per_mm;
  font_ = settings_.font;
  // Qt reports a point size of -1 for a font set in pixels; 10 points are used then.
  const double points = settings_.font.pointSizeF() > 0 ? settings_.font.pointSizeF() : 10.0;
  // A point is 1/72 inch: 10 points at 96 dpi are 13.3, rounded to 13 pixels.
  font_.setPixelSize(std::max(1, static_cast<int>(std::lround(points * dpi / 72.0))));
  // A row never wraps: a font too wide for the page is made smaller.
  for (int i = 0; i < 40; ++i) {
    // One digit's width serves as the cell for the whole row, so the columns line up with the
    // glyphs only in a fixed-pitch font.
    cw_ = QFontMetricsF(font_).horizontalAdvance(QLatin1Char('0'));
    if (cw_ * kRowChars <= width || font_.pixelSize() <= 4) break;
    // Scales by the ratio of available to needed width: 20 pixels with a row of 1000 on a width of
    // 800 become 16. Rounding down makes each round shrink the font by at least a pixel until the
    // floor of 4.
    font_.setPixelSize(
        std::max(4, static_cast<int>(font_.pixelSize() * width / (cw_ * kRowChars))));
  }
  lh_ = QFontMetricsF(font_).height() * 1.15;
  // Header, ruler and footer take a line each, with half a line of space after the header
  // and before the footer.
  const double fixed = lh_ * (settings_.ruler ? 4 : 3);
  // With a height of 1000, lines of 20 and a ruler, (1000 - 80) / 20 gives 46 rows. At least one
  // row is kept, since PageCount divides by this number.
  rows_per_page_ = std::max(1, static_cast<int>((height - fixed) / lh_));
}

// Both divisions round up: 100 bytes make 7 rows, and at 3 rows a page that is 3 pages.
int THexPrintLayout::PageCount() const {
  const qint64 rows = (data_.size() + kRow - 1) / kRow;
  return std::max<int>(1, static_cast<int>((rows + rows_per_page_ - 1) / rows_per_page_));
}

double THexPrintLayout::PageAspect() const {
  return page_mm_.height() > 0 ? page_mm_.width() / page_mm_.height() : 1.0;
}

// Draws in the pixel units fixed by SetPage, so the painter's device should have the same
// resolution. The painter's state is saved and restored around the drawing.
void THexPrintLayout::DrawPage(QPainter& p, int page) const {
  const int pages = PageCount();
  const double px_per_mm = dpi_ / 25.4;
  const QRectF area(settings_.left_mm * px_per_mm, settings_.top_mm * px_per_mm,
                    page_px_.width() - (settings_.left_mm + settings_.right_mm) * px_per_mm,
                    page_px_.height() - (settings_.top_mm + settings_.bottom_mm) * px_per_mm);
  p.save();
  p.setFont(font_);
  const QFontMetricsF fm(font_);
  const double ascent = fm.ascent();
  const QString translation = HexTranslationName(map_.Translation());
  const auto three = [&](const QString& format, double y) {
    const QStringList s = ExpandPrintMacros(format, page, pages, translation, when_);
    const QRectF line(area.left(), y, area.width(), lh_);
    p.setPen(Qt::black);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, s[0]);
    p.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, s[1]);
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, s[2]);
  };
  three(settings_.header, area.top());
  // A pen of width 0 is cosmetic in Qt: one device pixel wide whatever the painter's scale.
  p.setPen(QPen(Qt::gray, 0));
  p.drawLine(QPointF(area.left(), area.top() + lh_ * 1.25),
             QPointF(area.right(), area.top() + lh_ * 1.25));
  const double x_hex = area.left() + 12 * cw_;
  // Three cells per byte, with one extra cell before column 8 that splits the row into two groups
  // of eight. Column 8 therefore starts 25 cells after column 0.
  const auto hex_x = [&](int c) { return x_hex + c * 3 * cw_ + (c >= 8 ? cw_ : 0); };
  // The characters start at cell 12 + 48 + 1 + 2 = 63 and end at 79, which is kRowChars; a change
  // to these offsets must be made there too.
  const double x_chr = hex_x(kRow) + 2 * cw_;
  double y = area.top() + lh_ * 1.5;
  if (settings_.ruler) {
    p.setPen(Qt::black);
    for (int c = 0; c < kRow; ++c) {
      p.drawText(QPointF(hex_x(c), y + ascent),
                 QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0')));
      p.drawText(QPointF(x_chr + c * cw_, y + ascent), QString(QChar(kHexDigits[c])));
    }
    y += lh_;
    p.setPen(QPen(Qt::gray, 0));
    p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
  }
  // Pages count from 1: with 50 rows a page, page 2 starts at byte 800. The cast makes the product
  // 64-bit.
  const qint64 first = static_cast<qint64>(page - 1) * rows_per_page_ * kRow;
  for (int r = 0; r < rows_per_page_; ++r) {
    const qint64 base = first + static_cast<qint64>(r) * kRow;
    if (base >= data_.size()) break;
    p.setPen(Qt::black);
    p.drawText(QPointF(area.left(), y + ascent),
               QStringLiteral("0x") +
                   QString::number(base, 16).toUpper().rightJustified(8, QLatin1Char('0')));
    for (int c = 0; c < kRow && base + c < data_.size(); ++c) {
      const auto byte = static_cast<uint8_t>(data_.at(base + c));
      QColor text = c % 2 == 0 ? THexView::kEvenColumn : THexView::kOddColumn;
      // The callback may be empty, and calling an empty std::function throws, so it is tested
      // first.
      if (changed_ && changed_(base + c)) {
        if (settings_.background) {
          // Filled before the text is drawn, or it would cover the glyphs. Starting half a cell to
          // the left centres the two digits in the three-cell band.
          p.fillRect(QRectF(hex_x(c) - cw_ / 2, y, 3 * cw_, lh_), THexView::kChangedBack);
          p.fillRect(QRectF(x_chr + c * cw_, y, cw_, lh_), THexView::kChangedBack);
        }
        text = THexView::kChangedText;
      }
      p.setPen(text);
      p.drawText(QPointF(hex_x(c), y + ascent),
                 QString(QChar(kHexDigits[byte >> 4])) + QChar(kHexDigits[byte & 15]));
      p.drawText(QPointF(x_chr + c * cw_, y + ascent), QString(map_.Char(byte)));
    }
    y += lh_;
  }
  // Measured from the bottom margin, not from the last row, so the footer keeps its place on a
  // page that is not full.
  const double foot_y = area.bottom() - lh_;
  p.setPen(QPen(Qt::gray, 0));
  p.drawLine(QPointF(area.left(), foot_y - lh_ * 0.25), QPointF(area.right(), foot_y - lh_ * 0.25));
  three(settings_.footer, foot_y);
  p.restore();
}
