// Pack, its failure safety (a failure injected at every write leaves the original pair) and
// the recovery of an interrupted pack, and Truncate/Zap.
#include <filesystem>

#include "tests/maintenance/maintenance_support.h"

namespace {

namespace fs = std::filesystem;

// The parameter of PackTest and of the dialect loop in the Truncate test. memo_ext has to match
// the name that creating the table gives the memo, because the tests read the memo straight from
// disk under this extension.
struct TMemoDialect {
  xBaseVersion dialect;
  const char* memo_ext;
};

const TMemoDialect kMemoDialects[] = {
    {xBaseIII, ".dbt"}, {xBaseIV, ".dbt"},       {xBaseVII, ".dbt"},
    {xFoxPro, ".fpt"},  {xVisualFoxPro, ".fpt"},
};

// The closing bar ends the number, so the marker of record 1 would not match inside that of record
// 10. ExpectPacked searches the raw memo bytes for it: a marker that is gone shows that the
// deleted value was not carried over.
std::string Marker(int i) {
  return "value-of-record-" + std::to_string(i) + "|";
}

// Five records ID 1..5 with text memos (two blocks long) and, outside dBase III, binary
// values; records 2 and 4 deleted.
void FillFive(const std::string& path, xBaseVersion v) {
  auto t = OpenTable(path);
  for (int i = 1; i <= 5; ++i) {
    // Marker is 18 bytes, so the text is 618 bytes and spills over a 512-byte block. The fill
    // starts from 'a' + i, which gives 'b' for record 1 and 'f' for record 5; the expectations
    // further down rebuild the values by the same rule.
    std::vector<TCell> cells = {Text("NOTES", Marker(i) + TextOf(600, 'a' + i))};
    // Lengths run from 40 to 200 bytes, so a binary value fits in one block, which the memo size
    // in ExpectPacked counts on.
    if (v != xBaseIII) cells.push_back(Blob("PIC", BinaryOf(40 * i, static_cast<uint8_t>(i))));
    t->Append();
    t->FieldByName("ID")->SetAsInteger(i);
    for (const auto& c : cells) SetCell(*t, c);
    t->Post();
  }
  for (int r : {2, 4}) {
    t->SetRecNo(r);
    t->DeleteRecord();
  }
}

// directory_iterator gives no fixed order, so the names are sorted to be compared with a literal
// list; an extra temporary file or journal then fails the comparison.
std::vector<std::string> Folder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class PackTest : public ::testing::TestWithParam<TMemoDialect> {
 protected:
  TTempDir dir;
  std::string table, memo;
  void SetUp() override {
    const TMemoDialect c = GetParam();
    table = dir.File("p.dbf");
    memo = dir.File(std::string("p") + c.memo_ext);
    std::vector<TNewField> fields = {{"ID", 'N', 4}, {"NOTES", 'M'}};
    // FillFive decides by the same dialect test whether to write PIC, so the field and its values
    // have to be changed together.
    if (c.dialect != xBaseIII) fields.push_back({"PIC", c.dialect == xBaseVII ? 'B' : 'G'});
    CreateTableFile(table, c.dialect, fields);
    FillFive(table, c.dialect);
  }
  // Checks the raw files first and then the records through a fresh open. The table must be closed
  // before the call, because the expected size includes the end-of-file byte that a close writes.
  void ExpectPacked() {
    const xBaseVersion v = GetParam().dialect;
    const std::string f = ReadBytes(table);
    const size_t hl = LeU16(f, 8), rl = LeU16(f, 10);
    EXPECT_EQ(LeU32(f, 4), 3u);
    EXPECT_EQ(f.size(), hl + 3 * rl + 1);
    EXPECT_EQ(Byte(f, f.size() - 1), 0x1A);
    auto t = OpenTable(table, 16);
    EXPECT_EQ(t->RecordCount(), 3);
    const int ids[] = {1, 3, 5};
    for (int i = 0; i < 3; ++i, t->Next()) {
      EXPECT_EQ(t->RecNo(), i + 1);
      EXPECT_EQ(t->FieldByName("ID")->AsInteger(), ids[i]);
      EXPECT_EQ(Cell(*t, "NOTES"), Marker(ids[i]) + TextOf(600, 'a' + ids[i]));
      if (v != xBaseIII) {
        EXPECT_EQ(Cell(*t, "PIC"), BinaryOf(40 * ids[i], static_cast<uint8_t>(ids[i])));
      }
    }
    const std::string m = ReadBytes(memo);
    EXPECT_EQ(m.find(Marker(2)), std::string::npos);
    EXPECT_EQ(m.find(Marker(4)), std::string::npos);
    // Only the survivors' values: two blocks of text each, one block of binary.
    // dBase III values are not padded: the last one ends with its 0x1A.
    const size_t text = Marker(1).size() + 600;
    // After the 512-byte header, dBase III needs 4 blocks for the first two texts and 618 + 1
    // bytes for the last, 3179 in all. The others need 3 * (2 + 1) = 9 blocks, 5120 bytes with the
    // header.
    EXPECT_EQ(m.size(), v == xBaseIII ? 512 + 4 * 512 + text + 1 : 512 + 9 * 512)
        << "header and the survivors' blocks";
    EXPECT_EQ(Folder(dir.Path()), (std::vector<std::string>{"p.dbf", fs::path(memo).filename()}));
  }
};

// Packs twice. The first pack runs on the open table and the test goes on using it; the second has
// to remove the row added in between, so ExpectPacked sees the same three survivors and a memo
// that does not keep the extra value.
TEST_P(PackTest, KeepsLiveRecordsInOrderAndCompactsTheMemo) {
  {
    auto t = OpenTable(table);
    EXPECT_EQ(t->RecordCount(), 5);
    t->Pack(true);
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(t->RecNo(), 1);
    EXPECT_EQ(Cell(*t, "NOTES"), Marker(1) + TextOf(600, 'b'));
    // The packed pair is live: a value added now lands after the survivors.
    AppendRow(*t, {Text("NOTES", "after pack")});
    t->Last();
    EXPECT_EQ(Cell(*t, "NOTES"), "after pack");
    t->Delete();
  }
  {
    auto t = OpenTable(table);
    t->Pack(true);
  }
  ExpectPacked();
}

// Repeats the pack with the failure moved one write further each time, until a run has fewer than
// n writes and completes. Each failed run must leave the files byte for byte as they were, since
// the next run starts from them.
TEST_P(PackTest, AFailureAtAnyWriteLeavesTheOriginalPair) {
  {
    auto t = OpenTable(table);  // the close writes the end-of-file marker
  }
  const std::string table_bytes = ReadBytes(table), memo_bytes = ReadBytes(memo);
  int n = 1;
  for (; n < 100; ++n) {
    SCOPED_TRACE("failing write " + std::to_string(n));
    auto t = OpenTable(table);
    bool injected = false;
    // Only the call whose number equals n throws. With n = 3 the writes before it go through, so
    // the failure meets a pack that is partly written.
    t->OnPackWrite = [&](int write) {
      if (write == n) {
        injected = true;
        throw Exception("disk full (injected)");
      }
    };
    const std::string error = ErrorOf([&] { t->Pack(true); });
    if (!injected) {
      EXPECT_EQ(error, "");
      break;
    }
    EXPECT_EQ(error, "disk full (injected)");
    // Still usable and unchanged while open.
    EXPECT_EQ(t->RecordCount(), 5);
    // Record 4 is marked deleted and would be gone after a pack. Reading its memo text shows that
    // the open table still uses the original records and the original memo.
    t->SetRecNo(4);
    EXPECT_EQ(Cell(*t, "NOTES"), Marker(4) + TextOf(600, 'e'));
    t->Close();
    EXPECT_TRUE(SameBytes(ReadBytes(table), table_bytes));
    EXPECT_TRUE(SameBytes(ReadBytes(memo), memo_bytes));
    EXPECT_EQ(Folder(dir.Path()).size(), 2u) << "no temporary file or journal left";
  }
  // The loop stops one past the number of writes, so n > 4 means at least four: three surviving
  // memo texts and the records.
  EXPECT_GT(n, 4) << "every memo value and the records are written by the pack";
  ExpectPacked();
}

INSTANTIATE_TEST_SUITE_P(Dialects, PackTest, ::testing::ValuesIn(kMemoDialects),
                         [](const auto& info) {
                           return std::string(DialectName(info.param.dialect));
                         });

TEST(Pack, UnknownDeletionMarksSurviveAndTablesWithoutMemo) {
  TTempDir dir;
  TDbfBuilder b(xBaseIII);
  b.Field("ID", 'N', 3);
  // Every third record is deleted: 200 of 600, which leaves 400. 600 is a multiple of 3, so the
  // last survivor is ID 599.
  for (int i = 1; i <= 600; ++i) b.Values({std::to_string(i)}, i % 3 == 0);
  const std::string path = b.WriteTo(dir.File("x.dbf"));
  const int rl = b.RecordLength(), hl = b.HeaderLength();
  PatchBytes(path, hl + 1 * rl, "X");  // record 2: neither blank nor "*"
  auto t = OpenTable(path);
  t->BufferSize = 64;  // many chunks
  t->Close();
  t->Open();
  t->Pack(true);
  EXPECT_EQ(t->RecordCount(), 400);
  t->SetRecNo(2);
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 2);
  EXPECT_EQ(RecordBytes(path, 2)[0], 'X') << "kept as it was";
  t->Last();
  EXPECT_EQ(t->FieldByName("ID")->AsInteger(), 599);
  t->Close();
  EXPECT_EQ(Folder(dir.Path()), std::vector<std::string>{"x.dbf"});
  EXPECT_EQ(ReadBytes(path).size(), static_cast<size_t>(hl + 400 * rl + 1));
}

