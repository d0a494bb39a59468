// The main window offscreen: status panels after open, the header date, the language
// switch, the byte 29 rewrite, the viewer code page chosen at open, the open error box,
// snapshots at exit, and menu items that are present but not yet working.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "tests/engine/dbf_builder.h"
#include "varnel/codepage_dialog.h"
#include "varnel/lang_text.h"
#include "varnel/main_window.h"

namespace {

// Each test gets its own temporary folder, writes small dBase tables into it with MakeTable and
// drives a real TForm1 made by Form, checking panel texts, the grid's model and the bytes left on
// disk. Error boxes are diverted into errors_ as "caption|text", so nothing waits for a click. The
// fixture owns one window at a time: calling Form again destroys the one before, and TearDown
// destroys the last one before it removes the folder.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string and dir_ is
    // copied from it only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel_win_XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The window goes first because it may still hold a table open or own snapshots in the folder
    // that is about to be removed.
    form_.reset();
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed cleanup cannot fail the test.
    std::filesystem::remove_all(dir_, ignored);
  }
  // Three records, the second deleted; header date bytes 99-01-31; code page `cp`.
  std::string MakeTable(uint8_t cp, const std::string& name = "a.dbf") {
    TDbfBuilder b(xBaseIII);
    b.CodePage(cp).Field("ID", 'N', 5).Field("NAME", 'C', 12);
    b.Values({"1", "one"}).Values({"2", "two"}, true).Values({"-3", "three"});
    std::string bytes = b.Bytes();
    // The date is patched into the finished bytes: offsets 1 to 3 of a dBase header hold year,
    // month and day, so 99, 1, 31 shows as 31.01.1999.
    bytes[1] = 99;
    bytes[2] = 1;
    bytes[3] = 31;
    const std::string path = dir_ + "/" + name;
    WriteFile(path, bytes);
    return path;
  }
  TForm1& Form(int lang = kLangEnglish) {
    // The new window is built before the old one is destroyed. A reference returned by an earlier
    // call dangles from here on.
    form_ = std::make_unique<TForm1>(lang);
    form_->ShowError = [this](const QString& caption, const QString& text) {
      errors_.push_back(caption + "|" + text);
    };
    return *form_;
  }
  // Captions of the top level only, from left to right.
  static QStringList Titles(QMenuBar* bar) {
    QStringList t;
    for (QAction* a : bar->actions()) t << a->text();
    return t;
  }

  std::string dir_;
  std::unique_ptr<TForm1> form_;
  // Collected over the whole test, also across several windows, so a test that counts messages per
  // window has to clear it.
  QStringList errors_;
};

TEST_F(MainWindowTest, OpeningFillsTheNinePanels) {
  const std::string path = MakeTable(0x26);
  TForm1& f = Form();
  f.OpenTable(path);
  ASSERT_TRUE(f.DataSet().Active());
  EXPECT_EQ(f.PanelText(0), "Rows: 3");
  EXPECT_EQ(f.PanelText(1), "Deleted: 1");
  EXPECT_EQ(f.PanelText(2), "Filtered: 0");
  // This panel describes the current column, which is the first one right after opening. Numeric
  // fields show width and decimals, character fields the width alone.
  EXPECT_EQ(f.PanelText(3), "N(5,0)");
  EXPECT_EQ(f.PanelText(4), "WIN");
  EXPECT_EQ(f.PanelText(5), "dBaseIII");
  EXPECT_EQ(f.PanelText(6), "31.01.1999");
  // The moment differs from run to run, so only the shape dd.mm.yyyy hh:mm:ss is checked.
  EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                  .match(f.PanelText(7))
                  .hasMatch())
      << f.PanelText(7).toStdString();
  // The panel shows header byte 29 as two hex digits followed by the name of the code page.
  EXPECT_EQ(f.PanelText(8), "26 - 866 Russian OEM");
  EXPECT_EQ(f.windowTitle().toStdString(), "Orvel " + path);
  EXPECT_EQ(f.Model().rowCount(), 3);
  // Opening a.dbf leaves its snapshot a.tmp next to it.
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/a.tmp"));
  // Entering the second column shows its type.
  f.Grid().setCurrentIndex(f.Model().index(0, 1));
  EXPECT_EQ(f.PanelText(3), "C(12)");

  f.CloseCommand();
  // Closing blanks all the panels, including the counters, which do not fall back to "Rows: 0".
  for (int i = 0; i < TForm1::kPanelCount; ++i) EXPECT_EQ(f.PanelText(i), "") << i;
  EXPECT_EQ(f.Model().rowCount(), 0);
}

