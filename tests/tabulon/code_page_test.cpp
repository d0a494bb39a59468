// The code page commands: the list's byte lookups, the code page dialog with Preview and
// Cancel, Convert to (866 -> 1251 on a table with binary, memo and varchar fields) and
// UTF-8 -> ANSI in place, also through the main window's menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "engine/dbf_table.h"
#include "platform/codepage.h"
#include "tabulon/code_page_convert.h"
#include "tabulon/code_page_dialog.h"
#include "tabulon/export_dialogs.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/table_header.h"
#include "tabulon/table_window.h"
#include "tests/tabulon/main_window_fixture.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// Overwrites the single byte at offset 29, where a DBF header keeps its code page mark, and leaves
// the rest of the file alone. ReadWrite opens the file without truncating it. Tests call this
// before the table is opened, so the window or the conversion starts from a known mark.
void SetByte29(const QString& file, uint8_t value) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(29);
  f.write(reinterpret_cast<const char*>(&value), 1);
}

// The cast keeps marks above 0x7F positive: 0xC9 compares as 201, not as a negative char.
uint8_t Byte29(const QString& file) {
  return static_cast<uint8_t>(ReadFile(file).at(29));
}

// "Привет" in code pages 866, 1251 and UTF-8.
const std::string k866 = "\x8F\xE0\xA8\xA2\xA5\xE2";
const std::string k1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
// Two bytes a letter make 12 here against 6 in the single-byte forms, so the text exactly fills
// C(12) but overruns V(10).
const std::string kUtf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";

// The raw stored value of every field of every record (OEM switch off).
struct TStored {
  std::vector<std::map<std::string, std::string>> rows;
  std::vector<std::string> records;  // raw record bytes
};
// Reads a table in two ways: through the engine for field values, and straight from the file for
// record bytes the engine might interpret. Sharing denies nothing, so this also works while a
// window has the same table open.
TStored ReadStored(const QString& file) {
  TStored out;
  TDbfTable t;
  t.DBFFileName = file.toStdString();
  t.AccessMode = TAccessMode(TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
  t.Open();
  for (t.First(); !t.Eof(); t.Next()) {
    std::map<std::string, std::string> row;
    for (int i = 0; i < t.FieldCount(); ++i) {
      const TValue v = t.Fields(i)->Value();
      row[t.Fields(i)->FieldName()] = v.IsNull() ? "<null>" : v.AsString();
    }
    out.rows.push_back(row);
  }
  t.Close();
  const QByteArray bytes = ReadFile(file);
  // The header size is a little-endian word at offset 8 and the record length one at offset 10, so
  // bytes 0x48 0x01 give 0x0148 = 328. The uint8_t casts stop a byte above 0x7F from
  // sign-extending into the result.
  const int header = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
  const int length = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
  // The bound drops a tail shorter than one record, such as an end-of-file mark. Each record kept
  // here begins with its deletion flag, so the first field starts at offset 1.
  for (int at = header; at + length <= bytes.size(); at += length)
    out.records.push_back(bytes.mid(at, length).toStdString());
  return out;
}

TEST(CodePageListTest, NamesBytesAndNumbers) {
  ASSERT_EQ(CodePageNames().size(), 27);
  struct TCase {
    int index;
    uint8_t byte;
    int number;
  } cases[] = {{0, 0x01, 437},   {8, 0x65, 866},   {10, 0x68, 895},
               {16, 0xC9, 1251}, {17, 0x03, 1252}, {25, 0x97, 10029},
               {26, 0x00, 0},    {-1, 0x00, 0},    {27, 0x00, 0}};
  for (const TCase& c : cases) {
    EXPECT_EQ(CodePageListByte(c.index), c.byte) << c.index;
    EXPECT_EQ(CodePageNumberOfEntry(c.index), c.number) << c.index;
  }
  TTablesDir dir;
  const QString file = dir.Table("t");
  for (const auto& [byte, name] :
       std::vector<std::pair<uint8_t, const char*>>{{0x65, "866 Russian MS-DOS"},
                                                    {0x26, "<Unknown>"},
                                                    {0x00, "<Unknown>"},
                                                    {0xC9, "1251 Russian Windows"},
                                                    {0x03, "1252 Windows ANSI"}}) {
    SetByte29(file, byte);
    EXPECT_EQ(CodePageName(file), QString::fromLatin1(name)) << int(byte);
  }
  // Index 30 lies past the end of the list and comes last on purpose of the order below: the file
  // then carries an unknown mark for the SourceCodePage checks.
  for (int index : {8, 16, 26, 30}) {
    WriteCodePageByte(file, index);
    EXPECT_EQ(Byte29(file), CodePageListByte(index)) << index;
  }
  EXPECT_THROW(WriteCodePageByte(dir.Path("none.dbf"), 8), std::exception);
  // With no usable mark the source page is taken from the system pair, and it is the kind opposite
  // to the one named: "Windows" gives the OEM page and "MS-DOS" the ANSI page.
  EXPECT_EQ(SourceCodePage(file, "Windows"), SystemCodePagePair().oem) << "unknown byte";
  EXPECT_EQ(SourceCodePage(file, "MS-DOS"), SystemCodePagePair().ansi);
}

TEST(CodePageConvertTest, ByteMapKeepsAsciiAndTranslatesCyrillic) {
  const auto map = CodePageByteMap(866, 1251);
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(map[b], b);
  // The two constants spell the same letters in the same order, so they pair up by index: 0x8F
  // must map to 0xCF, then 0xE0 to 0xF0.
  for (size_t i = 0; i < k866.size(); ++i) EXPECT_EQ(map[uint8_t(k866[i])], uint8_t(k1251[i])) << i;
  EXPECT_THROW(CodePageByteMap(620, 1251), std::exception) << "no conversion: refused";
  // The double-byte page is the target in the first pair and the source in the second, since a
  // 256-entry map can serve neither direction.
  for (const auto& [from, to] : {std::pair{1251, 932}, std::pair{950, 1252}}) {
    try {
      CodePageByteMap(from, to);
      ADD_FAILURE() << from << " -> " << to << ": two-byte characters have no byte map";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("two bytes"), std::string::npos) << e.what();
    }
  }
  const auto back = CodePageByteMap(1251, 866);
  for (size_t i = 0; i < k1251.size(); ++i)
    EXPECT_EQ(back[uint8_t(k1251[i])], uint8_t(k866[i])) << i;
}

