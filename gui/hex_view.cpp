// THexView: geometry, painting of the rows in view, keys, mouse and editing.
#include "gui/hex_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

// Shows a byte array as hex digits and characters, and edits it in place. Measure turns the font
// and data size into cached pixel positions, which painting, HitTest and ByteRect share, so a
// click lands on the byte drawn there. Keys and mouse change cursor_ and anchor_, from which the
// selection is derived. Typed and deleted bytes reach data_ through PutByte and RemoveBytes, which
// keep changed_ at the same length as data_. After a change of data size, Measure must run before
// EnsureCursorVisible, because the scroll range depends on the row count.
const QColor THexView::kEvenColumn = QColor(0, 0, 255);
const QColor THexView::kOddColumn = QColor(0, 0, 128);
const QColor THexView::kChangedBack = QColor(255, 255, 168);
const QColor THexView::kChangedText = QColor(128, 0, 0);
const QColor THexView::kGridLine = QColor(192, 192, 192);

namespace {

constexpr int kPad = 6;  // room around each pane
const char kHexDigits[] = "0123456789ABCDEF";

// Gives 0 to 15, or -1 for anything that is not a hex digit. Characters outside Latin-1 become 0
// in toLatin1 and so also end as -1.
int HexValue(QChar ch) {
  const char c = ch.toLatin1();
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent), map_() {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Base);
  Measure();
}

// data_ is replaced before Measure runs, since the offset width and scroll range come from its
// size. CursorMoved is emitted even if the cursor was already at 0, but DataChanged is not: that
// signal is kept for edits.
void THexView::SetData(const QByteArray& data) {
  data_ = data;
  changed_.assign(static_cast<size_t>(data_.size()), false);
  modified_ = false;
  cursor_ = 0;
  anchor_ = -1;
  low_nibble_ = false;
  Measure();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
  emit CursorMoved(cursor_);
}

// The append position and positions out of range give false, so callers need no bounds check.
bool THexView::ByteChanged(qint64 pos) const {
  return pos >= 0 && pos < static_cast<qint64>(changed_.size()) &&
         changed_[static_cast<size_t>(pos)];
}

// The map is rebuilt from the current translation and the new pair. pair_ is kept so that
// SetTranslation can do the reverse, changing the translation without losing the code pages. The
// bytes are untouched, so a repaint is enough.
void THexView::SetCodePages(const TCodePagePair& pair) {
  pair_ = pair;
  map_ = THexCharMap(map_.Translation(), pair_);
  viewport()->update();
}

void THexView::SetTranslation(THexTranslation translation) {
  map_ = THexCharMap(translation, pair_);
  viewport()->update();
}

// ---- geometry ----

void THexView::Measure() {
  const QFontMetrics fm(font());
  cw_ = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
  // The two extra pixels leave one above and one below the text; paintEvent adds the upper one to
  // the ascent.
  lh_ = fm.height() + 2;
  offset_digits_ = 4;
  // One more digit for each further power of 16. The size itself is measured, not the last byte's
  // offset, because the append position can start a row: 0x10000 bytes need the row offset
  // 0x10000, so five digits.
  for (qint64 top = data_.size(); top >= 0x10000; top >>= 4) ++offset_digits_;
  // The positions build on each other from left to right, so the order matters. With cw_ 8 and
  // four offset digits, x_hex_ is 6 + 48 + 12 = 66, x_chars_ is 66 + 384 + 8 + 12 = 470 and
  // total_w_ is 470 + 128 + 6 = 604.
  x_hex_ = kPad + (2 + offset_digits_) * cw_ + 2 * kPad;
  x_chars_ = HexX(kBytesPerRow) + 2 * kPad;
  total_w_ = CharX(kBytesPerRow) + kPad;
  UpdateScrollBars();
}

int THexView::HexX(int column) const {
  // Two digits and a blank per byte, one more blank after the eighth.
  return x_hex_ + column * 3 * cw_ + (column >= 8 ? cw_ : 0);
}

