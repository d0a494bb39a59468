// TGridTools: construction and wiring, the grid's keys, the go-to field, find, and the
// layout kept across a reload of the rows. Filtering is in grid_filter.cpp, sorting,
// columns and widths in grid_sort.cpp.
#include "varnel/grid_tools.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <limits>

#include "engine/ntx_table.h"
#include "engine/ntx_walk.h"
#include "gui/table_model.h"
#include "varnel/cell_delegate.h"
#include "varnel/columns_dialog.h"
#include "varnel/find_dialog.h"
#include "varnel/grid_header.h"
#include "varnel/lang_text.h"
#include "varnel/long_work.h"
#include "varnel/snapshots.h"
#include "varnel/sort_dialog.h"

// Turns signals and filtered key events into moves of the current cell, edits and rebuilds of the
// rows. The model gets its row order and reports its progress through callbacks set here, and
// progress goes to the long work that work_ points at. Rows change with the order while record
// numbers do not, so ReloadRows remembers the current record by number and SelectRecord turns it
// back into a row. The sort button's state is shared too: while it is down, the record number
// follows the current row. AfterOpen and AfterClose bracket each table's use of the tools.
TGridTools::TGridTools(QWidget* window, TNtxTable& dataset, TTableModel& model, QTableView& grid,
                       const TGridToolButtons& buttons, THost host)
    : QObject(window),
      window_(window),
      ds_(dataset),
      model_(model),
      grid_(grid),
      buttons_(buttons),
      host_(std::move(host)),
      header_(new TGridHeader(&grid)),
      find_dialog_(new TFindDialog(window)),
      sort_dialog_(new TFormSort(window)),
      columns_dialog_(new TFormColumns(window)),
      goto_(new QSpinBox(buttons.bar)) {
  ShowMessage = [this](QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, window_);
    box.exec();
  };
  RunDialog = [](QDialog& dialog) { dialog.exec(); };

  // Titles with sort markers; a click on a title sorts instead of selecting the column.
  grid_.setHorizontalHeader(header_);
  // Must follow setHorizontalHeader, which is what connects these signals to the grid's column
  // selection; disconnecting earlier would have no effect.
  QObject::disconnect(header_, &QHeaderView::sectionPressed, &grid_, nullptr);
  QObject::disconnect(header_, &QHeaderView::sectionEntered, &grid_, nullptr);
  connect(header_, &QHeaderView::sectionClicked, this, &TGridTools::TitleClick);
  grid_.installEventFilter(this);
  // The grid needs its model before the tools are built: the selection model comes with it, and a
  // later setModel on the grid would replace the one connected here.
  connect(grid_.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now, const QModelIndex&) {
            if (buttons_.sort && buttons_.sort->isChecked()) model_.SetOnlyRecNoRow(now.row());
          });

  // Rows in the order of the active index come from its pages, not from stepping the table.
  model_.SetOrderSource([this]() -> std::optional<std::vector<uint32_t>> {
    TNTXIndex* index = ds_.Indexes.ActiveIndex();
    // nullopt means that no index order is in force, which is different from an empty order.
    if (!index || !index->IsOpen()) return std::nullopt;
    std::vector<uint32_t> order;
    // The clamp comes before the cast, since a negative count would turn into a huge number to
    // reserve.
    const uint64_t total = static_cast<uint64_t>(std::max(0, ds_.RecordCount()));
    order.reserve(total);
    NtxWalkRecNos(*index, [&](uint32_t recno) {
      order.push_back(recno);
      // Reports once every 65536 records, so an index of 200000 reports three times during the
      // walk.
      if ((order.size() & 0xFFFF) == 0) Progress(order.size(), total);
      return true;
    });
    return order;
  });
  model_.SetProgress([this](uint64_t done, uint64_t total) { Progress(done, total); });
  // A posted record that moved to its place in the order stays current: show it there.
  connect(&model_, &QAbstractItemModel::rowsMoved, this, [this] {
    const QModelIndex cur = grid_.currentIndex();
    if (!cur.isValid()) return;
    if (buttons_.sort && buttons_.sort->isChecked()) model_.SetOnlyRecNoRow(cur.row());
    grid_.scrollTo(cur);
  });

  if (buttons_.find) {
    // FindButtonClicked works only while the grid has the focus, and a button that took the focus
    // on a click would defeat that test.
    buttons_.find->setFocusPolicy(Qt::NoFocus);
    connect(buttons_.find, &QToolButton::clicked, this, &TGridTools::FindButtonClicked);
  }
  if (buttons_.filter) {
    buttons_.filter->setCheckable(true);
    // Listens to clicked, not toggled, so setChecked in code changes the button without running
    // the filter.
    connect(buttons_.filter, &QToolButton::clicked, this, &TGridTools::ApplyFilter);
  }
  if (buttons_.filter_box) {
    buttons_.filter_box->setObjectName("CbFilter");
    buttons_.filter_box->setEditable(true);
    buttons_.filter_box->setInsertPolicy(QComboBox::NoInsert);
    // The history lives in the drop-down list only: no text is filled in while the user
    // types, so Enter applies exactly what was typed.
    buttons_.filter_box->setCompleter(nullptr);
    buttons_.filter_box->installEventFilter(this);
    // Keys typed into an editable combo box reach its line edit first, so the filter is installed
    // on both.
    buttons_.filter_box->lineEdit()->installEventFilter(this);
  }
  if (buttons_.sort) {
    buttons_.sort->setCheckable(true);
    buttons_.sort->installEventFilter(this);
    // Listens to toggled, so setChecked in code also runs the handler; AfterClose has to block the
    // signal for that reason.
    connect(buttons_.sort, &QToolButton::toggled, this, &TGridTools::SortButtonToggled);
  }
  if (buttons_.width)
    connect(buttons_.width, &QToolButton::clicked, this, &TGridTools::AutoFitWidths);
  if (buttons_.columns)
    connect(buttons_.columns, &QToolButton::clicked, this, &TGridTools::OpenColumnsDialog);

  goto_->setObjectName("DecimalSpinEdit1");
  goto_->setButtonSymbols(QAbstractSpinBox::NoButtons);
  // The range is not tied to the record count: GoTo compares the number with the count when Enter
  // is pressed.
  goto_->setRange(1, std::numeric_limits<int>::max());
  goto_->hide();
  goto_->installEventFilter(this);

  find_dialog_->OnFindNext = [this](const TFindRequest& r) { FindNext(r); };
  sort_dialog_->OnApply = [this](const std::string& expression) { SortBy(expression, false); };
  sort_dialog_->ShowHelp = [this](const QString& text) {
    ShowMessage(QMessageBox::Information, window_->windowTitle(), text);
  };
}

