/*
 * Loads one field value into a plain text editor and writes it back through the table's own record
 * editing. Load stores the record number and the field name, not a field pointer, and SaveAndClose
 * uses them to find the place again before it edits and posts. Two flags steer this: loading_
 * keeps the program's own filling from counting as a change, and modified_ decides whether there
 * is anything to write. The table window owns a single such dialog and runs it only after a
 * successful Load.
 */
#include "tabulon/memo_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dataset/field.h"
#include "gui/table_model.h"
#include "gui/text_codec.h"
#include "tabulon/messages.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"

namespace {

// Decides the conversion in both directions: text fields go through the table's code page, other
// values through their plain string form. Load and SaveAndClose must agree on this.
bool IsTextField(const TField& field) {
  return IsStringType(field.DataType()) || field.DataType() == TFieldType::ftMemo ||
         field.DataType() == TFieldType::ftFmtMemo;
}

}  // namespace

TfrmMemoFieldValue::TfrmMemoFieldValue(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMemoFieldValue"));
  setModal(true);
  setMinimumSize(180, 110);
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  resize(520, 360);
  memo_ = new QPlainTextEdit(this);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  hint_ = new QLabel(this);
  ok_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  // Without this, QDialog could make a button the default one, and Enter would press it.
  ok_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(hint_, 1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_, 1);
  layout->addLayout(buttons);
  connect(memo_, &QPlainTextEdit::textChanged, this, &TfrmMemoFieldValue::TextChanged);
  connect(ok_, &QPushButton::clicked, this, &TfrmMemoFieldValue::SaveAndClose);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  Retranslate();
}

// Every call replaces the window, record, field and text of the last one, which lets one dialog
// serve all fields. The window is kept as a pointer, so it must outlive the editing.
bool TfrmMemoFieldValue::Load(TfrmTableForm& window, int column) {
  window_ = &window;
  recno_ = window.CurrentRecNo();
  const TField* field = window.Model().FieldOfColumn(column);
  // Pictures and other binary values are no text to show.
  if (recno_ == 0 || !field || (field->IsBlob() && !IsTextField(*field))) return false;
  field_ = QString::fromStdString(field->FieldName());
  TFoxTable& table = window.Table();
  QString text;
  try {
    // The table may stand on another record than the grid. The number is compared again after the
    // move, since only a match proves the move arrived.
    if (static_cast<uint32_t>(table.RecNo()) != recno_) table.SetRecNo(static_cast<int>(recno_));
    if (static_cast<uint32_t>(table.RecNo()) != recno_) return false;
    const std::string bytes = field->AsString();
    text = IsTextField(*field) ? BytesToQString(bytes, window.Model().TextCodePage())
                               : QString::fromStdString(bytes);
  } catch (const std::exception& e) {
    ShowMessage(&window, TMessageKind::mkError, QString::fromUtf8(e.what()));
    return false;
  }
  // setPlainText emits textChanged; without the flag a freshly loaded text would be marked as
  // modified.
  loading_ = true;
  // The editor works with single line feeds: "a\r\nb" is shown as "a\nb", and SaveAndClose turns
  // it back into "a\r\nb".
  memo_->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  loading_ = false;
  modified_ = false;
  QFont font = memo_->font();
  font.setPointSize(window.Grid()->font().pointSize());
  memo_->setFont(font);
  caption_ = window.windowTitle() + u'.' + field_;
  setWindowTitle(caption_);
  memo_->setFocus();
  return true;
}

void TfrmMemoFieldValue::TextChanged() {
  if (loading_) return;
  modified_ = true;
  // Built from caption_ each time, so typing more doesn't add more stars: "t.NOTE" becomes
  // "t.NOTE*" and stays so.
  setWindowTitle(QString(caption_).remove(u'*') + u'*');
}

// The checks throw into the same handler as the table's own errors, so each failure takes one
// path: leave edit state, show the message, keep the text.
void TfrmMemoFieldValue::SaveAndClose() {
  if (!modified_ || !window_) {
    accept();
    return;
  }
  TFoxTable& table = window_->Table();
  try {
    if (!table.Active()) throw std::runtime_error("The table is closed");
    if (static_cast<uint32_t>(table.RecNo()) != recno_) table.SetRecNo(static_cast<int>(recno_));
    if (static_cast<uint32_t>(table.RecNo()) != recno_)
      throw std::runtime_error("The record is no longer there");
    TField* field = table.FindField(field_.toStdString());
    if (!field) throw std::runtime_error("The field is no longer there");
    // Lines are stored with carriage return and line feed, as the table's programs write them.
    const QString text = memo_->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    // Edit must come before the value is set, and Post writes the record; the handler below undoes
    // an edit that didn't get that far.
    table.Edit();
    if (IsTextField(*field))
      field->SetValue(TValue::FromString(QStringToBytes(text, window_->Model().TextCodePage())));
    else
      field->SetAsString(text.toStdString());
    table.Post();
  } catch (const std::exception& e) {
    try {
      // A failure before Edit leaves nothing to cancel, hence the state check. An error from
      // Cancel is dropped so that the first one is shown.
      if (table.State() == TDataSetState::dsEdit) table.Cancel();
    } catch (const std::exception&) {
      // The failure below already tells that the text was not written.
    }
    ShowMessage(this, TMessageKind::mkError, QString::fromUtf8(e.what()));
    return;  // the text stays in the window
  }
  // The model's cached values predate the write and would leave the old text in the grid.
  window_->Model().InvalidateCache();
  window_->UpdateStatusBar();
  modified_ = false;
  accept();
}

void TfrmMemoFieldValue::keyPressEvent(QKeyEvent* event) {
  // Only plain Ctrl+S matches; Ctrl+Shift+S goes on to QDialog. With no change the key does
  // nothing, while the OK button closes the window.
  if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) {
    if (modified_) SaveAndClose();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmMemoFieldValue::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) Retranslate();
}

void TfrmMemoFieldValue::Retranslate() {
  hint_->setText(tr("(Ctrl+S to save and close, Esc to cancel)"));
  ok_->setText(tr("&OK"));
  cancel_->setText(tr("&Cancel"));
}

TfrmMemoFieldValue* TfrmTableForm::MemoWindow() {
  if (!memo_window_) memo_window_ = new TfrmMemoFieldValue(this);
  return memo_window_;
}

// exec blocks until the dialog closes, so it's called only when Load has filled the dialog.
void TfrmTableForm::ShowMemoWindow(int column) {
  TfrmMemoFieldValue* memo = MemoWindow();
  if (memo->Load(*this, column)) memo->exec();
}
