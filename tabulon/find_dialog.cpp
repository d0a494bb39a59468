/*
 * Runs the search and replace dialog over the current table window. A search first asks the
 * command layer for candidate record numbers, keeps them in `candidates_`, and then walks them
 * with `next_`, testing the shown text of each checked cell. Find Next and Replace All share this
 * walk, so later steps need no new query until Discard drops the list. Discard must run whenever
 * the text, a switch, the direction, the field choice or the user's current record changes.
 * `found_` and `found_cell_` remember the last match for Replace, and `own_move_` marks the
 * dialog's own work on the grid so that it does not discard the list.
 */
#include "tabulon/find_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "gui/text_codec.h"
#include "provider/fox_connection.h"
#include "tabulon/find_conditions.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"

namespace {

// Keeps the grid from following the dataset while the search moves it.
class TControlsOff {
 public:
  explicit TControlsOff(TDataSet& data) : data_(data) { data_.DisableControls(); }
  // Enabling in the destructor covers the return from inside the search loop as well.
  ~TControlsOff() { data_.EnableControls(); }
  TControlsOff(const TControlsOff&) = delete;
  TControlsOff& operator=(const TControlsOff&) = delete;

 private:
  TDataSet& data_;
};

}  // namespace

TfrmFind::TfrmFind(TfrmMain& main) : QDialog(&main, Qt::Tool), main_(main) {
  setObjectName(QStringLiteral("frmFind"));
  setModal(false);
  lbFind_ = new QLabel(this);
  edFind_ = new QLineEdit(this);
  edFind_->setObjectName(QStringLiteral("edFind"));
  lbFind_->setBuddy(edFind_);
  lbReplace_ = new QLabel(this);
  edReplace_ = new QLineEdit(this);
  edReplace_->setObjectName(QStringLiteral("edReplace"));
  lbReplace_->setBuddy(edReplace_);
  lbFields_label_ = new QLabel(this);
  lbFields_ = new QListWidget(this);
  lbFields_->setObjectName(QStringLiteral("lbFields"));
  QFont bold = lbFields_->font();
  bold.setBold(true);
  lbFields_->setFont(bold);
  cbCase_ = new QCheckBox(this);
  cbPartial_ = new QCheckBox(this);
  cbPartial_->setChecked(true);
  auto* direction = new QGroupBox(this);
  gbDirection_ = direction;
  lbDirection_ = nullptr;
  rbDown_ = new QRadioButton(direction);
  rbUp_ = new QRadioButton(direction);
  rbDown_->setChecked(true);
  auto* dir_row = new QHBoxLayout(direction);
  dir_row->addWidget(rbDown_);
  dir_row->addWidget(rbUp_);
  lbAlpha_ = new QLabel(this);
  tbAlpha_ = new QSlider(Qt::Horizontal, this);
  tbAlpha_->setRange(0, 255);
  // Slider 0 is opaque and 255 fully transparent; 51 gives an opacity of 204/255, or 0.8.
  connect(tbAlpha_, &QSlider::valueChanged, this,
          [this](int v) { setWindowOpacity((255 - v) / 255.0); });

  acFindNext_ = new QAction(this);
  acFindNext_->setShortcut(Qt::Key_F3);
  acReplace_ = new QAction(this);
  acReplace_->setShortcut(Qt::Key_F4);
  acReplaceAll_ = new QAction(this);
  // The actions have to belong to the dialog for F3 and F4 to work while it has the focus.
  addActions({acFindNext_, acReplace_, acReplaceAll_});
  connect(acFindNext_, &QAction::triggered, this, [this] { FindNext(); });
  connect(acReplace_, &QAction::triggered, this, [this] { Replace(); });
  connect(acReplaceAll_, &QAction::triggered, this, [this] { ReplaceAll(); });
  btnFindNext_ = new QPushButton(this);
  btnFindNext_->setDefault(true);
  btnReplace_ = new QPushButton(this);
  btnReplaceAll_ = new QPushButton(this);
  btnClose_ = new QPushButton(this);
  connect(btnFindNext_, &QPushButton::clicked, acFindNext_, &QAction::trigger);
  connect(btnReplace_, &QPushButton::clicked, acReplace_, &QAction::trigger);
  connect(btnReplaceAll_, &QPushButton::clicked, acReplaceAll_, &QAction::trigger);
  connect(btnClose_, &QPushButton::clicked, this, &TfrmFind::reject);
  // A plain button does not follow the action it triggers, so its enabled state is copied on each
  // change of the action.
  connect(acFindNext_, &QAction::changed, this,
          [this] { btnFindNext_->setEnabled(acFindNext_->isEnabled()); });
  connect(acReplace_, &QAction::changed, this,
          [this] { btnReplace_->setEnabled(acReplace_->isEnabled()); });
  connect(acReplaceAll_, &QAction::changed, this,
          [this] { btnReplaceAll_->setEnabled(acReplaceAll_->isEnabled()); });

  connect(edFind_, &QLineEdit::textChanged, this, [this] { Discard(); });
  connect(cbCase_, &QCheckBox::toggled, this, [this] { Discard(); });
  connect(cbPartial_, &QCheckBox::toggled, this, [this] { Discard(); });
  // The two buttons exclude each other, so watching Down alone catches both changes of direction.
  connect(rbDown_, &QRadioButton::toggled, this, [this] { Discard(); });
  connect(lbFields_, &QListWidget::itemChanged, this, &TfrmFind::FieldItemChanged);

  auto* grid = new QGridLayout;
  grid->addWidget(lbFind_, 0, 0);
  grid->addWidget(edFind_, 0, 1);
  grid->addWidget(lbReplace_, 1, 0);
  grid->addWidget(edReplace_, 1, 1);
  auto* options = new QVBoxLayout;
  options->addWidget(cbCase_);
  options->addWidget(cbPartial_);
  options->addWidget(direction);
  options->addWidget(lbAlpha_);
  options->addWidget(tbAlpha_);
  options->addStretch(1);
  auto* fields = new QVBoxLayout;
  fields->addWidget(lbFields_label_);
  fields->addWidget(lbFields_, 1);
  auto* middle = new QHBoxLayout;
  middle->addLayout(fields, 1);
  middle->addLayout(options);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {btnFindNext_, btnReplace_, btnReplaceAll_, btnClose_})
    buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);
  resize(520, 340);
  RetranslateUi();
  // Runs last, since it reads the find edit and sets all three actions.
  UpdateActions();
}