TGridTools::~TGridTools() {
  // Both callbacks capture this, and the model is not owned here, so it must not keep them after
  // the tools are gone.
  model_.SetOrderSource(nullptr);
  model_.SetProgress(nullptr);
}

QString TGridTools::Text(int key) const {
  return QString::fromStdString(LangText(key, host_.language()));
}

void TGridTools::Progress(uint64_t done, uint64_t total) {
  // Outside ReloadRows and SortBy work_ is null, and a progress report is simply dropped.
  if (work_) work_->Step(done, total);
}

void TGridTools::AfterOpen() {
  for (QWidget* w : std::initializer_list<QWidget*>{
           buttons_.find, buttons_.filter, buttons_.filter_box, buttons_.width, buttons_.columns})
    if (w) w->setEnabled(true);
  if (buttons_.sort) {
    // An index file opened as a table cannot be sorted (its sort index would be itself).
    buttons_.sort->setEnabled(LowerExtension(host_.table_path()) != ".ntx");
  }
}

void TGridTools::ApplyLanguage(int lang_id) {
  find_dialog_->ApplyLanguage(lang_id);
}

void TGridTools::AfterClose() {
  if (buttons_.sort) {
    // Without the blocker, releasing the button would run SortButtonToggled, which refreshes and
    // reloads the rows of a dataset that is still active.
    const QSignalBlocker quiet(buttons_.sort);
    buttons_.sort->setChecked(false);
  }
  // Each step that can throw has its own handler, so a failure is reported and the rest of the
  // clean-up still runs.
  try {
    ds_.Indexes.Clear();
  } catch (const std::exception& e) {
    host_.handle_exception(e);
  }
  header_->ClearMarkers();
  if (buttons_.filter) buttons_.filter->setChecked(false);
  try {
    ds_.SetFiltered(false);
    ds_.SetFilterText(std::string());
  } catch (const std::exception& e) {
    host_.handle_exception(e);
  }
  model_.SetOnlyRecNoRow(-1);
  columns_dialog_->Clear();
  // Unless the table is itself an index file, the sort index we made goes with it.
  if (LowerExtension(host_.table_path()) != ".ntx") sort_index_.DeleteFile();
  goto_->hide();
  for (QWidget* w :
       std::initializer_list<QWidget*>{buttons_.find, buttons_.filter, buttons_.filter_box,
                                       buttons_.sort, buttons_.width, buttons_.columns})
    if (w) w->setEnabled(false);
}

