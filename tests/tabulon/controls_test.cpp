// TZhDBGrid and TZhEdit: title lines, tool tips at the width boundary, edge wrapping of
// Left/Right, the clipboard keys, column width fitting; the edit's clipboard switch and
// focus colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <memory>

#include "gui/table_model.h"
#include "provider/fox_table.h"
#include "tabulon/zh_db_grid.h"
#include "tabulon/zh_edit.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// A title breaks at two blanks in a row, and once the line limit is reached the last part keeps
// the rest unsplit: "a  b  c" gives "a" and "b  c" for 2 lines, three parts for 3. A limit of 0
// behaves like 1, and the single blank in "a b" is no break.
TEST(SplitTitleTest, SplitsAtDoubleBlanksIntoAtMostTheLines) {
  struct Case {
    const char* caption;
    int lines;
    QStringList parts;
  } cases[] = {{"Unit  Price", 2, {"Unit", "Price"}},
               {"Unit  Price", 1, {"Unit  Price"}},
               {"Unit  Price", 0, {"Unit  Price"}},
               {"a  b  c", 2, {"a", "b  c"}},
               {"a  b  c", 3, {"a", "b", "c"}},
               {"single", 3, {"single"}},
               {"a b", 2, {"a b"}}};
  for (const Case& c : cases)
    EXPECT_EQ(SplitTitle(QLatin1String(c.caption), c.lines), c.parts) << c.caption << c.lines;
}

// Shows a two-record table through the model in a real grid, so the tests can press keys on the
// grid and then read the result back from the table itself.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString file = dir.Table("t", {"('  ann  ', 7)", "('bob', 12)"});
    table.DBFFileName = file.toStdString();
    table.Open();
    model.SetDataSet(&table);
    grid.setModel(&model);
    grid.resize(500, 300);
    grid.show();
    grid.setFocus();
    grid.setCurrentIndex(model.index(0, 0));
  }
  // The model was given a plain pointer to the table, so it is detached while both objects still
  // exist.
  void TearDown() override { model.SetDataSet(nullptr); }
  int Column() const { return grid.currentIndex().column(); }

  // Members are destroyed in reverse order: the grid before the model it shows, the model before
  // the table it reads, and the table before dir. Keep this order when adding members.
  TTablesDir dir;
  TFoxTable table;
  TTableModel model;
  TZhDBGrid grid;
};

TEST_F(GridTest, ClipboardKeysWorkOnTheCurrentCell) {
  QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ann")) << "copy trims";
  // Cut takes the field text as stored: NAME is ten characters wide, so two blanks, "ann" and five
  // blanks reach the clipboard.
  QTest::keyClick(&grid, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("  ann     ")) << "cut does not trim";
  // The checks read the table directly, so it is put on the wanted record first. Record numbers
  // start at 1 while model rows start at 0: row 1 below is record 2.
  table.SetRecNo(1);
  EXPECT_EQ(table.FieldByName("NAME")->AsString(), std::string(10, ' '));
  grid.setCurrentIndex(model.index(1, 1));
  QTest::keyClick(&grid, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().trimmed(), QStringLiteral("12"));
  table.SetRecNo(2);
  // Cutting a number stores a real 0 and not a null, hence the second check on the same field.
  EXPECT_EQ(table.FieldByName("QTY")->AsInteger(), 0) << "a numeric cell is left 0";
  EXPECT_FALSE(table.FieldByName("QTY")->IsNull());
  QApplication::clipboard()->setText("55");
  QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
  table.SetRecNo(2);
  EXPECT_EQ(table.FieldByName("QTY")->AsInteger(), 55);
  // Handed over by the program's actions: refused for a read-only grid, except copy.
  grid.ReadOnly = true;
  QApplication::clipboard()->setText("66");
  // For a read-only grid the call still returns true although nothing is written: QTY stays 55 and
  // does not become 66. False is the answer for a text the field cannot take, as "x1" at the end.
  EXPECT_TRUE(grid.CommandKey(Qt::Key_V));
  EXPECT_TRUE(grid.CommandKey(Qt::Key_X));
  table.SetRecNo(2);
  EXPECT_EQ(table.FieldByName("QTY")->AsInteger(), 55);
  grid.CommandKey(Qt::Key_C);
  EXPECT_EQ(QApplication::clipboard()->text().trimmed(), QStringLiteral("55"));
  grid.ReadOnly = false;
  QApplication::clipboard()->setText("x1");
  EXPECT_FALSE(grid.CommandKey(Qt::Key_V)) << "the field refuses the text";
}

TEST_F(GridTest, LeftAndRightWrapOnlyAfterTheKeyWasReleased) {
  const int last = model.columnCount() - 1;
  grid.setCurrentIndex(model.index(0, last));
  // keyClick is a press and a release, so the next press counts as a new one and may wrap.
  QTest::keyClick(&grid, Qt::Key_Right);
  EXPECT_EQ(Column(), 0) << "released since the last press: wraps";
  QTest::keyClick(&grid, Qt::Key_Left);
  EXPECT_EQ(Column(), last);
  // Held down: presses without a release stop at the edge.
  grid.setCurrentIndex(model.index(0, last - 1));
  // Starting one column before the edge, the first press reaches the last column, the second
  // without a release stays there, and the press after the release goes to column 0.
  QTest::keyPress(&grid, Qt::Key_Right);
  EXPECT_EQ(Column(), last);
  QTest::keyPress(&grid, Qt::Key_Right);
  EXPECT_EQ(Column(), last) << "a held key does not wrap";
  QTest::keyRelease(&grid, Qt::Key_Right);
  QTest::keyPress(&grid, Qt::Key_Right);
  EXPECT_EQ(Column(), 0) << "pressed again after releasing";
  QTest::keyRelease(&grid, Qt::Key_Right);
}

