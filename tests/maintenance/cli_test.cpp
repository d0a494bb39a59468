// varnel-cli create, pack, zap and dump of memo values, run as a separate process.
#include <sys/wait.h>

#include <cstdio>

#include "tests/maintenance/maintenance_support.h"
#include "tests/support/cli_runner.h"
#include "varnel_version.h"

namespace {

// GoogleTest builds a new fixture object for each test, so every test works in a TTempDir of its
// own and file names such as c.dbf can't collide between tests.
class CliTest : public ::testing::Test {
 protected:
  TTempDir dir;
};

TEST_F(CliTest, VersionIsTheBuildsRelease) {
  const TRun r = Cli(dir, {"--version"});
  EXPECT_EQ(r.status, 0) << r.err;
  // VARNEL_VERSION has to be a string literal macro here, because it is joined to its neighbours
  // at compile time.
  EXPECT_EQ(r.out, "varnel-cli " VARNEL_VERSION "\n");
}

TEST_F(CliTest, CreateFillPackDumpZap) {
  const std::string path = dir.File("c.dbf");
  TRun r = Cli(dir, {"create", path, "--dialect", "BaseIV", "--field", "ID:N:4", "--field",
                     "TITLE:C:300", "--field", "NOTES:M", "--field", "DATA:B"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string f = ReadBytes(path);
  EXPECT_EQ(Byte(f, 0), 0x8B);
  // 32 bytes of fixed header, four 32-byte descriptors and two closing bytes make 162.
  EXPECT_EQ(LeU16(f, 8), 32 + 4 * 32 + 2);
  // The deletion byte, ID and TITLE are followed by two 10-character memo pointers, 325 bytes in
  // all. The memo values themselves are not part of the record.
  EXPECT_EQ(LeU16(f, 10), 1 + 4 + 300 + 10 + 10);
  // TITLE is the second descriptor. Its length 300 doesn't fit one byte, so byte 16 holds the low
  // part (44) and byte 17, which holds the decimals of a numeric field, the high part (1).
  EXPECT_EQ(Byte(f, 32 + 32 + 16), 300 & 0xFF);
  EXPECT_EQ(Byte(f, 32 + 32 + 17), 1);
  EXPECT_EQ(ReadBytes(dir.File("c.dbt")).size(), 512u);
  {
    // The inner block ends the life of t before the next command runs, so the separate process
    // reads the finished files and not a table still held open here.
    auto t = OpenTable(path);
    for (int i = 1; i <= 5; ++i) {
      t->Append();
      t->FieldByName("ID")->SetAsInteger(i);
      SetCell(*t, Text("NOTES", "line " + std::to_string(i) + "\nsecond line"));
      // The explicit length 3 is needed because the literal starts with a zero byte and would
      // otherwise give an empty string. Record 3 gets 00 01 FE 03, which the dump below shows as
      // 0001fe03.
      SetCell(*t, Blob("DATA", std::string("\x00\x01\xFE", 3) + static_cast<char>(i)));
      t->Post();
    }
    // Deleting only marks the records. Both stay in the file, and in the dump, until pack removes
    // them.
    for (int rec : {2, 4}) {
      t->SetRecNo(rec);
      t->DeleteRecord();
    }
  }
  r = Cli(dir, {"dump", path});
  ASSERT_EQ(r.status, 0) << r.err;
  // The text dump keeps one record per line, so the line break inside the memo comes out as a
  // blank. The JSON dump further down keeps it as an escaped \n.
  EXPECT_NE(r.out.find("line 3 second line\t0001fe03"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\t*\t"), std::string::npos) << "deleted records are listed";
  r = Cli(dir, {"dump", path, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"line 5\\nsecond line\", \"0001fe05\""), std::string::npos) << r.out;

  r = Cli(dir, {"pack", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3 records, 2 removed\n");
  r = Cli(dir, {"dump", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("line 2"), std::string::npos);
  // Packing renumbers the survivors: old records 1, 3 and 5 become 1, 2 and 3, so record number 3
  // now carries ID 5 and has an empty deletion column.
  EXPECT_NE(r.out.find("3\t\t5\t"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\t*\t"), std::string::npos);

  r = Cli(dir, {"zap", path});
  ASSERT_EQ(r.status, 0) << r.err;
  // Zap leaves the 162-byte header with its field definitions and cuts the memo file back to the
  // size it had when created.
  EXPECT_EQ(ReadBytes(path).size(), 32u + 4 * 32 + 2);
  EXPECT_EQ(ReadBytes(dir.File("c.dbt")).size(), 512u);
  r = Cli(dir, {"dump", path});
  EXPECT_EQ(r.out, "RECNO\tDEL\tID\tTITLE\tNOTES\tDATA\n");
}

// A dump that fails after some records ends its JSON with an "error" member, so no reader
// takes the records written so far for the whole table.
TEST_F(CliTest, DumpReportsEachUnreadableValueAndGoesOn) {
  const std::string path = dir.File("h.dbf");
  ASSERT_EQ(
      Cli(dir, {"create", path, "--dialect", "BaseIV", "--field", "ID:N:4", "--field", "NOTES:M"})
          .status,
      0);
  {
    auto t = OpenTable(path);
    for (int i = 1; i <= 4; ++i) {
      t->Append();
      t->FieldByName("ID")->SetAsInteger(i);
      SetCell(*t, Text("NOTES", "note " + std::to_string(i)));
      t->Post();
    }
  }
  std::string bytes = ReadBytes(path);
  // The header takes 32 + 2 * 32 + 2 = 98 bytes and a record 15 (deletion byte, ID 4, pointer 10).
  // The final 5 skips the deletion byte and ID, so the pointer of record 2 starts at 98 + 15 + 5 =
  // 118.
  auto memo_pointer = [](int recno) { return 32 + 2 * 32 + 2 + (recno - 1) * 15 + 5; };
  // Both replacements are exactly 10 characters wide. A shorter or longer one would shift all the
  // bytes after it and damage more than the pointer.
  bytes.replace(memo_pointer(2), 10, "      9999");  // a block past the memo file's end
  bytes.replace(memo_pointer(3), 10, "        -5");  // not a block number
  WriteBytes(path, bytes);

  TRun r = Cli(dir, {"dump", path});
  // The status is 1 although the dump runs to its end and shows record 4, so a caller can tell
  // from the exit code that values are missing.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      r.out.find("1\t\t1\tnote 1\n2\t\t2\t<memo error>\n3\t\t3\t<memo error>\n4\t\t4\tnote 4\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("record 2, field NOTES: TDbfTable: Lob stream read block error!"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("record 3, field NOTES: TDbfTable: Lob stream read block error! The memo "
                       "pointer \"        -5\" is not a block number"),
            std::string::npos)
      << r.err;

  r = Cli(dir, {"dump", path, "--json"});
  EXPECT_EQ(r.status, 1);
  // The null alone looks like an ordinary NULL. What sets it apart is the entry with the same
  // recno and field in the "unreadable" list checked below.
  EXPECT_NE(r.out.find("\"values\": [2, null]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"values\": [4, \"note 4\"]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"unreadable\": [\n{\"recno\": 2, \"field\": \"NOTES\", \"error\": "
                       "\"TDbfTable: Lob stream read block error!\"},\n{\"recno\": 3,"),
            std::string::npos)
      << r.out;
  // The pattern includes the closing bracket of a list, because each entry of "unreadable" has an
  // "error" key of its own that must not count as a match.
  EXPECT_EQ(r.out.find("\n],\n\"error\""), std::string::npos) << "the dump itself completed";

  // SQL: the rows are all there, the damaged values null, each named on stderr.
  r = Cli(dir, {"sql", "--dir", dir.Path(), "SELECT ID, NOTES FROM h"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("1\tnote 1\n2\t\n3\t\n4\tnote 4\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("record 2, field NOTES: TDbfTable: Lob stream read block error!"),
            std::string::npos)
      << r.err;
  // Statements that change data never act on a value they could not read.
  r = Cli(dir, {"sql", "--dir", dir.Path(), "UPDATE h SET ID = 9 WHERE NOTES = ''"});
  EXPECT_NE(r.status, 0);
  // The comparison is with the damaged image written above, so a partial update, or a repair of
  // the pointers, would fail here too.
  EXPECT_TRUE(SameBytes(ReadBytes(path), bytes));
}

TEST_F(CliTest, CreateEveryDialectByName) {
  // The expected bytes are those of tables with a memo field, as each table below gets one. Some
  // dialects share a byte, so it doesn't identify the dialect by itself.
  const std::pair<const char*, uint8_t> dialects[] = {
      {"Clipper", 0x83}, {"BaseIII", 0x83}, {"BaseIV", 0x8B},      {"BaseV", 0x8C},
      {"BaseVII", 0x8C}, {"FoxPro", 0xF5},  {"VisualFoxPro", 0x30}};
  for (const auto& [name, version] : dialects) {
    SCOPED_TRACE(name);
    const std::string path = dir.File(std::string(name) + ".dbf");
    const TRun r =
        Cli(dir, {"create", path, "--dialect", name, "--field", "A:C:5:null", "--field", "M:M"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string f = ReadBytes(path);
    EXPECT_EQ(Byte(f, 0), version);
    // The version byte 0x30 doesn't tell whether there is a memo file, so byte 28 does. The
    // nullable field A adds a hidden third descriptor, found at 32 + 2 * 32 = 96.
    if (std::string(name) == "VisualFoxPro") {
      EXPECT_EQ(Byte(f, 28), dbf::kHasGotMemo);
      EXPECT_EQ(f.substr(32 + 64, 10), "_NullFlags");
    }
  }
}

// Visual FoxPro varchar, varbinary and blob fields: created from the command line, listed by
// info with their _NULLFLAGS bits, and dumped with empty values apart from NULL.
TEST_F(CliTest, VarcharVarbinaryAndBlobFields) {
  const std::string path = dir.File("v.dbf");
  TRun r = Cli(dir, {"create", path, "--dialect", "VisualFoxPro", "--field", "NAME:V:8:null",
                     "--field", "CODE:Q:4", "--field", "DATA:W"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string f = ReadBytes(path);
  EXPECT_EQ(Byte(f, 0), 0x32);
  EXPECT_EQ(Byte(f, 28), dbf::kHasGotMemo);
  EXPECT_TRUE(FileExists(dir.File("v.fpt")));

  r = Cli(dir, {"info", path, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Bits are handed out in field order. NAME takes bit 0 for its varying length and bit 1 for
  // NULL, CODE takes bit 2 for its length, and DATA, neither varying nor nullable, takes none.
  for (const char* field :
       {"{\"name\": \"NAME\", \"type\": \"V\", \"length\": 8, \"decimals\": 0, \"flags\": 2, "
        "\"varlength_bit\": 0, \"null_bit\": 1}",
        "{\"name\": \"CODE\", \"type\": \"Q\", \"length\": 4, \"decimals\": 0, \"flags\": 4, "
        "\"varlength_bit\": 2, \"null_bit\": null}",
        "{\"name\": \"DATA\", \"type\": \"W\", \"length\": 4, \"decimals\": 0, \"flags\": 4, "
        "\"varlength_bit\": null, \"null_bit\": null}"})
    EXPECT_NE(r.out.find(field), std::string::npos) << field << "\n" << r.out;
  r = Cli(dir, {"info", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Version byte:  0x32 (VisualFoxPro)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0x02  var 0 null 1\n"), std::string::npos) << r.out;

  {
    auto t = OpenTable(path);
    // The trailing blanks of NAME and the zero bytes of CODE and DATA must survive. Padding or
    // cutting at a zero byte would show in the dumps below.
    AppendRow(*t, {Text("NAME", "ab  "), Blob("CODE", std::string("\0\x01", 2)),
                   Blob("DATA", std::string("\xFF\0", 2))});
    AppendRow(*t, {Text("NAME", ""), Blob("CODE", "wxyz"), Blob("DATA", "")});
    // No field is set here. Only NAME is nullable, so it alone is dumped as null, while CODE and
    // DATA come out as empty strings.
    AppendRow(*t, {});
  }
  r = Cli(dir, {"dump", path, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"values\": [\"ab  \", \"0001\", \"ff00\"]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"values\": [\"\", \"7778797a\", \"\"]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"values\": [null, \"\", \"\"]"), std::string::npos) << r.out;
  r = Cli(dir, {"dump", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1\t\tab  \t0001\tff00\n"), std::string::npos) << r.out;
}

TEST_F(CliTest, ExitCodesAndMessages) {
  const std::string path = dir.File("e.dbf");
  struct TCase {
    std::vector<std::string> args;
    int status;
    std::string err;  // part of stderr
  };
  // Status 2 goes with arguments the command line itself rejects, status 1 with errors met while
  // working on a table. "A:Q" without a length passes the first check and is refused by
  // CreateTable, hence 1.
  const TCase cases[] = {
      {{"create", path, "--field", "A:C:5"}, 2, "missing --dialect"},
      {{"create", path, "--dialect", "BaseX", "--field", "A:C:5"}, 2, "unknown dialect \"BaseX\""},
      {{"create", path, "--dialect", "BaseIII"}, 2, "at least one --field is needed"},
      {{"create", path, "--dialect", "BaseIII", "--field", "A"}, 2, "--field needs"},
      {{"create", path, "--dialect", "BaseIII", "--field", "A:C:x"}, 2, "bad length \"x\""},
      {{"create", path, "--dialect", "BaseIII", "--field", "A:N:300"}, 2, "above 255"},
      {{"create", "--dialect", "BaseIII", "--field", "A:C:5"}, 2, "missing TABLE"},
      {{"create", path, "--dialect", "BaseIII", "--field", "A:B"},
       1,
       "varnel-cli: TDbfTable.CreateTable: DBF Version must be greater then xBaseIV for field "
       "type \"B\" or \"G\"!"},
      {{"create", path, "--dialect", "BaseIII", "--field", "A:V:5"},
       1,
       "varnel-cli: TDbfTable.CreateTable: DBF Version must be xVisualFoxPro for field types "
       "\"V\", \"Q\" and \"W\"!"},
      {{"create", path, "--dialect", "VisualFoxPro", "--field", "A:Q"},
       1,
       "Field \"A\" needs a length of 1 to 254!"},
      {{"create", path, "--dialect", "BaseIII", "--field", "A:C:5", "--field", "a:L"},
       1,
       "is used twice!"},
      {{"pack", dir.File("missing.dbf")}, 1, "varnel-cli: TDbfTable.InternalOpen"},
      {{"zap", dir.File("missing.dbf")}, 1, "varnel-cli: TDbfTable.InternalOpen"},
      {{"pack"}, 2, "missing TABLE"},
      {{"zap", path, "extra"}, 2, "unexpected argument \"extra\""},
      {{"dump", VARNEL_FIXTURES "/bad_memo/fox_block_type_2.dbf"},
       1,
       "varnel-cli: record 1, field NOTES: TDbfTable: Lob stream read block error!"},
      {{"dump", VARNEL_FIXTURES "/bad_memo/db4_block_size_0.dbf"}, 1, "block size is 0"},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    SCOPED_TRACE(label);
    const TRun r = Cli(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // All the create cases share this path, so a file left behind by one of them would also fail
    // the cases after it.
    EXPECT_FALSE(FileExists(path)) << "nothing created on error";
  }
}

}  // namespace
