// The cell painter of a table window's grid: odd/even row colours by the record number,
// the cursor colour on the current row, light red on a deleted record (the physical record
// number, so it stays right under a filter or a sort), the highlight on selected cells.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

class TTableModel;

class TTableCellPainter : public QStyledItemDelegate {
 public:
  TTableCellPainter(const TTableModel& model, QObject* parent);
  QColor odd_color, even_color, cursor_color;  // invalid: the window colour
  std::function<bool(uint32_t recno)> IsDeleted;
  std::function<int()> CurrentRow;
  static QColor DeletedColour() { return QColor(255, 204, 204); }
  // The background of a cell that is not selected.
  QColor Background(int row) const;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  const TTableModel& model_;
};