TEST_F(GridTest, FitsColumnsToTheTitlePartsAndTheCurrentRecord) {
  grid.SetGridFontSize(10);
  // Makes record 2 ("bob", 12) the current one, since its values are what the fit measures.
  grid.setCurrentIndex(model.index(1, 0));
  grid.FitColumnWidths();
  QFont bold = grid.font();
  bold.setBold(true);
  const QFontMetrics title(bold), cell(grid.font());
  // The margin is three times the font size set above, so 30 pixels.
  const int extra = 3 * 10;
  const int name_width =
      std::max(title.horizontalAdvance("NAME"), cell.horizontalAdvance("bob")) + extra;
  EXPECT_EQ(grid.columnWidth(0), name_width);
  EXPECT_EQ(grid.columnWidth(1),
            std::max(title.horizontalAdvance("QTY"), cell.horizontalAdvance("12")) + extra);
  // Only the current record counts: a long value elsewhere does not widen the column.
  table.SetRecNo(1);
  table.Edit();
  table.FieldByName("NAME")->SetAsString("wwwwwwwwww");
  table.Post();
  // Drops the values the model has cached, so that the next fit works on the long name just
  // posted.
  model.InvalidateCache();
  grid.FitColumnWidths();
  EXPECT_EQ(grid.columnWidth(0), name_width);
  // Title rows: (text height + 2) x lines + 2.
  grid.SetTitleLines(2);
  // For a font 15 pixels high, two lines give (15 + 2) * 2 + 2 = 36.
  EXPECT_EQ(grid.TitleRowHeight(), (title.height() + 2) * 2 + 2);
  grid.SetTitleLines(0);
  EXPECT_EQ(grid.TitleLines(), 1);
}

TEST_F(GridTest, ToolTipShowsOnlyWhenTheTextDoesNotFit) {
  const QModelIndex cell = model.index(1, 0);  // "bob"
  const int text = QFontMetrics(grid.font()).horizontalAdvance("bob");
  const QPoint at = grid.visualRect(cell).center();
  // The tip appears when the text is wider than the column less 4 pixels. Here exactly the text
  // width remains, so it still fits.
  grid.setColumnWidth(0, text + 4);
  grid.UpdateCellTip(at);
  EXPECT_FALSE(grid.TipWindow()->isVisible()) << "exactly as wide as the column minus 4";
  grid.UpdateCellTip(grid.visualRect(model.index(0, 1)).center());  // leave the cell
  // One pixel less than the text width remains now. The centre of the cell is computed again below
  // because the column has changed its width.
  grid.setColumnWidth(0, text + 3);
  grid.UpdateCellTip(grid.visualRect(cell).center());
  EXPECT_TRUE(grid.TipWindow()->isVisible()) << "one pixel wider";
  EXPECT_EQ(grid.TipWindow()->text(), QStringLiteral("bob"));
  EXPECT_EQ(grid.TipWindow()->width(), text + 7);
  grid.ToolTips = false;
  grid.UpdateCellTip(at);
  EXPECT_FALSE(grid.TipWindow()->isVisible());
  grid.ToolTips = true;
  // The table is put in edit state without changing a field; the state alone suppresses the tip.
  // Cancel ends it before the fixture is torn down.
  table.Edit();
  grid.UpdateCellTip(at);
  EXPECT_FALSE(grid.TipWindow()->isVisible()) << "not while the data is edited";
  table.Cancel();
}

TEST(ZhEditTest, ClipboardKeysFollowUseGlobalHotkeys) {
  TZhEdit edit;
  edit.show();
  edit.setFocus();
  EXPECT_TRUE(edit.text().isEmpty());
  QApplication::clipboard()->setText("pasted");
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(edit.text().isEmpty()) << "with UseGlobalHotkeys the program's actions decide";
  edit.UseGlobalHotkeys = false;
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), QStringLiteral("pasted"));
  // The second argument says whether Ctrl is held. A paste here would have changed the text
  // "pasted".
  edit.ClipboardKey(Qt::Key_V, false);
  EXPECT_EQ(edit.text(), QStringLiteral("pasted")) << "a menu Paste (Ctrl not held) does nothing";
  QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit.selectedText(), QStringLiteral("pasted"));
  // Cuts the selection that Ctrl+A left, so the edit ends up empty for the typing below.
  QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_TRUE(edit.text().isEmpty());
  QTest::keyClicks(&edit, "xcva");
  EXPECT_EQ(edit.text(), QStringLiteral("xcva")) << "plain letters still type";
}

TEST(ZhEditTest, BackgroundTakesTheEnterColourWhileFocused) {
  QWidget form;
  auto* edit = new TZhEdit(&form);
  auto* other = new TZhEdit(&form);
  other->move(0, 40);
  edit->OnEnterColor = QColor(Qt::yellow);
  form.show();
  // Qt gives keyboard focus to widgets of the active window, so the form is activated before focus
  // is moved.
  form.activateWindow();
  other->setFocus();
  // Read while the other edit has the focus, so this is the unfocused colour that must come back
  // at the end.
  const QColor normal = edit->palette().color(QPalette::Base);
  edit->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::yellow));
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(edit->palette().color(QPalette::Base), normal);
}

}  // namespace
