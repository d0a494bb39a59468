#include "tabulon/table_cells.h"

#include <QApplication>
#include <QPalette>

#include "gui/table_model.h"

TTableCellPainter::TTableCellPainter(const TTableModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QColor TTableCellPainter::Background(int row) const {
  const QColor window = QApplication::palette().color(QPalette::Base);
  const uint32_t recno = model_.RecNoOfRow(row);
  QColor c = (recno % 2 == 1) ? odd_color : even_color;
  if (!c.isValid()) c = window;
  if (CurrentRow && CurrentRow() == row && cursor_color.isValid()) c = cursor_color;
  if (IsDeleted && recno > 0 && IsDeleted(recno)) c = DeletedColour();
  return c;
}

void TTableCellPainter::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (option->state & QStyle::State_Selected) return;  // the style's highlight colours
  option->backgroundBrush = Background(index.row());
  option->palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::WindowText));
}
