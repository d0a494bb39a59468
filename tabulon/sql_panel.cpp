/*
 * Provides the SQL panel: an editor that hands over the caret's line on Enter, and the routine
 * that runs it against the tables. RunCommand leads to RunSqlPanelCommand, which has the text
 * planned, opens source tables, confirms an overwrite, withdraws the target's window, executes and
 * opens the result. The order of these steps matters, since the connection folder depends on the
 * current table and the target must be closed while the command runs. Errors derived from
 * std::exception end in a message box, and the cursor is restored on every way out.
 */
#include "tabulon/sql_panel.h"

#include <Qsci/qscilexersql.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QTime>
#include <QToolButton>

#include "provider/fox_connection.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/table_window.h"
#include "tabulon/work_folder.h"

namespace {

// The context is fixed because free functions have no tr() of their own; it must match the one in
// the QT_TRANSLATE_NOOP marks, or the translations are not found.
QString Tr(const char* text) {
  return QCoreApplication::translate("TSqlPanel", text);
}

}  // namespace

// The SQL lexer with the command language's words: keywords (set 1, blue) and the
// functions (set 5).
class TSqlPanelLexer : public QsciLexerSQL {
 public:
  using QsciLexerSQL::QsciLexerSQL;
  // Replaces the base lexer's word lists. The words are in lower case because the lexer lowers the
  // text before it compares, and nullptr means that a set has no words.
  const char* keywords(int set) const override {
    switch (set) {
      case 1:
        return "select distinct from where group by having order asc desc as into table dbf "
               "cursor array insert values update set delete create alter add column rename "
               "to drop pack free top not null and or like in between is autoinc nextvalue "
               "step sum min max avg count cnt join inner left right full outer on union all";
      case 5:
        return "recno deleted str dtoc dtos ctod val empty date alltrim trim ltrim rtrim "
               "upper lower substr len iif";
      default:
        return nullptr;
    }
  }
};

TSqlPanelEditor::TSqlPanelEditor(QWidget* parent)
    : QsciScintilla(parent), lexer_(new TSqlPanelLexer(this)) {
  setObjectName(QStringLiteral("seQuery"));
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::Monospace);
  lexer_->setDefaultFont(font);
  lexer_->setFont(font);
  lexer_->setColor(Qt::blue, QsciLexerSQL::Keyword);
  lexer_->setColor(QColor(0x80, 0, 0x80), QsciLexerSQL::KeywordSet5);
  setLexer(lexer_);
  setUtf8(true);
  // Line ends typed here are a single "\n", the character that LastLine and appendPlainText look
  // for.
  setEolMode(EolUnix);
  for (int margin = 0; margin < 5; ++margin) setMarginWidth(margin, 0);
  setEdgeMode(EdgeNone);
  setAutoIndent(true);
  setIndentationsUseTabs(false);
  setTabIndents(true);
  setWrapMode(WrapNone);
  // The horizontal bar only when a line is wider than the view.
  SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
  // From a start width of 1, tracking widens the scroll range to the widest line displayed.
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
}

// Leaves the caret at the end of the last line, so that Enter right afterwards runs that line.
void TSqlPanelEditor::setPlainText(const QString& text) {
  setText(text);
  const int last = lines() - 1;
  setCursorPosition(last, static_cast<int>(this->text(last).size()));
  ensureCursorVisible();
}

// Adds a line break only where one is missing: "b" added to "a" or to "a" with a line end gives
// the same two lines, and an empty editor gets no blank first line.
void TSqlPanelEditor::appendPlainText(const QString& line) {
  const QString all = text();
  append(all.isEmpty() || all.endsWith(u'\n') ? line : u'\n' + line);
}

// The selection is first reduced to the caret, since replaceSelectedText would otherwise overwrite
// what the user has selected.
void TSqlPanelEditor::insertPlainText(const QString& text) {
  int line = 0, index = 0;
  getCursorPosition(&line, &index);
  setSelection(line, index, line, index);
  replaceSelectedText(text);
}

