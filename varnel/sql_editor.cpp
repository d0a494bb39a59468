/*
 * Runs an SQL editor with completion lists. Each key press arrives in keyPressEvent, which offers
 * it to ListKey while a list is visible and otherwise opens a list, emits a request or hands the
 * key to Scintilla. The three functions that show a list collect its items and pass them to
 * OpenList, which records in list_start_ where the word being completed begins. ListKey narrows
 * the list from that position, and Complete replaces the text from there to the caret. Positions
 * exchanged with Scintilla are UTF-8 byte offsets while QString work counts characters, so the two
 * must not be mixed.
 */
#include "varnel/sql_editor.h"

#include <Qsci/qscilexersql.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>

#include "varnel/sql_texts.h"

// The SQL lexer with the keyword sets of this engine: 1 keywords, 5 function names, 6 the
// folder's table names.
class TSqlEditorLexer : public QsciLexerSQL {
 public:
  using QsciLexerSQL::QsciLexerSQL;
  // The returned pointers stay valid because the words live in the two string members. After a
  // change to tables_ the list has to be sent to Scintilla again, as SetTableNames does.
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

namespace {

// Characters that end a word for the lists (besides line breaks).
bool EndsWord(QChar c) {
  return QStringLiteral("()[]. \t\r\n").contains(c);
}

// A character of a bare name in a statement.
bool NameChar(QChar c) {
  return c.isLetterOrNumber() || c == '_' || c == '$' || c == '#' || c == '@';
}

// Keeps keywords from passing as aliases: in "From people Where" the word after the table is not
// its alias.
bool IsKeyword(const QString& word) {
  static const QStringList kWords =
      QString::fromLatin1(SqlKeywordWords()).split(' ', Qt::SkipEmptyParts);
  return kWords.contains(word, Qt::CaseInsensitive);
}

}  // namespace

TSqlEditor::TSqlEditor(QWidget* parent)
    : QsciScintilla(parent),
      lexer_(new TSqlEditorLexer(this)),
      list_(new TSqlCompletionList(this)),
      templates_(new QMenu(this)) {
  // Courier New of 13 pixels (a monospace face where it is missing); the editor's styles
  // take point sizes.
  QFont font("Courier New", 10);
  font.setStyleHint(QFont::Monospace);
  lexer_->setDefaultFont(font);
  lexer_->setFont(font);
  lexer_->setColor(QColor(0, 0xC6, 0), QsciLexerSQL::Keyword);
  lexer_->setColor(QColor(0xFF, 0, 0xFF), QsciLexerSQL::KeywordSet5);
  lexer_->setColor(QColor(0, 0, 0xFF), QsciLexerSQL::KeywordSet6);
  // setLexer reads the keyword sets while tables_ is still empty; later table names reach the
  // editor through SetTableNames.
  setLexer(lexer_);
  setUtf8(true);
  setEolMode(EolUnix);
  setMarginWidth(1, 0);
  setWrapMode(WrapNone);
  list_->hide();
  connect(list_, &TSqlCompletionList::Chosen, this, &TSqlEditor::Complete);
  // Built once, in the order of SqlFunctionEntries; ShowFunctionList pairs line and entry by
  // index.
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
    // The SQL lexer lower-cases a word before looking it up, so the list must be lower case too.
    words += n.toLower().toStdString();
  }
  lexer_->tables_ = words;
  // Scintilla numbers its keyword sets from 0, so 5 here is the set that the lexer class calls 6.
  SendScintilla(SCI_SETKEYWORDS, 5UL, lexer_->tables_.c_str());
  recolor();
}

// Scans left from the caret on its own line. With the caret after "From peo" the result is "peo";
// after a blank it is empty and start is the caret itself. The start is given as a byte position,
// ready for OpenList.
QString TSqlEditor::WordBeforeCaret(int& start) {
  int line = 0, index = 0;
  getCursorPosition(&line, &index);
  const QString before = text(line).left(index);
  int i = static_cast<int>(before.size());
  while (i > 0 && !EndsWord(before[i - 1])) --i;
  start = static_cast<int>(positionFromLineIndex(line, i));
  return before.mid(i);
}

