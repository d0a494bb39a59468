/*
 * Edits the program's settings in a dialog that works on its own copies: showEvent fills the
 * controls and colour members from the main window's settings, and accept writes them back, saves
 * and reloads. The language is the exception, as a choice in the list takes effect at once and
 * reject has to undo it. Number fields get their arrow buttons from UpDown, and colour buttons
 * share ChooseColour and PaintGlyph. Visible texts are set in RetranslateUi, which runs at
 * construction and again on each language change.
 */
#include "tabulon/options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include "tabulon/association.h"
#include "tabulon/colour_text.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/zh_edit.h"

namespace {

// Surrounding blanks are allowed: " 12 " gives 12. For "12a" or an empty text the result is false
// and *value is 0, so callers must check the result first.
bool IntegerText(const QString& text, int* value) {
  bool ok = false;
  *value = text.trimmed().toInt(&ok);
  return ok;
}

}  // namespace

TfrmOptions::TfrmOptions(TfrmMain* main) : QDialog(main), main_(main) {
  setObjectName(QStringLiteral("frmOptions"));
  btnGeneral = new QToolButton(this);
  btnAppearance = new QToolButton(this);
  // A button group is exclusive by default, so checking one page button releases the other.
  auto* toggles = new QButtonGroup(this);
  for (QToolButton* b : {btnGeneral, btnAppearance}) {
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setMinimumSize(96, 56);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toggles->addButton(b);
  }
  // Matches the page shown first: General is added first and so has index 0.
  btnGeneral->setChecked(true);
  pages_ = new QStackedWidget(this);

  // General page.
  auto* general = new QWidget(pages_);
  auto* gl = new QVBoxLayout(general);
  gbLanguage_ = new QGroupBox(general);
  cbLanguage = new QComboBox(gbLanguage_);
  // These names are not translated, because the text itself is the value: it goes to SetLanguage,
  // is stored as appl_lang and is searched for in showEvent.
  cbLanguage->addItems({QStringLiteral("English"), QStringLiteral("Russian")});
  (new QVBoxLayout(gbLanguage_))->addWidget(cbLanguage);
  gbAssociate_ = new QGroupBox(general);
  btnAssociate = new QPushButton(gbAssociate_);
  (new QHBoxLayout(gbAssociate_))->addWidget(btnAssociate, 0, Qt::AlignLeft);
  gbExit_ = new QGroupBox(general);
  chkExitOnEsc = new QCheckBox(gbExit_);
  (new QVBoxLayout(gbExit_))->addWidget(chkExitOnEsc);
  gbPacking_ = new QGroupBox(general);
  chkPackImmediately = new QCheckBox(gbPacking_);
  chkNotConfDel = new QCheckBox(gbPacking_);
  auto* pl = new QVBoxLayout(gbPacking_);
  pl->addWidget(chkPackImmediately);
  pl->addWidget(chkNotConfDel);
  for (QGroupBox* g : {gbLanguage_, gbAssociate_, gbExit_, gbPacking_}) gl->addWidget(g);
  gl->addStretch();
  pages_->addWidget(general);

  // Appearance page.
  auto* appearance = new QWidget(pages_);
  auto* al = new QVBoxLayout(appearance);
  gbFont_ = new QGroupBox(appearance);
  edFontSize = new TZhEdit(gbFont_);
  edFontSize->setObjectName(QStringLiteral("edFontSize"));
  lbFontSize_ = new QLabel(gbFont_);
  auto* fl = new QFormLayout(gbFont_);
  // The limits 4 to 30 here, and 100 to 500 for the width below, are repeated in accept; change
  // both places together.
  fl->addRow(lbFontSize_, UpDown(edFontSize, 4, 30, 1));
  gbColors_ = new QGroupBox(appearance);
  btnOdd = new QPushButton(gbColors_);
  btnEven = new QPushButton(gbColors_);
  btnCursor = new QPushButton(gbColors_);
  lbOdd_ = new QLabel(gbColors_);
  lbEven_ = new QLabel(gbColors_);
  lbCursor_ = new QLabel(gbColors_);
  auto* cl = new QFormLayout(gbColors_);
  cl->addRow(lbOdd_, btnOdd);
  cl->addRow(lbEven_, btnEven);
  cl->addRow(lbCursor_, btnCursor);
  gbTables_ = new QGroupBox(appearance);
  edWidth = new TZhEdit(gbTables_);
  edWidth->setObjectName(QStringLiteral("edWidth"));
  lbWidth_ = new QLabel(gbTables_);
  (new QFormLayout(gbTables_))->addRow(lbWidth_, UpDown(edWidth, 100, 500, 10));
  gbSql_ = new QGroupBox(appearance);
  rbTop = new QRadioButton(gbSql_);
  rbBottom = new QRadioButton(gbSql_);
  auto* sl = new QHBoxLayout(gbSql_);
  sl->addWidget(rbTop);
  sl->addWidget(rbBottom);
  sl->addStretch();
  for (QGroupBox* g : {gbFont_, gbColors_, gbTables_, gbSql_}) al->addWidget(g);
  al->addStretch();
  pages_->addWidget(appearance);

  btnOK = new QPushButton(this);
  btnCancel = new QPushButton(this);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::accept);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmOptions::reject);
  // The page numbers follow the order of the addWidget calls on pages_, so a page inserted earlier
  // would shift them.
  connect(btnGeneral, &QToolButton::clicked, this, [this] { pages_->setCurrentIndex(0); });
  connect(btnAppearance, &QToolButton::clicked, this, [this] { pages_->setCurrentIndex(1); });
  // The colour member is passed by reference, so a choice stays in the dialog until accept copies
  // it to the settings.
  connect(btnOdd, &QPushButton::clicked, this, [this] { ChooseColour(btnOdd, OddColor); });
  connect(btnEven, &QPushButton::clicked, this, [this] { ChooseColour(btnEven, EvenColor); });
  connect(btnCursor, &QPushButton::clicked, this, [this] { ChooseColour(btnCursor, CursorColor); });
  // activated comes only from the user's choice, not from setCurrentIndex, so filling the list in
  // showEvent doesn't switch the language.
  connect(cbLanguage, &QComboBox::activated, this,
          [this] { main_->SetLanguage(cbLanguage->currentText()); });
  connect(btnAssociate, &QPushButton::clicked, this, [this] {
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    try {
      AssociateDbfFiles(QCoreApplication::applicationFilePath(), apps);
    } catch (const std::exception&) {
      ShowMessage(this, TMessageKind::mkError,
                  tr("Could not create file associations. Administrator privileges required"));
    }
  });

  auto* left = new QVBoxLayout;
  left->addWidget(btnGeneral);
  left->addWidget(btnAppearance);
  left->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addWidget(pages_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  // Starting texts only; showEvent replaces them with the stored values.
  edFontSize->setText(QStringLiteral("8"));
  edWidth->setText(QStringLiteral("140"));
  RetranslateUi();
}