int THexView::CharX(int column) const {
  return x_chars_ + column * cw_;
}

// The extra row holds the append position when the last row is full: 16 bytes give 2 rows, 15
// bytes give 1. Empty data still has one row.
qint64 THexView::RowCount() const {
  return data_.size() / kBytesPerRow + 1;
}

int THexView::VisibleRows() const {
  return std::max(1, (viewport()->height() - lh_) / lh_);
}

// The scroll bar holds steps, not pixels. Code that needs a pixel position must multiply by
// scroll_unit_ in 64 bits, as here.
qint64 THexView::ScrollPixels() const {
  return static_cast<qint64>(verticalScrollBar()->value()) * scroll_unit_;
}

qint64 THexView::FirstVisibleRow() const {
  return ScrollPixels() / lh_;
}

void THexView::UpdateScrollBars() {
  const qint64 content = RowCount() * lh_;
  const qint64 view = std::max(1, viewport()->height() - lh_);  // below the ruler
  const qint64 range = std::max<qint64>(0, content - view);
  // QScrollBar works in int, so a tall range is divided until it fits in INT_MAX / 2 steps. A
  // range of 3,000,000,000 pixels gives 3,000,000,000 / 1,073,741,823 + 1 = 3 pixels per step and
  // a maximum of 1,000,000,000.
  scroll_unit_ = range > INT_MAX / 2 ? range / (INT_MAX / 2) + 1 : 1;
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, static_cast<int>(range / scroll_unit_));
  v->setPageStep(static_cast<int>(view / scroll_unit_));
  // With a large scroll_unit_ the division could give 0, and the arrows would then not scroll at
  // all.
  v->setSingleStep(std::max<int>(1, static_cast<int>(lh_ / scroll_unit_)));
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, std::max(0, total_w_ - viewport()->width()));
  h->setPageStep(viewport()->width());
  h->setSingleStep(cw_);
}

void THexView::EnsureCursorVisible() {
  const qint64 row = cursor_ / kBytesPerRow;
  const qint64 top = ScrollPixels();
  const qint64 view = std::max(lh_, viewport()->height() - lh_);
  // Scrolls by the least amount: a row above the view goes to its top, a row below it to its
  // bottom, and a row already in full view leaves the bar alone.
  qint64 wanted = top;
  if (row * lh_ < top) wanted = row * lh_;
  if ((row + 1) * lh_ > top + view) wanted = (row + 1) * lh_ - view;
  if (wanted != top)
    verticalScrollBar()->setValue(static_cast<int>((wanted + scroll_unit_ - 1) / scroll_unit_));
  // The horizontal position depends on pane_, so a caller that switches panes must set pane_
  // first.
  const int x = pane_ == TPane::Hex ? HexX(static_cast<int>(cursor_ % kBytesPerRow))
                                    : CharX(static_cast<int>(cursor_ % kBytesPerRow));
  QScrollBar* h = horizontalScrollBar();
  if (x < h->value()) h->setValue(x - kPad);
  if (x + 3 * cw_ > h->value() + viewport()->width())
    h->setValue(x + 3 * cw_ - viewport()->width());
}

QString THexView::OffsetText(qint64 offset) const {
  return QStringLiteral("0x") +
         QString::number(offset, 16).toUpper().rightJustified(offset_digits_, QLatin1Char('0'));
}

// ---- painting ----

