// The memo panel: a data-aware editor for text memo fields.
#include "varnel/memo_panel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cctype>
#include <vector>

#include "engine/dbf_table.h"
#include "gui/text_codec.h"
#include "varnel/lang_text.h"
#include "varnel/user_message.h"

namespace {

// Destinations whose contents are not text.
bool SkippedDestination(const std::string& word) {
  static const char* const kWords[] = {"fonttbl", "colortbl", "stylesheet", "info",     "pict",
                                       "header",  "footer",   "headerl",    "headerr",  "footerl",
                                       "footerr", "object",   "listtable",  "generator"};
  for (const char* w : kWords)
    if (word == w) return true;
  return false;
}

// Value of one hexadecimal digit in either letter case, or -1 for another character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverse of the line break change in PutText: the editor works with a bare LF.
QString StoredToEditor(const std::string& bytes, int codepage) {
  QString text = BytesToQString(bytes, codepage);
  text.replace("\r\n", "\n");
  return text;
}

}  // namespace

// Walks the markup once; braces save and restore the skip flag, and text bytes collect in pending.
// For example {\rtf1 A\'42\par C} gives A, B (hex 42), a line break and C, since unknown words
// such as rtf produce nothing.
QString RtfToText(std::string_view rtf, int codepage) {
  QString out;
  std::string pending;  // bytes in the code page, decoded in runs
  const auto flush = [&] {
    out += BytesToQString(pending, codepage);
    pending.clear();
  };
  std::vector<bool> stack;
  bool skip = false;
  int skip_after_unicode = 0;  // fallback characters that follow a \uN
  const size_t n = rtf.size();
  size_t i = 0;
  const auto emit_byte = [&](char c) {
    if (skip) return;
    if (skip_after_unicode > 0) {
      --skip_after_unicode;
      return;
    }
    pending += c;
  };
  while (i < n) {
    const char c = rtf[i];
    if (c == '{') {
      stack.push_back(skip);
      ++i;
    } else if (c == '}') {
      // Leaving a group restores the flag of the enclosing one, which ends a skipped destination.
      // A closing brace without a partner is ignored.
      if (!stack.empty()) {
        skip = stack.back();
        stack.pop_back();
      }
      ++i;
    } else if (c == '\r' || c == '\n') {
      // Raw line breaks only lay out the markup; those of the text come from par and line.
      ++i;
    } else if (c != '\\') {
      emit_byte(c);
      ++i;
    } else if (i + 1 >= n) {
      ++i;
    } else {
      const char next = rtf[i + 1];
      if (next == '\\' || next == '{' || next == '}') {
        emit_byte(next);
        i += 2;
      } else if (next == '\'') {
        const int hi = i + 2 < n ? HexDigit(rtf[i + 2]) : -1;
        const int lo = i + 3 < n ? HexDigit(rtf[i + 3]) : -1;
        // \'e9 gives 14 * 16 + 9 = 233. Without two valid digits just the backslash and apostrophe
        // are passed over, and what follows is read as ordinary text.
        if (hi >= 0 && lo >= 0) emit_byte(static_cast<char>(hi * 16 + lo));
        i += hi >= 0 && lo >= 0 ? 4 : 2;
      } else if (next == '*') {
        skip = true;
        i += 2;
      } else if (std::isalpha(static_cast<unsigned char>(next))) {
        size_t j = i + 1;
        while (j < n && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
        const std::string word(rtf.substr(i + 1, j - i - 1));
        size_t k = j;
        if (k < n && rtf[k] == '-') ++k;
        while (k < n && k - j < 10 && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
        const std::string param(rtf.substr(j, k - j));
        // One space after a control word belongs to the word, not to the text.
        if (k < n && rtf[k] == ' ') ++k;
        i = k;
        if (skip) continue;
        if (word == "par" || word == "line") {
          emit_byte('\n');
        } else if (word == "tab") {
          emit_byte('\t');
        } else if (word == "u" && !param.empty() && param != "-") {
          // The character goes straight to out, so the bytes collected before it must be decoded
          // first to keep the order.
          flush();
          int code = std::stoi(param);
          // RTF writes codes above 32767 as negative numbers: -3913 becomes 61623.
          if (code < 0) code += 65536;
          out += QChar(static_cast<char16_t>(code));
          skip_after_unicode = 1;
        } else if (SkippedDestination(word)) {
          skip = true;
        }
      } else {
        if (next == '~') emit_byte(' ');
        i += 2;
      }
    }
  }
  flush();
  return out;
}

// formatted_action_ is created from popup_, so popup_ must stay declared before it in the class.
TMemoPanel::TMemoPanel(QWidget* parent)
    : QGroupBox(parent),
      editor_(new QTextEdit(this)),
      load_(new QPushButton(this)),
      save_(new QPushButton(this)),
      popup_(new QMenu(this)),
      formatted_action_(popup_->addAction(QString())) {
  link_.SetDataSource(&source_);
  editor_->setAcceptRichText(false);
  editor_->setTabChangesFocus(false);
  editor_->setLineWrapMode(QTextEdit::NoWrap);
  editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor_->setContextMenuPolicy(Qt::CustomContextMenu);
  editor_->installEventFilter(this);
  connect(editor_, &QWidget::customContextMenuRequested, this, &TMemoPanel::ShowPopup);
  formatted_action_->setCheckable(true);
  connect(formatted_action_, &QAction::toggled, this, &TMemoPanel::SetFormatted);
  // The main window wires the import and export buttons (and enables them).
  load_->setEnabled(false);
  save_->setEnabled(false);

  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(2);
  buttons->addWidget(load_);
  buttons->addWidget(save_);
  buttons->addStretch();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 4);
  row->addWidget(editor_, 1);
  row->addLayout(buttons);
  // 75 pixels in the window definition; here room for the title, three lines of text and
  // the scroll bar at this system's font size.
  setFixedHeight(std::max(75, fontMetrics().height() * 6 + 8));
}

TMemoPanel::~TMemoPanel() {
  // The link calls back into this panel, so it is detached while the panel is still whole.
  link_.SetDataSource(nullptr);
}

void TMemoPanel::SetDataSet(TDbfTable* dataset) {
  dataset_ = dataset;
  source_.SetDataSet(dataset);
}

void TMemoPanel::ApplyLanguage(int lang_id) {
  lang_ = lang_id;
  load_->setText(QString::fromStdString(LangText(65, lang_id)));
  save_->setText(QString::fromStdString(LangText(66, lang_id)));
  formatted_action_->setText(QString::fromStdString(LangText(156, lang_id)));
}

// Looks the field up by name on every call, so no pointer is kept across a close and reopen. Null
// means there is nothing to show or write.
TField* TMemoPanel::BoundField() const {
  if (!dataset_ || !dataset_->Active() || field_name_.empty()) return nullptr;
  return dataset_->FindField(field_name_);
}

void TMemoPanel::Bind(const std::string& field_name) {
  if (field_name == field_name_ && BoundField()) return;
  // Must run before the name changes, because Commit finds its target through field_name_.
  Commit();
  field_name_ = field_name;
  setTitle(QString::fromStdString(field_name_));
  Reload(true);
}

void TMemoPanel::Unbind() {
  if (!field_name_.empty()) Commit();
  field_name_.clear();
  shown_recno_ = -1;
  setTitle(QString());
  editor_->clear();
  editor_->document()->setModified(false);
}

void TMemoPanel::DataSetActiveChanged() {
  // A closed table leaves nothing to write to.
  if (!dataset_ || !dataset_->Active()) {
    // Clearing the flag and the name keeps a later Commit from writing text of the closed table.
    editor_->document()->setModified(false);
    field_name_.clear();
    shown_recno_ = -1;
    setTitle(QString());
    editor_->clear();
  }
}

void TMemoPanel::Reload(bool force) {
  // Edit, Post and SetRecNo inside Commit can notify the link; a reload then would replace the
  // text being written.
  if (writing_) return;
  const TField* f = BoundField();
  if (!f) {
    editor_->clear();
    editor_->setReadOnly(true);
    return;
  }
  const int recno = dataset_->RecNo();
  // With record 7 shown and still current, a changed text is kept; once the cursor is at 8, the
  // memo of 8 is loaded.
  if (!force && recno == shown_recno_ && editor_->document()->isModified()) return;
  std::string bytes;
  try {
    const TValue v = f->Value();
    if (!v.IsNull()) bytes = v.Bytes();
  } catch (const std::exception&) {
    bytes.clear();  // an unreadable memo shows empty; the grid cell says the same
  }
  const int cp = dataset_->CodePages.ansi;
  const bool rtf = formatted_ && bytes.rfind("{\\rtf", 0) == 0;
  editor_->setPlainText(rtf ? RtfToText(bytes, cp) : StoredToEditor(bytes, cp));
  // Read-only also blocks writing: both Commit and WriteIntoField test it.
  editor_->setReadOnly(rtf || f->ReadOnly || !dataset_->CanModify());
  editor_->document()->setModified(false);
  shown_recno_ = recno;
}

void TMemoPanel::PutText(TField& field, QString text) {
  text.replace("\n", "\r\n");
  field.SetValue(TValue::FromString(QStringToBytes(text, dataset_->CodePages.ansi)));
}

// Answers the dataset's request for pending edits. It sets the value without posting, since the
// dataset is already being posted by someone else.
bool TMemoPanel::WriteIntoField() {
  TField* f = BoundField();
  if (!f || writing_ || editor_->isReadOnly() || !editor_->document()->isModified()) return false;
  TWriting guard(writing_);
  PutText(*f, editor_->toPlainText());
  editor_->document()->setModified(false);
  return true;
}

bool TMemoPanel::Commit() {
  TField* f = BoundField();
  // Nothing pending counts as success, so callers may commit at any time.
  if (!f || writing_ || editor_->isReadOnly() || !editor_->document()->isModified()) return true;
  // The text is taken first: going into edit state tells the controls to show the record.
  const QString text = editor_->toPlainText();
  try {
    TWriting guard(writing_);
    // If the cursor has moved on in browse state, it goes back first, so that the text lands in
    // the record it was typed for.
    if (dataset_->State() == TDataSetState::dsBrowse && dataset_->RecNo() != shown_recno_ &&
        shown_recno_ > 0)
      dataset_->SetRecNo(shown_recno_);
    dataset_->Edit();
    PutText(*f, text);
    editor_->document()->setModified(false);
    dataset_->Post();
  } catch (const EAbort&) {
    return false;  // refused silently: the record stays in edit state
  } catch (const std::exception& e) {
    try {
      dataset_->Cancel();
    } catch (const std::exception&) {
      // The message below already says the text was not saved.
    }
    // The guard ended with the try block, so this reload is not blocked. It replaces the rejected
    // text with the stored value.
    editor_->document()->setModified(false);
    Reload(true);
    emit EditFailed(UserMessage(e, lang_));
    return false;
  }
  return true;
}

void TMemoPanel::SetFormatted(bool on) {
  if (formatted_ == on) return;
  // Detached, switched and attached again: a pending plain edit is written first.
  Commit();
  // Set before setChecked, whose toggled signal calls this method again; the test at the top then
  // ends the second call.
  formatted_ = on;
  formatted_action_->setChecked(on);
  editor_->setAcceptRichText(false);
  Reload(true);
}

void TMemoPanel::ShowPopup(const QPoint& pos) {
  popup_->popup(editor_->viewport()->mapToGlobal(pos));
}

bool TMemoPanel::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the editor saves the text; the event itself is still passed on.
  if (watched == editor_ && event->type() == QEvent::FocusOut) Commit();
  return QGroupBox::eventFilter(watched, event);
}