// ---- layout across a reload ----------------------------------------------------------

TGridTools::TLayout TGridTools::SaveLayout() const {
  TLayout l;
  for (int c = 0; c < model_.columnCount(); ++c) {
    l.widths.push_back(grid_.columnWidth(c));
    l.hidden.push_back(grid_.isColumnHidden(c));
  }
  return l;
}

void TGridTools::RestoreLayout(const TLayout& l) {
  // The column count may differ after a reload; only columns present on both sides are restored,
  // and further ones keep what the grid gives them.
  const int n = std::min<int>(model_.columnCount(), static_cast<int>(l.widths.size()));
  for (int c = 0; c < n; ++c) {
    grid_.setColumnWidth(c, l.widths[static_cast<size_t>(c)]);
    grid_.setColumnHidden(c, l.hidden[static_cast<size_t>(c)]);
  }
}

void TGridTools::SelectRecord(uint32_t recno, int column) {
  if (model_.rowCount() == 0) return;
  int row = model_.RowOfRecNo(recno);
  // A record no longer among the rows, such as one now filtered out, falls back to the first row.
  // The same happens for number 0, which ReloadRows passes when there was no current cell.
  if (row < 0) row = 0;
  const QModelIndex at = model_.index(row, std::max(0, column));
  grid_.setCurrentIndex(at);
  grid_.scrollTo(at);
  // Set directly, because currentRowChanged does not fire when the row number stays the same.
  if (buttons_.sort && buttons_.sort->isChecked()) model_.SetOnlyRecNoRow(row);
}

void TGridTools::ReloadRows(const QString& work_label) {
  const TLayout layout = SaveLayout();
  const std::vector<TGridHeader::TMarker> markers = header_->Markers();
  const QModelIndex cur = grid_.currentIndex();
  // Taken before the reload, because afterwards the same row number may belong to another record.
  const uint32_t recno = cur.isValid() ? model_.RecNoOfRow(cur.row()) : 0;
  const int column = cur.isValid() ? cur.column() : 0;
  {
    TFrozenView frozen(*grid_.viewport());
    TLongWork work(window_, work_label, Text(160));
    work_ = &work;
    model_.SetSuspended(true);
    try {
      work.Step(0, 1);
      model_.Reload();
    } catch (...) {
      // Both must be undone before the exception leaves: the model would otherwise stay suspended,
      // and work_ would point at an object that no longer exists. The caller reports the error,
      // and the steps after this block are skipped.
      model_.SetSuspended(false);
      work_ = nullptr;
      throw;
    }
    model_.SetSuspended(false);
    work_ = nullptr;
  }
  // Widths and hidden columns come back before the selection, so that scrollTo works with the
  // final column positions.
  RestoreLayout(layout);
  header_->SetMarkers(markers);
  SelectRecord(recno, column);
}

