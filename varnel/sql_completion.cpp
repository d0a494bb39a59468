/*
 * Shows completion lines in a popup over an editor, which keeps the keyboard. Open stores the
 * candidates, filters them by the typed text, then sizes and places the window; Narrow filters the
 * same candidates again as typing goes on. Both work through Fill, which rebuilds the rows and the
 * index list that Current uses to get from the selected row back to its candidate. The delegate
 * paints each line with the bold range that Fill stored in the item's data roles.
 */
#include "varnel/sql_completion.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Paints a line with its bold range; the rest in the list's font.
class TBoldRangeDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The style first draws the item with its text removed, which gives background and selection;
  // the text is then painted over it in up to three runs: before, inside and after the bold range.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

    // The range is cut to the text: start 3 and length 10 on a 5-character line give start 3 and
    // length 2. An item without the roles yields 0 and 0, so nothing is bold.
    const int from = std::clamp(index.data(TSqlCompletionList::kBoldFromRole).toInt(), 0,
                                static_cast<int>(text.size()));
    const int length = std::clamp(index.data(TSqlCompletionList::kBoldLengthRole).toInt(), 0,
                                  static_cast<int>(text.size()) - from);
    QFont bold = opt.font;
    bold.setBold(true);
    const QRect area =
        style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w).adjusted(2, 0, 0, 0);
    painter->save();
    painter->setPen(opt.palette.color(QPalette::Normal, opt.state & QStyle::State_Selected
                                                            ? QPalette::HighlightedText
                                                            : QPalette::Text));
    int x = area.left();
    // Each run starts where the one before it ended, because x advances by the width measured in
    // that run's own font.
    const auto run = [&](const QString& part, const QFont& font) {
      if (part.isEmpty()) return;
      painter->setFont(font);
      painter->drawText(QRect(x, area.top(), area.right() - x, area.height()),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
      x += QFontMetrics(font).horizontalAdvance(part);
    };
    run(text.left(from), opt.font);
    run(text.mid(from, length), bold);
    run(text.mid(from + length), opt.font);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QFont bold = option.font;
    bold.setBold(true);
    const QString text = index.data().toString();
    const int from = index.data(TSqlCompletionList::kBoldFromRole).toInt();
    const int length = index.data(TSqlCompletionList::kBoldLengthRole).toInt();
    // The base hint measures the whole line in the normal font, so the extra width of the bold
    // part is added, plus 4 pixels to make room for the inset used in paint.
    const int extra = QFontMetrics(bold).horizontalAdvance(text.mid(from, length)) -
                      QFontMetrics(option.font).horizontalAdvance(text.mid(from, length));
    size.setWidth(size.width() + std::max(0, extra) + 4);
    return size;
  }
};

}  // namespace

TSqlCompletionList::TSqlCompletionList(QWidget* editor) : QListWidget(editor) {
  // A window of its own over the editor that never takes the keyboard from it.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(true);
  setItemDelegate(new TBoldRangeDelegate(this));
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { emit Chosen(); });
}

bool TSqlCompletionList::event(QEvent* event) {
  QWidget* editor = parentWidget();
  switch (event->type()) {
    // Where the window system gives the list the keyboard, the editor still types.
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
      // The editor handles the event before this call returns; answering true then keeps the list
      // from acting on the same key.
      if (editor) QApplication::sendEvent(editor, event);
      return true;
    case QEvent::WindowDeactivate:
      // The list stays open when the editor's own window becomes active and closes when the user
      // goes elsewhere.
      if (editor && QApplication::activeWindow() != editor->window()) hide();
      break;
    default:
      break;
  }
  return QListWidget::event(event);
}

void TSqlCompletionList::hideEvent(QHideEvent* event) {
  QListWidget::hideEvent(event);
  // The keyboard goes back to the editor when the list had taken it.
  if (isActiveWindow() && parentWidget()) {
    parentWidget()->window()->activateWindow();
    parentWidget()->setFocus();
  }
}

// shown_ holds indexes into items_ in row order: with keys ID, NAME, NUM and "n" typed it becomes
// 1, 2, so row 0 is NAME. An empty text matches every key.
void TSqlCompletionList::Fill(const QString& typed, bool all_when_none) {
  shown_.clear();
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].key.startsWith(typed, Qt::CaseInsensitive)) shown_.push_back(i);
  if (shown_.empty() && all_when_none)
    for (size_t i = 0; i < items_.size(); ++i) shown_.push_back(i);
  clear();
  for (size_t i : shown_) {
    auto* item = new QListWidgetItem(items_[i].line, this);
    item->setData(kBoldFromRole, items_[i].bold_from);
    item->setData(kBoldLengthRole, items_[i].bold_length);
  }
  // Selecting the first row gives Current an answer as soon as anything is listed.
  if (count() > 0) setCurrentRow(0);
}

void TSqlCompletionList::Open(int id, std::vector<TCompletionItem> items, const QString& typed,
                              const QPoint& at) {
  id_ = id;
  items_ = std::move(items);
  // When no key starts with the typed text, opening lists all the candidates, so the list stays
  // empty only if there are none.
  Fill(typed, true);
  if (count() == 0) {
    hide();
    return;
  }
  const int width = std::min(
      sizeHintForColumn(0) + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(), 640);
  const int rows = std::min(count(), kVisibleRows);
  // The width ends up between 120 and 640 pixels; the height takes row 0 as the measure for all
  // rows, which the uniform item sizes allow.
  resize(std::max(width, 120), rows * sizeHintForRow(0) + 2 * frameWidth());
  QPoint place = at;
  // Above the line when there is no room below it.
  if (const QScreen* screen = QGuiApplication::screenAt(at)) {
    const QRect room = screen->availableGeometry();
    if (place.y() + height() > room.bottom()) place.setY(std::max(room.top(), at.y() - height()));
    // A list 300 wide at x 1800 on a screen ending at 1919 moves left to 1619, but not past the
    // left edge.
    if (place.x() + width > room.right()) place.setX(std::max(room.left(), room.right() - width));
  }
  move(place);
  show();
}

// Filtering starts again from all the candidates, so deleting a typed character brings lines back.
// The window keeps its size and place, and one already hidden is not shown again.
void TSqlCompletionList::Narrow(const QString& typed) {
  Fill(typed, false);
  if (count() == 0) hide();
}

// The pointer leads into items_, so it must not be kept across the next Open, which replaces them.
const TCompletionItem* TSqlCompletionList::Current() const {
  const int row = currentRow();
  if (row < 0 || static_cast<size_t>(row) >= shown_.size()) return nullptr;
  return &items_[shown_[static_cast<size_t>(row)]];
}

// Returns false for a key it does not use or when nothing is listed, so the caller can tell
// whether the key was consumed. Moves stop at the first and last row and still return true.
bool TSqlCompletionList::MoveBy(int key) {
  if (count() == 0) return false;
  // A page is one row less than the visible count, so one line of the old page stays in view.
  const int last = count() - 1, page = kVisibleRows - 1;
  int row = currentRow();
  switch (key) {
    case Qt::Key_Up:
      row = std::max(0, row - 1);
      break;
    case Qt::Key_Down:
      row = std::min(last, row + 1);
      break;
    case Qt::Key_PageUp:
      row = std::max(0, row - page);
      break;
    case Qt::Key_PageDown:
      row = std::min(last, row + page);
      break;
    case Qt::Key_Home:
      row = 0;
      break;
    case Qt::Key_End:
      row = last;
      break;
    default:
      return false;
  }
  setCurrentRow(row);
  return true;
}
