/*
 * Lets the user compute single statistics of a table's fields on demand, one query per cell. Run
 * fills the grid with one row per field of the given window and keeps that window's pointer while
 * the modal loop runs. Enter, caught by the event filter, and a double click both end in
 * CountCell, which takes the field name from column 0, has StatCellQuery build the text and runs
 * it over the window's connection. Column numbers tie the grid headers to the query functions, so
 * both must keep the same order.
 */
#include "tabulon/stat_dialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "provider/fox_connection.h"
#include "tabulon/find_conditions.h"
#include "tabulon/messages.h"
#include "tabulon/sort_dialog.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"

// Columns 1 to 3 use their name in upper case as the function, while 4 and 5 need their own
// spelling. Column 2 of PRICE gives SELECT MIN(PRICE) AS Min, column 4 gives SELECT AVG(PRICE) AS
// Average. A column outside 1 to 5 returns an empty string. The field goes in unquoted, so the
// caller checks the name first.
QString StatCellQuery(const QString& file, const QString& field, int column) {
  static const char* const kColumns[] = {"", "Sum", "Min", "Max", "Average", "Distinct"};
  if (column < 1 || column > 5) return {};
  const QString name = QLatin1String(kColumns[column]);
  QString value;
  if (column == 4)
    value = QStringLiteral("AVG(%1)").arg(field);
  else if (column == 5)
    value = QStringLiteral("COUNT(DISTINCT(%1))").arg(field);
  else
    value = name.toUpper() + u'(' + field + u')';
  return QStringLiteral("SELECT %1 AS %2 FROM %3").arg(value, name, QuotedFileName(file));
}

TfrmStat::TfrmStat(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmStat"));
  lbHint_ = new QLabel(this);
  grid_ = new QTableWidget(0, 6, this);
  grid_->setObjectName(QStringLiteral("grdStat"));
  // Without this a double click would open a cell editor besides starting the count.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid_->installEventFilter(this);
  grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* copy = new QAction(tr("Copy"), grid_);
  copy->setObjectName(QStringLiteral("miCopy"));
  copy->setShortcut(QKeySequence::Copy);
  // Limits Ctrl+C to the time the grid itself has the focus; the same action also forms the grid's
  // context menu.
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, &TfrmStat::CopyCell);
  grid_->addAction(copy);
  connect(grid_, &QTableWidget::cellDoubleClicked, this, &TfrmStat::CountCell);
  btnClose_ = new QPushButton(this);
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnClose_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbHint_);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);
  RetranslateUi();
}

void TfrmStat::RetranslateUi() {
  setWindowTitle(tr("Advanced Statistics"));
  lbHint_->setText(tr("Press Enter or double click cell to count statistics:"));
  // The position of each label is the column number that StatCellQuery interprets; reordering them
  // here alone would put results under the wrong heading.
  grid_->setHorizontalHeaderLabels(
      {tr("Field Name"), tr("Sum"), tr("Min"), tr("Max"), tr("Average"), tr("Distinct")});
  btnClose_->setText(tr("&Close"));
  if (!grid_->actions().isEmpty()) grid_->actions().first()->setText(tr("Copy"));
}

void TfrmStat::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

bool TfrmStat::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      CountCell(grid_->currentRow(), grid_->currentColumn());
      // Consumes the key. Passed on, Enter would reach the dialog, where it presses the default
      // button and closes the window.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

int TfrmStat::Run(TfrmTableForm& window) {
  // Valid only until exec returns; CountCell does nothing while it is null.
  window_ = &window;
  grid_->setRowCount(0);
  TTableModel& model = window.Model();
  QFont bold = grid_->font();
  bold.setBold(true);
  for (int c = 0; c < model.columnCount(); ++c) {
    const TField* f = model.FieldOfColumn(c);
    // Skipped columns make grid rows and model columns drift apart, which is why CountCell goes by
    // the name in column 0 and not by the row number.
    if (!f) continue;
    const int r = grid_->rowCount();
    grid_->insertRow(r);
    auto* name = new QTableWidgetItem(QString::fromStdString(f->FieldName()));
    name->setFont(bold);
    grid_->setItem(r, 0, name);
    // CountCell writes into these items without creating them, so each statistic cell needs one
    // from the start.
    for (int k = 1; k < 6; ++k) grid_->setItem(r, k, new QTableWidgetItem);
  }
  // Starts on the first field's Sum, so Enter works at once.
  if (grid_->rowCount() > 0) grid_->setCurrentCell(0, 1);
  const int row_height = window.Grid()->verticalHeader()->defaultSectionSize();
  const int screen = QApplication::primaryScreen()
                         ? QApplication::primaryScreen()->availableGeometry().height()
                         : 800;
  // Height follows the row count up to three quarters of the screen: 10 rows of 20 pixels ask for
  // 360, and on a screen of 800 the limit is 600.
  resize(grid_->columnWidth(1) * 6 + 20,
         std::min(grid_->rowCount() * row_height + 160, screen * 3 / 4));
  const int result = exec();
  window_ = nullptr;
  return result;
}

void TfrmStat::CountCell(int row, int column) {
  if (!window_ || row < 0 || column < 1 || column > 5 || !grid_->item(row, 0)) return;
  const QString field = grid_->item(row, 0)->text();
  // The name becomes part of the command text as it stands. One that fails the check leaves the
  // cell unchanged, without a message.
  if (!IsPlainFieldName(field)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    TFoxResultQuery query(window_->Connection());
    query.CommandText = StatCellQuery(window_->FileName(), field, column).toStdString();
    query.Open();
    // Stays empty when the query returns no row or a null value, which clears an earlier result in
    // the cell.
    QString text;
    if (!query.Eof() && query.FieldCount() > 0) {
      const TField* value = query.Fields(0);
      const TValue v = value->Value();
      // Numbers in plain digits (1000000, not 1e+06) up to fifteen significant ones.
      text = v.IsNull()      ? QString()
             : v.IsNumeric() ? QString::number(v.AsFloat(), 'g', 15)
                             : QString::fromStdString(value->DisplayText());
    }
    grid_->item(row, column)->setText(text);
  } catch (const std::exception& e) {
    // The wait cursor is taken off before the message opens, so the user answers it with the
    // normal pointer. The cell keeps its former text.
    QApplication::restoreOverrideCursor();
    ShowMessage(this, TMessageKind::mkError, QString::fromUtf8(e.what()));
    return;
  }
  QApplication::restoreOverrideCursor();
}

void TfrmStat::CopyCell() {
  const QTableWidgetItem* item = grid_->currentItem();
  // Blanks are removed from a copy of the text; the cell itself keeps them.
  if (item) QApplication::clipboard()->setText(item->text().remove(u' '));
}