// Years below 100 turn at 50: 49 becomes 2049 and 50 becomes 1950. A byte above 99 does not follow
// that rule; the value expected for 210 is 2002.
TEST_F(MainWindowTest, HeaderYearByte) {
  EXPECT_EQ(HeaderDateText(99, 1, 31), "31.01.1999");
  EXPECT_EQ(HeaderDateText(5, 12, 1), "01.12.2005");
  EXPECT_EQ(HeaderDateText(210, 6, 15), "15.06.2002");
  EXPECT_EQ(HeaderDateText(49, 1, 1), "01.01.2049");
  EXPECT_EQ(HeaderDateText(50, 1, 1), "01.01.1950");
}

TEST_F(MainWindowTest, LanguageRecaptionsMenusHintsAndPanels) {
  const std::string path = MakeTable(0);
  TForm1& f = Form(kLangUkrainian);
  EXPECT_EQ(Titles(f.LeftMenuBar()), QStringList({"Файл", "Таблиця", "Колонка", "Записи"}));
  EXPECT_EQ(Titles(f.RightMenuBar()), QStringList({"Мова", "Довідка"}));
  f.OpenTable(path);
  EXPECT_EQ(f.PanelText(0), "Рядків: 3");
  // The switch works on the open table: captions and counters change without opening it again.
  f.ApplyLanguage(kLangEnglish);
  EXPECT_EQ(f.PanelText(0), "Rows: 3");
  EXPECT_EQ(f.PanelText(1), "Deleted: 1");
  EXPECT_EQ(Titles(f.LeftMenuBar()), QStringList({"File", "Table", "Column", "Records"}));
  const auto labels = f.statusBar()->findChildren<QLabel*>();
  // The hints are the tool tips of the labels in the status bar. They are searched as a set, so
  // the order of the labels does not matter here.
  QStringList hints;
  for (const QLabel* l : labels) hints << l->toolTip();
  EXPECT_TRUE(hints.contains("Header codepage"));
  f.ApplyLanguage(kLangRussian);
  EXPECT_EQ(Titles(f.RightMenuBar()), QStringList({"Язык", "Справка"}));
  // A message shown after the switch uses the new language.
  f.OpenTable(dir_ + "/missing.dbf");
  // The missing file gives exactly one message, with caption and text both in Russian.
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(errors_[0], "Сообщение|Ошибка открытия файла!");
}

TEST_F(MainWindowTest, EveryMenuItemHasTextInEveryLanguageAndLaterOnesAreDisabled) {
  TForm1& f = Form();
  f.OpenTable(MakeTable(0));
  QList<QAction*> items;
  // Collects the items of a menu and its submenus, depth first. It is a std::function because the
  // lambda calls itself, and separators are left out because they carry no text.
  std::function<void(QMenu*)> walk = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      if (a->isSeparator()) continue;
      items << a;
      if (a->menu()) walk(a->menu());
    }
  };
  for (QMenuBar* bar : {f.LeftMenuBar(), f.RightMenuBar()})
    for (QAction* a : bar->actions()) walk(a->menu());
  for (int lang : {kLangEnglish, kLangRussian, kLangUkrainian}) {
    // The same actions are checked after each switch, so ApplyLanguage has to give new captions to
    // the existing items rather than build new menus.
    f.ApplyLanguage(lang);
    for (QAction* a : items) EXPECT_FALSE(a->text().isEmpty());
  }
  f.ApplyLanguage(kLangRussian);
  QStringList enabled;
  for (QAction* a : items)
    if (a->isEnabled() && !a->menu()) enabled << a->text();
  // The list follows menu order, left bar before right bar, and holds for an open table. Enabling,
  // moving or renaming an item means changing it.
  EXPECT_EQ(enabled, QStringList({"Создать",
                                  "Открыть",
                                  "Сохранить как",
                                  "Закрыть",
                                  "Выход",
                                  "Win",
                                  "Dos",
                                  "Win - Dos",
                                  "Dos - Win",
                                  "Упаковать",
                                  "Очистить",
                                  "Добавить из другой",
                                  "Изменить кодовую страницу",
                                  "Отсоединить индексный файл",
                                  "Изменить структуру",
                                  "Значения",
                                  "символы",
                                  "максимум",
                                  "минимум",
                                  "сумму",
                                  "среднее",
                                  "% заполнения",
                                  "все",
                                  "дубликаты",
                                  "Восстановить",
                                  "Инвертировать",
                                  "Английский",
                                  "Русский",
                                  "Украинский",
                                  "О программе"}));
}

