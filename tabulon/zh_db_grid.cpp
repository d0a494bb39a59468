/*
 * Draws the table grid and its multi-line titles, and handles wrapping, clipboard keys and cut-off
 * cell texts. The header object holds the title settings, so the grid's setters write there and
 * then refresh its height or drawing. Key events pass through the wrapping and clipboard checks
 * before QTableView sees them, with key_released_ carrying state from one event to the next. Mouse
 * movement over the viewport drives the tip, and tip_cell_ remembers the cell last examined.
 */
#include "tabulon/zh_db_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "dataset/dataset.h"
#include "dataset/field.h"
#include "engine/dbf_table.h"
#include "gui/table_model.h"

namespace {

const QString kDoubleBlank = QStringLiteral("  ");

// Decides what a cut leaves behind in ClipboardKey: "0" for these types, an empty text for others.
bool IsNumeric(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftLargeint:
      return true;
    default:
      return false;
  }
}

}  // namespace

// With lines at 2, "A  B  C" becomes "A" and "B  C". At least one part is returned even for an
// empty caption, which paintSection relies on when it divides by the count.
QStringList SplitTitle(const QString& caption, int lines) {
  if (lines <= 1) return {caption};
  QStringList parts;
  qsizetype from = 0;
  while (parts.size() < lines - 1) {
    const qsizetype at = caption.indexOf(kDoubleBlank, from);
    if (at < 0) break;
    parts << caption.mid(from, at - from);
    from = at + kDoubleBlank.size();
  }
  parts << caption.mid(from);
  return parts;
}

TZhTitleHeader::TZhTitleHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

// Drawing, title height and width fitting all use this font; measuring with another one would cut
// off bold captions.
QFont TZhTitleHeader::TitleFont() const {
  QFont f = font();
  f.setBold(true);
  return f;
}

QSize TZhTitleHeader::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  // With a text height of 15 and two lines this is (15 + 2) * 2 + 2 = 36.
  size.setHeight((QFontMetrics(TitleFont()).height() + 2) * TitleLines + 2);
  return size;
}

void TZhTitleHeader::paintSection(QPainter* painter, const QRect& section, int logical) const {
  if (!model()) return;
  painter->save();
  QRect rect = section;
  if (Flat) {
    // The darker fill shows through as a one-pixel line on the left and top once the button colour
    // is painted over the shrunken rectangle.
    painter->fillRect(rect.adjusted(0, 0, 0, 1), palette().color(QPalette::Mid));
    rect.adjust(1, 1, 0, 0);
  } else {
    rect.adjust(1, 1, -1, -1);
  }
  painter->fillRect(rect, palette().color(QPalette::Button));
  painter->setFont(TitleFont());
  painter->setPen(palette().color(QPalette::ButtonText));
  const QString caption = model()->headerData(logical, Qt::Horizontal).toString();
  const QVariant align = model()->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole);
  const Qt::Alignment horizontal =
      align.isValid() ? (Qt::Alignment(align.toInt()) & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
  const QStringList parts = SplitTitle(caption, TitleLines);
  // The height is shared among the parts actually present, not TitleLines: in a 36-pixel rectangle
  // two parts get 18 each, while a single part is centred in all 36.
  const int share = rect.height() / static_cast<int>(parts.size());
  for (int i = 0; i < parts.size(); ++i) {
    const QRect line(rect.left() + 3, rect.top() - 1 + i * share, rect.width() - 6, share);
    painter->drawText(line, horizontal | Qt::AlignVCenter, parts[i]);
  }
  // The raised inner edge on the right and bottom sides (and left and top unless flat).
  painter->setPen(palette().color(QPalette::Dark));
  painter->drawLine(rect.topRight(), rect.bottomRight());
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());
  if (!Flat) {
    painter->setPen(palette().color(QPalette::Light));
    painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
  }
  // The painter state is restored before the signal, so pen and font changes made here do not
  // outlast the section. Listeners get the full section, not the shrunken rectangle.
  painter->restore();
  emit DrawTitleCell(logical, section);
}