void THexView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const QPalette& pal = palette();
  const int dx = -horizontalScrollBar()->value();
  const qint64 top = ScrollPixels();
  const qint64 first_row = top / lh_;
  // The first row may be partly scrolled under the ruler. With lh_ 18 and top 40, first_row is 2
  // and y0 is 18 - 4 = 14, four pixels above the ruler's lower edge; the clip rectangle hides that
  // part.
  const int y0 = lh_ - static_cast<int>(top % lh_);
  const int ascent = QFontMetrics(font()).ascent() + 1;
  const qint64 sel_start = SelectionStart();
  const qint64 sel_end = sel_start + SelectionLength();
  const bool focused = hasFocus();

  p.save();
  p.setClipRect(QRect(0, lh_, viewport()->width(), viewport()->height() - lh_));
  for (int y = y0; y < viewport()->height(); y += lh_) {
    const qint64 row = first_row + (y - y0) / lh_;
    if (row >= RowCount()) break;
    const qint64 base = row * kBytesPerRow;
    p.setPen(pal.color(QPalette::Text));
    p.drawText(dx + kPad, y + ascent, OffsetText(base));
    for (int c = 0; c < kBytesPerRow; ++c) {
      const qint64 pos = base + c;
      if (pos > data_.size()) break;
      // The cell starts half a character left of the digits and is three wide, so the backgrounds
      // of neighbouring bytes meet. Only the extra blank after the eighth byte stays unfilled.
      const QRect hex_cell(dx + HexX(c) - cw_ / 2, y, 3 * cw_, lh_);
      const QRect chr_cell(dx + CharX(c), y, cw_, lh_);
      if (pos == data_.size()) {  // the append position: only the cursor shows there
        if (pos == cursor_) {
          p.setPen(pal.color(QPalette::Text));
          p.drawRect((pane_ == TPane::Hex ? hex_cell : chr_cell).adjusted(0, 0, -1, -1));
        }
        break;
      }
      const auto byte = static_cast<uint8_t>(data_.at(pos));
      QColor text = c % 2 == 0 ? kEvenColumn : kOddColumn;
      // The order of the next three blocks sets the precedence: the selection covers the changed
      // colours, and the cursor is drawn over both. The digits come last, or the fills would hide
      // them.
      if (ByteChanged(pos)) {
        p.fillRect(hex_cell, kChangedBack);
        p.fillRect(chr_cell, kChangedBack);
        text = kChangedText;
      }
      if (pos >= sel_start && pos < sel_end) {
        p.fillRect(hex_cell, pal.color(QPalette::Highlight));
        p.fillRect(chr_cell, pal.color(QPalette::Highlight));
        text = pal.color(QPalette::HighlightedText);
      }
      if (pos == cursor_) {
        // The active pane shows a filled cursor, the other a frame around the same byte.
        const QRect active = pane_ == TPane::Hex ? hex_cell : chr_cell;
        const QRect other = pane_ == TPane::Hex ? chr_cell : hex_cell;
        if (focused) {
          QRect caret = active;
          if (pane_ == TPane::Hex)
            caret = QRect(dx + HexX(c) + (low_nibble_ ? cw_ : 0), y, cw_, lh_);
          p.fillRect(caret, pal.color(QPalette::Text));
        }
        p.setPen(pal.color(QPalette::Text));
        p.drawRect(other.adjusted(0, 0, -1, -1));
        if (!focused) p.drawRect(active.adjusted(0, 0, -1, -1));
      }
      const QString digits = QString(QChar(kHexDigits[byte >> 4])) + QChar(kHexDigits[byte & 15]);
      const bool caret_here = focused && pos == cursor_;
      for (int d = 0; d < 2; ++d) {
        // The digit under the filled caret takes the background colour to stay readable: the first
        // digit while low_nibble_ is false, the second once it is true.
        const bool on_caret = caret_here && pane_ == TPane::Hex && (d == 1) == low_nibble_;
        p.setPen(on_caret ? pal.color(QPalette::Base) : text);
        p.drawText(dx + HexX(c) + d * cw_, y + ascent, digits.mid(d, 1));
      }
      p.setPen(caret_here && pane_ == TPane::Chars ? pal.color(QPalette::Base) : text);
      p.drawText(dx + CharX(c), y + ascent, QString(map_.Char(byte)));
    }
  }
  p.restore();

  // The ruler: byte numbers over both panes, and the grid lines between the panes.
  p.fillRect(QRect(0, 0, viewport()->width(), lh_), pal.color(QPalette::Button));
  p.setPen(pal.color(QPalette::ButtonText));
  for (int c = 0; c < kBytesPerRow; ++c) {
    p.drawText(dx + HexX(c), ascent, QString::number(c, 16).toUpper().rightJustified(2, '0'));
    p.drawText(dx + CharX(c), ascent, QString(QChar(kHexDigits[c])));
  }
  p.setPen(kGridLine);
  p.drawLine(0, lh_ - 1, viewport()->width(), lh_ - 1);
  for (const int x : {x_hex_ - kPad, x_chars_ - kPad})
    p.drawLine(dx + x, 0, dx + x, viewport()->height());
}

