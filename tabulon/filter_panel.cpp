/*
 * Builds the bar of filter controls with a strip of column edits under it, and tests a value
 * against one filter text. The panel does no filtering itself: edits and switches emit FilterOff,
 * while Enter or OK emits a request, and the receiver reads the texts back through the accessors.
 * Column edits are created on demand and live in a vector indexed by grid column.
 */
#include "tabulon/filter_panel.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool MatchFilterValue(QString pattern, const QString& value, bool case_sensitive,
                      bool partial_compare) {
  if (pattern.startsWith(u'=')) pattern.remove(0, 1);
  const QString p = case_sensitive ? pattern : pattern.toUpper();
  const QString v = case_sensitive ? value : value.toUpper();
  // An empty pattern matches every value in partial compare, but only an empty value when compared
  // whole.
  bool result = partial_compare ? v.contains(p) : v == p;
  if (pattern.isEmpty()) return result;
  // Operators replace the result above and compare text, not numbers: ">5" does not match "10",
  // because "1" sorts before "5".
  if (pattern.startsWith(QStringLiteral("!=")))
    result = value != pattern.mid(2);
  else if (pattern.startsWith(u'>'))
    result = value > pattern.mid(1);
  else if (pattern.startsWith(u'<'))
    result = value < pattern.mid(1);
  return result;
}

TFilterPanel::TFilterPanel(QWidget* parent) : QWidget(parent) {
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(2, 2, 2, 2);
  caption_ = new QLabel(this);
  bar->addWidget(caption_);
  free_ = new QLineEdit(this);
  bar->addWidget(free_, 1);
  ok_ = new QPushButton(this);
  bar->addWidget(ok_);
  case_ = new QCheckBox(this);
  partial_ = new QCheckBox(this);
  Retranslate();
  partial_->setChecked(true);
  bar->addWidget(case_);
  bar->addWidget(partial_);
  columns_ = new QWidget(this);
  columns_->setFixedHeight(16);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(bar);
  layout->addWidget(columns_);
  // textEdited fires for typing only, so setting or clearing a text from code does not emit
  // FilterOff.
  connect(free_, &QLineEdit::textEdited, this, &TFilterPanel::FilterOff);
  connect(case_, &QCheckBox::toggled, this, &TFilterPanel::FilterOff);
  connect(partial_, &QCheckBox::toggled, this, &TFilterPanel::FilterOff);
  connect(ok_, &QPushButton::clicked, this, &TFilterPanel::FreeFilterRequested);
  connect(free_, &QLineEdit::returnPressed, this, &TFilterPanel::FreeFilterRequested);
}

QLineEdit* TFilterPanel::ColumnEdit(int column) {
  // Fills the gap up to `column`: with one edit present, asking for column 3 makes 1, 2 and 3. The
  // index must not be negative.
  while (static_cast<int>(edits_.size()) <= column) {
    auto* edit = new QLineEdit(columns_);
    edit->setObjectName(QStringLiteral("ed%1").arg(edits_.size()));
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("QLineEdit:focus { background: #87CEFA; }"));
    edit->setFixedHeight(14);
    edit->hide();
    connect(edit, &QLineEdit::textEdited, this, &TFilterPanel::FilterOff);
    connect(edit, &QLineEdit::returnPressed, this, &TFilterPanel::ColumnFilterRequested);
    edits_.push_back(edit);
  }
  return edits_[static_cast<size_t>(column)];
}

// The result covers only the edits made so far, so it can be shorter than the grid's column count.
std::vector<QString> TFilterPanel::ColumnTexts() const {
  std::vector<QString> out;
  for (QLineEdit* edit : edits_) out.push_back(edit->text().trimmed());
  return out;
}

void TFilterPanel::ClearColumnEdits() {
  for (QLineEdit* edit : edits_) edit->clear();
}

void TFilterPanel::PlaceColumnEdit(int column, int left, int width) {
  QLineEdit* edit = ColumnEdit(column);
  // A column edit that is hidden keeps its text, and ColumnTexts still returns it.
  if (left <= 0 || width <= 1) {
    edit->hide();
    return;
  }
  // One pixel is left free at the left edge: left 40 and width 100 give an edit from 41, 99 wide.
  edit->setGeometry(left + 1, 1, width - 1, 14);
  edit->show();
}

void TFilterPanel::Retranslate() {
  caption_->setText(tr(" Filter:"));
  ok_->setText(tr("OK"));
  case_->setText(tr("Case Sensitive"));
  partial_->setText(tr("Partial Compare"));
}

void TFilterPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) Retranslate();
}
