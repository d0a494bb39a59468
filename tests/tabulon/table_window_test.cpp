// The table window: the header readers and the two repairs on small hand-made files, the
// window names, opening through the main window, and the deleted colouring and title sort
// by physical record numbers.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "tabulon/filter_panel.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/table_cells.h"
#include "tabulon/table_header.h"
#include "tabulon/table_window.h"
#include "tabulon/window_name.h"
#include "tabulon/zh_db_grid.h"
#include "tests/tabulon/main_window_fixture.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// A table of one C(4) field: header 65 bytes, records of 5 bytes; `flags` gives each
// record's deletion flag; `tail` is appended after the records.
QByteArray SmallDbf(uint8_t byte0, uint8_t byte28, const QByteArray& flags,
                    const QByteArray& tail = "\x1A", uint32_t count = 0xFFFFFFFF) {
  QByteArray h(32, '\0');
  h[0] = char(byte0);
  // The default count means "as many as there are flags". A caller can pass another count to make
  // the header disagree with the file.
  if (count == 0xFFFFFFFF) count = uint32_t(flags.size());
  // The record count is stored low byte first in bytes 4 to 7: 1000000 becomes 40 42 0F 00 in hex.
  for (int i = 0; i < 4; ++i) h[4 + i] = char((count >> (8 * i)) & 0xFF);
  // 32 bytes of header, 32 for the one field and 1 for the closing CR make 65. The high byte of
  // the length stays 0.
  h[8] = 65;
  // One deletion flag and four characters.
  h[10] = 5;
  h[28] = char(byte28);
  // The code page mark, which CodePageName is expected to read back as 866 Russian MS-DOS.
  h[29] = char(0x65);
  QByteArray field(32, '\0');
  field.replace(0, 4, "NAME");
  field[11] = 'C';
  field[16] = 4;
  h += field;
  // Ends the list of fields; the records start right after it.
  h += '\r';
  for (char f : flags) h += QByteArray(1, f) + "abcd";
  return h + tail;
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // A failure here leaves Write but not the calling test, which then goes on with whatever the
  // path holds.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray Read(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives the same empty result as an empty one.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(TableHeaderTest, TypeTextsAndCodePage) {
  const struct {
    uint8_t byte;
    const char* text;
  } cases[] = {{0x02, "FoxBASE"},
               {0xFB, "FoxBASE"},
               {0x03, "dBase III plus, no memo"},
               {0x30, "Visual FoxPro"},
               {0x31, "Visual FoxPro, autoinc"},
               {0x83, "dBase III plus, with memo"},
               {0x8B, "dBase IV with memo"},
               {0xF5, "FoxPro 2.x (or earlier) with memo"},
               {0x99, "<Unknown>"}};
  // The cast to int makes a failure print a number; a uint8_t would be streamed as a character.
  for (const auto& c : cases) EXPECT_EQ(TableTypeTextOf(c.byte), QString(c.text)) << int(c.byte);
  TTablesDir dir;
  const QString file = dir.Path("t.dbf");
  Write(file, SmallDbf(0x30, 0, "  "));
  EXPECT_EQ(FieldTypeText(file, 0), QStringLiteral("Character(4,0)"));
  EXPECT_EQ(FieldTypeText(file, 40), QStringLiteral("<Unknown>(0,0)")) << "beyond the file";
  EXPECT_EQ(CodePageName(file), QStringLiteral("866 Russian MS-DOS"));
  EXPECT_EQ(CodePageName(dir.Path("none.dbf")), QStringLiteral("<Unknown>"));
  EXPECT_EQ(CodePageNames().size(), 27);
}