TEST(Pack, EverythingDeletedAndNothingDeleted) {
  TTempDir dir;
  const std::string path = dir.File("a.dbf");
  CreateTableFile(path, xFoxPro, {{"ID", 'N', 3}, {"NOTES", 'M'}});
  {
    auto t = OpenTable(path);
    AppendRow(*t, {Text("NOTES", "one")});
    AppendRow(*t, {Text("NOTES", "two")});
    t->Pack(true);
    EXPECT_EQ(t->RecordCount(), 2);
    t->SetRecNo(2);
    EXPECT_EQ(Cell(*t, "NOTES"), "two");
    t->First();
    t->DeleteRecord();
    t->Next();
    t->DeleteRecord();
    t->Pack(true);
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_TRUE(t->Eof());
  }
  EXPECT_EQ(ReadBytes(dir.File("a.fpt")).size(), 512u);
  EXPECT_EQ(LeU32(ReadBytes(path), 4), 0u);
}

TEST(Pack, RefusalsLeaveTheFilesAlone) {
  TTempDir dir;
  // A damaged memo value stops the pack before anything is replaced.
  const std::string src = std::string(VARNEL_FIXTURES) + "/bad_memo/db4_pointer_past_end";
  const std::string path = dir.File("d.dbf");
  fs::copy_file(src + ".dbf", path);
  fs::copy_file(src + ".dbt", dir.File("d.dbt"));
  const std::string table_bytes = ReadBytes(path), memo_bytes = ReadBytes(dir.File("d.dbt"));
  {
    auto t = OpenTable(path);
    EXPECT_EQ(ErrorOf([&] { t->Pack(true); }), "TDbfTable: Lob stream read block error!");
    EXPECT_EQ(t->RecordCount(), 2);
    // A read window smaller than one record.
    t->BufferSize = t->RecordLength() - 1;
    // The memo is still damaged here, yet the message is about the record size: that check comes
    // before the damaged value is read.
    EXPECT_EQ(ErrorOf([&] { t->Pack(true); }), "TDbfTable.Pack: Record size too large");
  }
  EXPECT_TRUE(SameBytes(ReadBytes(path), table_bytes));
  EXPECT_TRUE(SameBytes(ReadBytes(dir.File("d.dbt")), memo_bytes));
  EXPECT_EQ(Folder(dir.Path()), (std::vector<std::string>{"d.dbf", "d.dbt"}));
}

