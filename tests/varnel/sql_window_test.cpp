// The SQL window offscreen: tables of the folder registered, statements run by Ctrl+Enter
// and routed by their first keyword, syntax errors shown with the token selected, templates,
// result colours and width fit, and every export of the grid popup read back by a real
// consumer (xmllint, sqlite3, dbfread).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/ntx_table.h"
#include "sql/statement_route.h"
#include "tests/engine/dbf_builder.h"
#include "varnel/form_sql.h"
#include "varnel/lang_text.h"
#include "varnel/long_work.h"
#include "varnel/main_window.h"
#include "varnel/query_model.h"
#include "varnel/sql_completion.h"
#include "varnel/sql_dbf_export.h"
#include "varnel/sql_editor.h"
#include "varnel/sql_texts.h"
#include "varnel/structure_checks.h"

namespace {

// Binary mode keeps the bytes as written, which the CSV check needs because it compares the CR LF
// line end.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a program; its standard output, or "exit N: stderr" when it fails.
std::string RunProgram(const QString& program, const QStringList& args,
                       const QByteArray& input = {}) {
  QProcess p;
  p.start(program, args);
  p.write(input);
  // sqlite3 reads its script until the input ends, so without closing the channel it would go on
  // waiting for more.
  p.closeWriteChannel();
  p.waitForFinished(60000);
  if (p.exitCode() != 0)
    return "exit " + std::to_string(p.exitCode()) + ": " + p.readAllStandardError().toStdString();
  return p.readAllStandardOutput().toStdString();
}

// Each test gets a new folder with two tables and an SQL window on it. Messages are collected in
// errors_ and infos_, which grow until a test clears them. The people table has four records, one
// of them deleted, so a plain SELECT gives three rows.
class SqlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel_sql_XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The values serve several tests: -4 is the negative number for the colours and exports,
    // "delete" is a keyword used as data, and the last record is marked deleted and must not
    // appear in results.
    TDbfBuilder(xBaseIII)
        .Field("NAME", 'C', 10)
        .Field("AGE", 'N', 5)
        .Field("BORN", 'D', 8)
        .Field("UPDATED", 'L', 1)
        .Values({"Anna", "31", "19930412", "T"})
        .Values({"Boris", "-4", "20010102", "F"})
        .Values({"delete", "7", "19800101", "F"})
        .Values({"Gone", "1", "19800101", "F"}, true)
        .WriteTo(dir_ + "/people.dbf");
    // The blank in this file name makes the table need brackets in SQL, both when typed and when
    // the completion list inserts it.
    TDbfBuilder(xBaseIII)
        .Field("ID", 'N', 3)
        .Values({"5"})
        .Values({"6"})
        .WriteTo(dir_ + "/my table.dbf");
    form_ = std::make_unique<TFormSQL>();
    // The handlers are set before the tables are registered, so that a message from that step
    // would be recorded too.
    form_->ShowError = [this](const QString&, const QString& text) { errors_ << text; };
    form_->ShowInfo = [this](const QString& caption, const QString& text) {
      infos_ << caption + "|" + text;
    };
    form_->SetLanguage(kLangEnglish);
    // notes.txt is passed along to show that names without the .dbf extension are left out; two
    // tables remain of the three names.
    form_->RegisterTables(QString::fromStdString(dir_), {"my table.dbf", "people.dbf", "notes.txt"},
                          false, 1252);
  }
  void TearDown() override {
    // The window goes first, so that its tables are closed before their files are removed.
    form_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // Types the statement into the editor and runs it with Ctrl+Enter.
  void RunText(const QString& text) {
    form_->Editor().setText(text);
    // The key event is delivered before keyClick returns, so callers can look at the rows and
    // messages right after this call.
    QTest::keyClick(&form_->Editor(), Qt::Key_Return, Qt::ControlModifier);
  }
  int Rows() const { return form_->Model().rowCount(); }
  QString Cell(int row, int column) const { return form_->Model().CellText(row, column); }
  // Scintilla counts positions in UTF-8 bytes. For the plain ASCII texts used here that equals the
  // number of characters.
  long CaretPos() const { return form_->Editor().SendScintilla(QsciScintilla::SCI_GETCURRENTPOS); }
  // The lines the open completion list shows.
  QStringList ListLines() const {
    // Reads the lines whether or not the list is visible, so a test that cares about an open list
    // has to check isVisible as well.
    QStringList lines;
    const TSqlCompletionList& list = form_->Editor().CompletionList();
    for (int r = 0; r < list.count(); ++r) lines << list.item(r)->text();
    return lines;
  }

  std::string dir_;
  std::unique_ptr<TFormSQL> form_;
  QStringList errors_, infos_;
};