// The items of the "Column" and "Records" menus that carry a hint show it as their tool
// tip, in the interface language.
TEST_F(MainWindowTest, MenuHintsFollowTheLanguage) {
  TForm1& f = Form(kLangRussian);
  // The menu is reached by position: the fourth title of the left bar is "Records".
  QMenu* records = f.LeftMenuBar()->actions()[3]->menu();
  ASSERT_NE(records, nullptr);
  QStringList tips;
  for (QAction* a : records->actions()) tips << a->toolTip();
  EXPECT_EQ(tips, QStringList({"Пометить на удаление", "Снять пометки на удаление",
                               "Инвертировать пометки"}));
  f.ApplyLanguage(kLangEnglish);
  // The pointer from before the switch is still used, so the hint must change on the existing
  // item.
  EXPECT_EQ(records->actions()[2]->toolTip(), "Invert the deletion marks");
}

// The rows run on one file, each starting from the byte its predecessor left. The row that is not
// applied therefore expects 0x57 from the row before it, and the last row goes from 0x57 to 0.
TEST_F(MainWindowTest, HeaderCodePageRewritesByte29Only) {
  const std::string path = MakeTable(0x26);
  TForm1& f = Form();
  f.OpenTable(path);
  struct Case {
    const char* pick;
    bool apply;
    uint8_t byte;
    const char* panel;
  };
  const Case cases[] = {
      {"850 French OEM*", true, 0x0E, "0E - 850 French OEM*"},
      {"932 Japanese Shift-JIS", true, 0x13, "13 - 932 Japanese Shift-JIS"},
      {"Current ANSI CP ANSI", true, 0x57, "57 - Current ANSI CP ANSI"},
      {"1251 Russian Windows", false, 0x57, "57 - Current ANSI CP ANSI"},
      {"", true, 0x00, "0"},
  };
  for (const Case& c : cases) {
    std::string before;
    QString preselected;
    // Stands in for showing the dialog: it notes the preselected entry, picks another and presses
    // Apply only when the row asks for it. The return value tells the window whether to rewrite
    // the byte.
    f.RunCodepageDialog = [&](TFormCodepage& d) {
      before = ReadFile(path);  // the table is closed while the dialog shows
      preselected = d.List()->currentText();
      d.List()->setCurrentIndex(d.List()->findText(QString::fromUtf8(c.pick)));
      if (c.apply) d.ApplyButton()->click();
      return d.Applied();
    };
    const std::string old_caption = f.PanelText(8).toStdString();
    f.EditHeaderCodePage();
    ASSERT_TRUE(f.DataSet().Active()) << c.pick;
    // The dialog must start on the code page now in the header. Dropping five characters turns "26
    // - 866 Russian OEM" into "866 Russian OEM"; a bare "0" has no name and matches an empty
    // entry.
    EXPECT_EQ(old_caption.size() > 2 ? old_caption.substr(5) : "", preselected.toStdString());
    // Closed so that the file is read in its final state; the table is opened again below for the
    // panel check and the next row.
    f.DataSet().Close();
    std::string after = ReadFile(path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(static_cast<uint8_t>(after[29]), c.byte) << c.pick;
    // With byte 29 put back, the whole file must equal the earlier copy, which proves that nothing
    // else changed, not even the header date.
    after[29] = before[29];
    // Without Apply the expected byte must have been there already, not written by this round.
    if (!c.apply) {
      EXPECT_EQ(static_cast<uint8_t>(before[29]), c.byte);
    }
    EXPECT_EQ(after, before) << c.pick;
    f.DataSet().Open();
    EXPECT_EQ(f.PanelText(8), c.panel);
  }
}

TEST_F(MainWindowTest, ByteOf866MsDosOpensInDosAndComesBack) {
  const std::string path = MakeTable(0x65);
  TForm1& f = Form();
  f.OpenTable(path);
  EXPECT_EQ(f.PanelText(4), "DOS");
  EXPECT_TRUE(f.DosAction()->isChecked());
  EXPECT_TRUE(f.DataSet().OEM());
  // The manual choice lasts only while the table is open: opening the same file again goes back to
  // DOS because of its byte.
  f.WinAction()->trigger();
  EXPECT_EQ(f.PanelText(4), "WIN");
  EXPECT_FALSE(f.DataSet().OEM());
  f.OpenTable(path);
  EXPECT_EQ(f.PanelText(4), "DOS");

  const std::string oem = MakeTable(0x26, "b.dbf");  // 866 Russian OEM does not select DOS
  // The previous table was shown in DOS, yet this one opens in WIN, so the choice is made afresh
  // at each open and not carried over.
  f.OpenTable(oem);
  EXPECT_EQ(f.PanelText(4), "WIN");
  f.DosAction()->trigger();
  EXPECT_EQ(f.PanelText(4), "DOS");
  EXPECT_TRUE(f.DataSet().OEM());
}

TEST_F(MainWindowTest, AFileThatIsNotATableShowsTheOpenError) {
  const std::string junk = dir_ + "/junk.dbf";
  // These 26 bytes are fewer than the 32 a dBase header needs.
  WriteFile(junk, "this is not a table at all");
  TForm1& f = Form(kLangUkrainian);
  f.OpenTable(junk);
  EXPECT_FALSE(f.DataSet().Active());
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(errors_[0], "Повідомлення|Помилка відкриття файлу!");
  // Other failures are not shown.
  f.HandleException(std::runtime_error("TDbfTable.Pack: Can not lock DBF header."));
  EXPECT_EQ(errors_.size(), 1);
}

// The name b.tmp is already taken by a user's file, so the snapshot of b.dbf becomes b~1.tmp.
// Snapshots live until the window closes, not until the next table is opened: a.tmp is still there
// after b.dbf has been opened.
TEST_F(MainWindowTest, SnapshotsVanishAtExitAndAUsersTmpStays) {
  const std::string a = MakeTable(0, "a.dbf");
  WriteFile(dir_ + "/b.tmp", "mine");
  const std::string b = MakeTable(0, "b.dbf");
  TForm1& f = Form();
  f.OpenTable(a);
  f.OpenTable(b);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/a.tmp"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/b~1.tmp"));
  f.close();
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/a.tmp"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/b~1.tmp"));
  // Cleanup may remove only the files the window made itself, so the user's file must keep its
  // content.
  EXPECT_EQ(ReadFile(dir_ + "/b.tmp"), "mine");
  EXPECT_FALSE(f.DataSet().Active());
}

