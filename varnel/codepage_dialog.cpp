// TFormCodepage: label, a list that accepts only its own entries, and "Apply".
#include "varnel/codepage_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "varnel/code_page_table.h"
#include "varnel/lang_text.h"

// Shows a list of code page names that is filled once here, while Prepare sets the texts, the
// selection and the applied flag before each showing. Check Applied before using SelectedName,
// because the selection stays readable even when the dialog was dismissed.
TFormCodepage::TFormCodepage(QWidget* parent)
    : QDialog(parent),
      label_(new QLabel(this)),
      list_(new QComboBox(this)),
      apply_(new QPushButton(this)) {
  list_->setEditable(false);
  for (const std::string& name : CodePageDialogNames())
    list_->addItem(QString::fromStdString(name));
  list_->setMaxVisibleItems(20);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(apply_);
  auto* box = new QVBoxLayout(this);
  box->addWidget(label_);
  box->addWidget(list_);
  box->addLayout(row);
  connect(apply_, &QPushButton::clicked, this, [this] {
    // Set before accept, whose signals may already lead to a reader of Applied.
    applied_ = true;
    accept();
  });
  setMinimumWidth(320);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormCodepage::Prepare(int lang_id, const std::string& name) {
  setWindowTitle(QString::fromStdString(LangText(113, lang_id)));
  label_->setText(QString::fromStdString(LangText(114, lang_id)));
  apply_->setText(QString::fromStdString(LangText(83, lang_id)));
  // findText gives -1 for an unknown name, which clears the selection; an empty name finds the
  // empty first entry.
  list_->setCurrentIndex(list_->findText(QString::fromStdString(name), Qt::MatchExactly));
  applied_ = false;
}

std::string TFormCodepage::SelectedName() const {
  return list_->currentIndex() < 0 ? std::string() : list_->currentText().toStdString();
}
