// Find and replace and go to record: the condition texts and the pattern built from the
// user's text, Find Next through the dialog in both directions within and across records,
// Replace All counts, and the go-to checks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "sql/result_dataset.h"
#include "tabulon/find_conditions.h"
#include "tabulon/find_dialog.h"
#include "tabulon/goto_dialog.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"
#include "tests/tabulon/main_window_fixture.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// The values of a SELECT over `folder`, one list of trimmed texts per row.
QList<QStringList> Rows(const QString& folder, const std::string& text) {
  // The command runs with `folder` as its directory, so the tests can name tables without a path.
  TFoxResult result = RunFoxCommand(text, folder.toStdString());
  TResultDataSet view;
  view.SetResult(result.Rows);
  view.Open();
  QList<QStringList> rows;
  for (view.First(); !view.Eof(); view.Next()) {
    QStringList row;
    // Trimming removes the padding of fixed-width character fields, so the expected lists can hold
    // "x" and not "x" followed by blanks.
    for (int i = 0; i < view.FieldCount(); ++i)
      row << QString::fromStdString(view.Fields(i)->AsString()).trimmed();
    rows << row;
  }
  return rows;
}

// Fields give one LIKE each, joined by OR, and a field of kind fkNone such as PIC adds nothing.
// Ignoring case puts UPPER around both the pattern and the value. Values are turned into text
// first, so a date stored as 20230507 is compared as 2023-05-07.
TEST(FindConditionsTest, ConditionTextsByFieldKindAndCase) {
  // The third value is the number of decimals: 0 for QTY gives STR(QTY, 40), 2 for AMOUNT gives
  // STR(AMOUNT, 40, 2).
  const std::vector<TFindField> fields = {
      {"NAME", TFindFieldKind::fkText, 0},      {"QTY", TFindFieldKind::fkNumber, 0},
      {"AMOUNT", TFindFieldKind::fkNumber, 2},  {"BORN", TFindFieldKind::fkDate, 0},
      {"ACTIVE", TFindFieldKind::fkLogical, 0}, {"PIC", TFindFieldKind::fkNone, 0}};
  const struct {
    bool case_sensitive;
    const char* text;
  } cases[] = {
      {false,
       "LIKE(UPPER(:pattern), UPPER(ALLTRIM(NAME))) OR LIKE(UPPER(:pattern), "
       "UPPER(ALLTRIM(STR(QTY, 40)))) OR LIKE(UPPER(:pattern), UPPER(ALLTRIM(STR(AMOUNT, 40, "
       "2)))) OR LIKE(UPPER(:pattern), UPPER(LEFT(DTOS(BORN), 4) + '-' + SUBSTR(DTOS(BORN), 5, "
       "2) + '-' + RIGHT(DTOS(BORN), 2))) OR LIKE(UPPER(:pattern), UPPER(IIF(ACTIVE, 'T', "
       "'F')))"},
      {true,
       "LIKE(:pattern, ALLTRIM(NAME)) OR LIKE(:pattern, ALLTRIM(STR(QTY, 40))) OR "
       "LIKE(:pattern, ALLTRIM(STR(AMOUNT, 40, 2))) OR LIKE(:pattern, LEFT(DTOS(BORN), 4) + "
       "'-' + SUBSTR(DTOS(BORN), 5, 2) + '-' + RIGHT(DTOS(BORN), 2)) OR LIKE(:pattern, "
       "IIF(ACTIVE, 'T', 'F'))"},
  };
  for (const auto& c : cases) {
    const TFindConditions conditions = FindConditions(fields, c.case_sensitive);
    EXPECT_EQ(conditions.text, QString(c.text)) << c.case_sensitive;
    EXPECT_FALSE(conditions.every_record);
  }
  // One fkAny field is enough to make all records candidates, even though NAME beside it has a
  // condition. The query then has no pattern and keeps just the bound on the record number.
  const TFindConditions any =
      FindConditions({{"NAME"}, {"STAMP", TFindFieldKind::fkAny, 0}}, false);
  EXPECT_TRUE(any.every_record);
  EXPECT_EQ(FindCandidateQuery("/d/t.dbf", any, true, 3),
            QStringLiteral("SELECT RECNO() AS rn FROM \"/d/t.dbf\" WHERE RECNO()>=3"));
  // With no searchable field at all there is nothing to look for, which is reported apart from
  // every_record.
  EXPECT_TRUE(FindConditions({{"PIC", TFindFieldKind::fkNone, 0}}, false).no_record);
  const TFindConditions one = FindConditions({{"NAME"}}, true);
  // The conditions stand in brackets because AND binds tighter than OR; without them the record
  // bound would apply to the last of several fields alone. The flag true searches downward with
  // >=, false upward with <=.
  EXPECT_EQ(FindCandidateQuery("/d/t.dbf", one, true, 5),
            QStringLiteral("SELECT RECNO() AS rn FROM \"/d/t.dbf\" WHERE (LIKE(:pattern, "
                           "ALLTRIM(NAME))) AND RECNO()>=5"));
  // A path that contains a double quote is put in single quotes, as the quote inside would
  // otherwise end the name early.
  EXPECT_EQ(FindCandidateQuery("/d/a\"b.dbf", one, false, 7),
            QStringLiteral("SELECT RECNO() AS rn FROM '/d/a\"b.dbf' WHERE (LIKE(:pattern, "
                           "ALLTRIM(NAME))) AND RECNO()<=7"));
}