TZhDBGrid::TZhDBGrid(QWidget* parent) : QTableView(parent), header_(new TZhTitleHeader(this)) {
  setHorizontalHeader(header_);
  header_->setSectionsClickable(true);
  header_->setSectionsMovable(false);
  header_->setHighlightSections(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Without tracking, Qt sends move events only while a button is pressed, and the tip would not
  // follow a hovering mouse.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  connect(header_, &TZhTitleHeader::DrawTitleCell, this, &TZhDBGrid::OnDrawTitleCell);
  // The grid is the parent and so deletes the label, although the flags make it a separate
  // top-level window.
  tip_ = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
  tip_->setAutoFillBackground(true);
  tip_->setFrameShape(QFrame::Box);
  tip_->setMargin(1);
  SetToolTipColor(QApplication::palette().color(QPalette::ToolTipBase));
}

void TZhDBGrid::SetToolTipColor(const QColor& colour) {
  QPalette p = tip_->palette();
  // The label fills its background from the Window role, so the colour is kept there and
  // ToolTipColor reads it back.
  p.setColor(QPalette::Window, colour);
  tip_->setPalette(p);
  if (tip_->isVisible()) tip_->update();
}

QColor TZhDBGrid::ToolTipColor() const {
  return tip_->palette().color(QPalette::Window);
}

void TZhDBGrid::SetTitleLines(int lines) {
  header_->TitleLines = lines <= 0 ? 1 : lines;
  // The height is fixed, so it has to be computed again after TitleLines changes; the size hint
  // reads the new value.
  header_->setFixedHeight(TitleRowHeight());
  header_->viewport()->update();
}

void TZhDBGrid::SetFlat(bool flat) {
  header_->Flat = flat;
  header_->viewport()->update();
}

void TZhDBGrid::SetAllowColumnMoved(bool allow) {
  header_->setSectionsMovable(allow);
}

void TZhDBGrid::SetGridFontSize(int points) {
  QFont f = font();
  f.setPointSize(points);
  setFont(f);
  header_->setFont(f);
  tip_->setFont(f);
  verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 4);
  // Setting the same line count again recomputes the fixed title height for the new font.
  SetTitleLines(header_->TitleLines);
}

// Null when there is no model or it is of another class; callers check for this.
TTableModel* TZhDBGrid::TableModel() const {
  return qobject_cast<TTableModel*>(model());
}

int TZhDBGrid::TitleRowHeight() const {
  return header_->sizeHint().height();
}

bool TZhDBGrid::CommandKey(int key) {
  return ClipboardKey(key, true);
}

// Returns false only when the model refuses a paste. Having no current cell, or a command stopped
// by ReadOnly, counts as handled and gives true.
bool TZhDBGrid::ClipboardKey(int key, bool from_command) {
  const QModelIndex cell = currentIndex();
  if (!cell.isValid() || !model()) return true;
  QClipboard* clipboard = QApplication::clipboard();
  if (key == Qt::Key_C) {
    clipboard->setText(model()->data(cell, Qt::EditRole).toString().trimmed());
    return true;
  }
  if (from_command && ReadOnly) return true;
  if (key == Qt::Key_V) return model()->setData(cell, clipboard->text(), Qt::EditRole);
  if (key == Qt::Key_X) {
    clipboard->setText(model()->data(cell, Qt::EditRole).toString());
    TTableModel* table = TableModel();
    const TField* field = table ? table->FieldOfColumn(cell.column()) : nullptr;
    // Without a table model or a field for the column, the cell is treated as non-numeric and gets
    // an empty text.
    const bool numeric = field && IsNumeric(field->DataType());
    model()->setData(cell, numeric ? QStringLiteral("0") : QString(), Qt::EditRole);
    return true;  // a refused assignment is ignored
  }
  return true;
}

void TZhDBGrid::FitColumnWidths() {
  if (!model()) return;
  const QFontMetrics title_metrics(header_->TitleFont());
  const QFontMetrics cell_metrics(font());
  // With a 9-point font the allowance is 27 pixels, so a title of 60 and a value of 85 give a
  // width of 112.
  const int extra = 3 * QFontInfo(font()).pointSize();
  // Without a current cell the first row is measured; in an empty table row is -1 and the titles
  // alone decide.
  const int row = currentIndex().isValid() ? currentIndex().row() : (model()->rowCount() ? 0 : -1);
  for (int column = 0; column < model()->columnCount(); ++column) {
    // The added separator only produces an extra empty part of width 0, which cannot change the
    // maximum.
    const QString caption =
        model()->headerData(column, Qt::Horizontal).toString().trimmed() + kDoubleBlank;
    int title = 0;
    for (const QString& part : caption.split(kDoubleBlank))
      title = std::max(title, title_metrics.horizontalAdvance(part));
    int value = 0;
    if (row >= 0)
      value = cell_metrics.horizontalAdvance(
          model()->data(model()->index(row, column)).toString().trimmed());
    setColumnWidth(column, std::max(title, value) + extra);
  }
}