TEST_F(MainWindowTest, ATmpTableMakesNoSnapshotAndCannotBeSavedAs) {
  const std::string t = MakeTable(0, "c.tmp");
  TForm1& f = Form();
  f.OpenTable(t);
  EXPECT_TRUE(f.DataSet().Active());
  EXPECT_TRUE(f.Snapshots().Files().empty());
  // Found by position, the third entry of the File menu; the caption check guards against a
  // changed order.
  QAction* save_as = f.LeftMenuBar()->actions()[0]->menu()->actions()[2];
  EXPECT_EQ(save_as->text(), "Save as");
  EXPECT_FALSE(save_as->isEnabled());
  // The item follows the table now open, so an ordinary .dbf turns it on again in the same window.
  f.OpenTable(MakeTable(0, "d.dbf"));
  EXPECT_TRUE(save_as->isEnabled());
}

TEST_F(MainWindowTest, SaveAsKeepsTheEditsUnderTheNewNameAndRestoresTheOpenedFile) {
  const std::string a = MakeTable(0, "a.dbf");
  // Taken before the table is opened, as the reference for the file that Save As has to restore.
  const std::string at_open = ReadFile(a);
  TForm1& f = Form();
  f.OpenTable(a);
  ASSERT_TRUE(f.Model().setData(f.Model().index(0, 1), QString("edited")));
  // Edits reach the disk under the new name only; the opened file returns to its earlier bytes and
  // no table stays open.
  f.SaveAs(dir_ + "/b.dbf");
  EXPECT_FALSE(f.DataSet().Active());
  EXPECT_EQ(ReadFile(a), at_open);
  f.OpenTable(dir_ + "/b.dbf");
  // Trimmed because a character field may come back padded with blanks to its width of 12.
  EXPECT_EQ(f.Model().data(f.Model().index(0, 1)).toString().trimmed(), "edited");
  EXPECT_EQ(f.Model().rowCount(), 3);
  f.close();
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/a.tmp"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/b.tmp"));
  EXPECT_TRUE(errors_.isEmpty());
}

