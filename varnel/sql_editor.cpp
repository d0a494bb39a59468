#include "varnel/sql_editor.h"

#include <Qsci/qscilexersql.h>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "varnel/sql_texts.h"

// The SQL lexer with the keyword sets of this engine: 1 keywords, 5 function names, 6 the
// folder's table names.
class TSqlEditorLexer : public QsciLexerSQL {
 public:
  using QsciLexerSQL::QsciLexerSQL;
  const char* keywords(int set) const override {
    switch (set) {
      case 1:
        return SqlKeywordWords();
      case 5:
        return functions_.c_str();
      case 6:
        return tables_.c_str();
      default:
        return nullptr;
    }
  }
  std::string functions_ = SqlFunctionWords();
  std::string tables_;
};

TSqlEditor::TSqlEditor(QWidget* parent)
    : QsciScintilla(parent), lexer_(new TSqlEditorLexer(this)), templates_(new QMenu(this)) {
  // Courier New of 13 pixels (a monospace face where it is missing); the editor's styles
  // take point sizes.
  QFont font("Courier New", 10);
  font.setStyleHint(QFont::Monospace);
  lexer_->setDefaultFont(font);
  lexer_->setFont(font);
  lexer_->setColor(QColor(0, 0xC6, 0), QsciLexerSQL::Keyword);
  lexer_->setColor(QColor(0xFF, 0, 0xFF), QsciLexerSQL::KeywordSet5);
  lexer_->setColor(QColor(0, 0, 0xFF), QsciLexerSQL::KeywordSet6);
  setLexer(lexer_);
  setUtf8(true);
  setEolMode(EolUnix);
  setMarginWidth(1, 0);
  setWrapMode(WrapNone);
  setAutoCompletionFillupsEnabled(true);
  setAutoCompletionFillups("()[]. ");
  SendScintilla(SCI_AUTOCSETIGNORECASE, 1);
  connect(this, &QsciScintilla::userListActivated, this, &TSqlEditor::ListChosen);
  for (const TSqlFunctionEntry& e : SqlFunctionEntries())
    function_lines_ << QString::fromStdString(SqlFunctionLine(e));
  const auto& items = SqlTemplates();
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    connect(templates_->addAction(QString::fromLatin1(items[static_cast<size_t>(i)].item)),
            &QAction::triggered, this, [this, i] { ApplyTemplate(i); });
}

void TSqlEditor::SetTableNames(const QStringList& names) {
  tables_ = names;
  std::string words;
  for (const QString& n : names) {
    if (n.contains(' ')) continue;  // only [bracketed], never one word
    if (!words.empty()) words += ' ';
    words += n.toLower().toStdString();
  }
  lexer_->tables_ = words;
  SendScintilla(SCI_SETKEYWORDS, 5UL, lexer_->tables_.c_str());
  recolor();
}

QString TSqlEditor::WordBeforeCaret(int& start) {
  int line = 0, index = 0;
  getCursorPosition(&line, &index);
  const QString before = text(line).left(index);
  int i = static_cast<int>(before.size());
  while (i > 0 && !QStringLiteral("()[]. \t\r\n").contains(before[i - 1])) --i;
  start = static_cast<int>(positionFromLineIndex(line, i));
  return before.mid(i);
}

void TSqlEditor::ShowTableList() {
  int start = 0;
  const QString word = WordBeforeCaret(start);
  QStringList shown;
  for (const QString& t : tables_)
    if (t.startsWith(word, Qt::CaseInsensitive)) shown << t;
  showUserList(kTableListId, shown.isEmpty() ? tables_ : shown);
}

void TSqlEditor::ShowFunctionList() {
  int start = 0;
  const QString word = WordBeforeCaret(start);
  QStringList shown;
  for (const QString& line : function_lines_)
    if (line.mid(9).startsWith(word, Qt::CaseInsensitive)) shown << line;  // after "function "
  showUserList(kFunctionListId, shown.isEmpty() ? function_lines_ : shown);
}

void TSqlEditor::ListChosen(int id, const QString& chosen) {
  QString insert = chosen;
  if (id == kFunctionListId) {
    const qsizetype i = function_lines_.indexOf(chosen);
    if (i < 0) return;
    insert = QString::fromLatin1(SqlFunctionEntries()[static_cast<size_t>(i)].insert);
  } else if (insert.contains(' ')) {
    insert = '[' + insert + ']';
  }
  int start = 0;
  WordBeforeCaret(start);
  const int end = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
  SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), static_cast<long>(end));
  replaceSelectedText(insert);
}

void TSqlEditor::ApplyTemplate(int index) {
  const TSqlTemplate& t = SqlTemplates().at(static_cast<size_t>(index));
  setText(QString::fromLatin1(t.text));
  const long pos = t.caret < 0 ? static_cast<long>(SendScintilla(SCI_GETLENGTH)) : t.caret;
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(pos));
  setFocus();
}

void TSqlEditor::SelectAt(int line, int column, int length) {
  const long start =
      static_cast<long>(SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1))) +
      column;
  SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), start + length);
  setFocus();
}

int TSqlEditor::StyleAt(int position) {
  return static_cast<int>(SendScintilla(SCI_GETSTYLEAT, static_cast<unsigned long>(position)));
}

void TSqlEditor::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  if (ctrl && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    emit RunRequested();
    return;
  }
  if (ctrl && event->key() == Qt::Key_Space) {
    event->accept();
    ShowTableList();
    return;
  }
  if (ctrl && event->key() == Qt::Key_F) {
    event->accept();
    ShowFunctionList();
    return;
  }
  if (event->key() == Qt::Key_F1 && !(event->modifiers() & ~Qt::KeypadModifier)) {
    event->accept();
    emit HelpRequested();
    return;
  }
  QsciScintilla::keyPressEvent(event);
}

void TSqlEditor::contextMenuEvent(QContextMenuEvent* event) {
  templates_->exec(event->globalPos());
}