void TfrmFind::RetranslateUi() {
  setWindowTitle(tr("Find and Replace"));
  lbFind_->setText(tr("Find Text:"));
  lbReplace_->setText(tr("Replace with:"));
  lbFields_label_->setText(tr("Find Fields:"));
  cbCase_->setText(tr("Case Sensitive"));
  cbPartial_->setText(tr("Partial Compare"));
  static_cast<QGroupBox*>(gbDirection_)->setTitle(tr(" &Direction: "));
  rbDown_->setText(tr("Down"));
  rbUp_->setText(tr("Up"));
  lbAlpha_->setText(tr("Transparency:"));
  acFindNext_->setText(tr("&Find Next"));
  acReplace_->setText(tr("&Replace"));
  acReplaceAll_->setText(tr("Replace &All"));
  btnFindNext_->setText(acFindNext_->text());
  btnReplace_->setText(acReplace_->text());
  btnReplaceAll_->setText(acReplaceAll_->text());
  btnClose_->setText(tr("&Close"));
  if (lbFields_->count() > 0) lbFields_->item(0)->setText(tr("<All>"));
}

void TfrmFind::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

// While Replace All runs, Close and Escape only ask for a cancel and the dialog stays open; the
// loop ends at its next op.Step().
void TfrmFind::reject() {
  if (running_) {
    main_.CancelState().cancel_request = true;
    return;
  }
  QDialog::reject();
}

