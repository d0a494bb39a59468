// TZhDBGrid: the program's data grid, a QTableView over the shared table model. It adds
// flat titles of TitleLines lines (a caption splits at double blanks), a tool tip with the
// full text of a cell whose text does not fit, Left/Right wrapping between the first and
// the last column (only after the key was released, so a held key stops at the edge), the
// clipboard keys Ctrl+C, Ctrl+X and Ctrl+V on the current cell, and the column width
// fitting of the table windows.
#pragma once

#include <QColor>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

class QLabel;
class TTableModel;

// The lines a title caption is drawn in: split at every double blank into at most `lines`
// parts, the last keeping the rest.
QStringList SplitTitle(const QString& caption, int lines);

class TZhTitleHeader : public QHeaderView {
  Q_OBJECT

 public:
  explicit TZhTitleHeader(QWidget* parent);
  int TitleLines = 1;
  bool Flat = true;
  QFont TitleFont() const;
  QSize sizeHint() const override;

 signals:
  void DrawTitleCell(int column, const QRect& rect) const;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
};

class TZhDBGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TZhDBGrid(QWidget* parent = nullptr);

  bool ToolTips = true;
  QColor HighlightColor;  // stored for the owner's drawing
  bool ReadOnly = false;
  void SetToolTipColor(const QColor& colour);
  QColor ToolTipColor() const;
  void SetTitleLines(int lines);  // 0 or less become 1
  int TitleLines() const { return header_->TitleLines; }
  void SetFlat(bool flat);
  void SetAllowColumnMoved(bool allow);
  void SetGridFontSize(int points);

  TTableModel* TableModel() const;
  // Title row height: (text height of "gW" + 2) x TitleLines + 2.
  int TitleRowHeight() const;

  // A Ctrl+C, Ctrl+X or Ctrl+V handed over by the program's Copy, Cut and Paste actions
  // (refused for X and V while ReadOnly). False when a paste was refused by the field.
  bool CommandKey(int key);
  // Column width fitting: the wider of the widest title part and the current record's text,
  // plus three times the font size in points.
  void FitColumnWidths();
  // The tool tip window (hidden while no cell text is cut off).
  QLabel* TipWindow() const { return tip_; }
  // Shows or hides the tool tip for the viewport position `pos`.
  void UpdateCellTip(const QPoint& pos);

 signals:
  void OnDrawTitleCell(int column, const QRect& rect);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  bool ClipboardKey(int key, bool from_command);
  void HideTip();

  TZhTitleHeader* header_;
  QLabel* tip_;
  QModelIndex tip_cell_;
  bool key_released_ = true;
};
