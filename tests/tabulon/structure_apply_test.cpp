// Running structure changes and the dBase III plus conversion: the table and its memo
// stay as they were until the new pair is complete, whichever step fails; the converted
// file is read back by an independent reader (python3-dbfread).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdio>

#include "engine/dbf_table.h"
#include "provider/fox_executor.h"
#include "tabulon/dbase3_convert.h"
#include "tabulon/structure_apply.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// A file that cannot be opened reads as "<missing>" and not as an empty array, so a lost table
// differs from the bytes saved before.
QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every record in file order: "*" or " " and the field texts joined by "|".
std::vector<std::string> Records(const QString& path) {
  TDbfTable t;
  t.DBFFileName = QFile::encodeName(path).toStdString();
  t.AccessMode.SetAccessModeValue(TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
  // Deleted records stay in the walk; otherwise Bea's record would be skipped and no line could
  // start with "*".
  t.SetSetDeleted(false);
  t.TrimCType = true;
  t.Open();
  std::vector<std::string> out;
  // The field names make the first entry, so one comparison covers the field order as well as the
  // values.
  std::string names;
  for (int i = 0; i < t.FieldCount(); ++i) names += (i ? "|" : "") + t.Fields(i)->FieldName();
  out.push_back(names);
  for (t.First(); !t.Eof(); t.Next()) {
    std::string line = t.GetDeleted() ? "*" : " ";
    for (int i = 0; i < t.FieldCount(); ++i) {
      if (i) line += "|";
      line += t.Fields(i)->IsNull() ? "<null>" : t.Fields(i)->AsString();
    }
    out.push_back(line);
  }
  return out;
}

class StructureApply : public ::testing::Test {
 protected:
  void SetUp() override {
    Run("CREATE TABLE t (ID I AUTOINC NEXTVALUE 1 STEP 1 NOT NULL, NAME C(10), NOTE M, "
        "QTY N(5,0))");
    Run("INSERT INTO t (NAME, NOTE, QTY) VALUES ('Abe', 'a note', 10)");
    Run("INSERT INTO t (NAME, NOTE, QTY) VALUES ('Bea', 'b note', 20)");
    Run("INSERT INTO t (NAME, NOTE, QTY) VALUES ('Cid', 'c note', 30)");
    // DELETE marks the record and leaves it in the file, so Bea must still be there, with her
    // mark, after a rewrite.
    Run("DELETE FROM t WHERE NAME = 'Bea'");
    file = dir.Path(QStringLiteral("t.dbf"));
  }
  void Run(const std::string& text) { RunFoxCommand(text, dir.Folder().toStdString()); }
  // The text is noted before it runs, so a command that throws is in the list too. The runner
  // holds this and must not outlive the fixture.
  TRunCommand Runner() {
    return [this](const QString& text) {
      ran << text;
      Run(text.toStdString());
    };
  }
  // The list is sorted and compared whole, so a leftover working file fails a test just as a lost
  // one does.
  QStringList Files() const { return QDir(dir.Folder()).entryList(QDir::Files, QDir::Name); }
  TStructRow Row(const char* name, const char* type, int width, int decimals = 0) {
    TStructRow r;
    r.name = QLatin1String(name);
    r.type = QLatin1String(type);
    r.width = width;
    r.decimals = decimals;
    return r;
  }

  TTablesDir dir;
  QString file;
  QStringList ran, logged;
};

TEST_F(StructureApply, ChangesRunOnACopyAndMoveInWhenComplete) {
  TStructRow id = Row("ID", "Integer autoinc", 4);
  id.next_value = 50;
  id.step = 5;
  TStructureChange change;
  change.file = file;
  // The texts apply in this order: once the rename has run the field is WHO, so the ALTER after it
  // must use the new name.
  change.pending = {RenameColumnText(file, QStringLiteral("NAME"), QStringLiteral("WHO")),
                    AlterColumnText(file, Row("WHO", "Character", 12)),
                    AlterColumnText(file, Row("QTY", "Numeric", 8, 2)),
                    AlterColumnText(file, Row("QTY", "Numeric", 8, 2)),
                    AddColumnText(file, Row("EXTRA", "Logical", 1))};
  change.order = {QStringLiteral("QTY"), QStringLiteral("WHO"), QStringLiteral("ID"),
                  QStringLiteral("NOTE"), QStringLiteral("EXTRA")};
  // The counter is set by a command of its own after the rewrite into the new order. The stored
  // records keep 1, 2 and 3 while the next value becomes 50.
  change.autoinc_rows = {id};
  ApplyStructureChange(change, Runner(), [this](const QString& t) { logged << t; });
  EXPECT_EQ(Records(file),
            (std::vector<std::string>{"QTY|WHO|ID|NOTE|EXTRA", " 10|Abe|1|a note|<null>",
                                      "*20|Bea|2|b note|<null>", " 30|Cid|3|c note|<null>"}));
  const QByteArray h = Bytes(file);
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 16]), 8) << "QTY is N(8,2) as written";
  // The header takes 32 bytes and each field descriptor 32 more, so ID, now the third field,
  // starts at 32 + 64. Byte 18 holds the flags, bytes 19 to 22 the next value with the low byte
  // first, and byte 23 the step.
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 64 + 18]), 0x0C) << "ID counts again";
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 64 + 19]), 50);
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 64 + 23]), 5);
  // The log has the texts as written, the repeat once; they ran adjusted on a copy.
  EXPECT_EQ(logged, WithoutRepeats(change.pending));
  // The third command is the first ALTER of QTY: N(8,2) runs two narrower, and the field still
  // comes out 8 wide.
  EXPECT_TRUE(ran[2].contains(QLatin1String("N(6,2)"))) << ran[2].toStdString();
  EXPECT_FALSE(ran[0].contains(QLatin1String("\"") + file + u'"'));
  EXPECT_EQ(Files(), (QStringList{QStringLiteral("t.dbf"), QStringLiteral("t.fpt")}));
}

