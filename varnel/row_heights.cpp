// TRowHeights: memo rows sized as they come into view; the record-number column width.
#include "varnel/row_heights.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "dataset/field.h"
#include "gui/table_model.h"

TRowHeights::TRowHeights(QTableView& grid, TTableModel& model)
    : QObject(&grid), grid_(grid), model_(model), viewport_(grid.viewport()) {
  // Coalesced: a scroll, a reset and a resize in one event round size the rows once.
  timer_.setSingleShot(true);
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &TRowHeights::Update);
  connect(grid_.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Schedule(); });
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] { Schedule(); });
  connect(&model_, &QAbstractItemModel::rowsInserted, this, [this] { Schedule(); });
  connect(&model_, &QAbstractItemModel::dataChanged, this, [this] { Schedule(); });
  connect(grid_.horizontalHeader(), &QHeaderView::sectionResized, this, [this] { Schedule(); });
  viewport_->installEventFilter(this);
}

bool TRowHeights::eventFilter(QObject* watched, QEvent* event) {
  // The viewport kept from the start: its events still come while the grid is being
  // destroyed, when the grid must not be asked for it.
  if (watched == viewport_ && event->type() == QEvent::Resize) Schedule();
  return QObject::eventFilter(watched, event);
}

void TRowHeights::UpdateNumberColumn() {
  const QFontMetrics fm(grid_.verticalHeader()->font());
  const int largest = std::max(1, model_.rowCount());
  grid_.verticalHeader()->setMinimumWidth(fm.horizontalAdvance(QString::number(largest)) + 12);
}

void TRowHeights::Update() {
  if (updating_) return;
  updating_ = true;
  UpdateNumberColumn();
  QHeaderView* rows = grid_.verticalHeader();
  const int base = rows->defaultSectionSize();
  std::vector<int> memo_columns;
  for (int c = 0; c < model_.columnCount(); ++c)
    if (const TField* f = model_.FieldOfColumn(c);
        f && f->DataType() == TFieldType::ftMemo && !grid_.isColumnHidden(c))
      memo_columns.push_back(c);
  if (!memo_columns.empty() && model_.rowCount() > 0) {
    const QFontMetrics fm(grid_.font());
    const int line = fm.lineSpacing();
    const int first = std::max(0, rows->logicalIndexAt(0));
    // Sizing a row moves the ones below it: the rows in view are taken again until the
    // last one measured is the last one in view.
    for (int row = first; row < model_.rowCount(); ++row) {
      if (rows->sectionViewportPosition(row) > grid_.viewport()->height()) break;
      int lines = 1;
      for (int c : memo_columns) {
        QString text = model_.data(model_.index(row, c), TTableModel::MemoTextRole).toString();
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (text.isEmpty()) continue;
        const int width = std::max(1, grid_.columnWidth(c) - 4);
        const QRect need =
            fm.boundingRect(QRect(0, 0, width, line * (kMaxLines + 1)), Qt::TextWordWrap, text);
        lines = std::max(lines, std::min(kMaxLines, (need.height() + line - 1) / line));
      }
      const int height = lines == 1 ? base : base + (lines - 1) * line;
      if (rows->sectionSize(row) != height) rows->resizeSection(row, height);
    }
  }
  updating_ = false;
}
