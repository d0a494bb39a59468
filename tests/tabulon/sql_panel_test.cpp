// The SQL panel in the running main window: each verb typed into the editor and run with
// Enter against open tables, the windows closed before and opened after, the result
// windows, the overwrite question, the status texts, the editor's keys and the log.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "provider/fox_connection.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/sql_panel.h"
#include "tabulon/table_window.h"
#include "tabulon/work_folder.h"
#include "tests/tabulon/main_window_fixture.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// Sends typed commands through the editor and checks the windows, messages, status text and files
// they leave behind. SetUp switches the panel on and takes its editor, Run appends a line and
// presses Enter on it, and the tests then look windows up by object name, because a command may
// destroy a window and open another under the same name. QPointer is used where a test has to see
// that the old window is gone. `messages` collects texts until a test clears it, and `confirm`
// holds the answer to the overwrite question. Two tests at the end need no main window and check
// plain text functions.
class SqlPanelTest : public TabulonMainTest {
 protected:
  // The base SetUp goes first because `main` is used right after it. Triggering the action flips
  // the panel, so this counts on the panel being off in a new main window.
  void SetUp() override {
    TabulonMainTest::SetUp();
    main->Action("miSQLPan")->trigger();
    editor = main->SqlEditor();
  }
  // Types `line` as the editor's new last line and presses Enter on it.
  void Run(const QString& line) {
    editor->appendPlainText(line);
    // Enter runs the line that holds the caret, so the caret has to be moved to the appended line
    // first. The column does not matter, and 0 is valid even for an empty line.
    editor->setCursorPosition(editor->lines() - 1, 0);
    QTest::keyClick(editor, Qt::Key_Return);
  }
  // The match is exact, letter case included, so the result window is found as "Query" and not as
  // "query". Returns null when no window has the name, which tests use to show that nothing was
  // opened.
  TfrmTableForm* Window(const QString& name) const {
    for (TfrmTableForm* w : main->TableWindows())
      if (w->objectName() == name) return w;
    return nullptr;
  }
  QStringList Names() const {
    QStringList names;
    for (TfrmTableForm* w : main->TableWindows()) names << w->objectName();
    return names;
  }
  // Three records with QTY 1, 2 and 3. The record counts and quantity lists expected in the tests
  // that call this follow from these values.
  TfrmTableForm* OpenCustomers() {
    return main->OpenTableFile(tables.Table("customers", {"('a', 1)", "('b', 2)", "('c', 3)"}));
  }
  // The pattern is anchored at both ends, so it must cover the whole status text. Parentheses in
  // "record(s)" need escaping, and \d takes the place of the running time, which differs from run
  // to run.
  void ExpectStatus(const char* pattern) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1$").arg(QLatin1String(pattern)))
                    .match(main->StatusText())
                    .hasMatch())
        << main->StatusText().toStdString();
  }
  // Walks the window's own table and so leaves its cursor at the end. Records marked as deleted
  // are still listed: after the delete step in ChangingVerbsCloseTheTableAndShowItAgain the list
  // keeps its four values until the pack.
  static QList<int> Quantities(TfrmTableForm* w) {
    QList<int> out;
    TFoxTable& t = w->Table();
    for (t.First(); !t.Eof(); t.Next()) out << t.FieldByName("QTY")->AsInteger();
    return out;
  }

  TSqlPanelEditor* editor = nullptr;
};

TEST_F(SqlPanelTest, SelectWritesQueryInTheWorkFolderAndReplacesItsWindow) {
  const QString customers = OpenCustomers()->FileName();
  Run("select name from customers where qty >= 2");
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  EXPECT_EQ(Names(), (QStringList{"customers", "Query"}));
  QPointer<TfrmTableForm> query = Window("Query");
  ASSERT_TRUE(query);
  EXPECT_EQ(query->FileName(), main->WorkFolder().Path() + "Query.dbf");
  EXPECT_EQ(query->Table().RecordCount(), 2);
  EXPECT_EQ(main->CurrentTable(), query.data());
  ExpectStatus("Selected 2 record\\(s\\) in \\d+ second\\(s\\)");
  const QString rewritten = "select name from \"" + customers + "\" where qty >= 2 INTO DBF \"" +
                            main->WorkFolder().Path() + "Query.dbf\"";
  // The rewritten command is added below the typed one, so the last line is now a complete command
  // with full file names that can be run again.
  EXPECT_EQ(editor->LastLine(), rewritten);

  // The typed command again: the window Query is closed first and the new result shown,
  // without a question.
  const QString typed = QStringLiteral("select name from customers where qty >= 2");
  Run(typed);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  // A null QPointer proves that the first Query window was destroyed and not just refilled.
  EXPECT_TRUE(query.isNull());
  EXPECT_EQ(Names(), (QStringList{"customers", "Query"}));
  query = Window("Query");
  // The logged line names its target: it runs after the question, and is not added again.
  editor->setCursorPosition(editor->lines() - 1, 3);
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(messages, QStringList{"File " + main->WorkFolder().Path() +
                                  "Query.dbf already exists. Overwrite it?"});
  EXPECT_TRUE(query.isNull());
  EXPECT_EQ(Names(), (QStringList{"customers", "Query"}));
  // Three runs leave four lines: each of the two typed runs adds its own line and the rewritten
  // one, while running the logged line adds nothing.
  EXPECT_TRUE(
      editor->toPlainText().endsWith(typed + '\n' + rewritten + '\n' + typed + '\n' + rewritten));
}