// One closing line end is ignored, so text ending in "b" and a line break gives "b"; with two line
// breaks at the end the last line is empty.
QString TSqlPanelEditor::LastLine() const {
  QString all = text();
  if (all.endsWith(u'\n')) all.chop(1);
  return all.section(u'\n', -1);
}

// The whole line counts, wherever the caret stands in it. The editor returns a line with its line
// end, which the trimming removes together with blanks and control characters.
QString TSqlPanelEditor::CaretCommand() const {
  int line = 0, index = 0;
  getCursorPosition(&line, &index);
  QString command = text(line);
  auto blank = [](QChar c) { return c.isSpace() || c.unicode() < 0x20; };
  while (!command.isEmpty() && blank(command.back())) command.chop(1);
  qsizetype start = 0;
  while (start < command.size() && blank(command[start])) ++start;
  return command.mid(start);
}

// Enter alone never reaches the base class, so it runs the line without breaking it; on a blank
// line it does nothing.
void TSqlPanelEditor::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // The keypad's Enter carries an extra modifier, which is masked out so that Ctrl works with
    // both keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
      // Ctrl+Enter breaks the line, as a command may be typed over two lines.
      SendScintilla(SCI_NEWLINE);
      event->accept();
      return;
    }
    event->accept();
    const QString command = CaretCommand();
    if (!command.isEmpty()) emit RunCommand(command);
    return;
  }
  if (key == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    // Below a command on the last line there is always an empty line to move to.
    if (line == lines() - 1 && !text(line).isEmpty()) append(QStringLiteral("\n"));
  }
  // Down reaches the base class after the line was added, so the caret can move into it. An empty
  // last line gets no further one, and repeated presses do not make the text grow.
  QsciScintilla::keyPressEvent(event);
}

namespace {

// The panel's caption bar: the bold caption and the button that hides the panel.
class TSqlPanelCaption : public QWidget {
 public:
  TSqlPanelCaption(QWidget* parent, QAction* toggle) : QWidget(parent) {
    setObjectName(QStringLiteral("panSQLCaption"));
    setFixedHeight(20);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    caption_ = new QLabel(this);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    layout->addWidget(caption_, 1);
    auto* hide = new QToolButton(this);
    hide->setObjectName(QStringLiteral("btnHideSQL"));
    hide->setAutoRaise(true);
    hide->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    hide->setFixedSize(18, 18);
    layout->addWidget(hide);
    // Hiding goes through the action, so its check mark and the code connected to it stay in step
    // with the panel. The check is needed because triggering an unchecked action would show the
    // panel instead.
    connect(hide, &QToolButton::clicked, toggle, [toggle] {
      if (toggle->isChecked()) toggle->trigger();
    });
    Retranslate();
  }

 protected:
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::LanguageChange) Retranslate();
    QWidget::changeEvent(event);
  }

 private:
  void Retranslate() { caption_->setText(Tr(QT_TRANSLATE_NOOP("TSqlPanel", " SQL Panel:"))); }
  QLabel* caption_;
};

// Compares the full names without regard to letter case and gives nullptr when no listed window
// shows the file.
TfrmTableForm* WindowOfFile(TfrmMain& main, const QString& file) {
  for (TfrmTableForm* w : main.TableWindows())
    if (w->FileName().compare(file, Qt::CaseInsensitive) == 0) return w;
  return nullptr;
}

// The window of the table a command changes: its table is closed and the window taken out
// of the program's list (hidden) before the command runs; it goes once the command has run
// and its result is open. Its going cleans the work folder of tables no window shows, which
// must not remove a work table (Query.dbf) that the command reads or has just written.
class TWithdrawnWindow {
 public:
  // Without a window nothing happens, so a command that changes no open table can use the class as
  // well. The table is closed even when the window turns out to have no frame.
  explicit TWithdrawnWindow(TfrmTableForm* window) : window_(window) {
    if (!window) return;
    window->CloseTable();
    sub_ = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    if (!sub_) return;
    sub_->setProperty("closed", true);
    sub_->hide();
  }
  // The window before its frame, as closing the frame does.
  ~TWithdrawnWindow() {
    // The QPointers become null if something else deletes the window or frame first, and deleting
    // null does nothing.
    delete window_.data();
    delete sub_.data();
  }
  TWithdrawnWindow(const TWithdrawnWindow&) = delete;
  TWithdrawnWindow& operator=(const TWithdrawnWindow&) = delete;