TEST(TableHeaderTest, MemoFlagAndMemoFileOfAnyCase) {
  TTablesDir dir;
  const QString file = dir.Path("x.dbf");
  // For 0x30 the flag is bit 0x02 of byte 28: 0x07 contains it, 0x01 does not. For 0x83 byte 0 is
  // enough, so the answer is true with byte 28 at zero. The 0x83 and 0x8B tables look for .dbt and
  // the 0x30 ones for .fpt.
  const struct {
    uint8_t byte0, byte28;
    bool flag;
    const char* memo;  // the memo name looked for
  } cases[] = {{0x30, 0x02, true, "x.fpt"},
               {0x30, 0x07, true, "x.fpt"},
               {0x30, 0x01, false, "x.fpt"},
               {0x83, 0x00, true, "x.dbt"},
               {0x8B, 0x02, false, "x.dbt"}};  // dBase IV is not checked
  for (const auto& c : cases) {
    Write(file, SmallDbf(c.byte0, c.byte28, " "));
    EXPECT_EQ(HasMemoFlag(file), c.flag) << int(c.byte0) << "/" << int(c.byte28);
    // No memo file exists yet, so this is the default name, in lower case like the table's.
    EXPECT_EQ(QFileInfo(MemoFileName(file)).fileName(), QString(c.memo));
  }
  Write(file, SmallDbf(0x30, 0x02, " "));
  // The flag is set but the loop wrote x.dbf alone, so flag and file are shown to be separate
  // questions.
  EXPECT_FALSE(MemoFileExists(file));
  Write(dir.Path("X.FPT"), QByteArray(512, '\0'));
  EXPECT_TRUE(MemoFileExists(file)) << "upper-case memo file beside a lower-case table";
  EXPECT_EQ(QFileInfo(MemoFileName(file)).fileName(), QStringLiteral("X.FPT"));
}

TEST(TableHeaderTest, ClearMemoFlagWritesTheBackupFirst) {
  TTablesDir dir;
  const QString file = dir.Path("m.dbf"), bak = dir.Path("m.bak");
  // In a 0x30 table just bit 0x02 of byte 28 goes, so 0x07 becomes 0x05 and the other bits
  // survive. In a 0x83 table the top bit of byte 0 goes, which leaves 0x03.
  const struct {
    uint8_t byte0, byte28;
    int offset;
    uint8_t after;
  } cases[] = {{0x30, 0x02, 28, 0x00}, {0x30, 0x07, 28, 0x05}, {0x83, 0x00, 0, 0x03}};
  for (const auto& c : cases) {
    const QByteArray before = SmallDbf(c.byte0, c.byte28, " *");
    Write(file, before);
    Write(bak, "older copy");
    ClearMemoFlag(file);
    EXPECT_EQ(Read(bak), before) << "the .bak copy replaces an older one";
    // Expected differs from the original in one byte, so comparing whole files also catches a
    // stray change in the header or the records.
    QByteArray expected = before;
    expected[c.offset] = char(c.after);
    EXPECT_EQ(Read(file), expected);
  }
}