// src.dbf with NAME C(12), QTY I (binary), BIN Q(4) (varbinary), NOTE M, VC V(10).
QString MakeSourceTable(TTablesDir& tables, const std::string& text) {
  // The text goes into the command as it is, so it must not contain a single quote, which would
  // end the literal early.
  RunFoxCommand("CREATE TABLE src (NAME C(12), QTY I, BIN Q(4), NOTE M, VC V(10))",
                tables.Folder().toStdString());
  // The non-text values are chosen to expose a stray translation: -1 is stored as four 0xFF bytes,
  // and the last three bytes of BIN are also letters of k866, which a map from 866 to 1251 would
  // change.
  RunFoxCommand("INSERT INTO src VALUES ('" + text + "', -1, '\xFF\xE0\xA8\xA2', '" + text +
                    " memo', '" + text + "')",
                tables.Folder().toStdString());
  // A record of plain ASCII, which a conversion must hand back unchanged.
  RunFoxCommand("INSERT INTO src VALUES ('plain', 2, 'z', 'ascii', 'v')",
                tables.Folder().toStdString());
  return tables.Path("src.dbf");
}

class CodePageTablesTest : public ::testing::Test {
 protected:
  QString MakeTable(const std::string& text) { return MakeSourceTable(tables, text); }
  TTablesDir tables;
};