void TfrmFind::ShowDialog() {
  Attach(main_.CurrentTable());
  // Adding items and setting their check state would otherwise call FieldItemChanged for each row.
  const QSignalBlocker block(lbFields_);
  lbFields_->clear();
  auto add = [this](const QString& text) {
    auto* item = new QListWidgetItem(text, lbFields_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  };
  add(tr("<All>"));
  if (window_) {
    TTableModel& model = window_->Model();
    for (int c = 0; c < model.columnCount(); ++c)
      if (const TField* f = model.FieldOfColumn(c)) add(QString::fromStdString(f->FieldName()));
  }
  lbFields_->setCurrentRow(0);
  // Attach returns early when the window is the same, so the last match is forgotten here too.
  found_ = false;
  Discard();
  show();
  raise();
  activateWindow();
  edFind_->setFocus();
  edFind_->selectAll();
}

// Row 0 passes its state on to every field row, with signals blocked so that each change does not
// come back here. A change to a single field leaves row 0 as it is, which does not matter to the
// search, as ColumnChecked reads the field rows.
void TfrmFind::FieldItemChanged(QListWidgetItem* item) {
  if (lbFields_->row(item) == 0) {
    const QSignalBlocker block(lbFields_);
    for (int i = 1; i < lbFields_->count(); ++i)
      lbFields_->item(i)->setCheckState(item->checkState());
  }
  Discard();
}

bool TfrmFind::ColumnChecked(int column) const {
  // Row 0 is the "<All>" entry, so column 0 is looked up in row 1. A column without a row counts
  // as unchecked.
  const QListWidgetItem* item = lbFields_->item(column + 1);
  return item && item->checkState() == Qt::Checked;
}

// Binds the search state to one table window. The old connection is dropped first, so that moves
// in the previous grid no longer touch the state. A null window clears the state and connects
// nothing.
void TfrmFind::Attach(TfrmTableForm* window) {
  if (window == window_ && window) return;
  disconnect(moved_);
  window_ = window;
  found_ = false;
  have_candidates_ = false;
  if (!window) return;
  // Another record made current by the user (or a reload) makes the candidates stale.
  moved_ = connect(window->Grid()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this](const QModelIndex& now, const QModelIndex& before) {
                     // A move within the same row keeps the list, since candidates are whole
                     // records; Replace checks the column itself.
                     if (own_move_ || now.row() == before.row()) return;
                     found_ = false;
                     Discard();
                   });
}

// Leaves `found_` alone. A caller that wants Replace disabled clears it first, because
// UpdateActions sets those actions from it.
void TfrmFind::Discard() {
  have_candidates_ = false;
  candidates_.clear();
  next_ = 0;
  UpdateActions();
}

void TfrmFind::UpdateActions() {
  TfrmTableForm* w = main_.CurrentTable();
  const bool has_records = w && w->Model().rowCount() > 0;
  acFindNext_->setEnabled(!edFind_->text().isEmpty() && has_records);
  acReplace_->setEnabled(found_);
  acReplaceAll_->setEnabled(found_);
}

// Fills `candidates_` with the records from `recno` on in the search direction. False means that
// no checked field can show the text or that the query failed, and `have_candidates_` then stays
// unset. An empty result still counts as built, so the query is not repeated for it.
bool TfrmFind::BuildCandidates(TfrmTableForm& window, uint32_t recno, bool down) {
  candidates_.clear();
  next_ = 0;
  std::vector<TFindField> fields;
  TTableModel& model = window.Model();
  for (int c = 0; c < model.columnCount(); ++c)
    if (const TField* f = model.FieldOfColumn(c); f && ColumnChecked(c))
      fields.push_back(FindFieldOf(*f));
  const TFindConditions conditions = FindConditions(fields, cbCase_->isChecked(), edFind_->text(),
                                                    cbPartial_->isChecked());
  if (conditions.no_record) return false;
  TFoxResultQuery query(window.Connection());
  query.CommandText = FindCandidateQuery(window.FileName(), conditions, down, recno).toStdString();
  // The text is converted to the table's code page before FindPattern replaces its wildcards, as
  // the pattern is matched against stored bytes.
  query.Parameters.SetValue("pattern", TExprValue::String(FindPattern(
                                           QStringToBytes(edFind_->text(), model.TextCodePage()),
                                           cbPartial_->isChecked())));
  try {
    query.Open();
    TField* rn = query.FieldByName("rn");
    for (query.First(); !query.Eof(); query.Next())
      candidates_.push_back(static_cast<uint32_t>(rn->AsInteger()));
    query.Close();
  } catch (const std::exception& e) {
    // A query over too many fields is reported with advice on narrowing the list; other errors are
    // shown as they come.
    const QString message = QString::fromUtf8(e.what());
    ShowMessage(this, TMessageKind::mkError,
                message.contains(QLatin1String("Statement too long"))
                    ? tr("Too many fields. Please, bound find fields list (max 26)")
                    : message);
    return false;
  }
  // NextMatch walks from the front, so an upward search needs the nearest record first: 2, 5, 9
  // becomes 9, 5, 2.
  if (!down) std::reverse(candidates_.begin(), candidates_.end());
  have_candidates_ = true;
  return true;
}