TEST(TableHeaderTest, TailCheckNeverCutsData) {
  TTablesDir dir;
  const QString file = dir.Path("t.dbf");
  // Two records end at 65 + 2 * 5 = 75. The first two files have CR LF past that point and count
  // as damaged. The fourth is 68 + 2 = 70 bytes, exactly one record, so its CR LF belongs to the
  // data. The fifth claims three records, which would end at 80, beyond its 77 bytes, so the end
  // of the data is uncertain and the file is left alone.
  const struct {
    QByteArray bytes;
    bool damaged;
  } cases[] = {
      {SmallDbf(0x03, 0, "  ", "\x1A\r\n"), true},
      {SmallDbf(0x03, 0, "  ", "\r\n"), true},
      {SmallDbf(0x03, 0, "  ", "\x1A"), false},
      // the last record's own text ends in CR LF: valid data
      {SmallDbf(0x03, 0, " ", "").left(65 + 3) + "\r\n", false},
      // CR LF, but the header says more records than the file holds
      {SmallDbf(0x03, 0, "  ", "\r\n", 3), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Write(file, cases[i].bytes);
    EXPECT_EQ(IsTailDamaged(file), cases[i].damaged) << "case " << i;
  }
  const QByteArray broken = SmallDbf(0x03, 0, "  ", "\x1A\r\n");
  Write(file, broken);
  RepairTail(file);
  // The repair takes off the last two bytes, from 78 to 76, and keeps the 0x1A end mark.
  EXPECT_EQ(Read(file), broken.left(broken.size() - 2));
  EXPECT_EQ(Read(dir.Path("t.bak")), broken);
}

TEST(TableHeaderTest, DeletedListByPhysicalNumberAndBoundedByTheFile) {
  TTablesDir dir;
  const QString file = dir.Path("d.dbf");
  Write(file, SmallDbf(0x03, 0, " * *"));
  // Record numbers start at 1, so stars in the second and fourth place give 2 and 4.
  EXPECT_EQ(LoadDeletedList(file), (TDeletedList{2, 4}));
  Write(file, SmallDbf(0x03, 0, "* ", "", 1000000));  // a count far beyond the file
  EXPECT_EQ(LoadDeletedList(file), (TDeletedList{1}));
  // Five bytes are too short even for the header; the list must come back empty.
  Write(file, QByteArray(5, '\0'));
  EXPECT_TRUE(LoadDeletedList(file).empty());
}

TEST(WindowNameTest, NamesAreIdentifiersAndStayUnique) {
  // A name that starts with a digit gets Table_ in front, and spaces turn into underscores. Taken
  // names are compared without regard to case and answered with a suffix, so Orders beside orders
  // becomes Orders_1. A name with a hyphen is dropped for a numbered Table_1, or Table_2 when that
  // is taken.
  const struct {
    const char* file;
    QStringList taken;
    const char* name;
  } cases[] = {
      {"/d/orders.dbf", {}, "orders"},
      {"/d/2010 sales.dbf", {}, "Table_2010_sales"},
      {"/e/2010 sales.dbf", {"Table_2010_sales"}, "Table_2010_sales_1"},
      {"/e/2010.dbf", {"table_2010"}, "Table_2010_1"},
      {"/e/my table.dbf", {"my_table"}, "my_table_1"},
      {"/e/Orders.dbf", {"orders"}, "Orders_1"},
      {"/d/my-data.dbf", {}, "Table_1"},
      {"/d/my-data.dbf", {"Table_1"}, "Table_2"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so Table_2 comes from the taken list and not from an earlier case.
    int counter = 0;
    EXPECT_EQ(TableWindowName(c.file, c.taken, counter), QString(c.name)) << c.file;
  }
  // Quotes are stripped and a memo extension of either letter case leads to the .dbf; other
  // extensions pass unchanged.
  EXPECT_EQ(TableFileOfName("\"/d/orders.FPT\""), QStringLiteral("/d/orders.dbf"));
  EXPECT_EQ(TableFileOfName("/d/a.dbt"), QStringLiteral("/d/a.dbf"));
  EXPECT_EQ(TableFileOfName("/d/a.txt"), QStringLiteral("/d/a.txt"));
}

class TableWindowTest : public TabulonMainTest {};

TEST_F(TableWindowTest, OpeningAsksForTheRepairsAndActivatesAnOpenFile) {
  const QString file = tables.Table("t", {"('b', 1)"});
  // Kept as the sound contents, to damage the file twice and to compare the repaired file with.
  QByteArray bytes = Read(file);
  Write(file, bytes + "\r\n");
  confirm = false;  // declined: the file stays as it is and the provider decides
  // The result is not checked, because after a refusal it is up to the provider whether the file
  // opens.
  main->OpenTableFile(file);
  EXPECT_EQ(
      messages.value(0),
      QStringLiteral("The file has become corrupted. Try to repair? (*.bak-copy will be created)"));
  EXPECT_FALSE(QFileInfo::exists(tables.Path("t.bak")));
  main->Action("acCloseAll")->trigger();
  // Destroys windows waiting on deleteLater now, so that the next open does not meet the old
  // window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Write(file, bytes + "\r\n");
  confirm = true;
  messages.clear();
  TfrmTableForm* w = main->OpenTableFile(tables.Path("t.FPT"));  // a memo name opens its table
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(
      messages,
      QStringList{"The file has become corrupted. Try to repair? (*.bak-copy will be created)"});
  // The repair has removed exactly the CR LF added above.
  EXPECT_EQ(Read(file), bytes);
  EXPECT_EQ(w->objectName(), QStringLiteral("t"));
  // The last five characters, t.dbf, are put back in lower case, so the folder part is what
  // differs.
  EXPECT_EQ(main->OpenTableFile(file.toUpper().left(file.size() - 5) + "t.dbf"), w)
      << "the same file in other letter case only activates its window";
  EXPECT_EQ(main->TableWindows().size(), 1);
  EXPECT_EQ(w->PanelText(2), QStringLiteral("Record 1 of 1"));
  EXPECT_EQ(w->PanelText(3), QStringLiteral("Field 1 of 2"));
  EXPECT_EQ(w->PanelText(4), QStringLiteral("Character(10,0)"));
  EXPECT_EQ(w->PanelText(5), QStringLiteral("Visual FoxPro"));
}

TEST_F(TableWindowTest, DeletedColourAndTitleSortFollowPhysicalNumbers) {
  // Records 1 to 4 hold the names c, a, d and b, so sorting by NAME changes their order and row
  // numbers stop matching record numbers.
  const QString file = tables.Table("s", {"('c', 1)", "('a', 2)", "('d', 3)", "('b', 4)"});
  RunFoxCommand("DELETE FROM s WHERE QTY = 2", tables.Folder().toStdString());
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->DeletedList(), (TDeletedList{2}));
  // The cast relies on the grid's delegate being a TTableCellPainter; it is not checked at run
  // time.
  auto* painter = static_cast<TTableCellPainter*>(w->Grid()->itemDelegate());
  auto deleted_rows = [&] {
    QList<int> rows;
    for (int row = 0; row < w->Model().rowCount(); ++row)
      if (painter->Background(row) == TTableCellPainter::DeletedColour()) rows << row;
    return rows;
  };
  auto order = [&] {
    QList<uint32_t> recnos;
    for (int row = 0; row < w->Model().rowCount(); ++row) recnos << w->Model().RecNoOfRow(row);
    return recnos;
  };
  // Still unsorted: record 2 is in row 1, counted from zero.
  EXPECT_EQ(deleted_rows(), QList<int>{1});
  // three clicks on NAME: ascending, descending, ascending
  const QList<uint32_t> asc{2, 4, 1, 3}, desc{3, 1, 4, 2};
  // By name the order is a, b, c, d, which is records 2, 4, 1, 3. The third click goes back to
  // ascending and not to the unsorted order.
  const QList<uint32_t> expected[] = {asc, desc, asc};
  for (const auto& e : expected) {
    ASSERT_TRUE(w->TitleClick(0));
    EXPECT_EQ(order(), e);
    // Record 2 is in row 0 when ascending and in row 3 when descending; the colour has to move
    // with it.
    EXPECT_EQ(deleted_rows(), QList<int>{int(e.indexOf(2))}) << "record 2 wherever it is";
  }
  EXPECT_EQ(w->sort_directions, QStringList{"asc"});
  // a title click keeps the current record
  w->Grid()->setCurrentIndex(w->Model().index(w->Model().RowOfRecNo(3), 1));
  // Sorting by QTY moves record 3 out of row 3, so a grid that kept its row and not its record
  // would fail the next check.
  ASSERT_TRUE(w->TitleClick(1));
  EXPECT_EQ(w->CurrentRecNo(), 3u);
  EXPECT_EQ(w->Grid()->currentIndex().column(), 1);
}

TEST_F(TableWindowTest, RendersWithPanelsAndDeletedRow) {
  const QString file = tables.Table("shot", {"('one', 1)", "('two', 2)", "('three', 3)"});
  RunFoxCommand("DELETE FROM shot WHERE QTY = 2", tables.Folder().toStdString());
  main->resize(900, 500);
  main->show();
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  // Saves a picture when the variable names a file; otherwise the checks run without one.
  const QString out = qEnvironmentVariable("TABULON_SHOT");
  if (!out.isEmpty()) main->grab().save(out);
  EXPECT_FALSE(w->PanelText(6).isEmpty());
  EXPECT_FALSE(w->parentWidget()->windowIcon().pixmap(16, 16).isNull());
  // While the window is wide enough each panel is its text's width plus the margin; in a
  // narrow one they shrink and never overlap one another.
  const QList<QLabel*> panels = w->StatusBar()->findChildren<QLabel*>();
  // The panels are indexed like PanelText below, so their number is settled first.
  ASSERT_EQ(panels.size(), 7);
  const int record_width = panels[2]->fontMetrics().horizontalAdvance(w->PanelText(2)) + 30;
  for (const int width : {1600, 360, 160}) {
    // Comes before the resize so that the new size is given to a window that is not maximized.
    w->parentWidget()->showNormal();
    w->parentWidget()->resize(width, 300);
    // Lets the panels be laid out again before they are measured.
    QApplication::processEvents();
    if (width == 1600) {
      EXPECT_EQ(panels[2]->width(), record_width);
    }
    // Starts at -1 so that a first panel at x = 0 passes. QRect::right() is the last pixel inside,
    // so a panel ending at 49 may be followed by one at 50.
    int right = -1;
    for (QLabel* panel : panels) {
      // A panel shrunk to nothing cannot overlap, and its right edge would lie left of its own x.
      if (panel->width() == 0) continue;
      EXPECT_GT(panel->x(), right) << width;
      right = panel->geometry().right();
    }
    EXPECT_LE(right, w->StatusBar()->width()) << width;
  }
}

}  // namespace

