// TRowHeights: the grid's row heights and record-number column. Rows in view that hold
// memo text grow to show it wrapped (up to kMaxLines lines); rows never seen keep the
// fixed height, so a million-row table is never scanned for them. The record-number
// column is as wide as the largest record number, also when only the current row shows
// its number (sort mode).
#pragma once

#include <QObject>
#include <QTimer>

class QTableView;
class TTableModel;

class TRowHeights : public QObject {
 public:
  static constexpr int kMaxLines = 4;

  TRowHeights(QTableView& grid, TTableModel& model);
  // Sizes the rows in view now (the grid calls it after a layout change, the tests too).
  void Update();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Schedule() { timer_.start(); }
  void UpdateNumberColumn();

  QTableView& grid_;
  TTableModel& model_;
  QObject* viewport_;
  QTimer timer_;
  bool updating_ = false;
};
