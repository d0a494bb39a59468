// The main window: its actions and their enabling, opening by command line and by drop,
// the work folder and ExecWorkSQL, the Exit steps, languages, the options dialog, focus
// cycling and the cancel protocol.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <memory>

#include "tabulon/long_operation.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/options_dialog.h"
#include "tabulon/table_window.h"
#include "tabulon/version_text.h"
#include "tabulon/work_folder.h"
#include "tabulon/zh_db_grid.h"
#include "tabulon/zh_edit.h"
#include "tests/tabulon/main_window_fixture.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// These tests drive a real main window through its named actions, key presses and public methods,
// then check its state, the stored settings, the recorded messages and the files on disk. Each
// test gets a new window over cleared settings, so one that needs a stored option writes it to
// QSettings and calls LoadSettings. Focus tests must activate the window first, and tests that
// close table windows must run the pending deletions before counting them. The version text and
// work folder tests need no main window and stand outside the fixture.
class MainWindowTest : public TabulonMainTest {
 protected:
  // Gives the bare file names in the order of TableWindows(), which lets the tests compare the
  // opening order without the temporary folder's path.
  QStringList OpenNames() const {
    QStringList names;
    for (TfrmTableForm* w : main->TableWindows()) names << QFileInfo(w->FileName()).fileName();
    return names;
  }
  // Qt reports a focus widget only for an active window, so the focus tests call this before they
  // set or check focus. A failed assertion here leaves this helper but does not by itself end the
  // calling test.
  void Activate() {
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  }
  // Hands DropFiles the same list of file URLs a file manager would supply, without simulating the
  // drag itself. The data lives on the stack, so it is valid only during the call.
  void Drop(const QStringList& files) {
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    QMimeData data;
    data.setUrls(urls);
    main->DropFiles(data);
  }
};

TEST(VersionTextTest, DropsAThirdComponentOfZero) {
  struct Case {
    const char *file, *text, *version, *build;
  } cases[] = {{"1.1.0.25", "1.1.25", "1.1", "25"},
               {"2.0.3.7", "2.0.3.7", "2.0.3", "7"},
               {"1.0.0.0", "1.0.0", "1.0", "0"},
               {"3.10.0.1", "3.10.1", "3.10", "1"},
               {"1.1.10.2", "1.1.10.2", "1.1.10", "2"}};
  for (const Case& c : cases) {
    const QString text = VersionText(QString::fromLatin1(c.file));
    EXPECT_EQ(text, QLatin1String(c.text)) << c.file;
    const auto [version, build] = SplitVersionText(text);
    EXPECT_EQ(version, QLatin1String(c.version)) << c.file;
    EXPECT_EQ(build, QLatin1String(c.build)) << c.file;
  }
  EXPECT_EQ(FileVersion().count(u'.'), 3) << "the build gives a four-part file version";
}

