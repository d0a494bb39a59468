/*
 * Shows one DBF table in a grid with a status bar and a filter panel, and keeps sorting, filtering
 * and the cursor in step. The table feeds the model, the model feeds the grid, and a move in the
 * grid refreshes the panels. Sort and filter changes share one course: SavePosition, change the
 * table, reload the model, RestorePosition. CloseTable and OpenTable let the table be closed and
 * opened again while the window stays. Deletion flags are read separately from the file into
 * deleted_, which the painter consults.
 */
#include "tabulon/table_window.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

#include "gui/text_codec.h"
#include "tabulon/filter_panel.h"
#include "tabulon/messages.h"
#include "tabulon/status_panel.h"
#include "tabulon/table_cells.h"
#include "tabulon/zh_db_grid.h"

namespace {

// The connection text of a folder, as every table window and the work connection use it.
std::string ConnectionText(const QString& folder) {
  QString path = QDir::cleanPath(folder);
  if (!path.endsWith(u'/')) path += u'/';
  return "Provider=VFPOLEDB.1;Data Source=" + path.toStdString() +
         ";Password=\"\";Collating Sequence=MACHINE";
}

const char* const kPanelHints[7] = {
    QT_TRANSLATE_NOOP("TfrmTableForm", "Application status"),
    QT_TRANSLATE_NOOP("TfrmTableForm", "File name"),
    QT_TRANSLATE_NOOP("TfrmTableForm", "Records"),
    QT_TRANSLATE_NOOP("TfrmTableForm", "Fields"),
    QT_TRANSLATE_NOOP("TfrmTableForm", "Field type"),
    QT_TRANSLATE_NOOP("TfrmTableForm", "File type"),
    QT_TRANSLATE_NOOP("TfrmTableForm", "Code page"),
};

}  // namespace