// ---- interrupted pack ------------------------------------------------------------

class RecoveryTest : public ::testing::Test {
 protected:
  TTempDir dir;
  std::string table, memo, packed_table, packed_memo, orig_table, orig_memo;
  void SetUp() override {
    table = dir.File("r.dbf");
    memo = dir.File("r.dbt");
    CreateTableFile(table, xBaseIV, {{"ID", 'N', 4}, {"NOTES", 'M'}, {"PIC", 'B'}});
    FillFive(table, xBaseIV);
    { auto t = OpenTable(table); }
    // Both byte images come from a real pack of the same table, so Interrupt can lay out the files
    // as they stand midway without having to stop one.
    orig_table = ReadBytes(table);
    orig_memo = ReadBytes(memo);
    {
      auto t = OpenTable(table);
      t->Pack(true);
    }
    packed_table = ReadBytes(table);
    packed_memo = ReadBytes(memo);
  }
  // The state a crash after the journal leaves: the packed files under temporary names.
  void Interrupt(bool memo_already_renamed, const std::string& prefix) {
    WriteBytes(table, orig_table);
    WriteBytes(memo, memo_already_renamed ? packed_memo : orig_memo);
    WriteBytes(dir.File("DBTtable01.tmp"), packed_table);
    // When the memo was renamed before the crash its temporary file is gone, though the journal
    // still names it; recovery has to take that as a step already done.
    if (!memo_already_renamed) WriteBytes(dir.File("DBTmemo001.tmp"), packed_memo);
    // The journal names the packed table, the packed memo and the memo's final name, then closes
    // with the line "end". The table's own final name is not in it.
    WriteBytes(table + ".pack-journal",
               prefix + "DBTtable01.tmp\n" + prefix + "DBTmemo001.tmp\n" + prefix + "r.dbt\nend\n");
  }
  void ExpectRecovered() {
    EXPECT_TRUE(SameBytes(ReadBytes(table), packed_table));
    EXPECT_TRUE(SameBytes(ReadBytes(memo), packed_memo));
    EXPECT_EQ(Folder(dir.Path()), (std::vector<std::string>{"r.dbf", "r.dbt"}));
  }
};