TEST_F(SqlWindowTest, RegistersEveryDbfFileByNameWithoutExtension) {
  ASSERT_EQ(form_->Tables().size(), 2u);
  EXPECT_EQ(form_->Editor().TableNames(), (QStringList{"my table", "people"}));
  for (const auto& t : form_->Tables()) {
    EXPECT_FALSE(t->Active()) << "registered, not opened";
    EXPECT_TRUE(t->TrimCType);
    EXPECT_EQ(t->AccessMode.AccessModeValue, 18u);
  }
  RunText("SELECT * FROM [my table]");
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
  ASSERT_EQ(Rows(), 2);
  // Rows and columns count from 0, so this is the second record.
  EXPECT_EQ(Cell(1, 0), "6");
  // Deleted records are hidden; C values come without trailing blanks.
  RunText("SELECT NAME FROM people WHERE NAME = 'Boris'");
  ASSERT_EQ(Rows(), 1);
  RunText("SELECT COUNT(*) FROM people");
  // COUNT gives a single row; its value is the four records less the deleted one.
  EXPECT_EQ(Cell(0, 0), "3");

  form_->ReleaseTables();
  EXPECT_TRUE(form_->Tables().empty());
  EXPECT_TRUE(form_->Editor().TableNames().isEmpty());
  // The files are free again: another exclusive open succeeds.
  TNtxTable t;
  t.DBFFileName = dir_ + "/people.dbf";
  // This is the mode the registered tables carry as well. The open would be refused if the window
  // still held the file, so it proves that ReleaseTables let go of it.
  t.AccessMode = TAccessMode(18);
  EXPECT_NO_THROW(t.Open());
}

TEST(SqlStatementRoute, FirstKeywordDecides) {
  // Pairs of a statement and whether it gives rows. Leading blanks, an opening bracket and a TOP
  // with its number may stand before the keyword that decides. Words further on must not count:
  // UPDATED and 'delete' do not turn a query into a change, nor does 'select' turn an UPDATE into
  // a query. An empty text gives no rows.
  const std::pair<const char*, bool> cases[] = {
      {"SELECT * FROM t", true},
      {"  select NAME, UPDATED from people where NAME = 'delete'", true},
      {"TOP 2 SELECT * FROM t", true},
      {"top 10\nselect * from t", true},
      {"(SELECT a FROM t) UNION (SELECT a FROM u)", true},
      {"Transform Sum(a) Select b From t Group By b Pivot c", true},
      {"UPDATE t SET a = 'select'", false},
      {"DELETE FROM t", false},
      {"INSERT INTO t (a) VALUES (1)", false},
      {"PACK TABLE t", false},
      {"", false},
  };
  for (const auto& [text, rows] : cases) EXPECT_EQ(StatementGivesRows(text), rows) << text;
}

TEST_F(SqlWindowTest, SelectsNamingUpdateOrDeleteAreOpenedAndChangesAreExecuted) {
  // If the statement were routed by any word in it, UPDATED or 'delete' would send this query to
  // be executed and no rows would come back. Anna and Boris remain of the three visible records.
  RunText("SELECT NAME, UPDATED FROM people WHERE NAME <> 'delete'");
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
  EXPECT_EQ(Rows(), 2);
  RunText("TOP 1 SELECT NAME FROM people");
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
  // All three rows are expected: a TOP written before SELECT is accepted without an error but does
  // not cut the result to one row.
  EXPECT_EQ(Rows(), 3);

  RunText("UPDATE people SET AGE = 40 WHERE NAME = 'Anna'");
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
  // A change leaves the grid empty, so the three rows of the query before it must be gone. Its
  // effect shows in RowsAffected and in the SELECT that follows.
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(form_->Query().RowsAffected(), 1);
  RunText("SELECT AGE FROM people WHERE NAME = 'Anna'");
  EXPECT_EQ(Cell(0, 0), "40");
}

TEST_F(SqlWindowTest, ProgramFunctionsAreThereAndIncStartsAgainEachRun) {
  // INC counts the rows as 1, 2, 3. The second pass runs the same text again, and a counter kept
  // between runs would start it at 4.
  for (int run = 0; run < 2; ++run) {
    RunText("SELECT INC() AS N, ASSTR(AGE) AS A, ROUNDEX(2.345, 2) AS R FROM people");
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(Cell(2, 0), "3");
    EXPECT_EQ(Cell(1, 1), "-4");
  }
  // A function that is not registered has to end in a message. The runs above added none to
  // errors_, so exactly one is expected.
  RunText("SELECT RANDOM(0) FROM people");
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_TRUE(errors_[0].contains("Unknown Identifier")) << errors_[0].toStdString();
}

TEST_F(SqlWindowTest, ErrorsAreShownAndTheWindowStaysUsable) {
  RunText("SELECT * FROM nowhere");
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_FALSE(errors_[0].isEmpty());
  // errors_ keeps the messages of earlier runs, so it is emptied before the next statement is
  // judged.
  errors_.clear();
  RunText("SELECT NAME FROM people");
  EXPECT_TRUE(errors_.isEmpty());
  EXPECT_EQ(Rows(), 3);
}