// The order counts: the table is open before the model gets it, the order source is set before
// SetDataSet, and the filter panel exists before the filter handler that reads it. The window
// deletes itself on close, so a pointer to it must not be used after that.
TfrmTableForm::TfrmTableForm(const QString& file, QWidget* parent)
    : QWidget(parent), file_(QFileInfo(file).absoluteFilePath()) {
  setAttribute(Qt::WA_DeleteOnClose);
  const QFileInfo info(file_);
  connection_.SetConnectionString(ConnectionText(info.absolutePath()));
  connection_.Open();
  table_ = std::make_unique<TFoxTable>();
  table_->DBFFileName = QFile::encodeName(file_).toStdString();
  table_->Open();
  deleted_ = ::LoadDeletedList(file_);
  grid_ = new TZhDBGrid(this);
  grid_->setModel(&model_);
  painter_ = new TTableCellPainter(model_, grid_);
  painter_->IsDeleted = [this](uint32_t recno) { return deleted_.count(recno) > 0; };
  painter_->CurrentRow = [this] { return grid_->currentIndex().row(); };
  grid_->setItemDelegate(painter_);
  // The rows of a sort come from the table's order, not from a walk of a million records.
  model_.SetOrderSource([this]() -> std::optional<std::vector<uint32_t>> {
    if (!table_ || !table_->Active() || table_->Sort().empty()) return std::nullopt;
    // A sort made over 3 records, {2, 3, 1}, with 5 records now gives {2, 3, 1, 4, 5}. The empty
    // optional above stands for "no sort order to use".
    std::vector<uint32_t> order = table_->Order();
    // records appended since the sort follow in file order
    const uint32_t count = static_cast<uint32_t>(std::max(0, table_->RecordCount()));
    for (uint32_t r = static_cast<uint32_t>(order.size()) + 1; r <= count; ++r) order.push_back(r);
    return order;
  });
  model_.SetDataSet(table_.get());
  connect(&model_, &TTableModel::EditFailed, this, [this](const QString& message) {
    if (!quiet_failures) ShowMessage(this, TMessageKind::mkError, message);
  });
  // The panels take their text's width plus a margin and panel 0 the rest; in a window
  // narrower than all of them they share the shortfall, their texts elided.
  status_ = new QWidget(this);
  auto* row = new QHBoxLayout(status_);
  row->setContentsMargins(0, 2, 0, 0);
  row->setSpacing(2);
  for (int i = 0; i < 7; ++i) {
    panels_[i] = new TStatusPanel(status_);
    panels_[i]->setAlignment(Qt::AlignCenter);
    panels_[i]->setFrameShape(QFrame::Panel);
    panels_[i]->setFrameShadow(QFrame::Sunken);
    panels_[i]->setToolTip(tr(kPanelHints[i]));
    row->addWidget(panels_[i], i == 0 ? 1 : 0);
  }
  progress_ = new QProgressBar(panels_[0]);
  progress_->hide();
  filter_ = new TFilterPanel(this);
  filter_->hide();
  connect(filter_, &TFilterPanel::FilterOff, this, [this] { SetFilteringOn(false); });
  connect(filter_, &TFilterPanel::FreeFilterRequested, this, &TfrmTableForm::ApplyFreeFilter);
  connect(filter_, &TFilterPanel::ColumnFilterRequested, this, &TfrmTableForm::ApplyColumnFilter);
  table_->OnFilterRecord = [this](TDataSet&, bool& accept) {
    // A record must match each non-empty column text; the loop ends at the first that fails. The
    // texts are read afresh on each call, whichever kind of filter was switched on, so
    // ApplyFreeFilter has to clear them or they would narrow its result.
    const std::vector<QString> texts = filter_->ColumnTexts();
    for (size_t c = 0; c < texts.size() && accept; ++c) {
      if (texts[c].isEmpty()) continue;
      const TField* field = model_.FieldOfColumn(static_cast<int>(c));
      if (!field) continue;
      const QString value = BytesToQString(field->AsString(), model_.TextCodePage()).trimmed();
      accept = MatchFilterValue(texts[c], value, filter_->CaseSensitive()->isChecked(),
                                filter_->PartialCompare()->isChecked());
    }
  };
  connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this] { LayoutFilterEdits(); });
  connect(grid_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { LayoutFilterEdits(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(filter_);
  layout->addWidget(grid_, 1);
  layout->addWidget(status_);
  setFocusProxy(grid_);
  setWindowTitle(file_);
  // setModel creates the selection model, so this connection must come after it.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now, const QModelIndex& before) {
            UpdateStatusBar();
            if (before.column() != now.column()) LayoutFilterEdits();
            // the cursor colour follows the current row
            if (before.row() != now.row()) grid_->viewport()->update();
          });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { TitleClick(column); });
  // A double click, or Enter on a memo column, opens the memo value window; Enter on another
  // column posts a pending edit or starts editing the cell.
  grid_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  connect(grid_, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& at) { ShowMemoWindow(at.column()); });
  grid_->installEventFilter(this);
  if (model_.rowCount() > 0) grid_->setCurrentIndex(model_.index(0, 0));
  UpdateStatusBar();
}

TfrmTableForm::~TfrmTableForm() {
  CloseTable();
}

// The model lets go of the table first, so the grid cannot ask a closed table for rows. The table
// object stays, with its sort, for OpenTable to open again.
void TfrmTableForm::CloseTable() {
  model_.SetDataSet(nullptr);
  if (table_ && table_->Active()) table_->Close();
  connection_.Close();
}

// Goes back to the record and column of the last SavePosition, so that call belongs before
// CloseTable. A failed open without a sort is passed on to the caller; with one, the open is tried
// once more after the sort is dropped.
void TfrmTableForm::OpenTable() {
  if (table_->Active()) return;
  connection_.Open();
  try {
    table_->Open();
  } catch (const std::exception&) {
    // An order over a field the change removed: the table opens in file order.
    if (table_->Sort().empty()) throw;
    table_->SetSort("");
    sort_fields.clear();
    sort_directions.clear();
    table_->Open();
  }
  model_.SetDataSet(table_.get());
  LoadDeletedList();
  RestorePosition();
  UpdateStatusBar();
}

void TfrmTableForm::SetGridFontSize(int points) {
  grid_->SetGridFontSize(points);
}