// ---- cursor and selection ----

void THexView::SetCursorPosition(qint64 pos) {
  MoveCursor(pos, false);
}

void THexView::SetActivePane(TPane pane) {
  pane_ = pane;
  low_nibble_ = false;
  viewport()->update();
}

// Without an anchor this is the cursor, so it still names a valid position while SelectionLength
// is 0.
qint64 THexView::SelectionStart() const {
  return anchor_ < 0 ? cursor_ : std::min(anchor_, cursor_);
}

qint64 THexView::SelectionLength() const {
  if (anchor_ < 0) return 0;
  return std::min(std::max(anchor_, cursor_), data_.size()) - SelectionStart();
}

void THexView::Select(qint64 start, qint64 length) {
  // The start is clamped first so that the upper limit for the length cannot be negative. With 10
  // bytes, Select(8, 5) becomes start 8, length 2, and the cursor ends at 10, one past the last
  // selected byte.
  start = std::clamp<qint64>(start, 0, data_.size());
  length = std::clamp<qint64>(length, 0, data_.size() - start);
  anchor_ = start;
  cursor_ = start + length;
  low_nibble_ = false;
  EnsureCursorVisible();
  viewport()->update();
  emit CursorMoved(cursor_);
}

QString THexView::SelectedText() const {
  const qint64 start = SelectionStart();
  const qint64 n = SelectionLength();
  QString out;
  for (qint64 i = start; i < start + n; ++i) {
    const auto byte = static_cast<uint8_t>(data_.at(i));
    if (pane_ == TPane::Chars) {
      out += map_.Char(byte);
    } else {
      if (i > start) out += QLatin1Char(' ');
      out += QChar(kHexDigits[byte >> 4]);
      out += QChar(kHexDigits[byte & 15]);
    }
  }
  return out;
}

void THexView::Copy() const {
  if (SelectionLength() > 0) QApplication::clipboard()->setText(SelectedText());
}

void THexView::MoveCursor(qint64 pos, bool extend) {
  pos = std::clamp<qint64>(pos, 0, data_.size());
  if (extend) {
    // The anchor must be taken before cursor_ changes. Extending from 3 to 4 sets anchor_ to 3 and
    // selects byte 3 alone, as the end is exclusive. Later extensions keep the same anchor.
    if (anchor_ < 0) anchor_ = cursor_;
  } else {
    anchor_ = -1;
  }
  cursor_ = pos;
  low_nibble_ = false;
  EnsureCursorVisible();
  viewport()->update();
  emit CursorMoved(cursor_);
}

// ---- editing ----

void THexView::PutByte(qint64 pos, uint8_t value) {
  if (pos == data_.size()) {
    data_.append(static_cast<char>(value));
    changed_.push_back(true);
    Measure();
  } else {
    data_[pos] = static_cast<char>(value);
    changed_[static_cast<size_t>(pos)] = true;
  }
  modified_ = true;
}

// The range must lie inside the data, since erasing past the end of changed_ is undefined. Both
// containers lose the same range, so the marks stay with their bytes. The cursor is limited by the
// size after the removal.
void THexView::RemoveBytes(qint64 start, qint64 count) {
  if (count <= 0) return;
  data_.remove(start, count);
  changed_.erase(changed_.begin() + start, changed_.begin() + start + count);
  modified_ = true;
  anchor_ = -1;
  cursor_ = std::min(start, data_.size());
  low_nibble_ = false;
  Measure();
  EnsureCursorVisible();
  viewport()->update();
  emit DataChanged();
  emit CursorMoved(cursor_);
}