// Puts the edit and two arrow buttons into a new box and returns the box for the form layout. The
// box is created under the edit's present parent before the edit is moved into it, so the edit
// must already have been given a parent.
QWidget* TfrmOptions::UpDown(TZhEdit* edit, int min, int max, int step) {
  auto* box = new QWidget(edit->parentWidget());
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  edit->setParent(box);
  edit->setMaximumWidth(60);
  layout->addWidget(edit);
  for (int sign : {1, -1}) {
    auto* button = new QToolButton(box);
    button->setArrowType(sign > 0 ? Qt::UpArrow : Qt::DownArrow);
    button->setAutoRepeat(true);
    // Example with 100 to 500 in steps of 10: up from 495 gives 505, held to 500. A text that is
    // no number counts as 100, so up gives 110 and down stays at 100. The captures are copies
    // because the lambda outlives this method; only the edit is held by pointer.
    connect(button, &QToolButton::clicked, edit, [edit, min, max, step, sign] {
      int value = 0;
      if (!IntegerText(edit->text(), &value)) value = min;
      edit->setText(QString::number(std::clamp(value + sign * step, min, max)));
    });
    layout->addWidget(button);
  }
  layout->addStretch();
  return box;
}

// Draws the colour sample on a button. The settings value goes through EffectiveColour for
// painting only; the caller's colour is left as it is.
void TfrmOptions::PaintGlyph(QPushButton* button, const QColor& colour) {
  QPixmap glyph(16, 16);
  glyph.fill(EffectiveColour(colour));
  QPainter p(&glyph);
  p.setPen(Qt::black);
  // With a one pixel pen the outline is one pixel larger than the given size, so 15 by 15 frames
  // the full 16 by 16 picture.
  p.drawRect(0, 0, 15, 15);
  button->setIcon(QIcon(glyph));
}

void TfrmOptions::ChooseColour(QPushButton* button, QColor& colour) {
  const QColor chosen = QColorDialog::getColor(EffectiveColour(colour), this);
  // A cancelled colour dialog returns an invalid colour; the old one and its sample then stay.
  if (!chosen.isValid()) return;
  colour = chosen;
  PaintGlyph(button, colour);
}

