// Settings: first-start defaults, round trips under the value names, colour texts, the
// window rectangle's bytes, and the recent files rules; the ".dbf" association and where the
// translations are read from.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTranslator>

#include "tabulon/association.h"
#include "tabulon/colour_text.h"
#include "tabulon/recent_files.h"
#include "tabulon/settings.h"
#include "tabulon/translation_files.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// Checks how settings, colours and recent files are turned into stored values and back, how the
// program becomes the handler for its file type, and which translation file is used. The fixture
// clears the settings before and after its tests, so none starts with values of another. Tests of
// files work in a temporary folder, with a small script in the place of the system tool, and
// compare what was written there.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearSettings(); }
  void TearDown() override { ClearSettings(); }
};

TEST_F(SettingsTest, FirstStartGivesTheDefaults) {
  QSettings store;
  TSettings s;
  // The store is empty at this point, so each value checked below comes from the defaults and not
  // from a saved one.
  s.Load(store);
  EXPECT_TRUE(s.is_maximized);
  EXPECT_FALSE(s.show_sql_panel);
  EXPECT_FALSE(s.sql_panel_at_top);
  EXPECT_EQ(s.sql_panel_height, 100);
  EXPECT_FALSE(s.exit_on_esc);
  EXPECT_EQ(s.grid_font_size, 8);
  EXPECT_FALSE(s.pack_immediately);
  EXPECT_FALSE(s.not_conf_del);
  EXPECT_EQ(s.appl_lang, QStringLiteral("English"));
  EXPECT_FALSE(s.odd_color.isValid()) << "clWindow";
  EXPECT_EQ(s.tables_list_width, 150);
  // Without a stored rectangle the bounds stay invalid, which keeps "no saved position" apart from
  // a real one.
  EXPECT_FALSE(s.bounds.isValid());
}

TEST_F(SettingsTest, RoundTripsUnderTheValueNames) {
  TSettings s;
  // The values set here differ from the defaults, so one that was not saved or not loaded shows
  // up. The cursor colour is left unset on purpose, to see how an invalid colour is stored.
  s.bounds = QRect(10, 20, 800, 600);
  s.is_maximized = false;
  s.show_sql_panel = true;
  s.sql_panel_at_top = true;
  s.sql_panel_height = 180;
  s.exit_on_esc = true;
  s.grid_font_size = 12;
  s.pack_immediately = true;
  s.not_conf_del = true;
  s.appl_lang = "Russian";
  s.odd_color = QColor(0x12, 0x34, 0x56);
  s.even_color = QColor(Qt::red);
  s.tables_list_width = 230;
  {
    // The inner block destroys the store after saving, so the checks read through a new object.
    QSettings store;
    s.Save(store);
  }
  QSettings store;
  // The text holds the bytes as blue, green, red: the colour 12 34 56 is written as 56 34 12. A
  // colour with a name of its own, like red on the next line, is stored by that name.
  EXPECT_EQ(store.value("OddColor").toString(), QStringLiteral("$00563412"));
  EXPECT_EQ(store.value("EvenColor").toString(), QStringLiteral("clRed"));
  EXPECT_EQ(store.value("CursorColor").toString(), QStringLiteral("clWindow"));
  // Four integers of four bytes each.
  EXPECT_EQ(store.value("BoundsRect").toByteArray().size(), 16);
  EXPECT_EQ(store.value("ApplLang").toString(), QStringLiteral("Russian"));
  TSettings back;
  back.Load(store);
  EXPECT_EQ(back.bounds, s.bounds);
  EXPECT_EQ(back.is_maximized, false);
  EXPECT_TRUE(back.show_sql_panel && back.sql_panel_at_top && back.exit_on_esc &&
              back.pack_immediately && back.not_conf_del);
  EXPECT_EQ(back.sql_panel_height, 180);
  EXPECT_EQ(back.grid_font_size, 12);
  EXPECT_EQ(back.odd_color, s.odd_color);
  EXPECT_EQ(back.even_color, s.even_color);
  EXPECT_FALSE(back.cursor_color.isValid());
  EXPECT_EQ(back.tables_list_width, 230);
  EXPECT_EQ(back.appl_lang, QStringLiteral("Russian"));
}

