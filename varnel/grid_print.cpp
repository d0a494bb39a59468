// TGridPageSource: page arithmetic from the row count, and one page's rows drawn at the
// printer's resolution.
#include "varnel/grid_print.h"

#include <QBrush>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QTableView>
#include <algorithm>

namespace {

// Paints the fill, then the frame, then the text, so that a later step is never covered by an
// earlier one. Where the model gives no brush or alignment, the cell has no fill, black text, and
// left, vertically centred placement.
void DrawCell(QPainter& p, const QRectF& r, const QString& text, const QVariant& align,
              const QVariant& fg, const QVariant& bg, const QFont& font) {
  if (bg.canConvert<QBrush>()) p.fillRect(r, bg.value<QBrush>());
  p.setPen(Qt::lightGray);
  p.drawRect(r);
  p.setPen(fg.canConvert<QBrush>() ? fg.value<QBrush>().color() : QColor(Qt::black));
  p.setFont(font);
  const int flags = align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter);
  p.drawText(r.adjusted(r.height() * 0.15, 0, -r.height() * 0.15, 0), flags | Qt::TextSingleLine,
             text);
}

}  // namespace

// Keeps a reference to the grid, so the grid must outlive this object. Layout has to run before
// the page methods, which until then count with one row per page.
TGridPageSource::TGridPageSource(const QTableView& grid, QString title)
    : grid_(grid), title_(std::move(title)) {}

void TGridPageSource::Layout(const QPrinter& printer) {
  // Starts from nothing, so that a second layout for another printer or paper does not add the
  // columns twice.
  columns_.clear();
  total_width_ = 0;
  if (const QAbstractItemModel* model = grid_.model())
    for (int c = 0; c < model->columnCount(); ++c)
      if (!grid_.isColumnHidden(c)) {
        columns_.push_back(c);
        total_width_ += grid_.columnWidth(c);
      }
  const double dpi = printer.resolution();
  const QRectF page = printer.pageLayout().fullRectPixels(printer.resolution());
  // Millimetres to device pixels: 12 mm at 300 dpi is 12 * 300 / 25.4, about 142 pixels.
  const double margin = kMarginMm * dpi / 25.4;
  area_ = page.adjusted(margin, margin, -margin, -margin);
  // Rows keep the screen's proportions: a grid row in points, at the printer's resolution.
  row_h_ = std::max(1.0, grid_.verticalHeader()->defaultSectionSize() * dpi / 96.0);
  // Page 1: title (1.5 rows) and column titles; the others: column titles; all: the page
  // number line at the foot.
  const double height = area_.height() - row_h_;
  // An area 50 rows high keeps 49 above the foot line, which gives 46 rows on page 1 and 48 on the
  // others. The floor of 1 also keeps PageCount from dividing by zero on very small paper.
  rows_first_ = std::max(1, static_cast<int>((height - 2.5 * row_h_) / row_h_));
  rows_other_ = std::max(1, static_cast<int>((height - row_h_) / row_h_));
}

int TGridPageSource::PageCount() const {
  const int rows = grid_.model() ? grid_.model()->rowCount() : 0;
  // An empty table still has one page, with the title and column titles.
  if (rows <= rows_first_) return 1;
  // Rounds up for a partly filled last page: 100 rows with 40 on page 1 and 42 on the others give
  // 1 + (60 + 41) / 42 = 3.
  return 1 + (rows - rows_first_ + rows_other_ - 1) / rows_other_;
}

int TGridPageSource::FirstRow(int page) const {
  return page <= 1 ? 0 : rows_first_ + (page - 2) * rows_other_;
}

int TGridPageSource::RowsOn(int page) const {
  const int rows = grid_.model() ? grid_.model()->rowCount() : 0;
  const int per_page = page <= 1 ? rows_first_ : rows_other_;
  // With those numbers page 3 starts at row 82 and holds 18; a page past the end gets 0 rather
  // than a negative count.
  return std::clamp(rows - FirstRow(page), 0, per_page);
}

void TGridPageSource::DrawPage(QPainter& p, int page) {
  const QAbstractItemModel* model = grid_.model();
  if (!model) return;
  ++pages_drawn_;
  p.save();
  // One factor serves titles and cells alike, so they line up and the columns together fill the
  // width.
  const double scale = total_width_ > 0 ? area_.width() / total_width_ : 1;
  QFont font = grid_.font();
  font.setPixelSize(std::max(1, static_cast<int>(row_h_ * 0.6)));
  QFont bold = font;
  bold.setBold(true);
  double y = area_.top();
  if (page <= 1) {
    p.setPen(Qt::black);
    p.setFont(bold);
    p.drawText(QRectF(area_.left(), y, area_.width(), row_h_ * 1.5),
               Qt::AlignLeft | Qt::AlignVCenter, title_);
    y += row_h_ * 1.5;
  }
  double x = area_.left();
  for (int c : columns_) {
    const double w = grid_.columnWidth(c) * scale;
    DrawCell(p, QRectF(x, y, w, row_h_), model->headerData(c, Qt::Horizontal).toString(),
             int(Qt::AlignCenter), QVariant(), QBrush(QColor(230, 230, 230)), bold);
    x += w;
  }
  y += row_h_;
  const int first = FirstRow(page);
  const int count = RowsOn(page);
  for (int r = first; r < first + count; ++r) {
    x = area_.left();
    for (int c : columns_) {
      const QModelIndex i = model->index(r, c);
      const double w = grid_.columnWidth(c) * scale;
      DrawCell(p, QRectF(x, y, w, row_h_), i.data(Qt::DisplayRole).toString(),
               i.data(Qt::TextAlignmentRole), i.data(Qt::ForegroundRole),
               i.data(Qt::BackgroundRole), font);
      x += w;
    }
    y += row_h_;
  }
  p.setPen(Qt::black);
  p.setFont(font);
  p.drawText(QRectF(area_.left(), area_.bottom() - row_h_, area_.width(), row_h_),
             Qt::AlignRight | Qt::AlignVCenter,
             QString::number(page) + " / " + QString::number(PageCount()));
  p.restore();
}

int PrintGrid(QPrinter& printer, const QTableView& grid, const QString& title) {
  TGridPageSource source(grid, title);
  // Must come before Layout: the area is measured from the corner of the sheet, and full-page mode
  // puts the painter's origin there too.
  printer.setFullPage(true);
  source.Layout(printer);
  QPainter p;
  if (!grid.model() || !p.begin(&printer)) return 0;
  const int pages = source.PageCount();
  for (int page = 1; page <= pages; ++page) {
    // Beginning the painter already opens page 1, so a new page is asked for only from page 2 on.
    if (page > 1) printer.newPage();
    source.DrawPage(p, page);
  }
  p.end();
  return pages;
}