TEST_F(CodePageTablesTest, ConvertRecordsTranslatesOnlyText) {
  const QString source = MakeTable(k866);
  SetByte29(source, 0x65);
  const QByteArray source_bytes = ReadFile(source);
  const TStored before = ReadStored(source);
  ASSERT_EQ(before.rows.size(), 2u);
  // Guards the later checks: if the INSERT had translated the text itself, the comparison with
  // k1251 would prove nothing.
  ASSERT_EQ(before.rows[0].at("NAME").substr(0, 6), k866) << "the fixture keeps its bytes";
  // a zero byte inside a text field does not stop the translation of the rest
  const QString target = tables.Path("dst.dbf");
  std::vector<uint32_t> steps;
  // The 16 is the list entry whose byte is stamped into the target, 0xC9 for 1251. The callback
  // gets the number of records done and returns true to go on.
  ASSERT_TRUE(ConvertRecords(source, target, 866, 1251, 16, [&](uint32_t done) {
    steps.push_back(done);
    return true;
  }));
  EXPECT_EQ(steps.back(), 2u);
  EXPECT_EQ(ReadFile(source), source_bytes) << "the source is only read";
  EXPECT_EQ(Byte29(target), 0xC9);
  const TStored after = ReadStored(target);
  ASSERT_EQ(after.rows.size(), 2u);
  EXPECT_EQ(after.rows[0].at("NAME").substr(0, 6), k1251);
  EXPECT_EQ(after.rows[0].at("NOTE"), k1251 + " memo");
  EXPECT_EQ(after.rows[0].at("VC"), k1251) << "the varchar keeps its length";
  EXPECT_EQ(after.rows[0].at("QTY"), before.rows[0].at("QTY"));
  EXPECT_EQ(after.rows[0].at("BIN"), before.rows[0].at("BIN")) << "binary bytes stay";
  EXPECT_EQ(after.rows[1], before.rows[1]);
  // Non-text parts of the records are byte for byte the same.
  TDbfTable t;
  t.DBFFileName = target.toStdString();
  t.AccessMode = TAccessMode(TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
  t.Open();
  for (const TDBFFieldDef& def : t.DBFFieldDefs) {
    // Memo fields are not skipped: the record holds only a reference to the memo text, so those
    // bytes must match even though the text itself was translated.
    if (def.field_type == 'C' || def.field_type == 'V') continue;
    for (size_t r = 0; r < 2; ++r) {
      EXPECT_EQ(after.records[r].substr(size_t(def.Offset), size_t(def.Width)),
                before.records[r].substr(size_t(def.Offset), size_t(def.Width)))
          << def.Name << " record " << r + 1;
    }
  }
  t.Close();
  EXPECT_EQ(QDir(tables.Folder()).entryList({"*.tmp"}, QDir::Files), QStringList());
}

TEST_F(CodePageTablesTest, ZeroByteInsideTextAndStoppedRunLeavesNoTarget) {
  const QString source = MakeTable("ab");
  QByteArray bytes = ReadFile(source);
  // The 1 steps over the deletion flag to NAME, the first field. Four bytes replace four, so no
  // later offset moves. The explicit length is needed because the zero would otherwise end the
  // string after "a".
  const int header = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
  // NAME of record 1: "a", zero, then Cyrillic
  bytes.replace(header + 1, 4, QByteArray("a\0\x8F\xE0", 4));
  QFile f(source);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  // Closing flushes the new bytes to disk before the conversion reads the file.
  f.close();
  const QString target = tables.Path("dst.dbf");
  // A null callback means no progress reports, and the run goes to its end.
  ASSERT_TRUE(ConvertRecords(source, target, 866, 1251, 16, nullptr));
  EXPECT_EQ(ReadStored(target).records[0].substr(1, 4), std::string("a\0\xCF\xF0", 4));

  // A run stopped half way leaves no file; an earlier target stays as it was.
  const QByteArray earlier = ReadFile(target);
  // Entry 17 would stamp 0x03 where the earlier target has 0xC9, so even a replaced header would
  // show up in the comparison below.
  EXPECT_FALSE(ConvertRecords(source, target, 866, 1251, 17, [](uint32_t) { return false; }));
  EXPECT_EQ(ReadFile(target), earlier);
  EXPECT_FALSE(ConvertRecords(source, tables.Path("new.dbf"), 866, 1251, 17,
                              [](uint32_t) { return false; }));
  EXPECT_FALSE(QFile::exists(tables.Path("new.dbf")));
  // The table has a memo field, so a stopped run has a second file to clean up beside the .dbf.
  EXPECT_FALSE(QFile::exists(tables.Path("new.fpt")));
  EXPECT_EQ(QDir(tables.Folder()).entryList({"*.tmp"}, QDir::Files), QStringList());
}

TEST_F(CodePageTablesTest, Utf8ValuesBecomeAnsiAndBadOnesAreReported) {
  const QString file = MakeTable(kUtf8);
  // The bytes 0xFF and 0xFE never occur in UTF-8, so NAME of record 3 cannot be decoded, while its
  // other text values are valid ASCII.
  RunFoxCommand("INSERT INTO src VALUES ('\xFF\xFE', 3, 'z', 'x', 'y')",
                tables.Folder().toStdString());
  SetByte29(file, 0xC9);
  TDbfTable table;
  table.DBFFileName = file.toStdString();
  // This conversion rewrites the values in the table itself, so it needs write access.
  table.AccessMode = TAccessMode(TAccessMode::OpenReadWrite | TAccessMode::ShareDenyNone);
  table.Open();
  int steps = 0;
  const std::vector<TUtf8Failure> failures = ConvertUtf8Values(table, 1251, [&] {
    ++steps;
    return true;
  });
  table.Close();
  // The callback runs once a record, and the record with the bad value counts too: one failure
  // does not end the run.
  EXPECT_EQ(steps, 3);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].recno, 3u);
  EXPECT_EQ(failures[0].field, "NAME");
  const TStored after = ReadStored(file);
  // NAME shrinks from 12 bytes to 6 and a C field keeps its full width, so only the first 6 bytes
  // are compared.
  EXPECT_EQ(after.rows[0].at("NAME").substr(0, 6), k1251);
  EXPECT_EQ(after.rows[0].at("NOTE"), k1251 + " memo");
  EXPECT_EQ(after.rows[0].at("VC"), k1251.substr(0, 5)) << "V(10) held 5 of the 6 letters";
  EXPECT_EQ(after.rows[0].at("QTY"), "-1") << "numbers are not text";
  EXPECT_EQ(after.rows[2].at("NAME").substr(0, 2), "\xFF\xFE") << "left as it was";
  EXPECT_TRUE(IsUtf8(kUtf8));
  EXPECT_FALSE(IsUtf8("\xC0\xAF"));  // overlong
  // A lead byte that calls for a second byte, with none following.
  EXPECT_FALSE(IsUtf8("\xD0"));
}