// Finds the first matching cell after `from` in the search direction, row by row and then by
// column, without wrapping round at the end. A returned recno of 0 means no match. `next_` stays
// on the record of the match, so the next call can find further cells in it.
TfrmFind::TCell TfrmFind::NextMatch(TfrmTableForm& window, TCell from) {
  const bool down = rbDown_->isChecked();
  if (!have_candidates_ && !BuildCandidates(window, from.recno, down)) return {};
  TTableModel& model = window.Model();
  const int n = model.columnCount();
  // Candidates already behind the starting record are skipped, which lets one list serve many
  // calls.
  auto passed = [&](uint32_t rn) { return down ? rn < from.recno : rn > from.recno; };
  while (next_ < candidates_.size() && passed(candidates_[next_])) ++next_;
  if (next_ >= candidates_.size() || n == 0) return {};
  const int first = down ? 0 : n - 1;
  int start = first;
  if (candidates_[next_] == from.recno) {
    // In the starting record the search begins beside the cell, never on it. With 5 columns, going
    // down from column 4 gives 5, which is out of range, so the next candidate is tried from
    // column 0.
    start = from.column + (down ? 1 : -1);
    if (start < 0 || start >= n) {
      ++next_;
      start = first;
    }
  }
  const QString text = edFind_->text();
  const bool partial = cbPartial_->isChecked(), cs = cbCase_->isChecked();
  const int cp = model.TextCodePage();
  TFoxTable& table = window.Table();
  // The table itself is moved to read each candidate, and the grid must not follow.
  const TControlsOff off(table);
  for (; next_ < candidates_.size(); ++next_, start = first) {
    const uint32_t rn = candidates_[next_];
    if (model.RowOfRecNo(rn) < 0) continue;  // filtered out of the grid
    table.SetRecNo(static_cast<int>(rn));
    // If the table did not land on the requested record, its fields belong to another one and must
    // not be tested.
    if (static_cast<uint32_t>(table.RecNo()) != rn) continue;
    for (int c = start; c >= 0 && c < n; c += down ? 1 : -1) {
      const TField* field = model.FieldOfColumn(c);
      // The exact test: the query may have let through records that only fit the wildcards.
      if (field && ColumnChecked(c) && MatchShownText(ShownText(*field, cp), text, partial, cs))
        return {rn, c};
    }
  }
  return {};
}

void TfrmFind::Select(TfrmTableForm& window, TCell cell) {
  const int row = window.Model().RowOfRecNo(cell.recno);
  if (row < 0) return;
  // Without this flag the change of row would look like a move by the user, and every match would
  // throw the candidates away.
  own_move_ = true;
  const QModelIndex index = window.Model().index(row, cell.column);
  window.Grid()->setCurrentIndex(index);
  window.Grid()->scrollTo(index);
  own_move_ = false;
}