// A failure at any step, the provider's own refusals included, leaves the pair as it was
// and no files behind.
TEST_F(StructureApply, AFailureAtAnyStepLeavesTheOriginalPair) {
  const QByteArray table = Bytes(file), memo = Bytes(dir.Path(QStringLiteral("t.fpt")));
  TStructureChange change;
  change.file = file;
  // Dropping NOTE takes away the one memo field, so the memo file is at stake as well as the
  // table.
  change.pending = {AddColumnText(file, Row("EXTRA", "Logical", 1)),
                    DropColumnText(file, QStringLiteral("NOTE"))};
  change.order = {QStringLiteral("EXTRA"), QStringLiteral("ID"), QStringLiteral("NAME"),
                  QStringLiteral("QTY")};
  TStructRow id = Row("ID", "Integer autoinc", 4);
  id.step = 1;
  change.autoinc_rows = {id};
  // With more steps than commands the last round would not throw; with fewer, the last commands
  // would go untested. Another command in the apply means another term here.
  const int steps = 2 + 1 + 1;  // the pending commands, the rewrite, the counter
  for (int fail_at = 0; fail_at < steps; ++fail_at) {
    int step = 0;
    auto run = [&](const QString& text) {
      // The count is checked before the command runs. With fail_at 3, commands 0, 1 and 2 have
      // really run when the counter's command throws.
      if (step++ == fail_at) throw std::runtime_error("stopped");
      Run(text.toStdString());
    };
    EXPECT_THROW(ApplyStructureChange(change, run, [](const QString&) {}), std::runtime_error);
    EXPECT_EQ(Bytes(file), table) << fail_at;
    EXPECT_EQ(Bytes(dir.Path(QStringLiteral("t.fpt"))), memo) << fail_at;
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("t.dbf"), QStringLiteral("t.fpt")})) << fail_at;
  }
  // The command layer refusing the second command.
  change.pending = {AddColumnText(file, Row("EXTRA", "Logical", 1)),
                    DropColumnText(file, QStringLiteral("NOSUCH"))};
  // EXTRA is added before the unknown field is refused, so there is half-done work to throw away.
  EXPECT_ANY_THROW(ApplyStructureChange(change, Runner(), [](const QString&) {}));
  EXPECT_EQ(Bytes(file), table);
  EXPECT_EQ(Files(), (QStringList{QStringLiteral("t.dbf"), QStringLiteral("t.fpt")}));
}