// Through the main window's menus and dialog.
class CodePageWindowTest : public TabulonMainTest {
 protected:
  QString MakeTable(const std::string& text) { return MakeSourceTable(tables, text); }
  QAction* Entry(int index) {
    for (QAction* a : main->findChildren<QAction*>())
      if (a->data().toInt() == index && a->text() == CodePageNames()[index]) return a;
    return nullptr;
  }
  // Runs the Set Code Page dialog; `drive` works it while it is shown.
  void RunDialog(const std::function<void(TfrmCodePage&)>& drive) {
    QTimer::singleShot(0, [&] {
      TfrmCodePage* d = main->CodePageDialog();
      drive(*d);
      // A dialog left open by `drive` would keep trigger() from returning and hang the test.
      if (d->isVisible()) d->reject();
    });
    main->Action("acSetCP")->trigger();
  }
  // Sends a real mouse click to the viewport, which is the widget that receives item clicks, so
  // the dialog reacts as it would to a user.
  static void Click(TfrmCodePage& d, int row) {
    QListWidget* list = d.List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
  }
};

TEST_F(CodePageWindowTest, PreviewAppliesAtOnceAndCancelRestores) {
  const QString file = MakeTable("abc");
  SetByte29(file, 0x65);
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  std::vector<uint8_t> seen;
  RunDialog([&](TfrmCodePage& d) {
    EXPECT_TRUE(d.Preview()->isChecked()) << "Preview is on by default";
    EXPECT_EQ(d.List()->currentItem()->text(), QStringLiteral("866 Russian MS-DOS"));
    // With Preview on, each click must reach the file before the next one: entries 16, 3 and 26
    // leave 0xC9, 0x02 and 0x00 in turn.
    for (int row : {16, 3, 26}) {
      Click(d, row);
      seen.push_back(Byte29(file));
    }
    EXPECT_EQ(w->PanelText(6), QStringLiteral("<Unknown>"));
    d.CancelButton()->click();
  });
  EXPECT_EQ(seen, (std::vector<uint8_t>{0xC9, 0x02, 0x00}));
  EXPECT_EQ(Byte29(file), 0x65) << "Cancel puts the remembered code page back";
  EXPECT_EQ(w->PanelText(6), QStringLiteral("866 Russian MS-DOS"));
  EXPECT_TRUE(w->Table().Active());

  // Preview off: nothing is written until OK, also on the second use.
  for (int row : {17, 15}) {
    RunDialog([&](TfrmCodePage& d) {
      d.Preview()->setChecked(false);
      Click(d, row);
      EXPECT_EQ(Byte29(file), row == 17 ? 0x65 : 0x03);
      d.OkButton()->click();
    });
    EXPECT_EQ(Byte29(file), CodePageListByte(row));
  }
  EXPECT_FALSE(main->Settings().cp_preview);
  // Double-click presses OK.
  RunDialog([&](TfrmCodePage& d) {
    QListWidget* list = d.List();
    const QPoint at = list->visualItemRect(list->item(8)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // The double-click has already closed the dialog, so RunDialog does not reject it afterwards.
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(Byte29(file), 0x65);
}

TEST_F(CodePageWindowTest, ConvertToMenuWritesTheChosenCodePage) {
  const QString file = MakeTable(k866);
  SetByte29(file, 0x65);
  ASSERT_NE(main->OpenTableFile(file), nullptr);
  // The Macintosh entries are hidden; the DOS entry of an MS-DOS file is refused.
  ASSERT_NE(Entry(22), nullptr);
  ASSERT_NE(Entry(0), nullptr);
  // Entry 0 is page 437, not the file's own 866, yet it is refused: the check goes by the kind of
  // page, not by its number.
  Entry(0)->trigger();
  EXPECT_EQ(messages, QStringList{"Current file is a MS-DOS-file already"});
  messages.clear();
  // The target open in a window is refused.
  SaveFileHook = [&](const QString& filter, const QString& folder, QString*) {
    EXPECT_EQ(filter, QStringLiteral("DBF Files (*.dbf)"));
    EXPECT_EQ(QDir(folder), QDir(tables.Folder()));
    return file;
  };
  Entry(16)->trigger();
  EXPECT_EQ(messages, QStringList{"This file is currently open. Please type differ file name or "
                                  "close it and try again"});
  messages.clear();
  // The name has no extension, and the result is looked for as win.dbf, so the command must add
  // it.
  SaveFileHook = [&](const QString&, const QString&, QString*) { return tables.Path("win"); };
  Entry(16)->trigger();
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  ASSERT_TRUE(QFile::exists(tables.Path("win.dbf")));
  EXPECT_EQ(Byte29(tables.Path("win.dbf")), 0xC9);
  EXPECT_EQ(ReadStored(tables.Path("win.dbf")).rows[0].at("NOTE"), k1251 + " memo");
  EXPECT_EQ(main->StatusText(), QStringLiteral("Ready"));
  EXPECT_FALSE(main->CancelState().busy);
  // "1250 Eastern European Windows" from 866: the chosen page is the one used.
  Entry(15)->trigger();
  EXPECT_EQ(Byte29(tables.Path("win.dbf")), 0xC8);
  // The expected bytes are computed, not spelled out, because 1250 has no Cyrillic letters and the
  // result depends on how the conversion substitutes them.
  EXPECT_EQ(ReadStored(tables.Path("win.dbf")).rows[0].at("NAME").substr(0, 6),
            FromUtf8(kUtf8, 1250));
}

TEST_F(CodePageWindowTest, Utf8ToAnsiAsksAndReportsBadValues) {
  const QString file = MakeTable(kUtf8);
  RunFoxCommand("INSERT INTO src VALUES ('\xFF\xFE', 3, 'z', 'x', 'y')",
                tables.Folder().toStdString());
  SetByte29(file, 0xC9);
  TfrmTableForm* w = main->OpenTableFile(file);
  ASSERT_NE(w, nullptr);
  // Answering no must still show the question but leave all 12 bytes of NAME as UTF-8.
  confirm = false;
  main->Action("acUTF8ToANSI")->trigger();
  EXPECT_EQ(messages, QStringList{"The current file's data will be converted. Proceed?"});
  EXPECT_EQ(ReadStored(file).rows[0].at("NAME").substr(0, 12), kUtf8);
  messages.clear();
  confirm = true;
  main->Action("acUTF8ToANSI")->trigger();
  // The question comes first and the report second. The size is asserted because the next line
  // indexes the second message.
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[1], QStringLiteral("These values are not UTF-8 text and were left as they "
                                        "were:\nRecord 3, field NAME"));
  EXPECT_EQ(ReadStored(file).rows[0].at("NAME").substr(0, 6), k1251);
  // The open window must show the new data without being reopened. The file is marked 0xC9, so the
  // grid decodes the 1251 bytes back to the same letters; trimming removes the padding of C(12).
  EXPECT_EQ(w->Model().data(w->Model().index(0, 0)).toString().trimmed(),
            QString::fromUtf8(kUtf8.c_str()));
  EXPECT_EQ(main->StatusText(), QStringLiteral("Ready"));
}

}  // namespace
