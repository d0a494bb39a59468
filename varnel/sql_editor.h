// TSqlEditor: the SQL window's editor. SQL colouring (keywords green, the program's and the
// engine's function names fuchsia, the folder's table names blue), the table list on
// Ctrl+Space, the function list on Ctrl+F, Ctrl+Enter to run, F1 for the key help, and the
// statement templates in its popup menu.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QStringList>

class QMenu;
class TSqlEditorLexer;

class TSqlEditor : public QsciScintilla {
  Q_OBJECT

 public:
  static constexpr int kTableListId = 1;
  static constexpr int kFunctionListId = 2;

  explicit TSqlEditor(QWidget* parent = nullptr);

  // The aliases coloured and offered by the table list.
  void SetTableNames(const QStringList& names);
  const QStringList& TableNames() const { return tables_; }
  void ShowTableList();
  void ShowFunctionList();
  // Replaces the text by the template's and puts the caret at its position.
  void ApplyTemplate(int index);
  QMenu* TemplateMenu() const { return templates_; }
  // Selects `length` bytes from column `column` (0-based) of line `line` (1-based).
  void SelectAt(int line, int column, int length);
  // The style the lexer gave the character at `position` (for the tests).
  int StyleAt(int position);

 signals:
  void RunRequested();
  void HelpRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // The word before the caret (up to one of "()[]. " or a line break) and where it starts.
  QString WordBeforeCaret(int& start);
  void ListChosen(int id, const QString& text);

  TSqlEditorLexer* lexer_;
  QMenu* templates_;
  QStringList tables_;
  QStringList function_lines_;
};