// The texts are compared word for word with the English captions, so a changed caption, shortcut
// or hint must be changed here too.
TEST_F(MainWindowTest, ActionsCarryTheirCaptionsShortcutsAndHints) {
  struct Case {
    const char *name, *caption, *shortcut, *hint;
  } cases[] = {
      {"acNew", "&New...", "Ctrl+N", "Create new *.DBF file"},
      {"acOpen", "&Open", "Ctrl+O", "Open *.DBF file"},
      {"acStructure", "&Structure...", "Ctrl+S", "Show/modify file structure"},
      {"acCloseFile", "&Close", "Alt+C", "Close Current File"},
      {"acCloseAll", "Close &All", "", "Close all files"},
      {"acImport", "&Import...", "", ""},
      {"acExport", "&Export...", "Ctrl+E", "Export current file"},
      {"acUTF8ToANSI", "UTF-8 -> ANSI", "", ""},
      {"acPrintPreview", "&Print Preview...", "Ctrl+P", "Preview and print current file"},
      {"acClose", "E&xit", "", "Close the application"},
      {"acCut", "&Cut", "Ctrl+X", "Cut selected cell value"},
      {"acCopy", "&Copy", "Ctrl+C", "Copy selected cell value"},
      {"acCopyRec", "&Copy Record", "", "Copy selected record"},
      {"acCloneRec", "&Clone Record", "", "Clone current record"},
      {"acPaste", "&Paste", "Ctrl+V", "Paste from clipboard"},
      {"acFindDialog", "&Find and Replace...", "Ctrl+F", "Find in current file"},
      {"acFindNext", "&Find Next", "F3", "Find next record"},
      {"acGoTo", "&Go to Record...", "Ctrl+G", "Go to record #"},
      {"acInsertFilename", "&Insert Current Filename", "F5",
       "Insert current file's full name to SQL Panel at the cursor position"},
      {"acAppIns", "&Append/Insert Record", "Ins", "Insert (append) new record"},
      {"acDelete", "&Delete Record", "Ctrl+Del", "Delete record"},
      {"acDeleteField", "&Delete Field", "", "Delete current field"},
      {"acDeleteAll", "&Delete All Records", "", "Delete all records"},
      {"acPack", "&Pack Table", "", "Pack current table"},
      {"acRecall", "&Recall Record", "Ctrl+R", "Recall current record"},
      {"acCascade", "&Cascade", "Shift+Ctrl+C", "Cascade windows"},
      {"acTileHor", "Tile &Horizontal", "Shift+Ctrl+H", "Tile windows horizontally"},
      {"acTileVert", "Tile &Vertical", "Shift+Ctrl+V", "Tile windows vertically"},
      {"acNextWindow", "&Next Window", "Shift+Ctrl+N", "Activates the next opened file"},
      {"acPriorWindow", "&Previous Window", "Shift+Ctrl+P", "Activates the previous opened file"},
      {"acAdjustColW", "&Auto Fit Columns Width", "Ctrl+W", "Auto fit columns width"},
      {"acFilter", "&Filter Records...", "Ctrl+L", "Filter records"},
      {"acSort", "&Sorting...", "Ctrl+T", "Advanced sorting"},
      {"acStatEx", "Advanced &Statistics", "", "Count statistics extended"},
      {"acStat", "&Statistics", "", "Count statistics"},
      {"acSetCP", "&Set Code Page...", "", "Set current file code page"},
      {"acOptions", "&Options...", "F12", "Options dialog box"},
      {"acHelp", "Tabulon Help", "F1", "Tabulon Help"},
      {"miSQLPan", "SQL Panel", "Ctrl+Q", ""},
      {"miRecallAll", "Recall All", "", "Recall all records"},
      {"miAbout", "About Tabulon...", "", "Information about Tabulon"},
  };
  for (const Case& c : cases) {
    QAction* action = main->Action(QLatin1String(c.name));
    // An unknown name ends the test here, because the lines below dereference the action.
    ASSERT_NE(action, nullptr) << c.name;
    EXPECT_EQ(action->text(), QString::fromUtf8(c.caption)) << c.name;
    // An empty text makes an empty key sequence, so the rows without a shortcut also prove that
    // the action has none.
    EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(c.shortcut))) << c.name;
    EXPECT_EQ(action->statusTip(), QString::fromUtf8(c.hint)) << c.name;
  }
  QStringList grid_menu;
  // Separators are written as a dash so that the grouping of the menu is compared along with the
  // order of its actions.
  for (QAction* a : main->GridMenu()->actions())
    grid_menu << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  EXPECT_EQ(grid_menu, (QStringList{"acCut", "acCopy", "acCopyRec", "acCloneRec", "acPaste", "-",
                                    "acAppIns", "acDelete", "acDeleteField", "-", "acRecall"}));
  // Exit has Esc only with ExitOnEsc.
  main->Settings().exit_on_esc = true;
  // LoadSettings takes the option from the stored settings and sets the shortcut from it, so the
  // value has to be stored before the call.
  QSettings().setValue("ExitOnEsc", true);
  main->LoadSettings();
  EXPECT_EQ(main->Action("acClose")->shortcut(), QKeySequence(Qt::Key_Escape));
}