namespace {

TEST(FilterPanelTest, MatchFilterValueOperators) {
  // Without an operator, partial looks for the text inside the value; otherwise the whole value
  // must match. An equals sign alone finds an empty value, but with partial on it also finds x,
  // since an empty text is contained in any text. The order operators go by character codes even
  // when case is ignored: m (0x6D) is above M (0x4D), and B (0x42) is below b (0x62).
  const struct {
    const char* pattern;
    const char* value;
    bool case_sensitive, partial, match;
  } cases[] = {
      {"ber", "Berlin", false, true, true},   {"ber", "Berlin", true, true, false},
      {"ber", "Berlin", false, false, false}, {"=berlin", "Berlin", false, false, true},
      {"=", "", false, false, true},          {"=", "x", false, false, false},
      {"=", "x", false, true, true},          {">M", "Nina", false, true, true},
      {">M", "Anna", false, true, false},     {">M", "m", false, true, true},  // by codes
      {"<b", "B", false, false, true},        {"!=Rome", "Rome", false, true, false},
      {"!=Rome", "Oslo", false, false, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchFilterValue(c.pattern, c.value, c.case_sensitive, c.partial), c.match)
        << c.pattern << " / " << c.value;
}

TEST_F(TableWindowTest, FilterPanelFiltersByColumnsAndByFreeText) {
  const QString file =
      tables.Table("f", {"('Anna', 1)", "('Nina', 2)", "('Bert', 3)", "('Olga', 4)"});
  RunFoxCommand("DELETE FROM f WHERE QTY = 4", tables.Folder().toStdString());
  main->resize(900, 500);
  main->show();
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  main->Action("acFilter")->trigger();
  ASSERT_TRUE(w->FilterPanel()->isVisible());
  // Physical record numbers in grid order, so the checks show both which records pass the filter
  // and where they stand.
  auto recnos = [&] {
    QList<uint32_t> out;
    for (int row = 0; row < w->Model().rowCount(); ++row) out << w->Model().RecNoOfRow(row);
    return out;
  };
  QLineEdit* name = w->FilterPanel()->ColumnEdit(0);
  QTest::keyClicks(name, ">M");
  QTest::keyClick(name, Qt::Key_Return);
  // Nina and Olga sort after M. Olga's record is deleted, yet the filter keeps it.
  EXPECT_EQ(recnos(), (QList<uint32_t>{2, 4}));
  auto* painter = static_cast<TTableCellPainter*>(w->Grid()->itemDelegate());
  EXPECT_EQ(painter->Background(1), TTableCellPainter::DeletedColour())
      << "record 4 keeps its colour in row 2 of the filtered grid";
  EXPECT_NE(painter->Background(0), TTableCellPainter::DeletedColour());
  // The edit now holds >Mx, but it is not applied until confirmed, so the four records are back.
  QTest::keyClicks(name, "x");  // typing switches filtering off
  EXPECT_EQ(w->Model().rowCount(), 4);
  // The free edit takes a condition on field names, unlike the column edits, which take a pattern
  // for their own column.
  QTest::keyClicks(w->FilterPanel()->FreeEdit(), "QTY < 3");
  QTest::mouseClick(w->FilterPanel()->OkButton(), Qt::LeftButton);
  EXPECT_TRUE(name->text().isEmpty()) << "OK empties the column edits";
  // Had the column filter still been in force, record 1, Anna, would be missing.
  EXPECT_EQ(recnos(), (QList<uint32_t>{1, 2}));
  // Changes the language with the window open: the record panel and the check box must be
  // rewritten in place.
  main->SetLanguage(QStringLiteral("Russian"));
  EXPECT_EQ(w->PanelText(2), QStringLiteral("Запись 2 из 2"));
  EXPECT_EQ(w->FilterPanel()->PartialCompare()->text(), QStringLiteral("Частичное вхождение"));
  const QString out = qEnvironmentVariable("TABULON_SHOT_FILTER");
  if (!out.isEmpty()) main->grab().save(out);
}

}  // namespace
