// TCellDelegate: memo text and picture cells.
#include "varnel/cell_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTextOption>

#include "gui/table_model.h"

void TCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  PaintCell(painter, option, index);
  // The current cell stands out inside its highlighted row: a frame in the row's text
  // colour.
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  if (view && view->currentIndex() == index) {
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setPen(
        QPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight), 1,
             Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
    painter->restore();
  }
}

void TCellDelegate::PaintCell(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const QVariant memo = index.data(TTableModel::MemoTextRole);
  const QVariant picture = memo.isValid() ? QVariant() : index.data(TTableModel::PictureRole);
  if (!memo.isValid() && !picture.isValid()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The background (selection, deleted mark) first, the way the default drawing does.
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  opt.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  painter->save();
  painter->setClipRect(option.rect);
  if (memo.isValid()) {
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // Wrapped at word boundaries; only whole lines are drawn (at least the first), so a
    // short row never shows the top half of a second line.
    const QRectF area(option.rect.adjusted(2, 1, -2, -1));
    QTextOption text_option;
    text_option.setWrapMode(QTextOption::WordWrap);
    // Line ends of the memo (CR LF, LF) break the line in the cell too.
    QString text = memo.toString();
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, option.font);
    layout.setTextOption(text_option);
    layout.beginLayout();
    qreal y = 0;
    int fitting = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(area.width());
      if (y > 0 && y + line.height() > area.height()) break;
      line.setPosition(QPointF(0, y));
      y += line.height();
      ++fitting;
    }
    layout.endLayout();
    for (int i = 0; i < fitting; ++i) layout.lineAt(i).draw(painter, area.topLeft());
  } else {
    const QImage image = picture.value<QImage>();
    if (!image.isNull()) painter->drawImage(option.rect, image);
  }
  painter->restore();
}
