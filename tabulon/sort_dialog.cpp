/*
 * Lets the user build a sort order by editing a temporary table with SQL commands and redrawing
 * both grids from it. Run creates and fills that table, shows the dialog, copies the right grid
 * into the window's sort lists and deletes the table before it asks the window to sort. While the
 * dialog is open, MoveRight and MoveLeft change the table and then call Reload, so the grids never
 * hold a state of their own. The code relies on the places being 1, 2, 3 without gaps, because it
 * takes grid row r to be place r + 1.
 */
#include "tabulon/sort_dialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "provider/fox_connection.h"
#include "tabulon/find_conditions.h"
#include "tabulon/main_window.h"
#include "tabulon/table_window.h"
#include "tabulon/work_folder.h"

// Names are put straight into quoted command text, so a quote, blank or other special character
// must not get through. The limit of 127 is needed because isLetterOrNumber also accepts letters
// outside ASCII: "NAME_1" passes, "A B" and "É1" do not.
bool IsPlainFieldName(const QString& name) {
  if (name.isEmpty()) return false;
  for (QChar c : name)
    if (!(c.isLetterOrNumber() || c == u'_') || c.unicode() > 127) return false;
  return true;
}

TfrmSort::TfrmSort(TfrmMain& main) : QDialog(&main), main_(main) {
  setObjectName(QStringLiteral("frmSort"));
  lbHint_ = new QLabel(this);
  lbHint_->setWordWrap(true);
  auto make_grid = [this](int columns) {
    auto* grid = new QTableWidget(0, columns, this);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The grids have the focus while fields are chosen, so the dialog must see their key presses
    // before they do.
    grid->installEventFilter(this);
    return grid;
  };
  grdLeft_ = make_grid(1);
  grdLeft_->setObjectName(QStringLiteral("grdLeft"));
  grdRight_ = make_grid(2);
  grdRight_->setObjectName(QStringLiteral("grdRight"));
  btnRight_ = new QToolButton(this);
  btnRight_->setArrowType(Qt::RightArrow);
  btnLeft_ = new QToolButton(this);
  btnLeft_->setArrowType(Qt::LeftArrow);
  connect(btnRight_, &QToolButton::clicked, this, &TfrmSort::MoveRight);
  connect(btnLeft_, &QToolButton::clicked, this, &TfrmSort::MoveLeft);
  btnOk_ = new QPushButton(this);
  btnOk_->setDefault(true);
  btnCancel_ = new QPushButton(this);
  connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* arrows = new QVBoxLayout;
  arrows->addStretch(1);
  arrows->addWidget(btnRight_);
  arrows->addWidget(btnLeft_);
  arrows->addStretch(1);
  auto* grids = new QHBoxLayout;
  grids->addWidget(grdLeft_, 1);
  grids->addLayout(arrows);
  grids->addWidget(grdRight_, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbHint_);
  layout->addLayout(grids, 1);
  layout->addLayout(buttons);
  resize(520, 380);
  RetranslateUi();
}

void TfrmSort::RetranslateUi() {
  setWindowTitle(tr("Sorting"));
  lbHint_->setText(
      tr("Press Ctrl+Right/Ctrl+Left (or click the proper speedbutton) to include/exclude the "
         "field from the sort order. Then choose the sort directions."));
  grdLeft_->setHorizontalHeaderLabels({tr("All Fields")});
  grdRight_->setHorizontalHeaderLabels({tr("Field Name"), tr("Direction")});
  btnRight_->setToolTip(tr("Move current field to the sort list"));
  btnLeft_->setToolTip(tr("Remove current field from the sort list"));
  btnOk_->setText(tr("&OK"));
  btnCancel_->setText(tr("&Cancel"));
}

void TfrmSort::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

