// The SQL panel of the main window: its editor `seQuery` (FoxPro keywords in blue, Courier
// New 10, no margins), which runs the line under the caret on Enter, and RunSqlPanelCommand,
// which sends a typed command to the command layer: table references made full file names
// (sql_references.h), a SELECT without target written to Query.dbf in the work folder, its
// source tables opened, the window of the table the command changes closed before and
// opened again after, and the count and time in the status bar.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QString>

#include "tabulon/sql_references.h"

class TfrmMain;
class TSqlPanelLexer;

class TSqlPanelEditor : public QsciScintilla {
  Q_OBJECT

 public:
  explicit TSqlPanelEditor(QWidget* parent = nullptr);

  // The editor's lines as plain text (the log "Tabulon.log" is this text).
  QString toPlainText() const { return text(); }
  // Replaces the text; the caret goes to its end, which is scrolled into view.
  void setPlainText(const QString& text);
  // Adds `line` as a new last line (the commands that run, the structure editor's).
  void appendPlainText(const QString& line);
  // Inserts `text` at the caret (no selection is replaced); the caret moves behind it.
  void insertPlainText(const QString& text);
  QString LastLine() const;
  // The caret's line without leading and trailing blanks and control characters.
  QString CaretCommand() const;

 signals:
  void RunCommand(const QString& command);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TSqlPanelLexer* lexer_;
};

// Runs one command of the panel in `main` (the verbs SELECT, UPDATE, ALTER, CREATE, DELETE,
// INSERT and PACK; anything else does nothing). Failures are shown, never thrown.
void RunSqlPanelCommand(TfrmMain& main, const QString& command);

// The status text after a command: the verb's message with the count and the time
// (SELECT in whole seconds below a minute, otherwise minutes and seconds; the others as
// hours, minutes and seconds).
QString SqlPanelStatusText(TSqlVerb verb, int records, qint64 milliseconds);

// The connection text of the panel's commands, the folder quoted for the connection text.
QString SqlPanelConnectionText(const QString& folder);