// Query.dbf is both source and target of the second select. It holds 2 and 3 from the first, and
// only 3 passes the new condition; if the file were replaced before it was read, the list would
// come out empty.
TEST_F(SqlPanelTest, AQueryOfTheQueryWindowReadsItBeforeItIsReplaced) {
  OpenCustomers();
  Run("select * from customers where qty >= 2");
  ASSERT_TRUE(Window("Query"));
  Run("select * from query where qty = 3");
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  ASSERT_TRUE(Window("Query"));
  EXPECT_EQ(Quantities(Window("Query")), QList<int>{3});
  // "query" finds the window "Query" whatever the letter case, so the update reaches the file in
  // the work folder although customers lies elsewhere.
  Run("update query set qty = 4");
  ASSERT_TRUE(Window("Query"));
  EXPECT_EQ(Quantities(Window("Query")), QList<int>{4});
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(SqlPanelTest, SelectOpensItsSourcesAndAsksBeforeOverwritingANamedTarget) {
  const QString customers = tables.Table("customers", {"('a', 1)", "('b', 2)"});
  const QString orders = tables.Path("my \"orders\".dbf");
  // The path holds blanks and double quotes, so it goes between single quotes. It is a full path,
  // which makes the folder "/" given here irrelevant.
  RunFoxCommand("CREATE TABLE '" + orders.toStdString() + "' (NAME C(10), QTY N(5,0))", "/");
  RunFoxCommand("INSERT INTO '" + orders.toStdString() + "' VALUES ('a', 5)", "/");
  const QString result = tables.Table("result");
  // Nothing is open: full names, with blanks and quotes, written by the user.
  const QString line = "select c.name, o.qty from \"" + customers + "\" c join '" + orders +
                       "' o on c.name = o.name into table '" + result + "'";
  confirm = false;
  Run(line);
  EXPECT_EQ(messages, QStringList{"File " + result + " already exists. Overwrite it?"});
  // Both sources were opened before the question was asked, and they stay open after the answer
  // no.
  EXPECT_EQ(Names().size(), 2) << "the sources are shown, " << Names().join(',').toStdString();
  EXPECT_EQ(Window("result"), nullptr) << "declined: nothing ran";

  messages.clear();
  confirm = true;
  Run(line);
  ASSERT_TRUE(Window("result"));
  // Only 'a' is in both tables, so the join gives one row, with the QTY 5 of orders.
  EXPECT_EQ(Window("result")->Table().RecordCount(), 1);
  TFoxTable& rows = Window("result")->Table();
  EXPECT_EQ(rows.FieldByName("QTY")->AsInteger(), 5);
  ExpectStatus("Selected 1 record\\(s\\) in \\d+ second\\(s\\)");

  // INTO CURSOR writes no table and opens no window.
  const int before = static_cast<int>(Names().size());
  Run("select * from customers into cursor c");
  EXPECT_EQ(Names().size(), before);
  ExpectStatus("Selected 2 record\\(s\\) in \\d+ second\\(s\\)");
}

TEST_F(SqlPanelTest, ChangingVerbsCloseTheTableAndShowItAgain) {
  QPointer<TfrmTableForm> window = OpenCustomers();
  const QString file = window->FileName();
  struct Step {
    const char* line;
    const char* status;
    QList<int> quantities;
  };
  // The steps build on each other, and each list is the table after its command. From 1, 2, 3 the
  // update gives 1, 9, 9 and the insert adds 4. The delete only marks the second record, so the
  // list stays the same, and the pack then drops it, leaving 1, 9, 4.
  const Step steps[] = {
      {"update customers set qty = 9 where qty > 1",
       "Updated 2 record\\(s\\) in 0:00:\\d\\d second\\(s\\)",
       {1, 9, 9}},
      {"insert into customers values ('d', 4)",
       "Added 1 record\\(s\\) in 0:00:\\d\\d second\\(s\\)",
       {1, 9, 9, 4}},
      {"delete from customers where name = 'b'",
       "Deleted 1 record\\(s\\) in 0:00:\\d\\d second\\(s\\)",
       {1, 9, 9, 4}},
      {"pack customers", "The table was packed in 0:00:\\d\\d second\\(s\\)", {1, 9, 4}},
      {"alter table customers add column note c(5)",
       "Altered \\d+ record\\(s\\) in 0:00:\\d\\d second\\(s\\)",
       {1, 9, 4}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line);
    Run(step.line);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(window.isNull()) << "the window was closed before the command ran";
    // The pointer has to follow the reopened window, or the next step's check for a closed window
    // would pass without proving anything.
    window = Window("customers");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->FileName(), file);
    EXPECT_EQ(Quantities(window), step.quantities);
    ExpectStatus(step.status);
  }
  // NAME and QTY, plus the NOTE column added by the last step.
  EXPECT_EQ(window->Table().FieldCount(), 3);
  Run("delete from customers where qty = 1");
  window = Window("customers");
  ASSERT_TRUE(window);
  // The list holds record numbers, not values: QTY 1 is in the first record, which the pack left
  // in place.
  EXPECT_EQ(window->DeletedList(), TDeletedList{1});
  EXPECT_EQ(editor->LastLine(), "delete from \"" + file + "\" where qty = 1");
}