// Returning true keeps the key from the grid, which would otherwise also move its own current
// cell. The modifiers must be exactly Ctrl, so Ctrl+Shift+Right still reaches the grid.
bool TfrmSort::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Right) {
      MoveRight();
      return true;
    }
    if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Left) {
      MoveLeft();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmSort::Exec(const QString& text) {
  main_.ExecWorkSQL(text);
}

// The work table's name contains the window's object name, and path_ is set here, before Reload or
// a move can use it. The lower-case exec() further down is QDialog's modal loop; Exec() sends a
// command to the main window's work connection.
bool TfrmSort::Run(TfrmTableForm& window) {
  path_ = QDir(main_.WorkFolder().Path())
              .filePath(QStringLiteral("Sort_") + window.objectName() + QStringLiteral(".dbf"));
  const QString table = QuotedFileName(path_);
  bool ok = false;
  try {
    Exec(QStringLiteral("CREATE TABLE %1 (sort I(4,0), fieldname C(10,0), direction C(10,0))")
             .arg(table));
    TTableModel& model = window.Model();
    for (int c = 0; c < model.columnCount(); ++c) {
      const TField* f = model.FieldOfColumn(c);
      const QString name = f ? QString::fromStdString(f->FieldName()) : QString();
      // A column without a field gives an empty name and is skipped here like a name that is not
      // plain, so neither can be chosen for sorting.
      if (IsPlainFieldName(name))
        Exec(QStringLiteral("INSERT INTO %1 VALUES (0, '%2', 'ASC')").arg(table, name));
    }
    Reload();
    grdLeft_->setFocus();
    if (grdLeft_->rowCount() > 0) grdLeft_->setCurrentCell(0, 0);
    ok = exec() == QDialog::Accepted && grdRight_->rowCount() > 0;  // an empty order cancels
    if (ok) {
      QStringList fields, directions;
      for (int r = 0; r < grdRight_->rowCount(); ++r) {
        // The order is read from the grid, whose rows Reload has put in place order; directions
        // are handed over in lower case, "DESC" as "desc".
        fields << grdRight_->item(r, 0)->text().remove(u' ');
        auto* combo = qobject_cast<QComboBox*>(grdRight_->cellWidget(r, 1));
        directions << (combo ? combo->currentText() : QStringLiteral("ASC")).remove(u' ').toLower();
      }
      window.sort_fields = fields;
      window.sort_directions = directions;
    }
  } catch (...) {
    QFile::remove(path_);
    throw;
  }
  // From here on only the window's lists are used, so the table can go before the sort starts. The
  // handler above does the same when a command or the dialog throws, then passes the exception on.
  QFile::remove(path_);
  if (ok) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ok = window.ApplySortLists();
    QApplication::restoreOverrideCursor();
  }
  return ok;
}

// Rebuilds both grids from the work table over a connection of its own, which is closed again on
// return. Fixed-width character fields come back padded with blanks, hence the trimming. Selection
// and current cell are lost in the rebuild, so the callers set the current cell afterwards.
void TfrmSort::Reload() {
  TFoxConnection connection(main_.WorkConnectionText().toStdString());
  const QString table = QuotedFileName(path_);
  {
    // The inner block ends this query before the next one opens on the same connection.
    TFoxResultQuery query(connection);
    query.CommandText =
        QStringLiteral("SELECT fieldname, direction, sort FROM %1 WHERE sort > 0 ORDER BY sort")
            .arg(table)
            .toStdString();
    query.Open();
    grdRight_->setRowCount(0);
    for (query.First(); !query.Eof(); query.Next()) {
      const int r = grdRight_->rowCount();
      grdRight_->insertRow(r);
      grdRight_->setItem(
          r, 0,
          new QTableWidgetItem(QString::fromStdString(query.Fields(0)->AsString()).trimmed()));
      auto* combo = new QComboBox(grdRight_);
      combo->addItems({QStringLiteral("ASC"), QStringLiteral("DESC")});
      combo->setCurrentText(QString::fromStdString(query.Fields(1)->AsString()).trimmed());
      // textActivated fires only for a choice by the user, so setting the text from code does not
      // come back here. The row is looked up by its combo box at that moment instead of being
      // captured.
      connect(combo, &QComboBox::textActivated, this, [this, combo](const QString& text) {
        for (int row = 0; row < grdRight_->rowCount(); ++row)
          if (grdRight_->cellWidget(row, 1) == combo) SetDirection(row, text);
      });
      grdRight_->setCellWidget(r, 1, combo);
    }
  }
  TFoxResultQuery query(connection);
  query.CommandText =
      QStringLiteral("SELECT fieldname FROM %1 WHERE sort = 0").arg(table).toStdString();
  query.Open();
  grdLeft_->setRowCount(0);
  for (query.First(); !query.Eof(); query.Next()) {
    const int r = grdLeft_->rowCount();
    grdLeft_->insertRow(r);
    grdLeft_->setItem(
        r, 0, new QTableWidgetItem(QString::fromStdString(query.Fields(0)->AsString()).trimmed()));
  }
  btnRight_->setEnabled(grdLeft_->rowCount() > 0);
  btnLeft_->setEnabled(grdRight_->rowCount() > 0);
}