// A partial search puts * at both ends. A * typed by the user becomes ?, which still matches the
// star but also other characters: "a*b" gives "a?b", and that accepts "axb" too. The pattern may
// let too much through but must not lose a true match, because MatchShownText later tests the
// candidates exactly.
TEST(FindConditionsTest, TheUsersTextIsDataInThePattern) {
  const struct {
    const char* text;
    bool partial;
    const char* pattern;
  } cases[] = {
      {"ab", true, "*ab*"},
      {"ab", false, "ab"},
      {"O'Brien", true, "*O'Brien*"},
      {"say \"hi\"", false, "say \"hi\""},
      {"[x]", false, "[x]"},
      {"a*b", false, "a?b"},
      {"50%?", true, "*50%?*"},
      {"caf\xe9", false, "caf?"},  // outside ASCII: one byte, any byte
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindPattern(c.text, c.partial), std::string(c.pattern)) << c.text;
}

TEST(FindConditionsTest, CandidateQueryRunsWithQuotesAndWildcardsInTheText) {
  TTablesDir dir;
  const QString file = dir.Table("q", {"('gone', 1)"});
  // The deleted record keeps its number, so the five names inserted next become records 2 to 6.
  RunFoxCommand("DELETE FROM q", dir.Folder().toStdString());
  for (const char* name : {"O'Brien", "a*c", "abc", "x\"y", "[z]"}) {
    TQueryParams p;
    // The name is passed as a parameter, so its quotes are not read as part of the command.
    p.SetValue("n", TExprValue::String(name));
    RunFoxCommand("INSERT INTO q (NAME, QTY) VALUES (:n, 5)", dir.Folder().toStdString(), &p);
  }
  // Builds the query from NAME alone, ignoring case and going down from record 1, and returns the
  // record numbers it yields.
  auto candidates = [&](const QString& text, bool partial) {
    const TFindConditions c = FindConditions({{"NAME"}}, false);
    TQueryParams p;
    p.SetValue("pattern", TExprValue::String(FindPattern(text.toStdString(), partial)));
    TFoxResult r = RunFoxCommand(FindCandidateQuery(file, c, true, 1).toStdString(),
                                 dir.Folder().toStdString(), &p);
    TResultDataSet view;
    view.SetResult(r.Rows);
    view.Open();
    QList<int> out;
    for (view.First(); !view.Eof(); view.Next()) out << view.Fields(0)->AsInteger();
    return out;
  };
  // Records 2 to 6 (record 1 is deleted): the candidates hold every true match.
  EXPECT_EQ(candidates("O'Brien", false), QList<int>{2});
  EXPECT_EQ(candidates("x\"y", true), QList<int>{5});
  EXPECT_EQ(candidates("[z]", false), QList<int>{6});
  EXPECT_EQ(candidates("a*c", false), (QList<int>{3, 4})) << "a wildcard for the query only";
  EXPECT_TRUE(MatchShownText("a*c", "a*c", false, false));
  // The pattern "a?c" let records 3 and 4 through; this second test drops record 4, where "abc" is
  // not the typed text.
  EXPECT_FALSE(MatchShownText("abc", "a*c", false, false)) << "the exact test decides";
  // The arguments are the shown text, the searched text, partial and case sensitive: "ab" is found
  // inside "xABy" until case counts.
  EXPECT_TRUE(MatchShownText("xABy", "ab", true, false));
  EXPECT_FALSE(MatchShownText("xABy", "ab", true, true));
}