 private:
  QPointer<TfrmTableForm> window_;
  QPointer<QMdiSubWindow> sub_;
};

// Both folders end in "/", so a file name can be appended directly. Without a current table,
// current_folder is left as the context was created.
TSqlReferenceContext ContextOf(TfrmMain& main) {
  TSqlReferenceContext context;
  for (TfrmTableForm* w : main.TableWindows())
    context.windows.push_back({w->objectName(), w->FileName()});
  if (TfrmTableForm* current = main.CurrentTable())
    context.current_folder = QFileInfo(current->FileName()).absolutePath() + u'/';
  context.work_folder = main.WorkFolder().Path();
  if (!context.work_folder.endsWith(u'/')) context.work_folder += u'/';
  return context;
}

// The texts differ in their placeholders: Create has none and Pack has only %2, which the caller
// has to allow for.
QString VerbMessage(TSqlVerb verb) {
  switch (verb) {
    case TSqlVerb::Select:
      return Tr(QT_TRANSLATE_NOOP("TSqlPanel", "Selected %1 record(s) in %2 second(s)"));
    case TSqlVerb::Update:
      return Tr(QT_TRANSLATE_NOOP("TSqlPanel", "Updated %1 record(s) in %2 second(s)"));
    case TSqlVerb::Alter:
      return Tr(QT_TRANSLATE_NOOP("TSqlPanel", "Altered %1 record(s) in %2 second(s)"));
    case TSqlVerb::Create:
      return Tr(QT_TRANSLATE_NOOP("TSqlPanel", "The table was created"));
    case TSqlVerb::Delete:
      return Tr(QT_TRANSLATE_NOOP("TSqlPanel", "Deleted %1 record(s) in %2 second(s)"));
    case TSqlVerb::Insert:
      return Tr(QT_TRANSLATE_NOOP("TSqlPanel", "Added %1 record(s) in %2 second(s)"));
    case TSqlVerb::Pack:
      return Tr(QT_TRANSLATE_NOOP("TSqlPanel", "The table was packed in %2 second(s)"));
    case TSqlVerb::None:
      break;
  }
  return QString();
}

}  // namespace

// Whole seconds are used, the rest is cut off. A select of 59,999 ms shows "59", one of 75,000 ms
// "1:15" and one of 3,725 s "62:05", as its minutes are not split into hours. Other commands show
// hours too: 3,725 s gives "1:02:05".
QString SqlPanelStatusText(TSqlVerb verb, int records, qint64 milliseconds) {
  const qint64 seconds = milliseconds / 1000;
  QString time;
  if (verb == TSqlVerb::Select && seconds < 60)
    time = QString::number(seconds);
  else if (verb == TSqlVerb::Select)
    time = QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
  else
    time = QStringLiteral("%1:%2:%3")
               .arg(seconds / 3600)
               .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
               .arg(seconds % 60, 2, 10, QChar(u'0'));
  QString text = VerbMessage(verb);
  // arg() fills the lowest placeholder present, so without this test the record count would land
  // in the %2 of the Pack text, where the time belongs.
  if (text.contains(QStringLiteral("%1"))) text = text.arg(records);
  if (text.contains(QStringLiteral("%2"))) text = text.arg(time);
  return text;
}

// The folder is quoted so that a semicolon in it does not end the Data Source value. A name
// containing a double quote gets single quotes around it.
QString SqlPanelConnectionText(const QString& folder) {
  QString source = folder;
  if (!source.contains(u'"'))
    source = u'"' + source + u'"';
  else if (!source.contains(u'\''))
    source = u'\'' + source + u'\'';
  return QStringLiteral(
             "Provider=VFPOLEDB.1;Data Source=%1;Password=\"\";Collating Sequence=MACHINE")
      .arg(source);
}