TEST_F(SqlWindowTest, SyntaxErrorOnTheSecondLineSelectsTheToken) {
  const QString first = "SELECT NAME, AGE, BORN, UPDATED, NAME AS N2, AGE AS A2";
  RunText(first + "\nFROM people WHERE AGE > > 3");
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_TRUE(errors_[0].startsWith("Error in expression: '>' or before.\nLine 2, Line item "))
      << errors_[0].toStdString();
  // The first ">" is valid; the second one, where an operand should stand, is the token to be
  // selected.
  EXPECT_EQ(form_->Editor().selectedText(), ">");
  int line_from = 0, index_from = 0, line_to = 0, index_to = 0;
  form_->Editor().getSelection(&line_from, &index_from, &line_to, &index_to);
  EXPECT_EQ(line_from, 1);
  // The text before the second ">" is 24 characters long, and that is the token's index counted
  // from 0.
  EXPECT_EQ(index_from, QString("FROM people WHERE AGE > ").size());
  EXPECT_EQ(Rows(), 0);
}

TEST_F(SqlWindowTest, TemplatesReplaceTheTextAndPlaceTheCaret) {
  const QList<QAction*> items = form_->Editor().TemplateMenu()->actions();
  // Caption, inserted text and caret position for each menu item, in menu order. The caret lands
  // where the user has to type first: in "Select Top  * From " position 11 lies between the two
  // blanks, where the number goes, and in "Update  Set " position 7 is the place of the table
  // name.
  const std::tuple<const char*, const char*, long> expected[] = {
      {"Select", "Select * From ", 14},
      {"Select Top", "Select Top  * From ", 11},
      {"Insert From", "Insert Into  (*)\n(Select * From  )", 12},
      {"Insert Into", "Insert Into  (*)\nValues( ) ", 12},
      {"Update", "Update  Set ", 7},
      {"Delete", "Delete From ", 12},
      {"Union", "Select * From \nUnion \nSelect * From ", 14},
      {"Pivot", "Transform  () \nSelect * From  \nGroup By  \nOrder By \nPivot ", 10},
  };
  // Checked with ASSERT because the loop indexes items and expected by the same number.
  ASSERT_EQ(items.size(), 8);
  for (int i = 0; i < 8; ++i) {
    const auto& [caption, text, caret] = expected[i];
    // Text from before must vanish completely, which shows that a template replaces the text
    // instead of being inserted into it.
    form_->Editor().setText("old text");
    items[i]->trigger();
    EXPECT_EQ(items[i]->text(), caption);
    EXPECT_EQ(form_->Editor().text(), text) << caption;
    EXPECT_EQ(CaretPos(), caret) << caption;
  }
}