TEST_F(SettingsTest, UnreadableValuesFallBackToDefaults) {
  QSettings store;
  store.setValue("GridFontSize", "abc");
  store.setValue("ExitOnEsc", "maybe");
  store.setValue("OddColor", "$zz");
  // One byte short of a rectangle. Each bad value falls back by itself, and none makes Load fail.
  store.setValue("BoundsRect", QByteArray(15, '\1'));
  TSettings s;
  s.Load(store);
  EXPECT_EQ(s.grid_font_size, 8);
  EXPECT_FALSE(s.exit_on_esc);
  EXPECT_FALSE(s.odd_color.isValid());
  EXPECT_FALSE(s.bounds.isValid()) << "only 16 bytes are a rectangle";
}

// Each case goes from text to colour and back. In $000080FF the blue byte is 00, green 80 and red
// FF, which gives the colour (FF, 80, 00). The way back need not repeat the input: $00FF0000 is
// pure blue and returns as clBlue, and texts that cannot be used return as clWindow.
TEST(ColourTextTest, NamesAndHexTexts) {
  struct Case {
    const char* text;
    QColor colour;
    const char* back;
  } cases[] = {{"clWindow", QColor(), "clWindow"},
               {"clBlack", QColor(0, 0, 0), "clBlack"},
               {"clNavy", QColor(0, 0, 0x80), "clNavy"},
               {"$00FF0000", QColor(0, 0, 0xFF), "clBlue"},
               {"$000080FF", QColor(0xFF, 0x80, 0), "$000080FF"},
               {"$01000000", QColor(), "clWindow"},  // system colour indexes are not kept
               {"nonsense", QColor(), "clWindow"}};
  for (const Case& c : cases) {
    const QColor colour = ColourFromText(QLatin1String(c.text));
    EXPECT_EQ(colour, c.colour) << c.text;
    EXPECT_EQ(ColourToText(colour), QLatin1String(c.back)) << c.text;
  }
  // The last two numbers are edges, not sizes: left 1 plus width 3 is 4, top 2 plus height 4 is 6.
  // QRect::right() would give 3, one less. Each number is stored with its lowest byte first.
  EXPECT_EQ(BoundsRectBytes(QRect(1, 2, 3, 4)),
            QByteArray::fromHex("01000000020000000400000006000000"));
}

TEST_F(SettingsTest, RecentFilesKeepTwentyWithoutDuplicatesAndRenumberOnWrite) {
  TTablesDir dir;
  TRecentFiles recent;
  QStringList files;
  // Real files are made, one more than the list can hold, because missing ones are dropped when
  // the list is written or read.
  for (int i = 1; i <= 21; ++i) files << dir.Table(QStringLiteral("t%1").arg(i));
  for (int i = 0; i < 20; ++i) recent.Add(files[i]);
  EXPECT_EQ(recent.Files().size(), 20);
  // Upper-cases the whole path and then puts the folder back, so only the file name differs in
  // case.
  recent.Add(files[3].toUpper().replace(dir.Folder().toUpper(), dir.Folder()));
  EXPECT_EQ(recent.Files().size(), 20) << "a listed file in other letter case adds nothing";
  recent.Add(files[20]);
  EXPECT_EQ(recent.Files().size(), 20);
  EXPECT_EQ(recent.Files().first(), files[20]);
  // t1 was added first and sits at the bottom, so the twenty-first file pushes it out.
  EXPECT_FALSE(recent.Files().contains(files[0])) << "the oldest goes from the bottom";

  TRecentFiles three;
  three.Add(files[2]);
  three.Add(files[1]);
  three.Add(files[0]);  // menu order: t1, t2, t3
  // Removed after it was listed, so Write has to leave it out and close the gap: t1 becomes Path1
  // and t3 moves up to Path2.
  QFile::remove(files[1]);
  {
    QSettings store;
    store.setValue("Recent/Path7", "left over");
    three.Write(store);
  }
  QSettings store;
  EXPECT_EQ(store.value("Recent/Count").toInt(), 2);
  EXPECT_EQ(store.value("Recent/Path1").toString(), files[0]);
  EXPECT_EQ(store.value("Recent/Path2").toString(), files[2]);
  EXPECT_FALSE(store.contains("Recent/Path3"));
  EXPECT_FALSE(store.contains("Recent/Path7")) << "the group is written anew";
  TRecentFiles next;
  next.Read(store);
  EXPECT_EQ(next.Files(), (QStringList{files[0], files[2]}));
  // Reading skips entries that are empty or gone.
  store.setValue("Recent/Count", 3);
  store.setValue("Recent/Path2", "");
  store.setValue("Recent/Path3", files[1]);
  // Of the three entries only Path1 survives, since Path2 is empty and Path3 names the file
  // removed above.
  next.Read(store);
  EXPECT_EQ(next.Files(), QStringList{files[0]});
}

}  // namespace