void TSqlEditor::OpenList(int id, std::vector<TCompletionItem> items, int start) {
  list_start_ = start;
  const int end = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
  const QByteArray bytes = text().toUtf8();
  const QString typed =
      QString::fromUtf8(bytes.mid(start, std::max(0, end - start)));  // positions are bytes
  // The list hangs one text line below the start of the word, not below the caret, so its place
  // does not depend on how much is already typed.
  const int x =
      static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(start)));
  const int y =
      static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(start)));
  const int line_height = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL));
  list_->Open(id, std::move(items), typed, viewport()->mapToGlobal(QPoint(x, y + line_height)));
}

void TSqlEditor::ShowTableList() {
  int start = 0;
  WordBeforeCaret(start);
  std::vector<TCompletionItem> items;
  // A name with blanks is inserted in brackets but matched without them, so typing "my" finds "[my
  // table]".
  for (const QString& t : tables_)
    items.push_back({t, 0, 0, t.contains(' ') ? '[' + t + ']' : t, t});
  OpenList(kTableListId, std::move(items), start);
}

void TSqlEditor::ShowFunctionList() {
  int start = 0;
  WordBeforeCaret(start);
  std::vector<TCompletionItem> items;
  const auto& entries = SqlFunctionEntries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const QString name = QString::fromLatin1(SqlFunctionName(entries[i]));
    items.push_back({function_lines_[static_cast<qsizetype>(i)], 9, static_cast<int>(name.size()),
                     QString::fromLatin1(entries[i].insert), name});  // after "function "
  }
  OpenList(kFunctionListId, std::move(items), start);
}

// An exact table name wins over an alias. Otherwise the statement is cut into tokens and each
// table token is checked for an alias after it: "From people p" gives From, people and p, so the
// name p leads to people. The scan covers the whole text, and the first match wins.
QString TSqlEditor::TableOfName(const QString& name) const {
  for (const QString& t : tables_)
    if (t.compare(name, Qt::CaseInsensitive) == 0) return t;
  // The statement's words: [bracketed names], bare names and single other characters.
  static const QRegularExpression kToken(QStringLiteral("\\[[^\\]]*\\]|[\\w$#@]+|'[^']*'|\\S"));
  QStringList tokens;
  for (auto it = kToken.globalMatch(text()); it.hasNext();) tokens << it.next().captured();
  const auto table_of = [this](QString token) {
    if (token.startsWith('[') && token.endsWith(']')) token = token.mid(1, token.size() - 2);
    for (const QString& t : tables_)
      if (t.compare(token, Qt::CaseInsensitive) == 0) return t;
    return QString();
  };
  const auto bare = [](const QString& token) {
    return !token.isEmpty() && NameChar(token[0]) && !IsKeyword(token);
  };
  // A table followed by its alias, with or without AS.
  for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
    const QString table = table_of(tokens[i]);
    if (table.isEmpty()) continue;
    qsizetype a = i + 1;
    // An AS at the very end moves the index past the last token, which the next condition tests
    // before it reads one.
    if (tokens[a].compare("as", Qt::CaseInsensitive) == 0) ++a;
    if (a < tokens.size() && bare(tokens[a]) && tokens[a].compare(name, Qt::CaseInsensitive) == 0)
      return table;
  }
  return QString();
}

void TSqlEditor::ShowFieldList() {
  int line = 0, index = 0;
  getCursorPosition(&line, &index);
  const QString before = this->text(line).left(index);
  if (!before.endsWith('.') || !FieldNames) return;
  // The name before the ".": [a name with blanks] or a bare name.
  qsizetype i = before.size() - 1;
  QString name;
  if (i > 0 && before[i - 1] == ']') {
    const qsizetype open = before.lastIndexOf('[', i - 1);
    if (open < 0) return;
    // For "[my table]." the dot is at 10 and the opening bracket at 0, so the 8 characters from 1
    // on are taken.
    name = before.mid(open + 1, i - 1 - open - 1);
  } else {
    qsizetype b = i;
    while (b > 0 && NameChar(before[b - 1])) --b;
    name = before.mid(b, i - b);
  }
  if (name.isEmpty()) return;
  const QString table = TableOfName(name);
  if (table.isEmpty()) return;
  std::vector<TCompletionItem> items;
  for (const QString& f : FieldNames(table)) items.push_back({f, 0, 0, f, f});
  if (items.empty()) return;
  OpenList(kFieldListId, std::move(items), static_cast<int>(SendScintilla(SCI_GETCURRENTPOS)));
}