// The command is a toggle: on record 2, which is marked, it takes the mark off, and on record 3 it
// sets one. The counter, the cell background and the byte in the file must all agree.
TEST_F(MainWindowTest, DeletingAMarkedRecordRecallsItAndTheCounterFollows) {
  const std::string path = MakeTable(0);
  TForm1& f = Form();
  f.OpenTable(path);
  ASSERT_EQ(f.PanelText(1), "Deleted: 1");
  f.Grid().setCurrentIndex(f.Model().index(1, 0));  // record 2 carries the mark
  f.ToggleDeleteCurrent();
  EXPECT_EQ(f.PanelText(1), "Deleted: 0");
  EXPECT_FALSE(f.Model().data(f.Model().index(1, 0), Qt::BackgroundRole).isValid());
  f.Grid().setCurrentIndex(f.Model().index(2, 0));
  f.ToggleDeleteCurrent();
  EXPECT_EQ(f.PanelText(1), "Deleted: 1");
  EXPECT_TRUE(f.Model().data(f.Model().index(2, 0), Qt::BackgroundRole).isValid());
  EXPECT_EQ(f.Model().rowCount(), 3);  // deleted records stay in view
  // Closed before reading so that the marks are on disk.
  f.DataSet().Close();
  const std::string file = ReadFile(path);
  TDbfBuilder layout(xBaseIII);
  layout.Field("ID", 'N', 5).Field("NAME", 'C', 12);
  // The first byte of a record is its deletion mark, '*' or a blank. Record numbers start at 1, so
  // record 3 lies two record lengths past the end of the header.
  const auto mark = [&](int recno) {
    return file[static_cast<size_t>(layout.HeaderLength() + (recno - 1) * layout.RecordLength())];
  };
  EXPECT_EQ(mark(1), ' ');
  EXPECT_EQ(mark(2), ' ');
  EXPECT_EQ(mark(3), '*');
}

TEST_F(MainWindowTest, EnterMovesLikeTab) {
  TForm1& f = Form();
  f.OpenTable(MakeTable(0));
  f.Grid().setCurrentIndex(f.Model().index(0, 0));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent delivers at once and does not take ownership, so one event on the stack can be sent
  // twice.
  QApplication::sendEvent(&f.Grid(), &enter);
  EXPECT_EQ(f.Grid().currentIndex(), f.Model().index(0, 1));
  QApplication::sendEvent(&f.Grid(), &enter);  // past the last column: next row
  EXPECT_EQ(f.Grid().currentIndex(), f.Model().index(1, 0));
  // Moving in the grid moves the table's cursor too: row 1 counted from 0 is record 2 counted from
  // 1.
  EXPECT_EQ(f.DataSet().RecNo(), 2);
}

}  // namespace

// With no table (at start, after Close, after Save As) the caption is "Orvel ", the
// navigator and backup buttons are off, and a menu with nothing enabled is off itself.
TEST_F(MainWindowTest, TheEmptyStateAfterCloseAndSaveAs) {
  const std::string path = MakeTable(0x26);
  TForm1& f = Form();
  const auto menu_on = [&](int i) { return f.LeftMenuBar()->actions()[i]->isEnabled(); };
  // Run at start, after Close and after Save As, which must all look the same; the argument names
  // the moment in a failure message.
  const auto empty_state = [&](const char* when) {
    EXPECT_EQ(f.windowTitle(), "Orvel ") << when;
    EXPECT_FALSE(f.BackupButton()->isEnabled()) << when;
    EXPECT_TRUE(menu_on(0)) << when;   // File: Open and Exit
    EXPECT_FALSE(menu_on(1)) << when;  // Table
    EXPECT_FALSE(menu_on(2)) << when;  // Column
    EXPECT_FALSE(menu_on(3)) << when;  // Records
  };
  empty_state("at start");
  f.OpenTable(path);
  EXPECT_TRUE(menu_on(1));
  EXPECT_TRUE(f.BackupButton()->isEnabled());
  f.CloseCommand();
  empty_state("after Close");
  f.OpenTable(path);
  f.SaveAs(dir_ + "/b.dbf");
  empty_state("after Save As");
}

