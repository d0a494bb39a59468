// TCellDelegate: memo text and picture cells.
#include "varnel/cell_delegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextOption>

#include "gui/table_model.h"

void TCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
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
    QTextOption text_option;
    text_option.setWrapMode(QTextOption::WordWrap);
    painter->drawText(QRectF(option.rect.adjusted(2, 1, -2, -1)), memo.toString(), text_option);
  } else {
    const QImage image = picture.value<QImage>();
    if (!image.isNull()) painter->drawImage(option.rect, image);
  }
  painter->restore();
}