// Without a desktop icon theme (as here) every toolbar button shows our own picture.
TEST_F(MainWindowTest, ToolbarButtonsHavePictures) {
  const QToolBar* toolbar = main->findChild<QToolBar*>(QStringLiteral("tbMain"));
  ASSERT_NE(toolbar, nullptr);
  int buttons = 0;
  for (QAction* action : toolbar->actions()) {
    // Separators and entries without an object name are not counted as buttons.
    if (action->isSeparator() || action->objectName().isEmpty()) continue;
    const QImage picture = action->icon().pixmap(20, 20).toImage();
    ASSERT_FALSE(picture.isNull()) << action->objectName().toStdString();
    bool drawn = false;
    // One pixel that is not fully transparent is enough, and both loops end as soon as it is
    // found. An empty picture of the right size would pass the null check above but fail here.
    for (int y = 0; y < picture.height() && !drawn; ++y)
      for (int x = 0; x < picture.width() && !drawn; ++x) drawn = qAlpha(picture.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn) << action->objectName().toStdString();
    ++buttons;
  }
  // The exact number catches a button that vanished or lost its name and was therefore skipped in
  // the loop. Adding a toolbar button means raising it.
  EXPECT_EQ(buttons, 28);
}

TEST_F(MainWindowTest, TableActionsAreEnabledOnlyWithATableWindow) {
  // These must stay enabled in all three states checked below, with or without a table.
  const QStringList always = {"acNew",      "acOpen",  "acCut",     "acCopy",
                              "acPaste",    "acClose", "acOptions", "acHelp",
                              "acFindNext", "miAbout", "miSQLPan",  "acUTF8ToANSI"};
  // Run at the start, with a table open and after it is closed; the text `when` tells in a failure
  // message which of the three it was.
  auto check = [&](bool with_table, const char* when) {
    for (const QString& name : TfrmMain::TableActionNames())
      EXPECT_EQ(main->Action(name)->isEnabled(), with_table) << name.toStdString() << when;
    for (const QString& name : always)
      EXPECT_TRUE(main->Action(name)->isEnabled()) << name.toStdString() << when;
    // Import is expected to be disabled even with a table open, so it belongs to neither list.
    EXPECT_FALSE(main->Action("acImport")->isEnabled()) << when;
    EXPECT_FALSE(main->Action("miFindNext")->isEnabled()) << "no find dialog yet " << when;
    // The object name sits on the menu's action rather than on the menu, so the submenu is found
    // by going through all of them.
    for (QMenu* menu : main->findChildren<QMenu*>())
      if (menu->menuAction()->objectName() == QLatin1String("miConvertTo")) {
        EXPECT_EQ(menu->menuAction()->isEnabled(), with_table) << when;
      }
  };
  main->show();
  check(false, "at start");
  EXPECT_EQ(main->StatusText(), QStringLiteral("Open a file please"));
  // This action needs both an open table and a visible SQL panel, so it is checked apart from the
  // lists: off here, still off with a table alone, on with both, and off again once the panel is
  // hidden.
  EXPECT_FALSE(main->Action("acInsertFilename")->isEnabled());

  ASSERT_NE(main->OpenTableFile(tables.Table("a", {"('x', 1)"})), nullptr);
  check(true, "with a table");
  EXPECT_FALSE(main->Action("acInsertFilename")->isEnabled()) << "the SQL panel is hidden";
  main->Action("miSQLPan")->trigger();
  EXPECT_TRUE(main->Action("acInsertFilename")->isEnabled());
  main->Action("acInsertFilename")->trigger();
  // The name is inserted with its full path and in double quotes.
  EXPECT_EQ(main->SqlEditor()->toPlainText(), '"' + tables.Path("a.dbf") + '"');
  main->Action("miSQLPan")->trigger();
  EXPECT_FALSE(main->Action("acInsertFilename")->isEnabled());

  main->Action("acCloseFile")->trigger();
  // The closed window is deleted through a posted event, and no event loop runs here to deliver
  // it, so it is sent by hand before the windows are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main->TableWindows().isEmpty());
  check(false, "after closing");
  EXPECT_EQ(main->StatusText(), QStringLiteral("Open a file please"));
}