TEST_F(SqlWindowTest, CompletionListsInsertTheirTexts) {
  TSqlCompletionList& list = form_->Editor().CompletionList();
  form_->Editor().setText("SELECT * FROM peo");
  // Completion looks at the word before the caret, so the caret has to stand behind "peo" before
  // the list is opened.
  form_->Editor().SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
  QTest::keyClick(&form_->Editor(), Qt::Key_Space, Qt::ControlModifier);
  ASSERT_TRUE(list.isVisible());
  EXPECT_EQ(ListLines(), QStringList{"people"});
  // While the list is open, Return takes the selected item instead of starting a new line, and the
  // item replaces the typed "peo".
  QTest::keyClick(&form_->Editor(), Qt::Key_Return);
  EXPECT_FALSE(list.isVisible());
  EXPECT_EQ(form_->Editor().text(), "SELECT * FROM people");

  // Every table when the word matches none; a name with a blank goes in brackets.
  form_->Editor().setText("SELECT * FROM ");
  form_->Editor().SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
  QTest::keyClick(&form_->Editor(), Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(ListLines(), (QStringList{"my table", "people"}));
  // End selects the last line, "people", and Up goes back to "my table", so Tab inserts the name
  // that needs brackets.
  QTest::keyClick(&form_->Editor(), Qt::Key_End);
  QTest::keyClick(&form_->Editor(), Qt::Key_Up);
  QTest::keyClick(&form_->Editor(), Qt::Key_Tab);
  EXPECT_EQ(form_->Editor().text(), "SELECT * FROM [my table]");

  // Typing narrows the list; an end-of-word character takes the item and goes in itself.
  form_->Editor().setText("SELECT ");
  form_->Editor().SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
  QTest::keyClick(&form_->Editor(), Qt::Key_F, Qt::ControlModifier);
  // No word stands before the caret, so nothing is filtered out and all 54 functions are listed.
  EXPECT_EQ(ListLines().size(), 54);
  QTest::keyClicks(&form_->Editor(), "as");
  EXPECT_EQ(ListLines().size(), 7);  // AsNum ... AsDateTime, Ascii
  QTest::keyClicks(&form_->Editor(), "d");
  EXPECT_EQ(ListLines(), (QStringList{"function AsDate(Val: Any): Date",
                                      "function AsDateTime(Val: Any): DateTime"}));
  // Going from "asd" back to "as" must bring back the lines that had been filtered out, so the
  // list is built anew from all the functions and not just narrowed further.
  QTest::keyClick(&form_->Editor(), Qt::Key_Backspace);
  EXPECT_EQ(ListLines().size(), 7);
  QTest::keyClicks(&form_->Editor(), "q");  // nothing starts so: the list closes
  EXPECT_FALSE(list.isVisible());
  EXPECT_EQ(form_->Editor().text(), "SELECT asq");

  // The match ignores case, and the inserted name takes the spelling of the function list,
  // followed by brackets.
  form_->Editor().setText("SELECT incd");
  form_->Editor().SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
  QTest::keyClick(&form_->Editor(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(list.isVisible());
  QTest::keyClick(&form_->Editor(), Qt::Key_Tab);
  EXPECT_EQ(form_->Editor().text(), "SELECT IncDateTime()");

  form_->Editor().setText("SELECT upp");
  form_->Editor().SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
  QTest::keyClick(&form_->Editor(), Qt::Key_F, Qt::ControlModifier);
  // The blank first takes Upper with its brackets and is then typed itself, so it stands behind
  // the closing bracket.
  QTest::keyClicks(&form_->Editor(), " ");
  EXPECT_EQ(form_->Editor().text(), "SELECT Upper() ");
  QTest::keyClick(&form_->Editor(), Qt::Key_F, Qt::ControlModifier);
  // Escape closes the list and leaves the text as it was.
  QTest::keyClick(&form_->Editor(), Qt::Key_Escape);
  EXPECT_FALSE(list.isVisible());
  EXPECT_EQ(form_->Editor().text(), "SELECT Upper() ");

  EXPECT_EQ(SqlFunctionEntries().size(), 54u);
  // IncDateTime stands at index 47; the test of the bold names uses the same row number, so a new
  // entry before it changes both.
  EXPECT_EQ(SqlFunctionLine(SqlFunctionEntries()[47]),
            "function IncDateTime(Val: DateTime; Increment: Integer; y|M|w|d|h|m|s|ms): DateTime");

  QTest::keyClick(&form_->Editor(), Qt::Key_F1);
  ASSERT_EQ(infos_.size(), 1);
  // The ShowInfo handler joins caption and text with "|", so "SQL" is the caption here.
  EXPECT_EQ(infos_[0],
            "SQL|Ctrl+Enter - Run,\nCtrl+Space - list of tables,\nCtrl+F - list of functions.");
}

// Where the window system hands the keyboard to the list, the keys still edit the text and
// steer the list, and closing it gives the keyboard back to the editor.
TEST_F(SqlWindowTest, ListPassesItsKeysToTheEditor) {
  form_->show();
  // The window is made active and the editor gets the focus first, so that there is a keyboard
  // owner to return to when the list closes.
  QApplication::setActiveWindow(form_.get());
  form_->Editor().setFocus();
  form_->Editor().setText("SELECT ");
  form_->Editor().SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
  TSqlCompletionList& list = form_->Editor().CompletionList();
  QTest::keyClick(&form_->Editor(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(list.isVisible());
  // Lets the pending show and focus events take effect before keys are sent to the list.
  QApplication::processEvents();
  // These keys go to the list itself and not to the editor, so the text and the filter change only
  // if the list passes them on.
  QTest::keyClicks(&list, "roun");
  EXPECT_EQ(ListLines().size(), 2);  // Round, RoundEx
  EXPECT_TRUE(list.isVisible());
  // Round is the first line and RoundEx the second, so one step down makes Return insert RoundEx.
  QTest::keyClick(&list, Qt::Key_Down);
  QTest::keyClick(&list, Qt::Key_Return);
  EXPECT_FALSE(list.isVisible());
  EXPECT_EQ(form_->Editor().text(), "SELECT RoundEx()");
  QApplication::processEvents();
  EXPECT_NE(QApplication::activeWindow(), &list);
}

// Each line of the function list is "function", the name in bold and the signature.
TEST_F(SqlWindowTest, FunctionListShowsNamesInBold) {
  form_->Editor().setText("");
  QTest::keyClick(&form_->Editor(), Qt::Key_F, Qt::ControlModifier);
  TSqlCompletionList& list = form_->Editor().CompletionList();
  // The loop uses one row number for both the list and SqlFunctionEntries, so the counts must
  // agree and the order must be the same.
  ASSERT_EQ(list.count(), 54);
  for (int r = 0; r < list.count(); ++r) {
    const QListWidgetItem* item = list.item(r);
    const QString name = QString::fromStdString(SqlFunctionName(SqlFunctionEntries()[r]));
    EXPECT_EQ(item->text(), QString::fromStdString(SqlFunctionLine(SqlFunctionEntries()[r])));
    // The two roles give the start and length of the bold part in characters. For these lines the
    // start is 9, just behind "function ".
    const int from = item->data(TSqlCompletionList::kBoldFromRole).toInt();
    const int length = item->data(TSqlCompletionList::kBoldLengthRole).toInt();
    EXPECT_EQ(item->text().left(from), "function ");
    EXPECT_EQ(item->text().mid(from, length), name);
  }
  // The bold name is drawn wider than the same text in the list's font.
  QFont bold = list.font();
  bold.setBold(true);
  const QString name = "IncDateTime";
  // A guard for the check below: with a font whose bold letters are no wider, the two row widths
  // could not be told apart.
  ASSERT_GT(QFontMetrics(bold).horizontalAdvance(name),
            QFontMetrics(list.font()).horizontalAdvance(name));
  const QModelIndex row = list.model()->index(47, 0);
  QStyleOptionViewItem option;
  option.initFrom(&list);
  option.font = list.font();
  // An ordinary list with the same line gives the width without bold, to compare with the one from
  // the completion list's own delegate.
  QListWidget plain;
  plain.addItem(list.item(47)->text());
  EXPECT_GT(list.itemDelegate()->sizeHint(option, row).width(),
            plain.itemDelegate()->sizeHint(option, plain.model()->index(0, 0)).width());
}

// "." after a folder table's name or an alias of the statement lists that table's fields.
TEST_F(SqlWindowTest, FieldListAfterTableNameOrAlias) {
  TSqlCompletionList& list = form_->Editor().CompletionList();
  const QStringList people = {"NAME", "AGE", "BORN", "UPDATED"};
  // Types `before`, then "." and `after`, with `rest` standing after the caret.
  const auto type = [&](const QString& before, const QString& rest) {
    // The whole text is set at once, so names after the caret are already there when the "." is
    // typed; an alias is often given only later in the statement.
    form_->Editor().setText(before + rest);
    // The position is a byte offset, so it is taken from the UTF-8 form of the text and not from
    // its number of characters.
    form_->Editor().SendScintilla(QsciScintilla::SCI_GOTOPOS,
                                  static_cast<unsigned long>(before.toUtf8().size()));
    // The "." is typed as a key and not put into the text, because it is the typing that opens the
    // field list.
    QTest::keyClicks(&form_->Editor(), ".");
  };
  type("SELECT * FROM people WHERE people", "");
  ASSERT_TRUE(list.isVisible());
  EXPECT_EQ(ListLines(), people);
  // Of the four fields only BORN starts with "b"; case does not matter here either.
  QTest::keyClicks(&form_->Editor(), "b");
  EXPECT_EQ(ListLines(), QStringList{"BORN"});
  QTest::keyClick(&form_->Editor(), Qt::Key_Return);
  EXPECT_EQ(form_->Editor().text(), "SELECT * FROM people WHERE people.BORN");

  // An alias given after the caret, with and without AS; a bracketed table name.
  const std::tuple<const char*, const char*, QStringList> cases[] = {
      {"SELECT p", " FROM people p", people},
      {"SELECT P", " FROM People AS p", people},
      {"SELECT m", " FROM people p JOIN [my table] m ON p.AGE = m.ID", {"ID"}},
      {"SELECT * FROM [my table] WHERE [my table]", "", {"ID"}},
      {"SELECT x", " FROM people p", {}},          // no such alias
      {"SELECT 1", " FROM people", {}},            // a number
      {"SELECT where", " FROM people where", {}},  // a keyword is no alias
  };
  for (const auto& [before, rest, fields] : cases) {
    type(before, rest);
    // A hidden list may still hold lines of an earlier case, so it is counted as offering no
    // fields.
    EXPECT_EQ(list.isVisible() ? ListLines() : QStringList(), fields) << before << rest;
    // Closes the list so that the next case cannot pass on one left open.
    QTest::keyClick(&form_->Editor(), Qt::Key_Escape);
  }
  type("SELECT p", " FROM people p");
  // NAME is selected at first, so Down moves to AGE. Tab inserts it between the "." and the text
  // after the caret, which stays as it was.
  QTest::keyClick(&form_->Editor(), Qt::Key_Down);
  QTest::keyClick(&form_->Editor(), Qt::Key_Tab);
  EXPECT_EQ(form_->Editor().text(), "SELECT p.AGE FROM people p");
  EXPECT_FALSE(list.isVisible());

  // A table the engine has opened answers from its own fields; a Visual FoxPro table's
  // hidden null flags are not offered.
  CreateTableFromStructure(dir_ + "/fox.dbf", xVisualFoxPro,
                           {{1, "CODE", "I", "", "", true, 0}, {2, "TEXT", "C", "5", "", true, 0}});
  // Registering again replaces the earlier tables and keeps the order of the names: index 0 is
  // fox, index 1 is people.
  form_->RegisterTables(QString::fromStdString(dir_), {"fox.dbf", "people.dbf"}, false, 1252);
  // Running a statement opens the table it names. After this people is open and fox is still
  // closed, so the loop below covers both ways of finding the fields.
  RunText("SELECT * FROM people");
  ASSERT_TRUE(form_->Tables()[1]->Active());
  for (const char* table : {"people", "fox"}) {
    type(QString("SELECT ") + table, "");
    const QStringList fields = std::string(table) == "fox" ? QStringList{"CODE", "TEXT"} : people;
    EXPECT_EQ(ListLines(), fields);
    QTest::keyClick(&form_->Editor(), Qt::Key_Escape);
  }
  EXPECT_FALSE(form_->Tables()[0]->Active()) << "the header read leaves the table closed";
}

TEST_F(SqlWindowTest, EditorColoursKeywordsFunctionsAndTables) {
  form_->Editor().setText("select upper(NAME) from people");
  // Scintilla styles text lazily, so the colouring is forced here before the styles are read.
  form_->Editor().recolor();
  EXPECT_EQ(form_->Editor().StyleAt(0), 5);    // keyword
  EXPECT_EQ(form_->Editor().StyleAt(7), 19);   // function name
  // The word "people" starts at position 24, so 25 lies inside it; NAME starts at 13, right after
  // the opening bracket.
  EXPECT_EQ(form_->Editor().StyleAt(25), 20);  // table name
  EXPECT_EQ(form_->Editor().StyleAt(13), 11);  // a plain identifier
}

TEST_F(SqlWindowTest, ResultTextColoursFollowTheFieldType) {
  RunText("SELECT NAME, AGE, BORN, UPDATED FROM people");
  ASSERT_EQ(Rows(), 3);
  // When the model gives no colour for a cell, the empty value turns into an invalid QColor, which
  // the check on the Boolean column relies on.
  const auto colour = [&](int row, int column) {
    return form_->Model()
        .data(form_->Model().index(row, column), Qt::ForegroundRole)
        .value<QColor>();
  };
  // Character values are green, numbers blue or red when negative, and dates dark red.
  EXPECT_EQ(colour(0, 0), QColor(0, 0x80, 0));
  EXPECT_EQ(colour(0, 1), QColor(0, 0, 0xFF));
  EXPECT_EQ(colour(1, 1), QColor(0xFF, 0, 0));  // -4
  EXPECT_EQ(colour(0, 2), QColor(0x77, 0, 0));
  EXPECT_FALSE(colour(0, 3).isValid());  // Booleans keep the grid's colour
}

TEST_F(SqlWindowTest, AltRightFitsTheColumnsToTheirTexts) {
  RunText("SELECT NAME, AGE FROM people");
  // A width far beyond the need, so the key has to make the column narrower.
  form_->Grid().setColumnWidth(0, 300);
  form_->Grid().setFocus();
  QTest::keyClick(&form_->Grid(), Qt::Key_Right, Qt::AltModifier);
  const QFontMetrics fm(form_->Grid().font());
  const QFontMetrics title(form_->Grid().horizontalHeader()->font());
  // The wider of the longest cell text and the title counts, each measured in its own font, plus 4
  // pixels. The longest visible name is "delete".
  EXPECT_EQ(form_->Grid().columnWidth(0),
            std::max(fm.horizontalAdvance("delete"), title.horizontalAdvance("NAME")) + 4);
}

TEST_F(SqlWindowTest, PopupShowsItemsOnlyWhenTheyApply) {
  form_->Editor().setText("  ");
  // The items are shown or hidden at this call, so it is repeated after each change of the text or
  // the result.
  form_->PrepareGridPopup();
  EXPECT_FALSE(form_->RunAction()->isVisible());
  EXPECT_FALSE(form_->ExportAction(TFormSQL::ekCsv)->isVisible());
  // No record has such an age. The editor has text, so Run is offered, but without rows there is
  // nothing to export.
  RunText("SELECT NAME FROM people WHERE AGE > 100");
  form_->PrepareGridPopup();
  EXPECT_TRUE(form_->RunAction()->isVisible());
  EXPECT_FALSE(form_->ExportAction(TFormSQL::ekCsv)->isVisible());
  RunText("SELECT NAME FROM people");
  form_->PrepareGridPopup();
  // ekCount stands behind the last kind and serves as the loop limit, so a kind added before it is
  // checked as well.
  for (int k = 0; k < TFormSQL::ekCount; ++k)
    EXPECT_TRUE(form_->ExportAction(static_cast<TFormSQL::TExportKind>(k))->isVisible());
  EXPECT_EQ(form_->ExportAction(TFormSQL::ekDbf)->text(), "Export to dbf");
  EXPECT_EQ(form_->RunAction()->text(), "Run");
}

TEST_F(SqlWindowTest, ExportsAreReadBackByTheirConsumers) {
  RunText("SELECT NAME, AGE, UPDATED FROM people");
  ASSERT_EQ(Rows(), 3);
  QString suffix_asked;
  std::string target;
  // Answers in place of the save dialog. It reads target by reference at the time of the call, so
  // the name must be set before the export is triggered.
  form_->AskSaveFile = [&](const QString& suffix, const QString&) {
    suffix_asked = suffix;
    return QString::fromStdString(target);
  };
  const auto run = [&](TFormSQL::TExportKind kind, const std::string& name) {
    target = dir_ + "/out/" + name;
    std::filesystem::create_directories(dir_ + "/out");
    // Cleared for each export, so that the comparison below proves exactly one completion message
    // for this one.
    infos_.clear();
    form_->ExportAction(kind)->trigger();
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
    EXPECT_EQ(infos_, QStringList{"Message|Export is complete!"}) << name;
    return target;
  };
  const std::string xml = run(TFormSQL::ekXml, "r.xml");
  EXPECT_EQ(suffix_asked, "xml");
  // With --noout xmllint prints nothing for a well-formed file; an error would come back as a text
  // starting with "exit".
  EXPECT_EQ(RunProgram("xmllint", {"--noout", QString::fromStdString(xml)}), "");
  // Being well formed says nothing about the data, so one name from the table is looked for as
  // well.
  EXPECT_NE(ReadFile(xml).find("Boris"), std::string::npos);
  const std::string htm = run(TFormSQL::ekHtm, "r.htm");
  EXPECT_EQ(RunProgram("xmllint", {"--html", "--noout", QString::fromStdString(htm)}), "");
  const std::string csv = run(TFormSQL::ekCsv, "r.csv");
  // 25 bytes cover the three quoted titles, the two semicolons, the CR LF and the opening quote of
  // the first value.
  EXPECT_EQ(ReadFile(csv).substr(0, 25), "\"NAME\";\"AGE\";\"UPDATED\"\r\n\"");
  const std::string rtf = run(TFormSQL::ekRtf, "r.rtf");
  EXPECT_EQ(ReadFile(rtf).substr(0, 5), "{\\rtf");
  const std::string cds = run(TFormSQL::ekCds, "r.cds");
  EXPECT_GT(std::filesystem::file_size(cds), 20u);

  const std::string sql = run(TFormSQL::ekSql, "r.sql");
  // The exported script fills a table called "Table", so the table is created before it and read
  // back after it. Booleans go into an INTEGER column and come back as 1 and 0.
  const std::string script = "CREATE TABLE \"Table\" (NAME TEXT, AGE NUMERIC, UPDATED INTEGER);\n" +
                             ReadFile(sql) + "\nSELECT NAME, AGE, UPDATED FROM \"Table\";\n";
  // The database lives in memory only, and the whole script arrives on standard input.
  EXPECT_EQ(RunProgram("sqlite3", {":memory:"}, QByteArray::fromStdString(script)),
            "Anna|31|1\nBoris|-4|0\ndelete|7|0\n")
      << ReadFile(sql);
}

TEST_F(SqlWindowTest, DbfExportKeepsDateTimeTextsAndIsReadByDbfread) {
  // The cast adds a date and time column, which the export has to write as text in a character
  // field.
  RunText("SELECT NAME, AGE, BORN, UPDATED, CAST(BORN AS DATETIME) AS STAMP FROM people");
  ASSERT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
  ASSERT_EQ(Rows(), 3);
  const std::string path = dir_ + "/out.dbf";
  // The target already exists with other contents, so the export has to replace the file and not
  // fail or append to it.
  std::ofstream(path) << "an older file of that name";
  form_->AskSaveFile = [&](const QString& suffix, const QString& filter) {
    EXPECT_EQ(suffix, "dbf");
    EXPECT_EQ(filter, "DBase files (*.dbf);;All files (*.*)");
    return QString::fromStdString(path);
  };
  form_->ExportAction(TFormSQL::ekDbf)->trigger();
  ASSERT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
  EXPECT_EQ(infos_, QStringList{"Message|Export is complete!"});

  TNtxTable t;
  t.DBFFileName = path;
  t.Open();
  ASSERT_EQ(t.RecordCount(), 3);
  // The definitions follow the order of the SELECT, so index 4 is STAMP. Its width is only
  // required to be above zero, because it depends on the text of the values.
  const auto& defs = t.DBFFieldDefs;
  EXPECT_EQ(defs[1].field_type, 'N');
  EXPECT_EQ(defs[1].len, 16);
  EXPECT_EQ(defs[2].field_type, 'D');
  EXPECT_EQ(defs[3].field_type, 'L');
  EXPECT_EQ(defs[4].field_type, 'C');
  EXPECT_GT(defs[4].len, 0);
  t.Close();

  // For STAMP the script prints only whether the text is not blank, which keeps the test
  // independent of how a date and time is written out.
  const std::string script = "import dbfread\nfor r in dbfread.DBF('" + path +
                             "'):\n    print(r['NAME'], r['AGE'], r['BORN'], r['UPDATED'], "
                             "bool(r['STAMP'].strip()))\n";
  // Ages come back as 31.0 because dbfread returns a float when the number is stored with a
  // decimal point.
  EXPECT_EQ(RunProgram("/usr/bin/python3", {"-c", QString::fromStdString(script)}),
            "Anna 31.0 1993-04-12 True True\nBoris -4.0 2001-01-02 False True\n"
            "delete 7.0 1980-01-01 False True\n");
}

TEST_F(SqlWindowTest, LongRunShowsProgressAndCanBeCancelled) {
  TDbfBuilder big(xBaseIII);
  big.Field("N", 'N', 5);
  for (int i = 0; i < 300; ++i) big.Values({std::to_string(i)});
  big.WriteTo(dir_ + "/big.dbf");
  form_->RegisterTables(QString::fromStdString(dir_), {"big.dbf"}, false, 1252);
  // ShowAfterMs is shared by the whole program, so the old value is kept and put back for the
  // tests that follow.
  const int saved = TLongWork::ShowAfterMs;
  // With no waiting time the progress dialog comes up even for a run over 300 small records.
  TLongWork::ShowAfterMs = 0;
  bool shown = false;
  // The progress dialog appears at the run's first step; its Cancel is pressed at once.
  QTimer::singleShot(0, [&] {
    // The timer is set before the run and fires while the run handles events. The dialog belongs
    // to the running statement, so it is searched for among the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* progress = qobject_cast<QProgressDialog*>(w)) {
        shown = true;
        progress->cancel();
      }
  });
  // Returns only after the run has ended, so the cancelling above has to happen inside this call.
  RunText("SELECT N FROM big");
  TLongWork::ShowAfterMs = saved;
  EXPECT_TRUE(shown);
  // Cancelling is the user's choice and not an error, so no message is expected; the rows read
  // until then may stay.
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
  EXPECT_LT(Rows(), 300);
  // The next run goes through whole.
  RunText("SELECT N FROM big");
  EXPECT_EQ(Rows(), 300);
}

TEST(SqlDbfExport, ColumnTypesWithoutALetterBecomeWideEnoughCharacterFields) {
  TMemTable m;
  m.FieldDefs.Add("I", TFieldType::ftInteger);
  m.FieldDefs.Add("T", TFieldType::ftTime);
  m.FieldDefs.Add("S", TFieldType::ftSmallint);
  m.FieldDefs.Add("C", TFieldType::ftString, 5);
  m.CreateTable();
  // The second argument is the width of the longest text in the column; an integer becomes a
  // numeric field.
  EXPECT_EQ(DbfFieldOfResult(*m.Fields(0), 3).field_type, 'N');
  // Time and small integer columns become character fields that take their width from that longest
  // text, here 8.
  for (int i : {1, 2}) {
    const TDBFFieldDef d = DbfFieldOfResult(*m.Fields(i), 8);
    EXPECT_EQ(d.field_type, 'C');
    EXPECT_EQ(d.len, 8);
  }
  // A string column keeps its declared 5 characters although the longest text has only 2.
  EXPECT_EQ(DbfFieldOfResult(*m.Fields(3), 2).len, 5);
  // A column whose texts are all empty still gets a width of 1, not 0.
  EXPECT_EQ(DbfFieldOfResult(*m.Fields(1), 0).len, 1);
}

TEST_F(SqlWindowTest, SqlButtonClosesTheTableAndReopensIt) {
  // The fixture's own window is dropped first, because this test works with the one the main
  // window creates.
  form_.reset();
  TForm1 main(kLangEnglish);
  main.ShowError = [this](const QString&, const QString& text) { errors_ << text; };
  main.StartUp(dir_ + "/people.dbf");
  ASSERT_TRUE(main.DataSet().Active());
  bool ran = false;
  // Called in place of showing the window, while the click below is still being handled. The
  // checks inside therefore see the state between closing the table and opening it again.
  main.RunSqlWindow = [&](TFormSQL& window) {
    ran = true;
    EXPECT_FALSE(main.DataSet().Active());
    EXPECT_EQ(window.Tables().size(), 2u);
    // The window comes with its own message handler, so it is pointed at errors_ before the
    // statement runs.
    window.ShowError = [this](const QString&, const QString& text) { errors_ << text; };
    window.Editor().setText("UPDATE people SET AGE = 9 WHERE NAME = 'Boris'");
    window.Run();
    EXPECT_EQ(window.Query().RowsAffected(), 1);
  };
  QToolButton* sql = nullptr;
  // The button is found by its accessible name, so renaming that makes the ASSERT below fail.
  for (QToolButton* b : main.findChildren<QToolButton*>())
    if (b->accessibleName() == "sql") sql = b;
  ASSERT_NE(sql, nullptr);
  ASSERT_TRUE(sql->isEnabled());
  sql->click();
  // Without this check the test could pass even if the click had never opened the window.
  EXPECT_TRUE(ran);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
  ASSERT_TRUE(main.DataSet().Active());
  EXPECT_EQ(main.CurrentTablePath(), dir_ + "/people.dbf");
  ASSERT_NE(main.SqlForm(), nullptr);
  // The window object is kept after use, but its tables are released, which lets the main window
  // open the file again.
  EXPECT_TRUE(main.SqlForm()->Tables().empty());
  // Record numbers start at 1, so 2 is Boris. His age was -4, and 9 shows that the reopened table
  // reads what the SQL window wrote.
  main.DataSet().SetRecNo(2);
  EXPECT_EQ(main.DataSet().FieldByName("AGE")->AsInteger(), 9);
}

}  // namespace