void RunSqlPanelCommand(TfrmMain& main, const QString& command) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Declared outside the try block, so its destructor runs after an early return, a normal end or
  // a handled error alike.
  struct TRestore {
    TfrmMain& main;
    ~TRestore() {
      QApplication::restoreOverrideCursor();
      main.FlashUntilForeground();
    }
  } restore{main};
  try {
    const TSqlCommandPlan plan = PlanSqlCommand(command, ContextOf(main));
    if (plan.verb == TSqlVerb::None) return;
    // Source tables that no window shows are opened first, if their file exists; handling events
    // after each lets the new window appear before the command takes over the thread.
    for (const QString& source : plan.sources)
      if (!WindowOfFile(main, source) && QFileInfo::exists(source)) {
        main.OpenTableFile(source);
        QCoreApplication::processEvents();
      }
    // The question comes before any window is withdrawn, so a refusal leaves the target's table
    // open.
    if (plan.ask_overwrite && QFileInfo::exists(plan.target) &&
        !ShowMessage(&main, TMessageKind::mkConfirmation,
                     Tr(QT_TRANSLATE_NOOP("TSqlPanel", "File %1 already exists. Overwrite it?"))
                         .arg(plan.target)))
      return;
    // Worked out after the sources were opened and before the target's window is withdrawn, since
    // either can affect which table is current. The current table's folder comes first, then the
    // target's, then the work folder.
    const QString folder = main.CurrentTable()
                               ? QFileInfo(main.CurrentTable()->FileName()).absolutePath()
                           : plan.target.isEmpty() ? main.WorkFolder().Path()
                                                   : QFileInfo(plan.target).absolutePath();
    TFoxConnection connection(SqlPanelConnectionText(folder).toStdString());
    TFoxCommand query(connection);
    query.CommandText = plan.text.toStdString();
    QElapsedTimer timer;
    timer.start();
    // Destroyed before the query and connection, being declared after them, and also when Execute
    // throws. The timer already runs, so closing the old table and opening the result count in the
    // time shown.
    TWithdrawnWindow closed(plan.target.isEmpty() ? nullptr : WindowOfFile(main, plan.target));
    main.SetStatusText(Tr(QT_TRANSLATE_NOOP("TSqlPanel", "Executing a query, please wait...")));
    TSqlPanelEditor* editor = main.SqlEditor();
    // A command typed on the last line is already there and is not repeated; one run from
    // elsewhere is added. This happens before Execute, so a failing command stays in the editor
    // too.
    if (editor->LastLine() != plan.text) editor->appendPlainText(plan.text);
    const int records = query.Execute();
    if (!plan.target.isEmpty() && QFileInfo::exists(plan.target)) main.OpenTableFile(plan.target);
    // Taken before pending events are handled, so their work does not count.
    const qint64 elapsed = timer.elapsed();
    QCoreApplication::processEvents();
    main.SetStatusText(SqlPanelStatusText(plan.verb, records, elapsed));
  } catch (const std::exception& e) {
    ShowMessage(&main, TMessageKind::mkError, QString::fromUtf8(e.what()));
  }
}

// Replaces the dock's title bar with the panel's own caption and connects the editor and the two
// actions. It needs the dock, editor and actions to exist already.
void TfrmMain::ConnectSqlPanelActions() {
  dkSQL_->setTitleBarWidget(new TSqlPanelCaption(dkSQL_, Action("miSQLPan")));
  connect(seQuery_, &TSqlPanelEditor::RunCommand, this,
          [this](const QString& command) { RunSqlPanelCommand(*this, command); });
  connect(Action("acInsertFilename"), &QAction::triggered, this, [this] {
    if (!current_) return;
    try {
      seQuery_->insertPlainText(QuoteFoxName(current_->FileName()));
    } catch (const std::exception& e) {
      ShowMessage(this, TMessageKind::mkError, QString::fromUtf8(e.what()));
    }
  });
  // triggered comes from the user or trigger(), not from setChecked(), so code that only sets the
  // check mark must show or hide the dock itself.
  connect(Action("miSQLPan"), &QAction::triggered, this, [this](bool checked) {
    dkSQL_->setVisible(checked);
    UpdateActionStates();
  });
}
