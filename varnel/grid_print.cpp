// PrintGrid: lays the grid's rows out on pages at the printer's resolution.
#include "varnel/grid_print.h"

#include <QBrush>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QTableView>
#include <vector>

namespace {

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

int PrintGrid(QPrinter& printer, const QTableView& grid, const QString& title) {
  const QAbstractItemModel* model = grid.model();
  QPainter p;
  if (!model || !p.begin(&printer)) return 0;
  std::vector<int> columns;
  qreal total = 0;
  for (int c = 0; c < model->columnCount(); ++c)
    if (!grid.isColumnHidden(c)) {
      columns.push_back(c);
      total += grid.columnWidth(c);
    }
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  const qreal scale = total > 0 ? page.width() / total : 1;
  // Rows keep the screen's proportions: a grid row in points, at the printer's resolution.
  const qreal dpi = printer.resolution();
  const qreal row_h = grid.verticalHeader()->defaultSectionSize() * dpi / 96.0;
  QFont font = grid.font();
  font.setPixelSize(std::max(1, static_cast<int>(row_h * 0.6)));
  QFont bold = font;
  bold.setBold(true);
  const auto header = [&](qreal y) {
    qreal x = 0;
    for (int c : columns) {
      const qreal w = grid.columnWidth(c) * scale;
      DrawCell(p, QRectF(x, y, w, row_h), model->headerData(c, Qt::Horizontal).toString(),
               int(Qt::AlignCenter), QVariant(), QBrush(QColor(230, 230, 230)), bold);
      x += w;
    }
  };
  int pages = 1;
  p.setFont(bold);
  p.drawText(QRectF(0, 0, page.width(), row_h * 1.5), Qt::AlignLeft | Qt::AlignVCenter, title);
  qreal y = row_h * 1.5;
  header(y);
  y += row_h;
  for (int r = 0; r < model->rowCount(); ++r) {
    if (y + row_h > page.height()) {
      printer.newPage();
      ++pages;
      y = 0;
      header(y);
      y += row_h;
    }
    qreal x = 0;
    for (int c : columns) {
      const QModelIndex i = model->index(r, c);
      const qreal w = grid.columnWidth(c) * scale;
      DrawCell(p, QRectF(x, y, w, row_h), i.data(Qt::DisplayRole).toString(),
               i.data(Qt::TextAlignmentRole), i.data(Qt::ForegroundRole),
               i.data(Qt::BackgroundRole), font);
      x += w;
    }
    y += row_h;
  }
  p.end();
  return pages;
}
