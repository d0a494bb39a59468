// TFormSort: a fixed-size window with a label, the expression combo box and "Apply".
#include "varnel/sort_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "varnel/lang_text.h"

TFormSort::TFormSort(QWidget* parent) : QDialog(parent) {
  label_ = new QLabel(this);
  combo_ = new QComboBox(this);
  combo_->setObjectName("CbSort");
  combo_->setEditable(true);
  // Apply adds texts to the list itself, so the combo box must not insert them when Enter is
  // pressed.
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setFixedWidth(355);
  apply_ = new QPushButton(this);
  apply_->setAutoDefault(false);
  auto* box = new QVBoxLayout(this);
  box->addWidget(label_);
  auto* row = new QHBoxLayout;
  row->addWidget(combo_);
  row->addWidget(apply_);
  box->addLayout(row);
  // In an editable combo box the typing goes to the inner line edit, so the filter is needed on
  // both widgets.
  combo_->installEventFilter(this);
  combo_->lineEdit()->installEventFilter(this);
  connect(apply_, &QPushButton::clicked, this, &TFormSort::Apply);
  // An empty handler lets F1 call ShowHelp without a test; OnApply has no such default and is
  // tested before its call.
  ShowHelp = [](const QString&) {};
}

void TFormSort::Prepare(int lang_id) {
  lang_ = lang_id;
  setWindowTitle(QString::fromStdString(LangText(42, lang_id)));
  label_->setText(QString::fromStdString(LangText(82, lang_id)));
  apply_->setText(QString::fromStdString(LangText(83, lang_id)));
  // With a fixed size the dialog takes its size hint, which is why the centring below can use
  // sizeHint() before the window is shown.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  if (parentWidget())
    move(parentWidget()->geometry().center() -
         QPoint(sizeHint().width() / 2, sizeHint().height() / 2));
  combo_->setFocus();
}

void TFormSort::Apply() {
  const QString text = combo_->currentText();
  if (text.isEmpty()) {
    accept();
    return;
  }
  if (OnApply) OnApply(text.toStdString());
  // The comparison is exact, so "name" and "NAME" become two entries while a repeated text is not
  // added again.
  if (combo_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
    combo_->addItem(text);
    combo_->setCurrentText(text);
  }
  accept();
}

bool TFormSort::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F1) {
      ShowHelp(QString::fromStdString(LangText(84, lang_)));
      return true;
    }
    // Enter only moves the focus to the button; swallowing the key keeps it from the combo box and
    // the dialog.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      apply_->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