void TSqlEditor::Complete() {
  const TCompletionItem* item = list_->Current();
  if (!item) {
    list_->hide();
    return;
  }
  const QString insert = item->insert;
  list_->hide();
  const int end = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
  // Only the text up to the caret is replaced; what follows it stays.
  SendScintilla(SCI_SETSEL, static_cast<unsigned long>(list_start_), static_cast<long>(end));
  replaceSelectedText(insert);
}

// The order of the tests matters: selection keys, accepting keys, Escape, word ends, then keys
// that close the list, and what is left counts as typing. True means the key is used up; false
// lets keyPressEvent carry on with it.
bool TSqlEditor::ListKey(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (mods == Qt::NoModifier && list_->MoveBy(key)) return true;
  if (mods == Qt::NoModifier &&
      (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab)) {
    Complete();
    return true;
  }
  if (key == Qt::Key_Escape) {
    list_->hide();
    return true;
  }
  const QString typed = event->text();
  // A word's end takes the chosen item, then goes in itself.
  if (typed.size() == 1 && EndsWord(typed[0]) && typed[0] != '\t') {
    Complete();
    // False lets the character itself be typed after the completed text. A dot after a chosen
    // table thus goes on to ShowFieldList, which can open the field list at once.
    return false;
  }
  if (key == Qt::Key_Left || key == Qt::Key_Right || (mods & ~Qt::ShiftModifier)) {
    list_->hide();
    return false;
  }
  // Typing (or erasing) narrows the list to the word typed so far.
  QsciScintilla::keyPressEvent(event);
  // The key has already changed the text, so the caret is read only now. Erasing past the start of
  // the word puts it below list_start_ and ends the completion.
  const int end = static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
  if (end < list_start_) {
    list_->hide();
    return true;
  }
  const QByteArray bytes = text().toUtf8();
  const QString word = QString::fromUtf8(bytes.mid(list_start_, end - list_start_));
  if (!word.isEmpty() && EndsWord(word.back())) {
    list_->hide();
    return true;
  }
  list_->Narrow(word);
  return true;
}

void TSqlEditor::ApplyTemplate(int index) {
  const TSqlTemplate& t = SqlTemplates().at(static_cast<size_t>(index));
  setText(QString::fromLatin1(t.text));
  // Template offsets count characters, which equal bytes here because the template texts are plain
  // ASCII.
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
  // Tested ahead of the list, so Ctrl+Enter runs the statement as it stands and does not insert
  // the selected item.
  if (ctrl && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    list_->hide();
    emit RunRequested();
    return;
  }
  // Ctrl+Space and Ctrl+F bypass ListKey even with a list open, so one list can be swapped for the
  // other.
  const bool listed = list_->isVisible();
  if (listed && !(ctrl && (event->key() == Qt::Key_Space || event->key() == Qt::Key_F)) &&
      ListKey(event)) {
    event->accept();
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
  // The base class has handled the key by now, which ShowFieldList needs: it looks for the dot in
  // the text before the caret.
  if (event->text() == ".") ShowFieldList();
}

void TSqlEditor::focusOutEvent(QFocusEvent* event) {
  // A window system may make the list the active window; it passes its keys back here.
  if (QApplication::activeWindow() != list_) list_->hide();
  QsciScintilla::focusOutEvent(event);
}

void TSqlEditor::mousePressEvent(QMouseEvent* event) {
  list_->hide();
  QsciScintilla::mousePressEvent(event);
}

void TSqlEditor::contextMenuEvent(QContextMenuEvent* event) {
  // The base class is not called, so this menu takes the place of the editor's standard one.
  templates_->exec(event->globalPos());
}