bool TfrmFind::FindNext() {
  TfrmTableForm* w = main_.CurrentTable();
  // The user may have switched to another table window since the last search; its candidates would
  // be record numbers of the wrong table.
  if (w != window_) Attach(w);
  if (!w || edFind_->text().isEmpty() || w->Model().rowCount() == 0) return false;
  main_.SetStatusText(tr("Searching \"%1\", please wait...").arg(edFind_->text()));
  const QModelIndex at = w->Grid()->currentIndex();
  // Starting from the current cell makes repeated searches advance, as each match becomes the
  // current cell.
  const TCell match = NextMatch(*w, {w->CurrentRecNo(), at.isValid() ? at.column() : 0});
  found_ = match.recno != 0;
  if (found_) {
    found_cell_ = match;
    Select(*w, match);
    w->Grid()->setFocus();
    main_.SetStatusText(tr("Found"));
    acFindNext_->setEnabled(true);
  } else {
    main_.SetStatusText(tr("No match found"));
    // Stays disabled until Discard runs UpdateActions, so a failed search is not repeated with
    // nothing changed.
    acFindNext_->setEnabled(false);
  }
  acReplace_->setEnabled(found_);
  acReplaceAll_->setEnabled(found_);
  return found_;
}

// The replacement becomes the whole cell text, even when only a part matched: finding "mit" in
// "Smith" and replacing it with "X" gives "X". False means that the record is no longer in the
// grid or that the model refused the value.
bool TfrmFind::ReplaceCell(TfrmTableForm& window, TCell cell) {
  const int row = window.Model().RowOfRecNo(cell.recno);
  if (row < 0) return false;
  own_move_ = true;
  const bool done =
      window.Model().setData(window.Model().index(row, cell.column), edReplace_->text());
  own_move_ = false;
  return done;
}

bool TfrmFind::Replace() {
  TfrmTableForm* w = main_.CurrentTable();
  if (!found_ || !w || w != window_) return false;
  // Only the cell found last, while it is still the current one.
  const QModelIndex at = w->Grid()->currentIndex();
  // The user may have moved to another column, which does not clear `found_`.
  if (w->CurrentRecNo() != found_cell_.recno || at.column() != found_cell_.column) return false;
  return ReplaceCell(*w, found_cell_);
}

// Replaces the match found last, if it is still current, and then every further match in the
// chosen direction. Cells before the starting point are not visited. Returns the number of cells
// replaced, also after a cancel or a refused value.
int TfrmFind::ReplaceAll() {
  TfrmTableForm* w = main_.CurrentTable();
  if (!w) return 0;
  int count = 0;
  {
    TLongOperation op(main_.CancelState(), false);
    running_ = true;
    QProgressBar* progress = w->ProgressBar();
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->show();
    TCell cell;
    // The found cell has to be replaced separately, because NextMatch begins after the cell it is
    // given.
    if (Replace()) {
      ++count;
      cell = found_cell_;
    } else {
      const QModelIndex at = w->Grid()->currentIndex();
      cell = {w->CurrentRecNo(), at.isValid() ? at.column() : 0};
    }
    // If nothing gets replaced, the selection goes back to the earlier match, if there was one.
    TCell last = found_ ? found_cell_ : TCell{};
    // Cells are replaced without moving the grid; it shows the last one at the end.
    for (;;) {
      const TCell match = NextMatch(*w, cell);
      if (match.recno == 0) break;
      if (!ReplaceCell(*w, match)) break;  // the failure was shown; the rest would fail alike
      ++count;
      last = match;
      // Going on from the replaced cell keeps it from being tested again, so replacing "a" with
      // "aa" still comes to an end.
      cell = match;
      // Progress and cancelling are handled once per 256 replacements. With `next_` at 50 of 200
      // candidates the bar shows 25.
      if ((count & 255) == 0) {
        if (!candidates_.empty())
          progress->setValue(static_cast<int>(100.0 * next_ / candidates_.size()));
        if (!op.Step()) break;
      }
    }
    running_ = false;
    progress->hide();
    // The last cell is shown but no longer counts as a match, so Replace stays disabled until the
    // next search succeeds.
    found_ = false;
    if (last.recno) {
      // Set before Select, while the grid still stands where the replacing began.
      found_cell_ = last;
      Select(*w, last);
    }
  }
  UpdateActions();
  main_.SetStatusText(tr("Replaced %1 matches").arg(count));
  return count;
}