// Characters the active pane cannot take are skipped. The result is false when none was accepted,
// and keyPressEvent then passes the key to the base class.
bool THexView::TypeText(const QString& text) {
  bool typed = false;
  for (const QChar ch : text) {
    if (pane_ == TPane::Hex) {
      const int v = HexValue(ch);
      if (v < 0) continue;
      // Typing over a selection starts at its first byte.
      if (anchor_ >= 0) {
        cursor_ = SelectionStart();
        anchor_ = -1;
      }
      // A byte is typed in two steps, each keeping the other half: over 0x7F, "A" gives 0xAF and a
      // following "3" gives 0xA3. At the end the old value counts as 0, so the first digit appends
      // a byte and the second completes it. The cursor advances only after the second digit.
      const uint8_t old = cursor_ < data_.size() ? static_cast<uint8_t>(data_.at(cursor_)) : 0;
      const uint8_t now = low_nibble_ ? static_cast<uint8_t>((old & 0xF0) | v)
                                      : static_cast<uint8_t>((v << 4) | (old & 0x0F));
      PutByte(cursor_, now);
      if (low_nibble_) ++cursor_;
      low_nibble_ = !low_nibble_;
      typed = true;
    } else {
      const std::optional<uint8_t> byte = map_.Byte(ch);
      if (!byte) continue;
      if (anchor_ >= 0) {
        cursor_ = SelectionStart();
        anchor_ = -1;
      }
      PutByte(cursor_, *byte);
      ++cursor_;
      low_nibble_ = false;
      typed = true;
    }
  }
  if (typed) {
    EnsureCursorVisible();
    viewport()->update();
    emit DataChanged();
    emit CursorMoved(cursor_);
  }
  return typed;
}

void THexView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    Copy();
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    Select(0, data_.size());
    return;
  }
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const qint64 page = static_cast<qint64>(VisibleRows()) * kBytesPerRow;
  const qint64 row_start = cursor_ - cursor_ % kBytesPerRow;
  switch (event->key()) {
    case Qt::Key_Left:
      // At position 0 this passes -1, which MoveCursor clamps; without Shift the key still drops
      // the selection.
      MoveCursor(cursor_ - 1, shift);
      return;
    case Qt::Key_Right:
      MoveCursor(cursor_ + 1, shift);
      return;
    case Qt::Key_Up:
      if (cursor_ >= kBytesPerRow) MoveCursor(cursor_ - kBytesPerRow, shift);
      return;
    case Qt::Key_Down:
      if (cursor_ + kBytesPerRow <= data_.size()) MoveCursor(cursor_ + kBytesPerRow, shift);
      return;
    case Qt::Key_PageUp:
      MoveCursor(cursor_ >= page ? cursor_ - page : cursor_ % kBytesPerRow, shift);
      return;
    case Qt::Key_PageDown: {
      // A page is a whole number of rows, so stepping back by rows keeps the column. With 100
      // bytes, cursor 5 and a page of 160, 165 falls to 101 and then 85, because column 5 of the
      // last row lies past the end.
      qint64 to = cursor_ + page;
      while (to > data_.size()) to -= kBytesPerRow;  // the same column on the last row
      MoveCursor(std::max(to, cursor_), shift);
      return;
    }
    case Qt::Key_Home:
      MoveCursor(ctrl ? 0 : row_start, shift);
      return;
    case Qt::Key_End:
      MoveCursor(ctrl ? data_.size() : std::min(row_start + kBytesPerRow - 1, data_.size()), shift);
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      SetActivePane(pane_ == TPane::Hex ? TPane::Chars : TPane::Hex);
      EnsureCursorVisible();
      return;
    case Qt::Key_Delete:
      if (SelectionLength() > 0)
        RemoveBytes(SelectionStart(), SelectionLength());
      else if (cursor_ < data_.size())
        RemoveBytes(cursor_, 1);
      return;
    case Qt::Key_Backspace:
      if (SelectionLength() > 0)
        RemoveBytes(SelectionStart(), SelectionLength());
      else if (cursor_ > 0)
        RemoveBytes(cursor_ - 1, 1);
      return;
    default:
      break;
  }
  // Ctrl and Alt combinations are not typed as text, so they stay available to the base class.
  if (!ctrl && !(event->modifiers() & Qt::AltModifier) && !event->text().isEmpty() &&
      TypeText(event->text()))
    return;
  QAbstractScrollArea::keyPressEvent(event);
}