TEST_F(SqlPanelTest, CreateMakesTheTableBesideTheCurrentOneAndAsksToReplaceIt) {
  OpenCustomers();
  Run("create table fresh (a c(5))");
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  ASSERT_TRUE(Window("fresh"));
  EXPECT_EQ(Window("fresh")->FileName(), tables.Path("fresh.dbf"));
  EXPECT_EQ(main->StatusText(), "The table was created");

  confirm = false;
  QPointer<TfrmTableForm> fresh = Window("fresh");
  Run("create table fresh (b n(3))");
  EXPECT_EQ(messages,
            QStringList{"File " + tables.Path("fresh.dbf") + " already exists. Overwrite it?"});
  EXPECT_FALSE(fresh.isNull()) << "declined: the window stays";
  // Column A is still there, so the declined command, which would have made a table with B alone,
  // did not touch the file.
  EXPECT_EQ(fresh->Table().FieldByName("A") != nullptr, true);
}

TEST_F(SqlPanelTest, ProviderErrorsAreShownAndTheChangedTableStaysClosed) {
  OpenCustomers();
  Run("update customers set nosuch = 1");
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("NOSUCH", Qt::CaseInsensitive)) << messages[0].toStdString();
  // The window was closed before the command ran, and a failed command does not bring it back.
  EXPECT_EQ(Window("customers"), nullptr);
  // Null means that no busy cursor is left on the application after the failure.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SqlPanelTest, FileNamesWithBlanksAndQuotesGoInQuotedByInsertFilename) {
  ASSERT_TRUE(QDir().mkpath(tables.Path("a b")));
  // With both kinds of quotes in the name, only brackets can delimit it.
  const QString file = tables.Path("a b/it's \"my\" t.dbf");
  RunFoxCommand("CREATE TABLE [" + file.toStdString() + "] (NAME C(10), QTY N(5,0))",
                tables.Folder().toStdString());
  RunFoxCommand("INSERT INTO [" + file.toStdString() + "] VALUES ('x', 1)",
                tables.Folder().toStdString());
  QPointer<TfrmTableForm> window = main->OpenTableFile(file);
  ASSERT_TRUE(window);
  editor->appendPlainText("update ");
  // "update " is seven characters long, so column 7 is just after the blank, where the file name
  // has to go.
  editor->setCursorPosition(editor->lines() - 1, 7);
  main->Action("acInsertFilename")->trigger();
  editor->insertPlainText(" set qty = 5");
  EXPECT_EQ(editor->LastLine(), "update [" + file + "] set qty = 5");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  ASSERT_EQ(main->TableWindows().size(), 1);
  EXPECT_EQ(Quantities(main->TableWindows().front()), QList<int>{5});
}