// The selection model lists rows in no promised order, so they are sorted; MoveRight numbers the
// fields by it. With nothing selected the current row stands in, and the list is empty only when
// there is no current row either.
QList<int> TfrmSort::SelectedRows(QTableWidget* grid) const {
  QList<int> rows;
  for (const QModelIndex& i : grid->selectionModel()->selectedRows()) rows << i.row();
  if (rows.isEmpty() && grid->currentRow() >= 0) rows << grid->currentRow();
  std::sort(rows.begin(), rows.end());
  return rows;
}

QStringList TfrmSort::SelectedNames(QTableWidget* grid) const {
  QStringList names;
  for (int row : SelectedRows(grid)) names << grid->item(row, 0)->text();
  return names;
}

// Places start at 1, so the number of rows on the right is the last place in use. With two fields
// there, moving two more gives them places 3 and 4. The place is raised only for a field that is
// really updated, which leaves no gap for a skipped name. The names are collected before Reload
// empties the grid.
void TfrmSort::MoveRight() {
  if (grdLeft_->rowCount() == 0) return;
  const int former = grdLeft_->currentRow();
  const QString table = QuotedFileName(path_);
  // Each field moved takes the next place, in the order the left grid shows them.
  int place = grdRight_->rowCount();
  for (const QString& name : SelectedNames(grdLeft_))
    if (IsPlainFieldName(name))
      Exec(QStringLiteral("UPDATE %1 SET sort=%2 WHERE fieldname='%3'")
               .arg(table)
               .arg(++place)
               .arg(name));
  Reload();
  if (grdLeft_->rowCount() > 0)
    grdLeft_->setCurrentCell(std::min(std::max(former, 0), grdLeft_->rowCount() - 1), 0);
}

void TfrmSort::MoveLeft() {
  if (grdRight_->rowCount() == 0) return;
  const int former = grdRight_->currentRow();
  const QString table = QuotedFileName(path_);
  QList<int> rows = SelectedRows(grdRight_);
  // From the last place back, so every place read from the grid is still the row's place.
  std::sort(rows.rbegin(), rows.rend());
  for (int row : rows) {
    const QString name = grdRight_->item(row, 0)->text();
    if (!IsPlainFieldName(name)) continue;
    // Closes the gap before the field gives up its place. With A, B, C, D in places 1 to 4 and
    // rows 1 and 2 chosen, row 2 goes first: D moves to 3 and C to 0; then row 1 moves D to 2 and
    // B to 0, leaving A 1 and D 2.
    Exec(QStringLiteral("UPDATE %1 SET sort=sort-1 WHERE sort>%2").arg(table).arg(row + 1));
    Exec(QStringLiteral("UPDATE %1 SET sort=0 WHERE fieldname='%2'").arg(table, name));
  }
  Reload();
  if (grdRight_->rowCount() > 0)
    grdRight_->setCurrentCell(std::min(std::max(former, 0), grdRight_->rowCount() - 1), 0);
}

// Writes the table first and then the combo box, so both agree also when the call does not come
// from the combo box. No Reload is needed, as a direction changes no row's place.
void TfrmSort::SetDirection(int row, const QString& direction) {
  if (row < 0 || row >= grdRight_->rowCount()) return;
  QString d = direction;
  d = d.remove(u' ').toUpper();
  if (d != QLatin1String("ASC") && d != QLatin1String("DESC")) d = QStringLiteral("ASC");
  const QString name = grdRight_->item(row, 0)->text();
  if (!IsPlainFieldName(name)) return;
  Exec(QStringLiteral("UPDATE %1 SET direction='%2' WHERE fieldname='%3'")
           .arg(QuotedFileName(path_), d, name));
  if (auto* combo = qobject_cast<QComboBox*>(grdRight_->cellWidget(row, 1)))
    combo->setCurrentText(d);
}