// Esc in the grid drops a new row that was never posted.
TEST_F(MainWindowTest, EscCancelsANewRow) {
  TForm1& f = Form();
  f.OpenTable(MakeTable(0x26));
  f.InsertRecord();
  ASSERT_EQ(f.DataSet().State(), TDataSetState::dsInsert);
  // The unposted row is visible in the grid as a fourth one but is not yet a record.
  ASSERT_EQ(f.Model().rowCount(), 4);
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&f.Grid(), &esc);
  EXPECT_EQ(f.DataSet().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(f.Model().rowCount(), 3);
  // The count of records in the table shows that the dropped row was never added.
  EXPECT_EQ(f.DataSet().RecordCount(), 3);
}

// A value typed into a cell that its field cannot take is reported in the interface
// language, and Qt's own dialogs speak it too.
TEST_F(MainWindowTest, TypingMistakesAreReportedInTheInterfaceLanguage) {
  TDbfBuilder b(xBaseIII);
  // The widths matter to the cases: 12345 has five digits and cannot fit an N(3) field.
  b.Field("ID", 'N', 3).Field("BORN", 'D', 8).Field("AMOUNT", 'N', 6, 2);
  b.Values({"1", "20000101", "1.5"});
  const std::string path = b.WriteTo(dir_ + "/typed.dbf");
  // Messages are listed in the order of the four setData calls below. An empty look_in skips the
  // check of Qt's own text for that language.
  const struct {
    int lang;
    std::vector<QString> expected;
    QString look_in;
  } cases[] = {
      {kLangRussian,
       {"'abc' - недопустимое целое значение для поля 'ID'",
        "'xx' - недопустимая дата для поля 'BORN'", "'1,5' - недопустимое число для поля 'AMOUNT'",
        "Значение 12345 не помещается в поле ID (ширина 3)"},
       QString::fromUtf8("Перейти к:")},
      {kLangUkrainian,
       {"'abc' - неприпустиме ціле значення для поля 'ID'",
        "'xx' - неприпустима дата для поля 'BORN'", "'1,5' - неприпустиме число для поля 'AMOUNT'",
        "Значення 12345 не вміщується в поле ID (ширина 3)"},
       QString()},
      {kLangEnglish,
       {"'abc' is not a valid integer value for field 'ID'",
        "'xx' is not a valid date for field 'BORN'",
        "'1,5' is not a valid number for field 'AMOUNT'",
        "Value 12345 does not fit field ID (width 3)"},
       "Look in:"},
  };
  for (const auto& c : cases) {
    TForm1& f = Form(c.lang);
    f.OpenTable(path);
    ASSERT_TRUE(f.DataSet().Active());
    // The window is new in each round but errors_ belongs to the fixture and still holds the
    // previous round's messages.
    errors_.clear();
    TTableModel& m = f.Model();
    m.setData(m.index(0, 0), "abc", Qt::EditRole);
    m.setData(m.index(0, 1), "xx", Qt::EditRole);
    m.setData(m.index(0, 2), "1,5", Qt::EditRole);
    // A proper integer, so it gets past the check that stops "abc" and fails on the field width
    // instead.
    m.setData(m.index(0, 0), "12345", Qt::EditRole);
    ASSERT_EQ(errors_.size(), 4) << c.lang;
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(errors_[static_cast<int>(i)].section('|', 1), c.expected[i]) << c.lang;
    // A refused value must not leave the record in edit state.
    EXPECT_EQ(f.DataSet().State(), TDataSetState::dsBrowse);
    if (!c.look_in.isEmpty()) {
      // In the English round this also shows that no translation from the earlier rounds is still
      // installed, since Qt then returns the source text.
      EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), c.look_in) << c.lang;
    }
  }
}
