// TFindDialog: layout, texts in three languages, and the request it makes.
#include "varnel/find_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>
#include <string_view>

#include "varnel/lang_text.h"

namespace {

// One row of kTexts per TFindText key, in the order of the enum, because Text uses the key as the
// index. A key inserted in the middle needs its row at the same place, or the later texts shift; a
// row left out at the end still compiles and gives empty texts.
struct TRow {
  std::string_view en, ru, uk;
};

// clang-format off
constexpr std::array<TRow, ftCount> kTexts{{
  {"Find", "Поиск", "Пошук"},
  {"Text to find:", "Текст для поиска:", "Текст для пошуку:"},
  {"Find in:", "Искать в:", "Шукати в:"},
  {"All columns", "Во всех колонках", "В усіх колонках"},
  {"Match:", "Совпадение:", "Збіг:"},
  {"Any part of field", "С любой части поля", "З будь-якої частини поля"},
  {"Whole field", "Поле целиком", "Поле повністю"},
  {"Beginning of field", "С начала поля", "З початку поля"},
  {"Direction", "Направление", "Напрямок"},
  {"Up", "Вверх", "Вгору"},
  {"Down", "Вниз", "Вниз"},
  {"All", "Везде", "Скрізь"},
  {"Match case", "С учётом регистра", "З урахуванням регістру"},
  {"Find next", "Найти далее", "Знайти далі"},
  {"Cancel", "Отмена", "Скасувати"},
  {"Text not found.", "Текст не найден.", "Текст не знайдено."},
}};
// clang-format on

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

// ftCount and values outside the enum give an empty string instead of reading past the table. A
// language other than Russian or Ukrainian gets the English text.
std::string TFindDialog::Text(TFindText key, int lang_id) {
  if (key < 0 || key >= ftCount) return std::string();
  const TRow& row = kTexts[static_cast<size_t>(key)];
  switch (lang_id) {
    case kLangRussian:
      return std::string(row.ru);
    case kLangUkrainian:
      return std::string(row.uk);
    default:
      return std::string(row.en);
  }
}

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
  text_label_ = new QLabel(this);
  find_in_label_ = new QLabel(this);
  match_label_ = new QLabel(this);
  text_ = new QComboBox(this);
  text_->setEditable(true);
  // The combo box adds nothing by itself; the "find next" handler below keeps the list of earlier
  // texts.
  text_->setInsertPolicy(QComboBox::NoInsert);
  text_->setMinimumWidth(260);
  find_in_ = new QComboBox(this);
  match_ = new QComboBox(this);
  direction_ = new QGroupBox(this);
  auto* dir_row = new QHBoxLayout(direction_);
  auto* dir_group = new QButtonGroup(this);
  // The list order is the order on screen, while the direction's value is the index in dir_.
  // Request turns that index back into a TDirection, so both must stay tied to the enum.
  for (int i : {TFindRequest::fdUp, TFindRequest::fdDown, TFindRequest::fdAll}) {
    dir_[i] = new QRadioButton(direction_);
    dir_group->addButton(dir_[i], i);
    dir_row->addWidget(dir_[i]);
  }
  dir_[TFindRequest::fdDown]->setChecked(true);
  case_ = new QCheckBox(this);
  find_next_ = new QPushButton(this);
  find_next_->setDefault(true);
  cancel_ = new QPushButton(this);

  auto* grid = new QGridLayout;
  grid->addWidget(text_label_, 0, 0);
  grid->addWidget(text_, 0, 1);
  grid->addWidget(find_in_label_, 1, 0);
  grid->addWidget(find_in_, 1, 1);
  grid->addWidget(match_label_, 2, 0);
  grid->addWidget(match_, 2, 1);
  grid->addWidget(direction_, 3, 0, 1, 2);
  grid->addWidget(case_, 4, 0, 1, 2);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(find_next_);
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  auto* all = new QHBoxLayout(this);
  all->addLayout(grid, 1);
  all->addLayout(buttons);

  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(find_next_, &QPushButton::clicked, this, [this] {
    const QString t = text_->currentText();
    // A new text goes to the top of the list. findText compares with case by default, so "abc" and
    // "ABC" are kept as two entries.
    if (!t.isEmpty() && text_->findText(t) < 0) text_->insertItem(0, t);
    if (OnFindNext) OnFindNext(Request());
  });
}

void TFindDialog::Prepare(int lang_id, const QString& current_title, int current_column) {
  SetTexts(lang_id, current_title);
  // Request reports this column when the first entry of "find in" is chosen, so it must belong to
  // the same column as the title.
  column_ = current_column;
  text_->setFocus();
  text_->lineEdit()->selectAll();
  adjustSize();
}

void TFindDialog::ApplyLanguage(int lang_id) {
  // Entry 0 of the list is the column title, which has no translation, so it is read back before
  // SetTexts clears the list. Before the first Prepare the list is empty and so is the title.
  SetTexts(lang_id, find_in_->count() > 0 ? find_in_->itemText(0) : QString());
  adjustSize();
}

void TFindDialog::SetTexts(int lang_id, const QString& current_title) {
  const auto t = [lang_id](TFindText k) { return Q(Text(k, lang_id)); };
  setWindowTitle(t(ftCaption));
  text_label_->setText(t(ftTextToFind));
  find_in_label_->setText(t(ftFindIn));
  match_label_->setText(t(ftMatch));
  direction_->setTitle(t(ftDirection));
  dir_[TFindRequest::fdUp]->setText(t(ftUp));
  dir_[TFindRequest::fdDown]->setText(t(ftDown));
  dir_[TFindRequest::fdAll]->setText(t(ftAll));
  case_->setText(t(ftMatchCase));
  find_next_->setText(t(ftFindNext));
  cancel_->setText(t(ftCancel));
  // Clearing a combo box loses its choice, so the index is saved first and set again after the
  // refill. An empty box gives -1, which becomes 0, any part of the field.
  const int match = std::max(0, match_->currentIndex());
  match_->clear();
  match_->addItems({t(ftAnyPart), t(ftWhole), t(ftBeginning)});
  match_->setCurrentIndex(match);
  const int in = find_in_->currentIndex();
  find_in_->clear();
  find_in_->addItems({current_title, t(ftAllColumns)});
  // Entry 1 stands for all columns; the -1 of a list not filled yet falls back to the column
  // title.
  find_in_->setCurrentIndex(in == 1 ? 1 : 0);
}

TFindRequest TFindDialog::Request() const {
  TFindRequest r;
  r.text = text_->currentText();
  // FindInGrid takes -1 as all columns. column_ itself is -1 until Prepare sets it, which gives
  // the same search.
  r.column = find_in_->currentIndex() == 1 ? -1 : column_;
  // The entries are added in SetTexts in the order of TMatch (any part 0, whole 1, beginning 2),
  // so the index converts directly.
  r.match = static_cast<TFindRequest::TMatch>(std::max(0, match_->currentIndex()));
  for (int i = 0; i < 3; ++i)
    if (dir_[i]->isChecked()) r.direction = static_cast<TFindRequest::TDirection>(i);
  r.match_case = case_->isChecked();
  return r;
}
