/*
 * Lets the user pick a code page from a list and passes the chosen row to the ApplyEntry callback.
 * Preview clicks and the final OK both go through Apply, which records success in applied_; done()
 * reads that flag to decide whether OK still has to apply, or whether another way of closing has
 * to apply the remembered entry. Prepare must run before each showing, because it resets applied_
 * and closing_.
 */
#include "tabulon/code_page_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "tabulon/table_header.h"

TfrmCodePage::TfrmCodePage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCodePage"));
  setModal(true);
  lblChoose_ = new QLabel(this);
  lbCodePages_ = new QListWidget(this);
  lbCodePages_->setObjectName(QStringLiteral("lbCodePages"));
  chkPreview_ = new QCheckBox(this);
  chkPreview_->setObjectName(QStringLiteral("chkPreview"));
  btnOK_ = new QPushButton(this);
  btnOK_->setDefault(true);
  btnCancel_ = new QPushButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chkPreview_);
  buttons->addStretch(1);
  buttons->addWidget(btnOK_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblChoose_);
  layout->addWidget(lbCodePages_, 1);
  layout->addLayout(buttons);
  resize(330, 420);
  connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Clicking the button sends a double click through accept() and done(), just like OK.
  connect(lbCodePages_, &QListWidget::itemDoubleClicked, this, [this] { btnOK_->click(); });
  connect(lbCodePages_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (chkPreview_->isChecked()) Apply(lbCodePages_->row(item));
  });
  connect(chkPreview_, &QCheckBox::toggled, this, [this](bool on) {
    if (on && lbCodePages_->currentRow() >= 0) Apply(lbCodePages_->currentRow());
  });
  RetranslateUi();
}

void TfrmCodePage::Prepare(const QString& current_name, bool preview) {
  remembered_ = current_name;
  lbCodePages_->clear();
  lbCodePages_->addItems(CodePageNames());
  lbCodePages_->setCurrentRow(static_cast<int>(CodePageNames().indexOf(current_name)));
  // Without the blocker, setChecked could fire toggled and apply the current row before the user
  // has done anything.
  const QSignalBlocker quiet(chkPreview_);
  chkPreview_->setChecked(preview);
  applied_ = false;
  closing_ = false;
}

bool TfrmCodePage::Apply(int index) {
  if (index < 0 || !ApplyEntry) return true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = true;
  // Catching here lets the cursor be restored below: Qt stacks override cursors, so each one set
  // needs its own restore.
  try {
    ApplyEntry(index);
    applied_ = true;
  } catch (const std::exception&) {
    ok = false;
  }
  QApplication::restoreOverrideCursor();
  if (!ok && !closing_) {
    // An error while applying just closes the dialog.
    closing_ = true;
    QDialog::done(QDialog::Rejected);
  }
  return ok;
}

void TfrmCodePage::done(int result) {
  if (closing_) {
    QDialog::done(result);
    return;
  }
  // Set before Apply so that a failure there does not close the dialog itself; the QDialog::done
  // at the end does.
  closing_ = true;
  if (result == QDialog::Accepted) {
    if (!applied_) Apply(lbCodePages_->currentRow());
  } else if (applied_) {
    // A remembered name outside the list gives -1, and Apply then does nothing.
    Apply(static_cast<int>(CodePageNames().indexOf(remembered_)));
  }
  QDialog::done(result);
}

void TfrmCodePage::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

void TfrmCodePage::RetranslateUi() {
  setWindowTitle(tr("Codepage"));
  lblChoose_->setText(tr("Choose the code page from the list below:"));
  chkPreview_->setText(tr("Preview"));
  btnOK_->setText(tr("&OK"));
  btnCancel_->setText(tr("&Cancel"));
}