TEST_F(RecoveryTest, OpenFinishesAnInterruptedPack) {
  for (bool memo_done : {false, true}) {
    SCOPED_TRACE(memo_done);
    Interrupt(memo_done, dir.Path() + "/");
    auto t = OpenTable(table);
    EXPECT_EQ(t->RecordCount(), 3);
    t->SetRecNo(3);
    EXPECT_EQ(Cell(*t, "NOTES"), Marker(5) + TextOf(600, 'f'));
    t->Close();
    ExpectRecovered();
  }
}

TEST_F(RecoveryTest, RelativeJournalFromAnotherWorkingFolder) {
  // A pack run as "pack p.dbf" inside the table's folder names its files relative to it;
  // the table is then opened by its full name from elsewhere.
  Interrupt(false, "./");
  // Resolved against the process's own working folder, "./" would miss the files; the names have
  // to be taken from the folder of the table passed here.
  TDbfTable::RecoverInterruptedRewrite(table);
  ExpectRecovered();
}

TEST_F(RecoveryTest, ReadOnlyOpenMovesNothing) {
  // A reader must not rename files; it is told to open the table for writing instead.
  Interrupt(false, dir.Path() + "/");
  TNtxTable t;
  t.DBFFileName = table;
  t.AccessMode.SetAccessModeValue(TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
  try {
    t.Open();
    FAIL() << "a table with an unfinished pack opened read-only";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("unfinished pack"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(SameBytes(ReadBytes(table), orig_table));
  EXPECT_TRUE(FileExists(table + ".pack-journal"));
}

TEST_F(RecoveryTest, IncompleteJournalLeavesTheOriginals) {
  // The journal is written only after both temporary files are complete; a journal cut
  // short (a crash while writing it) must not move half of the pair.
  Interrupt(false, dir.Path() + "/");
  // The text breaks off inside the second name and has no "end" line. Opening for writing must
  // drop this journal and keep the five original records.
  WriteBytes(table + ".pack-journal", dir.Path() + "/DBTtable01.tmp\n" + dir.Path() + "/DBTme");
  auto t = OpenTable(table);
  EXPECT_EQ(t->RecordCount(), 5);
  t->SetRecNo(4);
  EXPECT_EQ(Cell(*t, "NOTES"), Marker(4) + TextOf(600, 'e'));
  t->Close();
  EXPECT_TRUE(SameBytes(ReadBytes(memo), orig_memo));
  EXPECT_FALSE(FileExists(table + ".pack-journal"));
}

// ---- Truncate / Zap --------------------------------------------------------------

TEST(Truncate, LeavesTheHeaderAndANewMemoHeader) {
  for (const auto& c : kMemoDialects) {
    SCOPED_TRACE(DialectName(c.dialect));
    TTempDir dir;
    const std::string path = dir.File("z.dbf");
    const std::string memo = dir.File(std::string("z") + c.memo_ext);
    CreateTableFile(path, c.dialect, {{"ID", 'N', 4}, {"NOTES", 'M'}});
    const std::string new_table = ReadBytes(path), new_memo = ReadBytes(memo);
    // These tables have no PIC field, so FillFive is told xBaseIII for every dialect to keep it
    // from writing one.
    FillFive(path, xBaseIII);
    auto t = OpenTable(path);
    ASSERT_EQ(t->RecordCount(), 5);
    t->Zap();
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_TRUE(t->Eof());
    const std::string f = ReadBytes(path);
    EXPECT_EQ(f.size(), static_cast<size_t>(t->HeaderLength()));
    EXPECT_TRUE(SameBytes(f, new_table)) << "header with count 0; the date bytes stay";
    EXPECT_TRUE(SameBytes(ReadBytes(memo), new_memo));
    AppendRow(*t, {Text("NOTES", "again")});
    t->Close();
    t->Open();
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_EQ(Cell(*t, "NOTES"), "again");
  }
}

}  // namespace
