// The cell painter of a table window's grid: odd/even row colours by the record number,
// the cursor colour on the current row, light red on a deleted record (the physical record
// number, so it stays right under a filter or a sort), the highlight on selected cells.
// An empty date shows as its separators only, a memo as its text with "¶" for each line
// break; a date edited down to blanks and separators is stored empty.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <functional>

class QDate;
class TTableModel;

// `date` in `format` with every character but the separators blanked: "  .  .    ".
QString EmptyDateMask(const QDate& date, const QString& format);
// A memo's text in one line: every CR LF pair (and a lone line feed) becomes "¶".
QString MemoCellText(QString memo);

class TTableCellPainter : public QStyledItemDelegate {
 public:
  TTableCellPainter(const TTableModel& model, QObject* parent);
  QColor odd_color, even_color, cursor_color;  // invalid: the window colour
  std::function<bool(uint32_t recno)> IsDeleted;
  std::function<int()> CurrentRow;
  static QColor DeletedColour() { return QColor(255, 204, 204); }
  // The background of a cell that is not selected.
  QColor Background(int row) const;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  const TTableModel& model_;
};