void TfrmTableForm::SetRowColours(const QColor& odd, const QColor& even, const QColor& cursor) {
  painter_->odd_color = odd;
  painter_->even_color = even;
  painter_->cursor_color = cursor;
  grid_->viewport()->update();
}

void TfrmTableForm::LoadDeletedList() {
  deleted_ = ::LoadDeletedList(file_);
  grid_->viewport()->update();
}

uint32_t TfrmTableForm::CurrentRecNo() const {
  return model_.RecNoOfRow(grid_->currentIndex().row());
}

QString TfrmTableForm::PanelText(int panel) const {
  const QModelIndex at = grid_->currentIndex();
  switch (panel) {
    case 1:
      return file_;
    case 2:
      // Counts rows on show, not record numbers: under a filter, record 57 on the first of 3 rows
      // reads "Record 1 of 3".
      return tr("Record %1 of %2").arg(at.isValid() ? at.row() + 1 : 0).arg(model_.rowCount());
    case 3:
      return tr("Field %1 of %2").arg(at.isValid() ? at.column() + 1 : 0).arg(model_.columnCount());
    case 4:
      return FieldTypeText(file_, at.isValid() ? at.column() : 0);
    case 5:
      return TableTypeText(file_);
    case 6:
      return CodePageName(file_);
    default:
      return {};
  }
}

void TfrmTableForm::UpdateStatusBar() {
  if (!table_ || !table_->Active()) return;
  const QFontMetrics metrics(panels_[1]->font());
  for (int i = 1; i < 7; ++i) {
    panels_[i]->setText(PanelText(i));
    panels_[i]->SetWantedWidth(metrics.horizontalAdvance(panels_[i]->text()) + (i == 6 ? 50 : 30));
  }
  progress_->setGeometry(panels_[0]->rect());
}

void TfrmTableForm::SavePosition() {
  // The record number is kept, not the row, because a sort or filter moves records to other rows.
  saved_recno_ = CurrentRecNo();
  saved_column_ = std::max(0, grid_->currentIndex().column());
}

void TfrmTableForm::RestorePosition() {
  // A record that is no longer shown falls back to row 0, and with no rows nothing is set. The
  // column is held within range: saved column 9 with 6 columns left becomes 5.
  int row = model_.RowOfRecNo(saved_recno_);
  if (row < 0) row = model_.rowCount() > 0 ? 0 : -1;
  if (row >= 0)
    grid_->setCurrentIndex(model_.index(row, std::min(saved_column_, model_.columnCount() - 1)));
}

// Returns false when the user declines or the permanent sort fails, so TitleClick can leave its
// sort lists as they were. A sort the table accepts in memory reloads the model and returns to the
// saved record.
bool TfrmTableForm::ApplySort(const QString& order) {
  SavePosition();
  try {
    table_->SetSort(order.toStdString());
  } catch (const std::exception&) {
    // Orders the in-memory sort cannot take (memo fields) are written into the file.
    if (!ShowMessage(this, TMessageKind::mkConfirmation,
                     tr("The file will be sorted permanently (*.bak-copy will be created). "
                        "Proceed?"),
                     17))
      return false;
    try {
      SortPermanently(order);
    } catch (const std::exception& e) {
      ShowMessage(this, TMessageKind::mkError, QString::fromUtf8(e.what()));
      return false;
    }
    return true;
  }
  model_.Reload(!order.isEmpty());
  RestorePosition();
  return true;
}

bool TfrmTableForm::TitleClick(int column) {
  const TField* field = model_.FieldOfColumn(column);
  if (!field) return false;
  const QString name = QString::fromStdString(field->FieldName());
  // A first click sorts ascending, a second on the same column descending, a third ascending
  // again. A click after a sort on several fields starts ascending.
  const bool descending =
      sort_fields == QStringList{name} && sort_directions == QStringList{QStringLiteral("asc")};
  if (!ApplySort(name + (descending ? QStringLiteral(" DESC") : QString()))) return false;
  // Set only after ApplySort succeeded, so a refused click does not change the lists.
  sort_fields = {name};
  sort_directions = {descending ? QStringLiteral("desc") : QStringLiteral("asc")};
  grid_->horizontalHeader()->viewport()->update();
  return true;
}