// ---- keys ----------------------------------------------------------------------------

bool TGridTools::eventFilter(QObject* watched, QEvent* event) {
  // Returning true consumes the event, so the watched widget never sees it; what is not handled
  // here goes on to the base class and then to the widget.
  const QEvent::Type type = event->type();
  if (watched == &grid_ && type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (ds_.Active() && GridKey(key->key(), key->modifiers())) return true;
  } else if (buttons_.filter_box &&
             // The line edit by its parent: lineEdit() must not be called while the combo
             // box is being destroyed (its children still send events then).
             (watched == buttons_.filter_box || watched->parent() == buttons_.filter_box) &&
             type == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      FilterBoxEnter();
      return true;
    }
    if (key == Qt::Key_Escape) {
      grid_.setFocus();
      return true;
    }
    if (key == Qt::Key_F1) {
      ShowMessage(QMessageBox::Information, window_->windowTitle(), Text(67));
      return true;
    }
  } else if (watched == buttons_.sort && type == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The press is consumed because OpenSortDialog puts the button down itself; letting it through
    // would have the button handle the same click again.
    if ((mouse->modifiers() & Qt::AltModifier) && !buttons_.sort->isChecked() && ds_.Active()) {
      OpenSortDialog();
      return true;
    }
  } else if (watched == goto_) {
    if (type == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Commits the typed text first, so that value() gives what the user sees in the field.
        goto_->interpretText();
        GoTo(goto_->value());
        return true;
      }
      if (key == Qt::Key_Escape) {
        // The focus moves before the field is hidden; hiding a focused widget lets Qt pass the
        // focus to the next one in the tab order instead.
        grid_.setFocus();
        goto_->hide();
        return true;
      }
    } else if (type == QEvent::FocusOut) {
      goto_->hide();
    }
  }
  return QObject::eventFilter(watched, event);
}

bool TGridTools::GridKey(int key, Qt::KeyboardModifiers mods) {
  // Drops the keypad flag, so Ctrl+0 on the numeric keypad matches as well. The comparisons below
  // are exact, which keeps Alt+Ctrl+F from being taken for Alt+F.
  mods &= ~Qt::KeypadModifier;
  if (key == Qt::Key_0 && mods == Qt::ControlModifier) {
    SetCurrentNull();
    return true;
  }
  if (key == Qt::Key_F && mods == Qt::AltModifier) {
    WriteCondition(kSet);
    return true;
  }
  if (key == Qt::Key_F && mods == (Qt::AltModifier | Qt::ControlModifier)) {
    WriteCondition(kAnd);
    return true;
  }
  if (key == Qt::Key_F && mods == (Qt::AltModifier | Qt::ShiftModifier)) {
    WriteCondition(kOr);
    return true;
  }
  if (key == Qt::Key_F && mods == Qt::ControlModifier) {  // the grid's own find key
    OpenFindDialog();
    return true;
  }
  if (key == Qt::Key_F1 && mods == Qt::NoModifier) {
    ShowMessage(QMessageBox::Information, window_->windowTitle(), Text(68));
    return true;
  }
  // During an edit or insert this returns false, and the grid handles Alt+Right in its usual way.
  if (key == Qt::Key_Right && mods == Qt::AltModifier && ds_.State() != TDataSetState::dsEdit &&
      ds_.State() != TDataSetState::dsInsert) {
    AutoFitWidths();
    return true;
  }
  return false;
}