TEST_F(SqlPanelTest, EditorKeys) {
  OpenCustomers();
  // Kept to show later that the lines which must do nothing also leave the status text alone.
  const QString status = main->StatusText();
  // Ctrl+Enter breaks the line and runs nothing.
  editor->setPlainText("select * from customers");
  QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(editor->toPlainText(), "select * from customers\n");
  EXPECT_EQ(main->TableWindows().size(), 1);
  // Enter on an empty line, or on a line without a known verb, does nothing and adds no
  // line break.
  QTest::keyClick(editor, Qt::Key_Return);
  editor->setPlainText("hello customers");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(editor->toPlainText(), "hello customers");
  EXPECT_EQ(main->StatusText(), status);
  EXPECT_TRUE(messages.isEmpty());
  // Down on a last line that is not empty first adds an empty line.
  QTest::keyClick(editor, Qt::Key_Down);
  EXPECT_EQ(editor->toPlainText(), "hello customers\n");
  int line = 0, index = 0;
  editor->getCursorPosition(&line, &index);
  EXPECT_EQ(line, 1);
  // The last line is empty now, so a second Down adds no further line.
  QTest::keyClick(editor, Qt::Key_Down);
  EXPECT_EQ(editor->toPlainText(), "hello customers\n");
  // A command over two lines: only the caret's line runs.
  editor->setPlainText("  select * from customers\t\nwhere qty = 1");
  editor->setCursorPosition(0, 4);
  QTest::keyClick(editor, Qt::Key_Return);
  // Three records show that the condition on the second line was not applied; with it there would
  // be one. The blanks before the command and the tab after it do no harm.
  ExpectStatus("Selected 3 record\\(s\\) in \\d+ second\\(s\\)");
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(SqlPanelTest, TheLogKeepsTheCommandsThatRan) {
  const QString customers = OpenCustomers()->FileName();
  main->show();
  Run("pack customers");
  // The log file is read only after the window has closed. The window object itself is still
  // there, as LogFileName is called on it next.
  main->close();
  QFile log(main->LogFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().endsWith(("pack customers\npack \"" + customers + "\"").toUtf8()));
  log.close();
  // The next start shows it with the caret at its end.
  auto next = std::make_unique<TfrmMain>(tables.Path("appdata"));
  next->show();
  EXPECT_EQ(next->SqlEditor()->LastLine(), "pack \"" + customers + "\"");
  int line = 0, index = 0;
  next->SqlEditor()->getCursorPosition(&line, &index);
  EXPECT_EQ(line, next->SqlEditor()->lines() - 1);
  next->close();
}

TEST(SqlPanelTextsTest, StatusTextsAndTheirTimes) {
  struct Case {
    TSqlVerb verb;
    int records;
    qint64 ms;
    const char* text;
  };
  // Select has its own time format: whole seconds, rounded down, below a minute (59999 ms gives
  // 59), then minutes and seconds without hours, so 3725 seconds read 62:05. The other timed verbs
  // use hours, minutes and seconds, which makes the same time 1:02:05. Pack leaves out the record
  // count, and Create leaves out both count and time.
  const Case cases[] = {
      {TSqlVerb::Select, 5, 3500, "Selected 5 record(s) in 3 second(s)"},
      {TSqlVerb::Select, 5, 59999, "Selected 5 record(s) in 59 second(s)"},
      {TSqlVerb::Select, 5, 125000, "Selected 5 record(s) in 2:05 second(s)"},
      {TSqlVerb::Select, 1, 3725000, "Selected 1 record(s) in 62:05 second(s)"},
      {TSqlVerb::Update, 3, 3725000, "Updated 3 record(s) in 1:02:05 second(s)"},
      {TSqlVerb::Delete, 0, 10, "Deleted 0 record(s) in 0:00:00 second(s)"},
      {TSqlVerb::Insert, 1, 1000, "Added 1 record(s) in 0:00:01 second(s)"},
      {TSqlVerb::Alter, 7, 61000, "Altered 7 record(s) in 0:01:01 second(s)"},
      {TSqlVerb::Pack, 9, 2000, "The table was packed in 0:00:02 second(s)"},
      {TSqlVerb::Create, 0, 2000, "The table was created"},
  };
  for (const Case& c : cases) EXPECT_EQ(SqlPanelStatusText(c.verb, c.records, c.ms), c.text);
}

// A semicolon separates the parts of a connection text, so a folder that contains one must be
// quoted, and a quote inside it must survive too. The check is a round trip: the connection has to
// read back exactly the folder that went in.
TEST(SqlPanelTextsTest, ConnectionTextQuotesTheFolder) {
  for (const char* folder : {"/a;b/", "/a\"b;c/", "/plain/"}) {
    SCOPED_TRACE(folder);
    TFoxConnection connection(SqlPanelConnectionText(folder).toStdString());
    EXPECT_EQ(connection.DataSource(), folder);
  }
}

}  // namespace
