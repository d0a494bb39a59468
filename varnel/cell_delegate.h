// TCellDelegate: how the grid draws the cells the model cannot show as one line of text:
// memo values as plain text wrapped at word boundaries, and pictures of blob and graphic
// fields stretched to the cell. Every other cell, and a cell whose drawing fails, is
// drawn the default way. The current cell gets a frame, so it shows inside the
// highlighted row.
#pragma once

#include <QStyledItemDelegate>

class TCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  void PaintCell(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const;
};