void TGridTools::SetCurrentNull() {
  const QModelIndex cur = grid_.currentIndex();
  if (!ds_.Active() || !cur.isValid()) return;
  TField* field = model_.FieldOfColumn(cur.column());
  const uint32_t recno = model_.RecNoOfRow(cur.row());
  if (!field || recno == 0) return;
  try {
    // The field works on the dataset's current record, which may not be the grid's, so the dataset
    // goes there before the edit starts.
    if (static_cast<uint32_t>(ds_.RecNo()) != recno) ds_.SetRecNo(static_cast<int>(recno));
    ds_.Edit();
    field->Clear();
    ds_.Post();
  } catch (const std::exception& e) {
    try {
      // A failed Post can leave the record in edit state, so the change is cancelled first. If the
      // cancel fails too, its error is reported before the original one.
      if (ds_.State() == TDataSetState::dsEdit) ds_.Cancel();
    } catch (const std::exception& inner) {
      host_.handle_exception(inner);
    }
    host_.handle_exception(e);
  }
  model_.InvalidateRow(cur.row());
}

// ---- go to record --------------------------------------------------------------------

void TGridTools::ShowGoTo() {
  if (!ds_.Active() || ds_.RecordCount() < 1) return;
  QWidget* bar = buttons_.bar;
  // Leaves 2 pixels above and below: a bar 30 pixels high gives a field of 26, and the height
  // never drops under 20.
  goto_->setGeometry(2, 2, 120, std::max(20, bar->height() - 4));
  goto_->setValue(std::max(1, ds_.RecNo()));
  goto_->show();
  goto_->raise();
  goto_->setFocus();
  // With the number selected, the first digit typed replaces it.
  goto_->selectAll();
}

bool TGridTools::GoTo(int value) {
  // Returns before touching the focus or the field, so after a number out of range the user can
  // correct it in place.
  if (!ds_.Active() || value < 1 || value > ds_.RecordCount()) return false;
  const QModelIndex cur = grid_.currentIndex();
  const int row = model_.RowOfRecNo(static_cast<uint32_t>(value));
  if (row >= 0) {
    SelectRecord(static_cast<uint32_t>(value), cur.isValid() ? cur.column() : 0);
  } else {
    // A record the filter hides: the dataset goes there, the grid cannot show it.
    try {
      ds_.SetRecNo(value);
    } catch (const std::exception& e) {
      host_.handle_exception(e);
    }
  }
  grid_.setFocus();
  goto_->hide();
  return true;
}

// ---- find ----------------------------------------------------------------------------

void TGridTools::FindButtonClicked() {
  if (ds_.Active() && grid_.hasFocus()) OpenFindDialog();
}

void TGridTools::OpenFindDialog() {
  if (!ds_.Active()) return;
  const QModelIndex cur = grid_.currentIndex();
  const int column = cur.isValid() ? cur.column() : 0;
  find_dialog_->Prepare(host_.language(), model_.headerData(column, Qt::Horizontal).toString(),
                        column);
  find_dialog_->show();
  find_dialog_->raise();
  find_dialog_->activateWindow();
}

bool TGridTools::FindNext(const TFindRequest& request) {
  if (!ds_.Active()) return false;
  const QModelIndex cur = grid_.currentIndex();
  TFindHit hit;
  {
    TLongWork work(window_, find_dialog_->windowTitle(), Text(160));
    try {
      // Without a current cell the search is given row -1, which is no row of the grid.
      hit = FindInGrid(ds_, model_, request, cur.isValid() ? cur.row() : -1,
                       [&work](uint64_t done, uint64_t total) { work.Step(done, total); });
    } catch (const EAbort&) {
      return false;  // cancelled: the current cell stays, nothing is said
    } catch (const std::exception& e) {
      host_.handle_exception(e);
    }
  }
  if (hit.row < 0) {
    ShowMessage(QMessageBox::Information, find_dialog_->windowTitle(),
                QString::fromStdString(TFindDialog::Text(ftNotFound, host_.language())));
    return false;
  }
  const QModelIndex at = model_.index(hit.row, hit.column);
  grid_.setCurrentIndex(at);
  grid_.scrollTo(at);
  return true;
}