bool TfrmTableForm::ApplySortLists() {
  QStringList parts;
  // Fields {NAME, CITY} with {asc, desc} give "NAME ASC, CITY DESC". Entries without a partner in
  // the other list are left out.
  for (int i = 0; i < sort_fields.size() && i < sort_directions.size(); ++i)
    parts << sort_fields[i] + u' ' + sort_directions[i].toUpper();
  return ApplySort(parts.join(QStringLiteral(", ")));
}

void TfrmTableForm::ToggleFilterPanel() {
  filter_->setVisible(!filter_->isVisible());
  LayoutFilterEdits();
}

void TfrmTableForm::LayoutFilterEdits() {
  if (!filter_->isVisible()) return;
  // Column positions count from the viewport, which starts to the right of a visible row header.
  // Adding its x turns 150 into 170 when it starts at 20.
  const int offset = grid_->viewport()->x();
  for (int c = 0; c < model_.columnCount(); ++c) {
    const int left = grid_->columnViewportPosition(c);
    filter_->PlaceColumnEdit(c, left < 0 ? 0 : left + offset, grid_->columnWidth(c));
  }
}

void TfrmTableForm::SetFilteringOn(bool on) {
  // Asking for the present state does nothing, not even a reload. So ApplyFreeFilter and
  // ApplyColumnFilter switch off first; otherwise their switch on would return here and the grid
  // would not be reloaded for the new condition.
  if (table_->Filtered() == on) return;
  SavePosition();
  try {
    table_->SetFiltered(on);
  } catch (const std::exception& e) {
    ShowMessage(this, TMessageKind::mkError, QString::fromUtf8(e.what()));
  }
  // Reached after a failure too, so the grid follows whatever state the table is left in.
  model_.Reload(!table_->Sort().empty());
  RestorePosition();
  UpdateStatusBar();
}

void TfrmTableForm::ApplyFreeFilter() {
  filter_->ClearColumnEdits();
  SetFilteringOn(false);
  try {
    table_->SetFilterText(filter_->FreeEdit()->text().trimmed().toStdString());
  } catch (const std::exception& e) {
    ShowMessage(this, TMessageKind::mkError, QString::fromUtf8(e.what()));
    return;
  }
  SetFilteringOn(true);
}

// The column texts are not passed to the table; the OnFilterRecord handler set in the constructor
// reads them from the panel.
void TfrmTableForm::ApplyColumnFilter() {
  filter_->FreeEdit()->clear();
  SetFilteringOn(false);
  table_->SetFilterText("");
  SetFilteringOn(true);
}

void TfrmTableForm::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  emit Activated(this);
}

void TfrmTableForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutFilterEdits();
  UpdateStatusBar();
}

// True swallows the key, false passes it on to the grid. Enter with Ctrl, Shift or Alt is passed
// on; the keypad modifier is ignored because keypad Enter carries it.
bool TfrmTableForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched != grid_ || event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
      key->modifiers() & ~Qt::KeypadModifier)
    return false;
  const QModelIndex at = grid_->currentIndex();
  if (!at.isValid()) return false;
  const TField* field = model_.FieldOfColumn(at.column());
  if (field &&
      (field->DataType() == TFieldType::ftMemo || field->DataType() == TFieldType::ftFmtMemo)) {
    ShowMemoWindow(at.column());
    return true;
  }
  if (table_->State() == TDataSetState::dsEdit || table_->State() == TDataSetState::dsInsert) {
    try {
      table_->Post();
    } catch (const std::exception& e) {
      ShowMessage(this, TMessageKind::mkError, QString::fromUtf8(e.what()));
    }
    // Done after a refused Post too, so that the model does not go on with values cached before
    // it.
    model_.InvalidateCache();
    return true;
  }
  grid_->edit(at);
  return true;
}

void TfrmTableForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  // The hints were translated when they were set, so they must be set again in the new language.
  for (int i = 0; i < 7; ++i) panels_[i]->setToolTip(tr(kPanelHints[i]));
  UpdateStatusBar();
}