// The dBase III plus file as python3-dbfread reads it: fields, values, memo texts, the
// deleted record among the deleted ones.
std::string PeerRead(const QString& folder, const QString& table) {
  // The script and its output go into the given folder, so a check of Files() has to come before
  // this call.
  const QString script = folder + QStringLiteral("/peer.py");
  QFile s(script);
  EXPECT_TRUE(s.open(QIODevice::WriteOnly));
  s.write(
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], load=True)\n"
      "print(t.dbversion, t.header.headerlen, t.header.recordlen)\n"
      "print(','.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in "
      "t.fields))\n"
      "for r in t.records: print('|'.join(str(v) for v in r.values()))\n"
      "for r in t.deleted: print('deleted', '|'.join(str(v) for v in r.values()))\n");
  s.close();
  const QString out = folder + QStringLiteral("/peer.txt");
  // Single quotes keep a path with spaces in one piece; the paths must hold no single quote
  // themselves. Python's errors land in the same file, which the failed check below prints.
  const std::string cmd = "/usr/bin/python3 '" + script.toStdString() + "' '" +
                          table.toStdString() + "' > '" + out.toStdString() + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << Bytes(out).toStdString();
  return Bytes(out).toStdString();
}

TEST_F(StructureApply, ConvertToDBase3WritesADBase3PlusPair) {
  Run("ALTER TABLE t ADD [DAY] D");
  Run("ALTER TABLE t ADD [OK] L");
  Run("UPDATE t SET DAY = {^2024-02-29}, OK = .T. WHERE NAME = 'Abe'");
  QFile cp(file);
  // ReadWrite keeps the contents, where WriteOnly alone would empty the table.
  ASSERT_TRUE(cp.open(QIODevice::ReadWrite));
  cp.seek(29);
  cp.write("\x65", 1);  // a code page byte the conversion keeps
  cp.close();
  ASSERT_TRUE(ConvertToDBase3(QFile::encodeName(file).toStdString()));
  const QByteArray h = Bytes(file);
  EXPECT_EQ(static_cast<uint8_t>(h[0]), 0x83);
  EXPECT_EQ(static_cast<uint8_t>(h[29]), 0x65);
  EXPECT_FALSE(h.contains("_NullFlags"));
  EXPECT_EQ(Files(), (QStringList{QStringLiteral("t.dbf"), QStringLiteral("t.dbt")}));
  // The header length is 32 + 6 * 32 + 2 = 226, the record length 1 + 11 + 10 + 10 + 5 + 8 + 1 =
  // 46, the first 1 being the delete mark. ID becomes 11 wide, enough for -2147483648. Nulls come
  // back as None.
  EXPECT_EQ(PeerRead(dir.Folder(), file),
            "FoxBASE+/dBASE III PLUS, with memo 226 46\n"
            "ID:N:11:0,NAME:C:10:0,NOTE:M:10:0,QTY:N:5:0,DAY:D:8:0,OK:L:1:0\n"
            "1|Abe|a note|10|2024-02-29|True\n"
            "3|Cid|c note|30|None|None\n"
            "deleted 2|Bea|b note|20|None|None\n");
}

TEST_F(StructureApply, ConvertToDBase3RefusesOrStopsWithoutChanges) {
  QFile bak(dir.Path(QStringLiteral("t.bak")));
  ASSERT_TRUE(bak.open(QIODevice::WriteOnly));
  bak.write("the only backup");
  bak.close();
  const QByteArray table = Bytes(file);
  const QStringList files = Files();
  // Stopped by the cancel request: nothing changes, the backup stays.
  EXPECT_FALSE(ConvertToDBase3(QFile::encodeName(file).toStdString(),
                               [](uint32_t, uint32_t) { return false; }));
  EXPECT_EQ(Bytes(file), table);
  EXPECT_EQ(Files(), files);
  // A type dBase III plus has not.
  Run("ALTER TABLE t ADD [WHEN] T");
  // The ALTER has changed the table, so the bytes to compare with are taken anew.
  const QByteArray with_time = Bytes(file);
  // Caught by hand because the message must name the field; an exception of another type passes
  // this catch and fails the test.
  try {
    ConvertToDBase3(QFile::encodeName(file).toStdString());
    ADD_FAILURE() << "converted a DateTime field";
  } catch (const EConvertRefused& e) {
    EXPECT_NE(std::string(e.what()).find("WHEN"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Bytes(file), with_time);
  EXPECT_EQ(Files(), files);
}

}  // namespace
