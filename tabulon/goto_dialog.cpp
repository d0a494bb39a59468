/*
 * Asks for a record number and moves the grid of a table window to it. Run lends the window to the
 * dialog for one modal loop; within it Go parses the text with GoToRecordNumber, maps the number
 * to a grid row through the window's model and closes the dialog.
 */
#include "tabulon/goto_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tabulon/messages.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"

std::optional<long long> GoToRecordNumber(const QString& text) {
  QString digits = text;
  // Blanks inside the number go too, so "12 345" gives 12345; empty text fails the conversion
  // below and gives nullopt.
  digits.remove(u' ');
  bool ok = false;
  const long long n = digits.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

TfrmGoTo::TfrmGoTo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmGoTo"));
  lbRecNo_ = new QLabel(this);
  edRecNo_ = new QLineEdit(this);
  edRecNo_->setObjectName(QStringLiteral("edRecNo"));
  lbRecNo_->setBuddy(edRecNo_);
  btnGo_ = new QPushButton(this);
  btnGo_->setDefault(true);
  connect(btnGo_, &QPushButton::clicked, this, &TfrmGoTo::Go);
  auto* row = new QHBoxLayout(this);
  row->addWidget(lbRecNo_);
  row->addWidget(edRecNo_, 1);
  row->addWidget(btnGo_);
  RetranslateUi();
}

void TfrmGoTo::RetranslateUi() {
  setWindowTitle(tr("Record Number"));
  lbRecNo_->setText(tr("Record Number"));
  btnGo_->setText(tr("&Go"));
}

void TfrmGoTo::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

int TfrmGoTo::Run(TfrmTableForm* window) {
  // Go reads this pointer during exec, so it is set before and cleared after, and the dialog keeps
  // no pointer to a window that may close later.
  window_ = window;
  const int result = exec();
  window_ = nullptr;
  return result;
}

void TfrmGoTo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  edRecNo_->setFocus();
  edRecNo_->selectAll();
}

void TfrmGoTo::Go() {
  const std::optional<long long> n = GoToRecordNumber(edRecNo_->text());
  if (!n) {
    ShowMessage(this, TMessageKind::mkWarning,
                tr("Please input valid integer record number value"));
    edRecNo_->setFocus();
    edRecNo_->selectAll();
    return;
  }
  if (window_) {
    TTableModel& model = window_->Model();
    // The record itself; a number the grid does not show keeps the current record.
    const int row = *n > 0 && *n <= 0xFFFFFFFFLL ? model.RowOfRecNo(static_cast<uint32_t>(*n)) : -1;
    if (row >= 0) {
      const QModelIndex at = window_->Grid()->currentIndex();
      // Keeps the user's column; a grid without a current cell gets column 0.
      const QModelIndex to = model.index(row, at.isValid() ? at.column() : 0);
      window_->Grid()->setCurrentIndex(to);
      window_->Grid()->scrollTo(to);
    }
  }
  accept();
}