void TZhDBGrid::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Arrow keys from the keypad carry KeypadModifier, so it is masked out to let them wrap too.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  const QModelIndex cell = currentIndex();
  const int columns = model() ? model()->columnCount() : 0;
  if (plain && (key == Qt::Key_Left || key == Qt::Key_Right) && cell.isValid() &&
      state() != EditingState && key_released_ && columns > 0) {
    // Visual positions 0 and columns - 1 are translated to logical columns, so wrapping follows
    // the edges on screen after columns have been moved.
    const int first = header_->logicalIndex(0), last = header_->logicalIndex(columns - 1);
    if (key == Qt::Key_Left && cell.column() == first) {
      setCurrentIndex(model()->index(cell.row(), last));
      // Blocks a further wrap until a real release; otherwise a held key would keep circling
      // through the row.
      key_released_ = false;
      return;
    }
    if (key == Qt::Key_Right && cell.column() == last) {
      setCurrentIndex(model()->index(cell.row(), first));
      key_released_ = false;
      return;
    }
  }
  if (event->modifiers() == Qt::ControlModifier &&
      (key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X) && state() != EditingState) {
    ClipboardKey(key, false);
    key_released_ = false;
    return;
  }
  QTableView::keyPressEvent(event);
  key_released_ = false;
}

void TZhDBGrid::keyReleaseEvent(QKeyEvent* event) {
  // Auto-repeat also sends release events while the key is still down, and counting those would
  // let a held key wrap.
  if (!event->isAutoRepeat()) key_released_ = true;
  QTableView::keyReleaseEvent(event);
}

void TZhDBGrid::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  // Unless a key is released in between, the first arrow press after a click does not wrap;
  // releasing that key enables wrapping again.
  key_released_ = false;
  QTableView::mousePressEvent(event);
}

void TZhDBGrid::HideTip() {
  tip_->hide();
  // Forgetting the cell makes the next move over it measure the text again instead of returning
  // early.
  tip_cell_ = QModelIndex();
}

void TZhDBGrid::UpdateCellTip(const QPoint& pos) {
  TTableModel* table = TableModel();
  TDbfTable* data = table ? table->DataSet() : nullptr;
  const QModelIndex cell = indexAt(pos);
  // The tip is limited to an open table in browse state with controls enabled. The null checks on
  // data come first, since the later conditions call through it.
  if (!ToolTips || !data || !data->Active() || state() == EditingState ||
      data->State() != TDataSetState::dsBrowse || data->ControlsDisabled() ||
      model()->rowCount() == 0 || !cell.isValid()) {
    HideTip();
    return;
  }
  // Moves within one cell end here, so the text is fetched and measured once per cell entered.
  if (cell == tip_cell_) return;
  tip_cell_ = cell;
  const QString text = model()->data(cell).toString().trimmed();
  const QFontMetrics metrics(font());
  const int width = metrics.horizontalAdvance(text);
  // In a 100-pixel column a text of 96 fits and one of 97 brings up the tip. tip_cell_ stays set
  // for a fitting text as well.
  if (width + 4 <= columnWidth(cell.column())) {
    tip_->hide();
    return;
  }
  const QRect rect = visualRect(cell);
  tip_->setFont(font());
  tip_->setText(text);
  // The tip is a top-level window, so its position has to be in screen coordinates, not viewport
  // ones.
  tip_->setGeometry(QRect(viewport()->mapToGlobal(rect.topLeft() - QPoint(1, 1)),
                          QSize(width + 7, std::max(1, rect.height() - 2))));
  tip_->show();
}

bool TZhDBGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::MouseMove)
    UpdateCellTip(static_cast<QMouseEvent*>(event)->position().toPoint());
  else if (event->type() == QEvent::Leave)
    HideTip();
  else if (event->type() == QEvent::ToolTip)
    return true;  // our own tool tip window shows cut-off texts
  // Move and leave events still go on to the base class, which needs them for its own mouse
  // handling.
  return QTableView::viewportEvent(event);
}