// Qt offers Tab and Backtab to this function before keyPressEvent. Returning true would mark the
// key as handled, and the pane switch would not run.
bool THexView::focusNextPrevChild(bool) {
  return false;  // Tab reaches keyPressEvent
}

// ---- mouse ----

THexView::THit THexView::HitTest(const QPoint& point) const {
  const int x = point.x() + horizontalScrollBar()->value();
  const qint64 row = (ScrollPixels() + std::max(0, point.y() - lh_)) / lh_;
  TPane pane = x >= x_chars_ - kPad ? TPane::Chars : TPane::Hex;
  int column = 0;
  if (pane == TPane::Chars) {
    column = (x - x_chars_) / cw_;
  } else {
    // Searches from the right for the first cell whose left edge is not beyond x, so the blank
    // after the eighth byte belongs to that byte. With cw_ 8 and x_hex_ 66, column 1 begins at 66
    // + 24 - 4 = 86.
    for (column = kBytesPerRow - 1; column > 0 && x < HexX(column) - cw_ / 2; --column) {
    }
  }
  column = std::clamp(column, 0, kBytesPerRow - 1);
  return {std::min(row * kBytesPerRow + column, data_.size()), pane};
}

void THexView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const THit hit = HitTest(event->position().toPoint());
  // The pane is set before MoveCursor, which scrolls to the cursor in the active pane.
  pane_ = hit.pane;
  MoveCursor(hit.pos, event->modifiers() & Qt::ShiftModifier);
  // MoveCursor has just dropped the anchor; it is set again so that a drag has a fixed end. Until
  // the pointer moves, anchor and cursor are equal and the selection is empty.
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = hit.pos;
}

// With the anchor at 5, the pointer on byte 8 puts the cursor at 9 and selects 5 to 8; on byte 2
// it puts the cursor at 2 and selects 2 to 4.
void THexView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || anchor_ < 0) return;
  const THit hit = HitTest(event->position().toPoint());
  // The byte under the pointer is selected on either side of the anchor.
  cursor_ = hit.pos >= anchor_ ? std::min(hit.pos + 1, data_.size()) : hit.pos;
  EnsureCursorVisible();
  viewport()->update();
  emit CursorMoved(cursor_);
}

void THexView::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
}

// Covers just the glyphs, two characters wide in the hex pane, not the wider cell that paintEvent
// fills. A byte scrolled out of view gets a rectangle outside the viewport.
QRect THexView::ByteRect(qint64 pos, TPane pane) const {
  const int column = static_cast<int>(pos % kBytesPerRow);
  const qint64 y = (pos / kBytesPerRow) * lh_ - ScrollPixels() + lh_;
  const int x =
      (pane == TPane::Hex ? HexX(column) : CharX(column)) - horizontalScrollBar()->value();
  return QRect(x, static_cast<int>(y), pane == TPane::Hex ? 2 * cw_ : cw_, lh_);
}

// ---- other events ----

void THexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The pane positions depend on the font and the data size, not on the viewport, so only the
  // scroll ranges need renewing.
  UpdateScrollBars();
}

void THexView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The caret is filled with focus and framed without it, so both focus events must repaint.
  viewport()->update();
}

void THexView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void THexView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  // The cached character width and row height come from the old font, and every pane position and
  // scroll range follows from them.
  if (event->type() == QEvent::FontChange) Measure();
}