TEST_F(MainWindowTest, OpensCommandLineAndDroppedFilesInTheirOrder) {
  const QString a = tables.Table("a"), b = tables.Table("b"), c = tables.Table("c");
  // The empty name in the middle must be skipped: three entries give two windows, which open when
  // the main window is shown.
  main->SetStartupFiles({c, QString(), a});
  main->show();
  EXPECT_EQ(OpenNames(), (QStringList{"c.dbf", "a.dbf"}));
  Drop({b, c, a});
  // Only b is new, so it is added at the end; c and a keep their places and are merely activated,
  // a last.
  EXPECT_EQ(OpenNames(), (QStringList{"c.dbf", "a.dbf", "b.dbf"})) << "an open file is activated";
  EXPECT_EQ(main->CurrentTable()->FileName(), a) << "the last opened is current";
  EXPECT_EQ(main->TablesList()->count(), 3);
  // The list has the newest first: c, then a, then b give b, a, c. Activating c and a again while
  // they are open does not move them up.
  EXPECT_EQ(main->RecentFiles().Files(), (QStringList{b, a, c})) << "no entry twice";
  // A file that cannot be opened is reported and the others still open.
  Drop({tables.Path("missing.dbf"), b});
  // The missing file gives one message and does not end the loop, so b, which follows it in the
  // list, is still handled.
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(OpenNames().last(), QStringLiteral("b.dbf"));
  main->Action("acCloseAll")->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main->TableWindows().isEmpty());
  EXPECT_EQ(main->TablesList()->count(), 0);
}