// Refilling on show drops whatever an earlier cancelled session left in the controls, as the
// dialog object may be shown more than once.
void TfrmOptions::showEvent(QShowEvent* event) {
  const TSettings& s = main_->Settings();
  chkExitOnEsc->setChecked(s.exit_on_esc);
  chkPackImmediately->setChecked(s.pack_immediately);
  chkNotConfDel->setChecked(s.not_conf_del);
  edFontSize->setText(QString::number(s.grid_font_size));
  edWidth->setText(QString::number(s.tables_list_width));
  rbTop->setChecked(s.sql_panel_at_top);
  rbBottom->setChecked(!s.sql_panel_at_top);
  OddColor = s.odd_color;
  EvenColor = s.even_color;
  CursorColor = s.cursor_color;
  PaintGlyph(btnOdd, OddColor);
  PaintGlyph(btnEven, EvenColor);
  PaintGlyph(btnCursor, CursorColor);
  // findText gives -1 for a language not in the list; the first entry is then selected instead of
  // none.
  cbLanguage->setCurrentIndex(std::max(0, cbLanguage->findText(main_->Language())));
  // Kept for reject, which compares against it to see whether the language was switched.
  shown_language_ = cbLanguage->currentIndex();
  QDialog::showEvent(event);
}

// Both numbers are checked before the first setting is written, so a refused text leaves the
// settings untouched. Returning without QDialog::accept keeps the dialog open.
void TfrmOptions::accept() {
  int font_size = 0, width = 0;
  if (!IntegerText(edFontSize->text(), &font_size)) {
    ShowMessage(this, TMessageKind::mkWarning, tr("Please input valid integer font size value"));
    edFontSize->setText(QStringLiteral("8"));
    return;
  }
  if (!IntegerText(edWidth->text(), &width)) {
    ShowMessage(this, TMessageKind::mkWarning, tr("Please input valid integer width value"));
    edWidth->setText(QStringLiteral("140"));
    return;
  }
  TSettings& s = main_->Settings();
  // The arrows keep to the range but typed text may not, so it is held here as well: 50 becomes 30
  // and 2 becomes 4.
  s.grid_font_size = std::clamp(font_size, 4, 30);
  s.tables_list_width = std::clamp(width, 100, 500);
  s.odd_color = OddColor;
  s.even_color = EvenColor;
  s.cursor_color = CursorColor;
  s.exit_on_esc = chkExitOnEsc->isChecked();
  s.pack_immediately = chkPackImmediately->isChecked();
  s.not_conf_del = chkNotConfDel->isChecked();
  s.sql_panel_at_top = rbTop->isChecked();
  s.appl_lang = cbLanguage->currentText();
  // The dialog closes first, then the settings are saved and loaded again. Saving has to come
  // before loading, or the reload would bring back the old values.
  QDialog::accept();
  main_->SaveSettings();
  main_->LoadSettings();
}

// QDialog leads Esc and the window's close button here too, so they undo the language just as
// Cancel does.
void TfrmOptions::reject() {
  if (cbLanguage->currentIndex() != shown_language_) {
    cbLanguage->setCurrentIndex(shown_language_);
    // setCurrentIndex doesn't emit activated, so the main window has to be told directly.
    main_->SetLanguage(cbLanguage->currentText());
  }
  QDialog::reject();
}

void TfrmOptions::changeEvent(QEvent* event) {
  // This arrives while the dialog is open, since a choice in cbLanguage switches the language at
  // once.
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(event);
}

// A new control's text belongs here and not in the constructor, or it would keep its old language
// after a switch. The entries of cbLanguage are left out on purpose, as their texts serve as
// values.
void TfrmOptions::RetranslateUi() {
  setWindowTitle(tr("Options"));
  btnGeneral->setText(tr("General"));
  btnAppearance->setText(tr("Appearance"));
  gbLanguage_->setTitle(tr("Language"));
  gbAssociate_->setTitle(tr("Associate to *.DBF files"));
  btnAssociate->setText(tr("Associate"));
  gbExit_->setTitle(tr("Exit Hotkey"));
  chkExitOnEsc->setText(tr("Exit on Escape"));
  gbPacking_->setTitle(tr("Packing and Deleting"));
  chkPackImmediately->setText(tr("Pack Immediately"));
  chkNotConfDel->setText(tr("Do not confirm on delete and pack"));
  gbFont_->setTitle(tr("Grid Font"));
  lbFontSize_->setText(tr("Font Size:"));
  gbColors_->setTitle(tr("Grid Colors"));
  lbOdd_->setText(tr("Odd Rows:"));
  lbEven_->setText(tr("Even Rows:"));
  lbCursor_->setText(tr("Cursor Color:"));
  for (QPushButton* b : {btnOdd, btnEven, btnCursor}) b->setText(tr("Change..."));
  gbTables_->setTitle(tr("Tables List"));
  lbWidth_->setText(tr("Width:"));
  gbSql_->setTitle(tr("SQL Panel Location"));
  rbTop->setText(tr("Top"));
  rbBottom->setText(tr("Bottom"));
  btnOK->setText(tr("&OK"));
  btnCancel->setText(tr("&Cancel"));
}
