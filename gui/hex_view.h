// THexView: a hex editor for one value held in memory. Each row shows its offset, 16 bytes
// in hex and the same 16 bytes as characters (through a THexCharMap); both panes share one
// cursor and one selection. Editing overwrites bytes (typing at the end appends one), Delete
// and Backspace remove bytes. Only the rows in view are painted, so a value of many
// megabytes scrolls as smoothly as a small one.
#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <vector>

#include "gui/hex_translation.h"

class THexView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  enum class TPane { Hex, Chars };
  static constexpr int kBytesPerRow = 16;

  explicit THexView(QWidget* parent = nullptr);

  // Replaces the value; nothing is modified afterwards and the cursor is on the first byte.
  void SetData(const QByteArray& data);
  const QByteArray& Data() const { return data_; }
  qint64 Size() const { return data_.size(); }
  // True once any byte was typed or removed since SetData.
  bool Modified() const { return modified_; }
  // True for a byte typed since SetData (shown on the changed-byte colours).
  bool ByteChanged(qint64 pos) const;

  void SetCodePages(const TCodePagePair& pair);
  void SetTranslation(THexTranslation translation);
  THexTranslation Translation() const { return map_.Translation(); }
  const THexCharMap& CharMap() const { return map_; }

  // The cursor: a byte position from 0 to Size() (Size() is the place a typed byte appends).
  qint64 CursorPosition() const { return cursor_; }
  void SetCursorPosition(qint64 pos);
  TPane ActivePane() const { return pane_; }
  void SetActivePane(TPane pane);

  // The selection: bytes [SelectionStart, SelectionStart + SelectionLength).
  qint64 SelectionStart() const;
  qint64 SelectionLength() const;
  void Select(qint64 start, qint64 length);
  // The selected bytes as the active pane shows them: "41 42 43" or the characters.
  QString SelectedText() const;
  void Copy() const;

  // The offset text of a row start: "0x" and hex digits, as wide as the largest offset needs.
  QString OffsetText(qint64 offset) const;
  int VisibleRows() const;
  // Where the byte at `pos` is drawn in `pane`, in viewport coordinates.
  QRect ByteRect(qint64 pos, TPane pane) const;
  qint64 FirstVisibleRow() const;

  // The colours of the byte columns, the changed bytes and the grid lines.
  static const QColor kEvenColumn, kOddColumn, kChangedBack, kChangedText, kGridLine;

 signals:
  void DataChanged();
  void CursorMoved(qint64 pos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;  // Tab switches the pane instead

 private:
  struct THit {
    qint64 pos;
    TPane pane;
  };
  void Measure();
  void UpdateScrollBars();
  qint64 RowCount() const;  // rows, the append position included
  qint64 ScrollPixels() const;
  void EnsureCursorVisible();
  // Moves the cursor; with `extend` the selection grows from its anchor, else it is dropped.
  void MoveCursor(qint64 pos, bool extend);
  bool TypeText(const QString& text);
  void PutByte(qint64 pos, uint8_t value);
  void RemoveBytes(qint64 start, qint64 count);
  THit HitTest(const QPoint& viewport_point) const;
  int HexX(int column) const;
  int CharX(int column) const;

  QByteArray data_;
  std::vector<bool> changed_;
  bool modified_ = false;
  TCodePagePair pair_;
  THexCharMap map_;
  qint64 cursor_ = 0;
  qint64 anchor_ = -1;  // -1: no selection
  bool low_nibble_ = false;
  TPane pane_ = TPane::Hex;
  // Geometry in pixels: character width, row height, the x of each pane.
  int cw_ = 8, lh_ = 16, offset_digits_ = 4, x_hex_ = 0, x_chars_ = 0, total_w_ = 0;
  // One scroll bar step is this many pixels (1, unless the value is too tall for int).
  qint64 scroll_unit_ = 1;
};
