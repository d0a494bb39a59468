// TfrmStat: the modal advanced statistics dialog. One row per field of the current table
// window; Enter or a double click on a Sum, Min, Max, Average or Distinct cell computes that
// statistic through the window's connection. "Copy" (Ctrl+C) puts the cell's text on the
// clipboard. The values live in the dialog's grid only, so no work table is left behind.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class TfrmTableForm;

// The query of one statistic cell (column 1 Sum to 5 Distinct) of `field` in `file`.
QString StatCellQuery(const QString& file, const QString& field, int column);

class TfrmStat : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmStat(QWidget* parent = nullptr);
  int Run(TfrmTableForm& window);
  QTableWidget* Grid() const { return grid_; }
  // Computes the cell; a failure is shown.
  void CountCell(int row, int column);

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RetranslateUi();
  void CopyCell();
  TfrmTableForm* window_ = nullptr;
  QLabel* lbHint_;
  QTableWidget* grid_;
  QPushButton* btnClose_;
};