namespace {

// A stand-in for xdg-mime that writes its arguments to `args` and exits with `status`.
QString FakeXdgMime(const TTablesDir& dir, int status) {
  // The status is part of the name, so a succeeding and a failing script can stand in the same
  // folder.
  const QString script = dir.Path(QStringLiteral("xdg-mime-%1").arg(status));
  QFile file(script);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  // Arguments are appended, so an unexpected second call would show up as another line.
  file.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\nexit %2\n")
                 .arg(dir.Path("args"))
                 .arg(status)
                 .toUtf8());
  // Closing writes the buffered text out, and Linux may refuse to run a file that is still open
  // for writing.
  file.close();
  file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
  return script;
}

QString ReadText(const QString& path) {
  // A file that cannot be opened reads as an empty text, so the comparison in the test fails and
  // nothing is thrown.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(AssociationTest, AProgramOutsideThePackageWritesAnEntryOfItsOwn) {
  TTablesDir dir;
  const QString apps = dir.Path("applications");
  // Holds a blank, quotes and a dollar sign, the characters that need care in a command line.
  const QString program = QStringLiteral("/opt/my \"odd\" $place/tabulon");
  EXPECT_TRUE(InstalledDesktopEntry(program).isEmpty());
  EXPECT_EQ(AssociateDbfFiles(program, apps, FakeXdgMime(dir, 0)), QString(kLocalDesktopId));
  const QString text = ReadText(apps + "/tabulon.desktop");
  // Inside the quoted argument a quote or dollar needs a backslash, and the entry file's own
  // escaping doubles that backslash. The file therefore holds two before each, written as four in
  // this literal.
  EXPECT_TRUE(text.contains("Exec=\"/opt/my \\\\\"odd\\\\\" \\\\$place/tabulon\" %F\n"))
      << text.toStdString();
  EXPECT_TRUE(text.contains("MimeType=application/x-dbf;\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("NoDisplay=true\n")) << "the menu shows the installed entry only";
  // Must be read before the failing script runs, because that one adds its arguments to the same
  // file.
  EXPECT_EQ(ReadText(dir.Path("args")), "default tabulon.desktop application/x-dbf\n");
  // A tool that exits with an error and a tool that cannot be started both end in an exception, so
  // the caller does not take the association as done.
  EXPECT_THROW(AssociateDbfFiles(program, apps, FakeXdgMime(dir, 1)), std::exception);
  EXPECT_THROW(AssociateDbfFiles(program, apps, dir.Path("no-such-tool")), std::exception);
}

TEST(AssociationTest, AnInstalledProgramMakesThePackagedEntryTheDefault) {
  TTablesDir dir;
  const QString prefix = dir.Path("usr");
  // Nothing is created at bin/tabulon: the entry is found from the program's path alone, by going
  // from bin to share/applications under the same prefix.
  ASSERT_TRUE(QDir().mkpath(prefix + "/bin") && QDir().mkpath(prefix + "/share/applications"));
  const QString entry = prefix + "/share/applications/" + kTabulonDesktopId;
  ASSERT_TRUE(
      QFile::copy(QStringLiteral(VARNEL_FIXTURES "/../../packaging/") + kTabulonDesktopId, entry));
  const QString apps = dir.Path("applications");
  EXPECT_EQ(InstalledDesktopEntry(prefix + "/bin/tabulon"), entry);
  EXPECT_EQ(AssociateDbfFiles(prefix + "/bin/tabulon", apps, FakeXdgMime(dir, 0)),
            QString(kTabulonDesktopId));
  EXPECT_FALSE(QFileInfo::exists(apps + "/tabulon.desktop"))
      << "no entry of the user's hides the installed one";
  EXPECT_EQ(ReadText(dir.Path("args")),
            "default org.example.tabulon.Tabulon.desktop application/x-dbf\n");
}

// The names the association uses are the ones the package installs: the desktop entry file,
// the type it opens, the type of the MIME data and the id of the AppStream data.
TEST(AssociationTest, AgreesWithThePackagedFiles) {
  const QString packaging = QStringLiteral(VARNEL_FIXTURES "/../../packaging/");
  const QString entry = ReadText(packaging + kTabulonDesktopId);
  // A missing file also reads as empty; stopping here names it, where the checks below would only
  // say that a line was not found.
  ASSERT_FALSE(entry.isEmpty()) << "packaging/" << kTabulonDesktopId;
  EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=%1;\n").arg(kDbfMimeType)));
  EXPECT_TRUE(entry.contains("\nIcon=org.example.tabulon.Tabulon\n"));
  EXPECT_TRUE(ReadText(packaging + "varnel-dbf.xml")
                  .contains(QStringLiteral("<mime-type type=\"%1\">").arg(kDbfMimeType)));
  EXPECT_TRUE(ReadText(packaging + "org.example.tabulon.Tabulon.metainfo.xml")
                  .contains(QStringLiteral("<launchable type=\"desktop-id\">%1</launchable>")
                                .arg(kTabulonDesktopId)));
}

// The installed data folder is read before the texts built into the program.
TEST(TranslationFilesTest, TheInstalledFolderComesFirst) {
  TTablesDir dir;
  const QString program_dir = dir.Path("usr/bin");
  const QStringList folders = TranslationFolders(program_dir);
  // The first folder is worked out from the program's own, usr/bin leading to usr/share, and the
  // second is the resource folder built into the program.
  ASSERT_EQ(folders, QStringList({dir.Path("usr/share/tabulon/translations"), ":/i18n"}));
  QTranslator translator;
  ASSERT_TRUE(LoadTranslation(translator, "tabulon_ru", folders));
  EXPECT_EQ(translator.filePath(), ":/i18n/tabulon_ru.qm") << "nothing installed yet";
  ASSERT_TRUE(QDir().mkpath(folders[0]));
  // The copy has the same content as the built-in file, so only the path of the loaded file tells
  // which one was taken.
  ASSERT_TRUE(QFile::copy(":/i18n/tabulon_ru.qm", folders[0] + "/tabulon_ru.qm"));
  ASSERT_TRUE(LoadTranslation(translator, "tabulon_ru", folders));
  EXPECT_EQ(translator.filePath(), folders[0] + "/tabulon_ru.qm");
  EXPECT_EQ(translator.translate("TfrmLogo", "Version %1 (Build %2)"),
            QStringLiteral("Версия %1 (сборка %2)"));
  // A language found in neither folder gives false.
  EXPECT_FALSE(LoadTranslation(translator, "tabulon_xx", folders));
}

}  // namespace