TEST_F(MainWindowTest, ExecWorkSqlRunsCommandsInThisInstancesWorkFolder) {
  // The path ends with a slash, since file names are appended to it directly. It is copied because
  // it is still needed after the window is destroyed.
  const QString folder = main->WorkFolder().Path();
  EXPECT_TRUE(folder.startsWith(tables.Path("appdata")));
  EXPECT_TRUE(main->WorkConnectionText().contains("Data Source=" + folder + ";"));
  main->ExecWorkSQL("CREATE TABLE w (A C(5), B N(3,0))");
  // The return value is the number of records the command touched: 1 for each insert and 2 for the
  // update of both.
  EXPECT_EQ(main->ExecWorkSQL("INSERT INTO w VALUES ('x', 1)"), 1);
  EXPECT_EQ(main->ExecWorkSQL("INSERT INTO w VALUES ('y', 2)"), 1);
  EXPECT_EQ(main->ExecWorkSQL("UPDATE w SET B = 5"), 2);
  EXPECT_TRUE(QFileInfo::exists(folder + "w.dbf"));
  // Failures reach the caller as exceptions, both for a missing table and for text that is no
  // command.
  EXPECT_ANY_THROW(main->ExecWorkSQL("UPDATE nosuch SET B = 1"));
  EXPECT_ANY_THROW(main->ExecWorkSQL("this is no command"));
  // The work tables go when the windows are cleaned; the folder goes with the instance.
  main->CleanWorkFolder();
  EXPECT_FALSE(QFileInfo::exists(folder + "w.dbf"));
  // Destroying the window here is allowed because TearDown resets the same pointer, which then
  // does nothing.
  main.reset();
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(WorkFolderTest, OneFolderPerInstanceAndOnlyStaleOnesRemoved) {
  TTablesDir dir;
  const QString base = dir.Path("data");
  // This folder is made by hand and held by no instance, so creating the first TWorkFolder over
  // the same base must remove it together with its file.
  QDir().mkpath(base + "/work-999999-0");
  QFile stale_file(base + "/work-999999-0/old.dbf");
  ASSERT_TRUE(stale_file.open(QIODevice::WriteOnly));
  stale_file.close();
  auto first = std::make_unique<TWorkFolder>(base);
  EXPECT_FALSE(QFileInfo::exists(base + "/work-999999-0")) << "nobody holds it";
  QFile mine(first->Path() + "mine.dbf");
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.close();
  {
    // The second instance shares the base but lives only in this block. Neither its start, its
    // cleaning nor its end may touch the folder of the first, which is still in use.
    TWorkFolder second(base);
    EXPECT_NE(second.Path(), first->Path());
    EXPECT_TRUE(QFileInfo::exists(first->Path() + "mine.dbf")) << "a running one is kept";
    // Even with no open files named, cleaning is limited to the instance's own folder.
    second.Clean({});
    EXPECT_TRUE(QFileInfo::exists(first->Path() + "mine.dbf"));
  }
  // Cleaning: the first pattern with a file that is not open, one pattern per run.
  auto touch = [&](const QString& name) {
    QFile f(first->Path() + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  touch("a.bak");
  touch("b.fpt");
  touch("c.DBF");
  // Clean takes the files that are open and must be kept, and returns the ones it removed.
  const QString open = first->Path() + "mine.dbf";
  // The open mine.dbf is passed over, yet the pattern still counts as matched through c.DBF, whose
  // upper-case extension makes no difference. The next runs remove a.bak, then b.fpt, and the
  // fourth finds nothing left.
  EXPECT_EQ(first->Clean({open}), QStringList{first->Path() + "c.DBF"});
  EXPECT_TRUE(QFileInfo::exists(open)) << "an open table stays";
  EXPECT_EQ(first->Clean({open}), QStringList{first->Path() + "a.bak"});
  EXPECT_EQ(first->Clean({open}), QStringList{first->Path() + "b.fpt"});
  EXPECT_TRUE(first->Clean({open}).isEmpty());
  // The path is copied first, because the object is gone when the check needs it.
  const QString path = first->Path();
  first.reset();
  EXPECT_FALSE(QFileInfo::exists(path));
  // Folders cannot be created under /proc, so the constructor has to throw.
  EXPECT_THROW(TWorkFolder("/proc/no/such/place"), std::exception)
      << "no fallback to another folder";
}

// Presses Esc three times on the same grid, each time with less left to stop: first it cancels the
// record edit, then it asks the running operation to stop, and only the third closes the program.
TEST_F(MainWindowTest, ExitStepsStopEditsAndLongWorkBeforeClosing) {
  QSettings().setValue("ExitOnEsc", true);
  main->LoadSettings();
  main->show();
  Activate();
  TfrmTableForm* window = main->OpenTableFile(tables.Table("t", {"('a', 1)", "('b', 2)"}));
  ASSERT_NE(window, nullptr);
  // A record in edit: Esc cancels the edit and the program stays.
  window->Table().First();
  window->Table().Edit();
  window->Table().FieldByName("NAME")->SetAsString("changed");
  QTest::keyClick(window->Grid(), Qt::Key_Escape);
  EXPECT_EQ(window->Table().State(), TDataSetState::dsBrowse);
  // The old value is back, padded with spaces to the width of the field.
  EXPECT_EQ(window->Table().FieldByName("NAME")->AsString(), "a         ");
  EXPECT_TRUE(main->isVisible());
  // A long operation that marks the program busy: Esc asks it to stop.
  {
    // The second argument marks the program busy, which is what turns Esc into a cancel request.
    // The block ends the operation's life before the flags are checked again.
    TLongOperation export_run(main->CancelState(), true);
    QTest::keyClick(window->Grid(), Qt::Key_Escape);
    EXPECT_TRUE(main->CancelState().cancel_request);
    // Step() returns false once a request is set, which tells the working loop to leave off.
    EXPECT_FALSE(export_run.Step());
    EXPECT_TRUE(main->isVisible());
  }
  EXPECT_FALSE(main->CancelState().cancel_request) << "the operation's end clears it";
  EXPECT_FALSE(main->CancelState().busy);
  // Closing writes the editor's text to the log file, so a known text is put there before the last
  // Esc.
  main->SqlEditor()->setPlainText("SELECT * FROM t");
  QTest::keyClick(window->Grid(), Qt::Key_Escape);
  EXPECT_FALSE(main->isVisible()) << "nothing else to stop: the program closes";
  QFile log(main->LogFileName());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(log.readAll(), "SELECT * FROM t");
  QSettings settings;
  // Closing also stores the recent files, counted and numbered from 1.
  EXPECT_EQ(settings.value("Recent/Count").toInt(), 1);
  EXPECT_EQ(settings.value("Recent/Path1").toString(), tables.Path("t.dbf"));
}

TEST_F(MainWindowTest, CloseBoxClosesEvenWhileBusy) {
  main->show();
  // The flag is set by hand with no operation behind it. Esc would only ask for a stop in this
  // state, but close() must not be held back by it.
  main->CancelState().busy = true;
  main->close();
  EXPECT_FALSE(main->isVisible());
}

TEST_F(MainWindowTest, LanguageSwitchRelabelsOpenWindowsAtOnce) {
  main->show();
  // The dialog is created before the switch on purpose: its labels must be changed in place, not
  // just be right when it is built.
  TfrmOptions* options = main->OptionsDialog();
  main->SetLanguage("Russian");
  EXPECT_EQ(main->Action("acOpen")->text(), QStringLiteral("&Открыть"));
  EXPECT_EQ(main->Action("acClose")->statusTip(), QStringLiteral("Закрыть приложение"));
  EXPECT_EQ(main->Action("acHelp")->text(), QStringLiteral("Справка по Tabulon"));
  EXPECT_EQ(main->menuBar()->actions().first()->text(), QStringLiteral("&Файл"));
  // With no table open the status bar shows the prompt, which has to follow the language as well.
  EXPECT_EQ(main->StatusText(), QStringLiteral("Пожалуйста, откройте файл"));
  EXPECT_EQ(options->btnAssociate->text(), QStringLiteral("Ассоциировать"));
  // Switching back must find the English texts again although the labels now hold the translated
  // ones.
  main->SetLanguage("English");
  EXPECT_EQ(main->Action("acOpen")->text(), QStringLiteral("&Open"));
  EXPECT_EQ(options->btnAssociate->text(), QStringLiteral("Associate"));
}

TEST_F(MainWindowTest, OptionsRefuseNonIntegerTextsAndCancelRestoresTheLanguage) {
  main->show();
  TfrmOptions* options = main->OptionsDialog();
  options->open();
  options->edFontSize->setText(" abc ");
  options->accept();
  EXPECT_EQ(messages, QStringList{"Please input valid integer font size value"});
  // A refused text is replaced by the value in force, so the font size is valid again and the next
  // accept() gets as far as the width.
  EXPECT_EQ(options->edFontSize->text(), QStringLiteral("8"));
  EXPECT_TRUE(options->isVisible()) << "the dialog stays open";
  options->edWidth->setText("wide");
  options->accept();
  EXPECT_EQ(messages.last(), QStringLiteral("Please input valid integer width value"));
  EXPECT_EQ(options->edWidth->text(), QStringLiteral("140"));
  EXPECT_TRUE(options->isVisible());
  // Valid texts: the values go to the window and the settings.
  options->edFontSize->setText(" 11 ");
  options->chkExitOnEsc->setChecked(true);
  options->rbTop->setChecked(true);
  options->accept();
  EXPECT_FALSE(options->isVisible());
  EXPECT_EQ(main->Settings().grid_font_size, 11);
  EXPECT_EQ(main->Action("acClose")->shortcut(), QKeySequence(Qt::Key_Escape));
  QSettings settings;
  EXPECT_EQ(settings.value("GridFontSize").toInt(), 11);
  EXPECT_EQ(settings.value("TablesListWidth").toInt(), 150) << "the window's own width";
  EXPECT_TRUE(settings.value("SQLPanelIsAtTop").toBool());
  // Changing the language switches at once; cancelling puts the old one back.
  options->open();
  options->cbLanguage->setCurrentText("Russian");
  // The combo box emits activated only for a choice made by the user, not for setCurrentText, so
  // the signal is sent by hand to start the switch.
  emit options->cbLanguage->activated(options->cbLanguage->currentIndex());
  EXPECT_EQ(main->Language(), QStringLiteral("Russian"));
  EXPECT_EQ(main->Action("acOpen")->text(), QStringLiteral("&Открыть"));
  // Unlike the language, this box takes effect only when the dialog is accepted, so the reject
  // below has nothing to undo for it.
  options->chkNotConfDel->setChecked(true);
  options->reject();
  EXPECT_EQ(main->Language(), QStringLiteral("English"));
  EXPECT_EQ(main->Action("acOpen")->text(), QStringLiteral("&Open"));
  EXPECT_FALSE(main->Settings().not_conf_del) << "cancelled changes are dropped";
  // Saving afterwards shows that the dropped change did not stay behind in the window's settings
  // and reach the store later.
  main->SaveSettings();
  EXPECT_FALSE(QSettings().value("NotConfDel").toBool());
}

TEST_F(MainWindowTest, ConfirmActionAsksUnlessNotConfDel) {
  // The recording hook answers each confirmation with this value, so ConfirmAction has to pass the
  // refusal on.
  confirm = false;
  EXPECT_FALSE(main->ConfirmAction("Delete?"));
  EXPECT_EQ(messages, QStringList{"Delete?"});
  main->Settings().not_conf_del = true;
  // The answer is still set to no, so true can only come from the option, without asking.
  EXPECT_TRUE(main->ConfirmAction("Delete?"));
  EXPECT_EQ(messages.size(), 1) << "no question asked";
}

TEST_F(MainWindowTest, ClipboardActionsGoToTheFocusedControl) {
  Activate();
  TfrmTableForm* window = main->OpenTableFile(tables.Table("t", {"('  ann  ', 7)"}));
  ASSERT_NE(window, nullptr);
  TZhDBGrid* grid = window->Grid();
  grid->setFocus();
  // The clipboard actions look at the focused control, so the rest of the test means nothing
  // unless the grid really has the focus.
  ASSERT_EQ(QApplication::focusWidget(), grid);
  grid->setCurrentIndex(window->Model().index(0, 0));
  main->Action("acCopy")->trigger();
  // The copied text is trimmed at both ends: two leading spaces and the padding are gone.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ann"));
  // A paste the field refuses: the edit is cancelled and the message shown.
  QApplication::clipboard()->setText("not a number");
  grid->setCurrentIndex(window->Model().index(0, 1));
  main->Action("acPaste")->trigger();
  // Pasting text into the numeric QTY column is reported once, and the record must leave edit
  // state with its old value 7.
  EXPECT_EQ(messages, QStringList{"Could not paste the data. Please check the field type"});
  EXPECT_EQ(window->Table().State(), TDataSetState::dsBrowse);
  EXPECT_EQ(window->Table().FieldByName("QTY")->AsInteger(), 7);
  QApplication::clipboard()->setText("42");
  // The same action on the same cell now succeeds, so the refused paste left nothing behind that
  // blocks editing.
  main->Action("acPaste")->trigger();
  EXPECT_EQ(window->Table().FieldByName("QTY")->AsInteger(), 42);
  // The SQL panel editor uses its own clipboard commands.
  main->Action("miSQLPan")->trigger();
  main->SqlEditor()->setFocus();
  main->SqlEditor()->setPlainText("abc");
  // With the focus in the editor the same action must paste there, and the 42 still on the
  // clipboard joins its text.
  main->Action("acPaste")->trigger();
  EXPECT_EQ(main->SqlEditor()->toPlainText(), QStringLiteral("abc42"));
}

TEST_F(MainWindowTest, CtrlTabCyclesSqlPanelTablesListAndGrid) {
  Activate();
  TfrmTableForm* window = main->OpenTableFile(tables.Table("t", {"('a', 1)"}));
  ASSERT_NE(window, nullptr);
  main->showNormal();
  // The tables list can take the focus only while it fits on the toolbar, so the width decides
  // which round is tested.
  main->resize(1600, 700);  // room for the tables list on the toolbar
  // The new size reaches the toolbar's layout through events, so they are handled before the keys
  // are sent.
  QApplication::processEvents();
  main->Action("miSQLPan")->trigger();
  main->SqlEditor()->setFocus();
  // The full round is editor, tables list, grid and back to the editor; each key goes to the
  // control that should have the focus at that moment.
  QTest::keyClick(main->SqlEditor(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), main->TablesList());
  QTest::keyClick(main->TablesList(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), window->Grid());
  QTest::keyClick(window->Grid(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), main->SqlEditor());
  // Without room for the tables list the editor passes the focus to the grid.
  main->resize(500, 700);
  QApplication::processEvents();
  // At the narrow width the list is skipped, so one key press goes from the editor straight to the
  // grid.
  QTest::keyClick(main->SqlEditor(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), window->Grid());
}

TEST_F(MainWindowTest, RecentEntryOfAGoneFileWarnsAndGoes) {
  const QString a = tables.Table("a"), b = tables.Table("b");
  main->OpenTableFile(a);
  main->OpenTableFile(b);
  ASSERT_EQ(main->RecentMenu()->actions().size(), 2);
  // The window of this table is still open, yet its menu entry must notice that the file is gone
  // from the disk.
  QFile::remove(a);
  // The menu has the newest entry first, so the last one is a, which was opened before b.
  main->RecentMenu()->actions().last()->trigger();
  EXPECT_EQ(messages, QStringList{QStringLiteral("File \"%1\" does not exists").arg(a)});
  EXPECT_EQ(main->RecentFiles().Files(), QStringList{b});
  // The menu is rebuilt along with the list, so the dead entry cannot be chosen a second time.
  EXPECT_EQ(main->RecentMenu()->actions().size(), 1);
}

}  // namespace
