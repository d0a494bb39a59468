// TSqlEditor: the SQL window's editor. SQL colouring (keywords green, the program's and the
// engine's function names fuchsia, the folder's table names blue), the table list on
// Ctrl+Space, the function list on Ctrl+F (names in bold), the field list of a table after
// its name or alias and ".", Ctrl+Enter to run, F1 for the key help, and the statement
// templates in its popup menu.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QStringList>
#include <functional>
#include <vector>

#include "varnel/sql_completion.h"

class QMenu;
class TSqlEditorLexer;

class TSqlEditor : public QsciScintilla {
  Q_OBJECT

 public:
  static constexpr int kTableListId = 1;
  static constexpr int kFunctionListId = 2;
  static constexpr int kFieldListId = 3;

  explicit TSqlEditor(QWidget* parent = nullptr);

  // The aliases coloured and offered by the table list.
  void SetTableNames(const QStringList& names);
  const QStringList& TableNames() const { return tables_; }
  void ShowTableList();
  void ShowFunctionList();
  // The fields of the table named before the "." just typed (a folder table's name, or an
  // alias the statement gives one); nothing when the name is neither.
  void ShowFieldList();
  // The list open now (hidden when none is).
  TSqlCompletionList& CompletionList() const { return *list_; }
  // The field names of a folder table (given by the window).
  std::function<QStringList(const QString& table)> FieldNames;
  // The folder table a name before "." stands for: the table itself, or the table the
  // statement's text gives that alias ("FROM people p", "JOIN [my table] AS m"); "" when
  // none.
  QString TableOfName(const QString& name) const;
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
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // The word before the caret (up to one of "()[]. " or a line break) and where it starts.
  QString WordBeforeCaret(int& start);
  // Opens the list for the word that starts at `start`.
  void OpenList(int id, std::vector<TCompletionItem> items, int start);
  // Puts the chosen item in place of the typed word and closes the list.
  void Complete();
  // Handles a key while a list is open; false when the editor takes it as usual.
  bool ListKey(QKeyEvent* event);

  TSqlEditorLexer* lexer_;
  TSqlCompletionList* list_;
  int list_start_ = 0;  // where the word the list completes starts
  QMenu* templates_;
  QStringList tables_;
  QStringList function_lines_;
};