// Drives the find dialog as a user would: Open shows a table and the dialog, Search types the
// text, PressEnter runs Find Next and Cell tells where the grid has landed.
class FindDialogTest : public TabulonMainTest {
 protected:
  void SetUp() override {
    // The base fixture comes first because the lines below already use main.
    TabulonMainTest::SetUp();
    main->resize(900, 600);
    main->show();
  }
  TfrmFind* Open(const QString& file) {
    window = main->OpenTableFile(file);
    // EXPECT and not ASSERT, since the ASSERT macros of gtest need a function that returns void.
    EXPECT_NE(window, nullptr);
    main->Action("acFindDialog")->trigger();
    return main->FindDialog();
  }
  // The current cell as (record, column).
  std::pair<uint32_t, int> Cell() const {
    // Uses window, so a table must have been opened before.
    return {window->CurrentRecNo(), window->Grid()->currentIndex().column()};
  }
  void Search(TfrmFind* find, const QString& text) {
    find->FindEdit()->clear();
    QTest::keyClicks(find->FindEdit(), text);
  }
  // Enter in the find text presses the default button, Find Next.
  void PressEnter(TfrmFind* find) { QTest::keyClick(find->FindEdit(), Qt::Key_Return); }

  TfrmTableForm* window = nullptr;
};

TEST_F(FindDialogTest, FindNextWithinAndAcrossRecordsBothWays) {
  const QString file =
      tables.Table("f", {"('ab', 1)", "('xy', 2)", "('1ab', 1)", "('no', 3)", "('1', 4)"});
  TfrmFind* find = Open(file);
  // "<All>" comes first, then NAME and QTY, so a field's entry is one past its column.
  EXPECT_EQ(find->FieldList()->count(), 3);
  EXPECT_EQ(find->FieldList()->item(0)->text(), QStringLiteral("<All>"));
  Search(find, "1");
  using C = std::pair<uint32_t, int>;
  // From record 1, column 0: the current cell itself is passed over.
  const C down[] = {{1, 1}, {3, 0}, {3, 1}, {5, 0}};
  // The search goes through the columns of a record before the next record: "1" is found in QTY of
  // record 1, in both columns of record 3, then in NAME of record 5.
  for (const C& expected : down) {
    PressEnter(find);
    EXPECT_EQ(Cell(), expected);
    EXPECT_EQ(main->StatusText(), QStringLiteral("Found"));
  }
  PressEnter(find);
  EXPECT_EQ(main->StatusText(), QStringLiteral("No match found"));
  // A failed search leaves the current cell on the last hit and disables Find Next and Replace
  // until the search is changed.
  EXPECT_EQ(Cell(), (C{5, 0}));
  EXPECT_FALSE(find->FindNextAction()->isEnabled());
  EXPECT_FALSE(find->ReplaceAction()->isEnabled());

  QTest::mouseClick(find->Up(), Qt::LeftButton);
  EXPECT_TRUE(find->FindNextAction()->isEnabled()) << "a new direction starts afresh";
  // Going up from (5, 0) visits the same hits in reverse, without that cell itself.
  const C up[] = {{3, 1}, {3, 0}, {1, 1}};
  for (const C& expected : up) {
    PressEnter(find);
    EXPECT_EQ(Cell(), expected);
  }
  PressEnter(find);
  EXPECT_EQ(main->StatusText(), QStringLiteral("No match found"));

  // Unchecking QTY leaves the NAME column only.
  QTest::mouseClick(find->Down(), Qt::LeftButton);
  // Entry 2 is QTY, so the hits (1, 1) and (3, 1) drop out and the search goes straight from
  // record 3 to record 5.
  find->FieldList()->item(2)->setCheckState(Qt::Unchecked);
  window->Grid()->setCurrentIndex(window->Model().index(0, 0));
  PressEnter(find);
  EXPECT_EQ(Cell(), (C{3, 0}));
  PressEnter(find);
  EXPECT_EQ(Cell(), (C{5, 0}));
  // "<All>" gives every entry its state.
  find->FieldList()->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(find->FieldList()->item(1)->checkState(), Qt::Unchecked);
  find->FieldList()->item(0)->setCheckState(Qt::Checked);
  EXPECT_EQ(find->FieldList()->item(2)->checkState(), Qt::Checked);
}

TEST_F(FindDialogTest, ComparesTheShownTextOfEveryKind) {
  RunFoxCommand("CREATE TABLE k (NAME C(12), AMOUNT N(8,2), BORN D, OK L)",
                tables.Folder().toStdString());
  const char* names[] = {"a*c", "abc", "O'Brien"};
  const char* values[] = {"12.5, {^2023-05-07}, .F.", "3, {^2021-01-02}, .T.",
                          "1.25, {^2020-12-31}, .F."};
  for (int i = 0; i < 3; ++i) {
    TQueryParams p;
    // The name is a parameter because of the quote in O'Brien; the other values are fixed literals
    // and are put into the command as they are.
    p.SetValue("n", TExprValue::String(names[i]));
    RunFoxCommand(std::string("INSERT INTO k VALUES (:n, ") + values[i] + ")",
                  tables.Folder().toStdString(), &p);
  }
  TfrmFind* find = Open(tables.Path("k.dbf"));
  find->PartialCompare()->setChecked(false);
  find->CaseSensitive()->setChecked(true);
  const struct {
    const char* text;
    bool partial;
    uint32_t recno;
    int column;
  } cases[] = {
      {"a*c", false, 1, 0},    // a wildcard character matches itself only
      {"12.50", false, 1, 1},  // numbers with their decimals
      {"3.00", false, 2, 1},    {"2021-01-02", false, 2, 2},  // dates as the grid shows them
      {"12-31", true, 3, 2},    {"T", false, 2, 3},           // logical values by their shown text
      {"O'Brien", false, 3, 0},                               // quotes are text
      {"'", true, 3, 0},        {"1.2", true, 3, 1},          // "1.25"; "12.50" holds no "1.2"
  };
  for (const auto& c : cases) {
    // All cases start from record 1, column 0, and Find Next passes over that cell. For "a*c" the
    // expected cell is therefore the starting one: read as a wildcard, the text would have moved
    // on to "abc" in record 2.
    window->Grid()->setCurrentIndex(window->Model().index(0, 0));
    find->PartialCompare()->setChecked(c.partial);
    Search(find, c.text);
    PressEnter(find);
    EXPECT_EQ(Cell(), (std::pair<uint32_t, int>{c.recno, c.column})) << c.text;
  }
  // Partial compare is still on from the last case, so as a wildcard "?" would hit the filled
  // cells that follow the current one.
  Search(find, "?");
  PressEnter(find);
  EXPECT_EQ(main->StatusText(), QStringLiteral("No match found")) << "? is no wildcard";
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(FindDialogTest, ReplaceAndReplaceAllCount) {
  const QString file =
      tables.Table("r", {"('x', 1)", "('y', 2)", "('x', 3)", "('xx', 4)", "('x', 5)"});
  TfrmFind* find = Open(file);
  // Whole cells are compared from here, so "xx" in record 4 is no match for "x".
  find->PartialCompare()->setChecked(false);
  Search(find, "x");
  QTest::keyClicks(find->ReplaceEdit(), "z");
  // Replace All stays disabled until a search has found something.
  EXPECT_FALSE(find->ReplaceAllAction()->isEnabled());
  // From record 1, column 0: the cells equal to x after it, the found one first.
  PressEnter(find);
  EXPECT_EQ(Cell(), (std::pair<uint32_t, int>{3, 0}));
  ASSERT_TRUE(find->ReplaceAllAction()->isEnabled());
  find->ReplaceAllAction()->trigger();
  EXPECT_EQ(main->StatusText(), QStringLiteral("Replaced 2 matches"));
  // Record 1 keeps its x because the search began on that cell and passed over it; records 3 and 5
  // are the two replaced.
  EXPECT_EQ(Rows(tables.Folder(), "SELECT NAME FROM r"),
            (QList<QStringList>{{"x"}, {"y"}, {"z"}, {"xx"}, {"z"}}));
  EXPECT_EQ(Cell(), (std::pair<uint32_t, int>{5, 0})) << "the last replaced cell is shown";

  // Find Next, then Replace (F4) replaces the found cell only.
  window->Grid()->setCurrentIndex(window->Model().index(0, 1));
  find->PartialCompare()->setChecked(true);
  Search(find, "x");
  find->ReplaceEdit()->setText("w");
  PressEnter(find);
  EXPECT_EQ(Cell(), (std::pair<uint32_t, int>{4, 0}));
  ASSERT_TRUE(find->ReplaceAction()->isEnabled());
  find->ReplaceAction()->trigger();
  // A partial match replaces the whole cell: "xx" becomes "w", not "ww".
  EXPECT_EQ(Rows(tables.Folder(), "SELECT NAME FROM r WHERE QTY = 4"), QList<QStringList>{{"w"}});
  // Moved away by the user: Replace no longer touches any cell.
  window->Grid()->setCurrentIndex(window->Model().index(0, 0));
  // Record 1 does hold an x, but it is not the cell that Find Next stopped at, so Replace returns
  // false and writes nothing.
  EXPECT_FALSE(find->Replace());
  EXPECT_EQ(Rows(tables.Folder(), "SELECT NAME FROM r WHERE QTY = 1"), QList<QStringList>{{"x"}});
}

TEST_F(FindDialogTest, EscStopsReplaceAll) {
  const QString file = tables.Table("c", {"('x', 1)"});
  // Each pass doubles the table: 1 record becomes 2, then 4, and after nine passes 512, enough for
  // the work to let events in before it is done.
  for (int i = 0; i < 9; ++i)  // 512 records
    RunFoxCommand("INSERT INTO c SELECT * FROM c", tables.Folder().toStdString());
  TfrmFind* find = Open(file);
  find->PartialCompare()->setChecked(false);
  Search(find, "x");
  find->ReplaceEdit()->setText("y");
  PressEnter(find);
  ASSERT_TRUE(find->ReplaceAllAction()->isEnabled());
  // Esc arrives while the replacements run (events are let in every 256 cells).
  QTimer::singleShot(0, [&] { QTest::keyClick(find, Qt::Key_Escape); });
  EXPECT_EQ(find->ReplaceAll(), 256);
  EXPECT_EQ(main->StatusText(), QStringLiteral("Replaced 256 matches"));
  EXPECT_TRUE(find->isVisible()) << "Esc stopped the work, not the dialog";
  // What was replaced before the stop stays in the table.
  EXPECT_EQ(Rows(tables.Folder(), "SELECT COUNT(*) FROM c WHERE NAME = 'y'"),
            QList<QStringList>{{"256"}});
  // The request is cleared again, so it does not stop the next long operation.
  EXPECT_FALSE(main->CancelState().cancel_request);
  // With no work running, the same key closes the dialog.
  QTest::keyClick(find, Qt::Key_Escape);
  EXPECT_FALSE(find->isVisible());
}

TEST(GoToTest, RecordNumberTexts) {
  // Blanks are dropped even between digits, so " 1 2 " is 12. Anything else that is not a digit
  // refuses the whole text: "12abc" is not read as 12.
  EXPECT_EQ(GoToRecordNumber("7"), 7);
  EXPECT_EQ(GoToRecordNumber(" 1 2 "), 12);
  EXPECT_FALSE(GoToRecordNumber("12abc"));
  EXPECT_FALSE(GoToRecordNumber(""));
  EXPECT_FALSE(GoToRecordNumber("1.5"));
}

TEST_F(FindDialogTest, GoToRefusesATextThatIsNoNumber) {
  const QString file = tables.Table(
      "g", {"('a', 1)", "('b', 2)", "('c', 3)", "('d', 4)", "('e', 5)", "('f', 6)", "('g', 7)"});
  window = main->OpenTableFile(file);
  ASSERT_NE(window, nullptr);
  // Shows that the steps below ran to their end, since a failed ASSERT in the lambda leaves just
  // the lambda.
  bool typed = false;
  // Queued before the action is triggered, because the trigger comes back after the dialog has
  // closed; the steps run while it is open.
  QTimer::singleShot(0, [&] {
    auto* dialog = main->findChild<TfrmGoTo*>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->Edit(), "12abc");
    QTest::keyClick(dialog->Edit(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << "refused: the dialog stays";
    // The refused text stays selected, so the 7 typed next replaces it and does not give "12abc7".
    EXPECT_EQ(dialog->Edit()->selectedText(), QStringLiteral("12abc"));
    QTest::keyClicks(dialog->Edit(), "7");  // replaces the selected text
    QTest::keyClick(dialog->Edit(), Qt::Key_Return);
    typed = true;
  });
  main->Action("acGoTo")->trigger();
  EXPECT_TRUE(typed);
  // Exactly one message: the refused text raised it, and the 7 was accepted silently.
  EXPECT_EQ(messages, QStringList{"Please input valid integer record number value"});
  EXPECT_EQ(window->CurrentRecNo(), 7u);
}

}  // namespace
