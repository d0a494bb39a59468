// Memo values byte for byte in the three memo layouts: where values land, how they are
// read back, the dBase IV free list, OEM text versus binary values, clearing a value, and
// damaged memo files that must give an error rather than a crash.
#include <filesystem>

#include "tests/maintenance/maintenance_support.h"

namespace {

// Each test runs in a new fixture object with its own `dir`, so no memo file carries over from one
// test to the next. The expected block numbers and file sizes count on starting from a freshly
// created pair of files.
class MemoTest : public ::testing::Test {
 protected:
  TTempDir dir;
  // The name is always m.dbf, so the memo file beside it is m.dbt for the dBase dialects and m.fpt
  // for the Fox ones. The table is left closed, and a second call in the same test would target
  // the same path.
  std::string Make(xBaseVersion v, const std::vector<TNewField>& fields, int block_size = 512) {
    const std::string path = dir.File("m.dbf");
    CreateTableFile(path, v, fields, block_size);
    return path;
  }
};

// ---- dBase III -------------------------------------------------------------------

// The header's next free block follows the values, so that other programs append after
// them (bytes 0..3; version 3 at byte 16).
TEST_F(MemoTest, DBaseIIIValuesGoToTheNextBlockAfterTheEnd) {
  // A record is one leading byte, then ID in 3 bytes, then the memo pointer as 10 right-aligned
  // digits. The pointer is therefore `substr(4, 10)` here, and `substr(1)` in the tests where
  // NOTES is the sole field.
  const std::string path = Make(xBaseIII, {{"ID", 'N', 3}, {"NOTES", 'M'}});
  const std::string dbt = dir.File("m.dbt");
  ASSERT_EQ(ReadBytes(dbt).size(), 512u);
  EXPECT_EQ(LeU32(ReadBytes(dbt), 0), 1u);
  auto t = OpenTable(path);
  AppendRow(*t, {Text("NOTES", "hello")});
  // The memo file is read while the table is still open, so the checks also require the engine to
  // have written the value and the header out by the time of the post.
  std::string m = ReadBytes(dbt);
  // The last block is not padded: five characters and the 0x1A end the file at 518. The next value
  // still starts on a block boundary, at 2 * 512 = 1024.
  ASSERT_EQ(m.size(), 512u + 6);
  EXPECT_EQ(m.substr(512), "hello\x1A");
  EXPECT_EQ(LeU32(m, 0), 2u);
  EXPECT_EQ(Byte(m, 16), 3);
  EXPECT_EQ(RecordBytes(path, 1).substr(4, 10), "         1");
  AppendRow(*t, {Text("NOTES", "world")});
  EXPECT_EQ(ReadBytes(dbt).substr(1024), "world\x1A");
  EXPECT_EQ(LeU32(ReadBytes(dbt), 0), 3u);
  EXPECT_EQ(RecordBytes(path, 2).substr(4, 10), "         2");
  // 511 bytes and the terminator fill block 3 exactly; the next value starts at 2048.
  AppendRow(*t, {Text("NOTES", TextOf(511))});
  m = ReadBytes(dbt);
  ASSERT_EQ(m.size(), 2048u);
  EXPECT_EQ(m.substr(1536, 511), TextOf(511));
  EXPECT_EQ(Byte(m, 2047), 0x1A);
  EXPECT_EQ(LeU32(m, 0), 4u);
  AppendRow(*t, {Text("NOTES", TextOf(1300, 'c'))});
  // 1300 characters and the terminator are 1301 bytes, which occupy blocks 4 to 6, so the header's
  // next free block becomes 7.
  EXPECT_EQ(RecordBytes(path, 4).substr(4, 10), "         4");
  EXPECT_EQ(ReadBytes(dbt).size(), 2048u + 1301);
  EXPECT_EQ(LeU32(ReadBytes(dbt), 0), 7u);
  // Reopening makes the values come from the files through the stored pointers, not from state the
  // open dataset may still hold.
  t->Close();
  t->Open();
  const std::vector<std::string> want = {"hello", "world", TextOf(511), TextOf(1300, 'c')};
  for (const auto& w : want) {
    EXPECT_EQ(Cell(*t, "NOTES"), w);
    t->Next();
  }
}

// The terminator is not required for reading: where no 0x1A is found, the end of the file ends the
// value.
TEST_F(MemoTest, DBaseIIIValueWithoutTerminatorReadsToTheEndOfTheFile) {
  const std::string path = Make(xBaseIII, {{"NOTES", 'M'}});
  {
    auto t = OpenTable(path);
    AppendRow(*t, {Text("NOTES", "x")});
  }
  // Block 1 holds 700 bytes and no 0x1A: the value spans a block boundary and the EOF.
  std::string m = ReadBytes(dir.File("m.dbt"));
  // Cutting to 512 bytes keeps the header and drops the stored "x" with its terminator. The record
  // still points to block 1, which now starts the unterminated text.
  m.resize(512);
  m += TextOf(700);
  WriteBytes(dir.File("m.dbt"), m);
  auto t = OpenTable(path, 16);
  EXPECT_EQ(Cell(*t, "NOTES"), TextOf(700));
}

// A memo file of earlier versions of this program starts with the text "This is Lob!": it
// still opens, and its first append gives it the standard header.
TEST_F(MemoTest, DBaseIIIFileWithTheOldTextHeader) {
  const std::string path = Make(xBaseIII, {{"NOTES", 'M'}});
  {
    auto t = OpenTable(path);
    AppendRow(*t, {Text("NOTES", "old")});
  }
  std::string m = ReadBytes(dir.File("m.dbt"));
  // The 12 characters and 5 zero bytes cover offsets 0 to 16, so both the next free block and the
  // version byte are lost. Read as a number, the first four bytes "This" give block 1936287828, so
  // the append has to find its place from the file's length instead.
  m.replace(0, 17, std::string("This is Lob!") + std::string(5, '\0'));
  WriteBytes(dir.File("m.dbt"), m);
  auto t = OpenTable(path);
  EXPECT_EQ(Cell(*t, "NOTES"), "old");
  AppendRow(*t, {Text("NOTES", "new")});
  m = ReadBytes(dir.File("m.dbt"));
  // "old" and its terminator end inside block 1, so "new" goes to block 2 at offset 1024 and the
  // header must then say 3.
  EXPECT_EQ(LeU32(m, 0), 3u);
  // The rest of the old text must be wiped as well, not just the four bytes that the block number
  // overwrites.
  EXPECT_EQ(m.substr(4, 12), std::string(12, '\0'));
  EXPECT_EQ(Byte(m, 16), 3);
  EXPECT_EQ(m.substr(1024), "new\x1A");
  t->First();
  EXPECT_EQ(Cell(*t, "NOTES"), "old");
}

// A dBase III memo file gets no free list here: the new value takes the next block, the pointer
// moves from 1 to 2, and the old bytes stay in block 1 with nothing pointing to them.
TEST_F(MemoTest, DBaseIIIReplacedValueIsAppended) {
  const std::string path = Make(xBaseIII, {{"NOTES", 'M'}});
  auto t = OpenTable(path);
  AppendRow(*t, {Text("NOTES", "first")});
  t->Edit();
  SetCell(*t, Text("NOTES", "second"));
  t->Post();
  EXPECT_EQ(RecordBytes(path, 1).substr(1), "         2");
  const std::string m = ReadBytes(dir.File("m.dbt"));
  EXPECT_EQ(m.substr(512, 6), "first\x1A");
  EXPECT_EQ(m.substr(1024), "second\x1A");
}

// ---- FoxPro ----------------------------------------------------------------------

TEST_F(MemoTest, FoxProTextAndBinaryBlocks) {
  // Both pointers are 10 digits wide: NOTES takes record bytes 1 to 10 and PIC bytes 11 to 20.
  const std::string path = Make(xFoxPro, {{"NOTES", 'M'}, {"PIC", 'G'}});
  const std::string fpt = dir.File("m.fpt");
  auto t = OpenTable(path);
  AppendRow(*t, {Text("NOTES", TextOf(100))});
  std::string m = ReadBytes(fpt);
  // FoxPro numbers are big-endian, unlike those of the dBase files. Bytes 0 to 3 hold the next
  // free block and the last two of these eight hold the block size, 0x0200 = 512.
  EXPECT_EQ(m.substr(0, 8), std::string("\0\0\0\x02\0\0\x02\0", 8)) << "next free block 2";
  // The block header is a type, 1 for text, and a length. The length 0x64 = 100 counts the value
  // alone, without the 8 header bytes.
  EXPECT_EQ(m.substr(512, 8), std::string("\0\0\0\x01\0\0\0\x64", 8));
  EXPECT_EQ(m.substr(520, 100), TextOf(100));
  EXPECT_EQ(RecordBytes(path, 1).substr(1, 10), "         1");
  // 600 binary bytes + 8: two blocks from block 2, type 0.
  t->Edit();
  SetCell(*t, Blob("PIC", BinaryOf(600)));
  t->Post();
  m = ReadBytes(fpt);
  EXPECT_EQ(BeU32(m, 0), 4u);
  // Type 0 marks binary data, and 0x0258 is 600. The 608 bytes fill blocks 2 and 3, which is why
  // the next free block is 4.
  EXPECT_EQ(m.substr(1024, 8), std::string("\0\0\0\0\0\0\x02\x58", 8));
  EXPECT_EQ(m.substr(1032, 600), BinaryOf(600));
  EXPECT_EQ(RecordBytes(path, 1).substr(11, 10), "         2");
  t->Close();
  t->Open();
  EXPECT_EQ(Cell(*t, "NOTES"), TextOf(100));
  EXPECT_EQ(Cell(*t, "PIC"), BinaryOf(600));
}

TEST_F(MemoTest, FoxProSmallBlocksStartPastTheHeader) {
  const std::string path = Make(xFoxPro, {{"NOTES", 'M'}}, 128);
  const std::string fpt = dir.File("m.fpt");
  std::string m = ReadBytes(fpt);
  ASSERT_EQ(m.size(), 512u);
  EXPECT_EQ(BeU32(m, 0), 4u) << "ceil(512 / 128): values never land inside the header";
  EXPECT_EQ(BeU32(m, 4), 128u);
  auto t = OpenTable(path);
  AppendRow(*t, {Text("NOTES", TextOf(300))});  // 308 bytes: three 128-byte blocks
  AppendRow(*t, {Text("NOTES", "b")});
  m = ReadBytes(fpt);
  // The first value takes blocks 4 to 6 (3 * 128 = 384 bytes for 308). The second needs 9 bytes
  // and takes block 7, leaving 8 as the next free block.
  EXPECT_EQ(BeU32(m, 0), 8u);
  EXPECT_EQ(m.substr(512, 8), std::string("\0\0\0\x01\0\0\x01\x2C", 8));
  EXPECT_EQ(RecordBytes(path, 1).substr(1), "         4");
  EXPECT_EQ(RecordBytes(path, 2).substr(1), "         7");
  // Block numbers count from the start of the file, header included: block 7 starts at 896 and its
  // value follows the 8-byte block header, at 904.
  EXPECT_EQ(m.substr(7 * 128 + 8, 1), "b");
  t->First();
  EXPECT_EQ(Cell(*t, "NOTES"), TextOf(300));
}

// Visual FoxPro stores memo pointers as 4-byte little-endian integers instead of digits. With the
// 4-byte ID first, NOTES lies at record offset 5 and PIC at 9.
TEST_F(MemoTest, VisualFoxProBinaryPointersAndUnsetMemoFlag) {
  const std::string path = Make(xVisualFoxPro, {{"ID", 'I'}, {"NOTES", 'M'}, {"PIC", 'G'}});
  {
    auto t = OpenTable(path);
    AppendRow(*t, {Text("NOTES", "visual"), Blob("PIC", BinaryOf(40))});
    const std::string rec = RecordBytes(path, 1);
    EXPECT_EQ(LeU32(rec, 5), 1u);
    EXPECT_EQ(LeU32(rec, 9), 2u);
  }
  // Some writers leave flag 0x02 unset: the .fpt is still read.
  std::string f = ReadBytes(path);
  // Only the memo bit of byte 28 is cleared; the other flags in it are kept. Opening must
  // therefore not depend on this bit alone to decide whether there is a memo file to load.
  PatchBytes(path, 28, std::string(1, static_cast<char>(Byte(f, 28) & ~dbf::kHasGotMemo)));
  auto t = OpenTable(path);
  ASSERT_NE(t->GetLobHandler(), nullptr);
  EXPECT_EQ(Cell(*t, "NOTES"), "visual");
  EXPECT_EQ(Cell(*t, "PIC"), BinaryOf(40));
}

// ---- dBase IV --------------------------------------------------------------------

TEST_F(MemoTest, DBaseIVBlockHeadersAndFreeList) {
  // The steps of this test build on one another: each expected block number follows from the runs
  // that the earlier steps allocated or freed, so a step added in the middle shifts the numbers
  // after it.
  const std::string path = Make(xBaseIV, {{"NOTES", 'M'}});
  const std::string dbt = dir.File("m.dbt");
  auto t = OpenTable(path);
  AppendRow(*t, {Text("NOTES", TextOf(600))});
  std::string m = ReadBytes(dbt);
  EXPECT_EQ(LeU32(m, 0), 3u) << "608 bytes take two blocks";
  EXPECT_EQ(m.substr(512, 4), std::string("\xFF\xFF\x08\x00", 4));
  // Unlike FoxPro's, this length includes the 8-byte block header: 600 + 8.
  EXPECT_EQ(LeU32(m, 516), 608u);
  EXPECT_EQ(m.substr(520, 600), TextOf(600));

  // A cancelled edit frees nothing: the record still points to the old run.
  t->Edit();
  // The value is written as soon as the field is set, before any post. Its 108 bytes take block 3,
  // so the header moves on to 4 even though the edit is then cancelled.
  SetCell(*t, Text("NOTES", TextOf(100, 'x')));
  t->Cancel();
  EXPECT_EQ(Cell(*t, "NOTES"), TextOf(600));
  EXPECT_EQ(RecordBytes(path, 1).substr(1), "         1");
  m = ReadBytes(dbt);
  EXPECT_EQ(LeU32(m, 0), 4u) << "the cancelled value's block stays used until a pack";
  EXPECT_EQ(m.substr(512, 4), std::string("\xFF\xFF\x08\x00", 4));

  // The replacement is appended; the old run is freed when the record is posted.
  t->Edit();
  // This value goes to block 4 at once, while the record on disk still points to block 1. Freeing
  // the old run only at the post keeps that record readable if the edit is abandoned.
  SetCell(*t, Text("NOTES", TextOf(100)));
  EXPECT_EQ(LeU32(ReadBytes(dbt), 0), 5u) << "nothing freed before the post";
  t->Post();
  EXPECT_EQ(RecordBytes(path, 1).substr(1), "         4");
  m = ReadBytes(dbt);
  // The header's first number does double duty: it names the first free run, or the end of the
  // data when no run is free. A free run stores the next entry in its first four bytes and its
  // size in blocks in the following four.
  EXPECT_EQ(LeU32(m, 0), 1u) << "the freed run heads the list";
  EXPECT_EQ(LeU32(m, 512), 5u) << "next: the end of the data";
  EXPECT_EQ(LeU32(m, 516), 2u) << "run of two blocks";

  // The next 100-byte value takes the run's first block; its second stays free.
  AppendRow(*t, {Text("NOTES", TextOf(100, 'q'))});
  EXPECT_EQ(RecordBytes(path, 2).substr(1), "         1");
  m = ReadBytes(dbt);
  // The run of blocks 1 and 2 is split. Block 2 becomes the new head, and its entry at offset 1024
  // takes over the old link to 5 with a size of 1.
  EXPECT_EQ(LeU32(m, 0), 2u);
  EXPECT_EQ(LeU32(m, 1024), 5u);
  EXPECT_EQ(LeU32(m, 1028), 1u);
  EXPECT_EQ(m.substr(512, 4), std::string("\xFF\xFF\x08\x00", 4));
  EXPECT_EQ(LeU32(m, 516), 108u);
  // A one-block value unlinks the 1-block run; the list is back to the end of the data.
  AppendRow(*t, {Text("NOTES", "z")});
  EXPECT_EQ(RecordBytes(path, 3).substr(1), "         2");
  EXPECT_EQ(LeU32(ReadBytes(dbt), 0), 5u);
  // A value too big for every run is appended at the end.
  AppendRow(*t, {Text("NOTES", TextOf(1000))});
  EXPECT_EQ(RecordBytes(path, 4).substr(1), "         5");
  // The 1008 bytes take blocks 5 and 6. No free run is left by now, so the header simply moves on
  // to the new end of the data.
  EXPECT_EQ(LeU32(ReadBytes(dbt), 0), 7u);

  t->Close();
  t->Open();
  // Record 1 has pointed to block 4 since its replacement, while records 2 and 3 live in its
  // former blocks. Reading all four back shows that reuse overwrote no live value.
  const std::vector<std::string> want = {TextOf(100), TextOf(100, 'q'), "z", TextOf(1000)};
  for (const auto& w : want) {
    EXPECT_EQ(Cell(*t, "NOTES"), w);
    t->Next();
  }
}

TEST_F(MemoTest, DBaseIVCustomBlockSize) {
  const std::string path = Make(xBaseIV, {{"NOTES", 'M'}}, 1024);
  std::string m = ReadBytes(dir.File("m.dbt"));
  // The header records the block size at offset 20. The test expects it to be picked up again when
  // the table is opened, since `OpenTable` is given no block size.
  EXPECT_EQ(LeU16(m, 20), 1024);
  EXPECT_EQ(LeU32(m, 0), 1u);
  auto t = OpenTable(path);
  EXPECT_EQ(t->GetLobHandler()->BlockSize(), 1024);
  AppendRow(*t, {Text("NOTES", TextOf(2000))});
  AppendRow(*t, {Text("NOTES", "b")});
  // 2000 characters and 8 header bytes take blocks 1 and 2 of 1024 bytes each, so "b" lands in
  // block 3, at offset 3072.
  EXPECT_EQ(RecordBytes(path, 2).substr(1), "         3");
  m = ReadBytes(dir.File("m.dbt"));
  EXPECT_EQ(m.substr(3072, 4), std::string("\xFF\xFF\x08\x00", 4));
}

// ---- values through the dataset --------------------------------------------------

TEST_F(MemoTest, OemConvertsTextButNeverBinary) {
  // Both constants spell the same word, and neither byte sequence occurs in the binary value used
  // below, so the searches in the memo file cannot match by accident.
  const std::string oem = "\x8F\xE0\xA8\xA2\xA5\xE2";   // CP866
  const std::string ansi = "\xCF\xF0\xE8\xE2\xE5\xF2";  // Windows-1251
  for (xBaseVersion v : {xBaseIII, xBaseIV, xFoxPro}) {
    SCOPED_TRACE(DialectName(v));
    TTempDir d;
    const std::string path = d.File("o.dbf");
    // In the dBase III case the second field is an ordinary memo and stays empty, so the binary
    // checks are skipped for that dialect.
    CreateTableFile(path, v, {{"NOTES", 'M'}, {"PIC", v == xBaseIII ? 'M' : 'G'}});
    // The language byte is patched while the table is closed, so the open below already sees it.
    PatchBytes(path, 29, "\x65");  // CP866 language driver
    // The step of 31 in `BinaryOf` is odd, so 256 bytes contain each byte value exactly once. A
    // text conversion applied by mistake would be sure to alter some of them.
    const std::string binary = BinaryOf(256);
    {
      TNtxTable t;
      t.DBFFileName = path;
      t.AccessMode = TAccessMode(18);
      t.SetOEM(true);
      t.Open();
      AppendRow(t, {Text("NOTES", ansi), v == xBaseIII ? Text("PIC", "") : Blob("PIC", binary)});
      t.First();
      EXPECT_EQ(Cell(t, "NOTES"), ansi);
      if (v != xBaseIII) {
        EXPECT_EQ(Cell(t, "PIC"), binary);
      }
    }
    const std::string memo = ReadBytes(d.File(v == xFoxPro ? "o.fpt" : "o.dbt"));
    EXPECT_NE(memo.find(oem), std::string::npos) << "text stored in OEM";
    EXPECT_EQ(memo.find(ansi), std::string::npos);
    if (v != xBaseIII) {
      EXPECT_NE(memo.find(binary), std::string::npos) << "binary unchanged";
    }
    // This read expects the stored bytes back unconverted, which checks the file's content through
    // the reader as well as by searching it.
    auto plain = OpenTable(path, 16);
    EXPECT_EQ(Cell(*plain, "NOTES"), oem);
  }
}

TEST_F(MemoTest, EmptyTextClearsThePointerAndTheFileKeepsItsSize) {
  for (xBaseVersion v : {xBaseIII, xBaseIV, xFoxPro, xVisualFoxPro}) {
    SCOPED_TRACE(DialectName(v));
    TTempDir d;
    const std::string path = d.File("e.dbf");
    CreateTableFile(path, v, {{"NOTES", 'M'}});
    // The comparison relies on the order of the `xBaseVersion` values: the dBase dialects used
    // here come before `xFoxPro`, and `xVisualFoxPro` after it.
    const std::string memo_path = d.File(v >= xFoxPro ? "e.fpt" : "e.dbt");
    auto t = OpenTable(path);
    AppendRow(*t, {Text("NOTES", TextOf(700))});
    const uint64_t size = ReadBytes(memo_path).size();
    t->Edit();
    SetCell(*t, Text("NOTES", ""));
    t->Post();
    EXPECT_TRUE(t->FieldByName("NOTES")->IsNull());
    const std::string rec = RecordBytes(path, 1);
    // An absent value is an empty pointer, not a pointer to an empty block: four zero bytes in
    // Visual FoxPro, ten spaces in the other dialects.
    EXPECT_EQ(rec.substr(1), v == xVisualFoxPro ? std::string(4, '\0') : std::string(10, ' '));
    EXPECT_EQ(ReadBytes(memo_path).size(), size);
    t->Close();
    t->Open();
    EXPECT_TRUE(t->FieldByName("NOTES")->IsNull());
  }
}

TEST_F(MemoTest, BlobStreamsReadWriteAndSaveInPlace) {
  const std::string path = Make(xBaseIV, {{"NOTES", 'M'}, {"ID", 'N', 3}});
  auto t = OpenTable(path);
  AppendRow(*t, {Text("NOTES", "original text")});
  TField& f = *t->FieldByName("NOTES");
  {
    // A stream opened for reading is loaded with the stored value and is not marked as changed.
    auto s = t->CreateBlobStream(f, TBlobStreamMode::bmRead);
    EXPECT_EQ(s->Text(), "original text");
    EXPECT_FALSE(s->Changed);
  }
  t->Edit();
  {
    // A stream opened for writing starts empty and already marked as changed, so the old text is
    // not there to build on; `bmReadWrite` is used further down to work on a loaded value.
    auto s = t->CreateBlobStream(f, TBlobStreamMode::bmWrite);
    EXPECT_TRUE(s->Changed);
    EXPECT_EQ(s->Text(), "");
    s->WriteAt(0, "rewritten", 9);
    s->Save();
  }
  t->Post();
  EXPECT_EQ(Cell(*t, "NOTES"), "rewritten");
  const std::string block = RecordBytes(path, 1).substr(1, 10);
  // In place: the same block, nothing allocated.
  const uint32_t head = LeU32(ReadBytes(dir.File("m.dbt")), 0);
  t->Edit();
  {
    auto s = t->CreateBlobStream(f, TBlobStreamMode::bmReadWrite);
    // Writing at offset 0 does not by itself shorten a stream. Emptying it first ensures that no
    // tail of the old value could remain, whatever the length of the new one.
    s->SetSize(0);
    s->WriteAt(0, "same place", 10);
    // This call overwrites the run the record already points to, where `Save` stores the value
    // anew. The 10 characters and the 8-byte header fit in the single block held by "rewritten".
    t->SaveOnTheSamePlaceToDBT(*s, f);
  }
  t->Post();
  EXPECT_EQ(RecordBytes(path, 1).substr(1, 10), block);
  // An unchanged head shows that no block was taken from the end of the file or from the free
  // list, and none was added to the list.
  EXPECT_EQ(LeU32(ReadBytes(dir.File("m.dbt")), 0), head);
  t->Close();
  t->Open();
  EXPECT_EQ(Cell(*t, "NOTES"), "same place");
  // ID is a numeric field, so it has no memo value to stream and the request must end in an error.
  EXPECT_EQ(ErrorOf([&] { t->CreateBlobStream(*t->FieldByName("ID"), TBlobStreamMode::bmRead); }),
            "TDbfTable: Lob stream create error!");
}

TEST_F(MemoTest, MissingMemoFileReadsEmptyAndStoresNothing) {
  const std::string path = Make(xBaseIII, {{"NOTES", 'M'}});
  {
    auto t = OpenTable(path);
    AppendRow(*t, {Text("NOTES", "kept")});
  }
  std::filesystem::remove(dir.File("m.dbt"));
  auto t = OpenTable(path);
  // A missing memo file does not stop the table from opening: there is just no memo handler, and
  // the field reads as NULL although its pointer is set.
  EXPECT_EQ(t->GetLobHandler(), nullptr);
  EXPECT_TRUE(t->FieldByName("NOTES")->IsNull());
  t->Edit();
  // Setting and posting the value raise no error, but the text is dropped. Keeping the old pointer
  // means that the record still matches its memo file if that file is put back.
  SetCell(*t, Text("NOTES", "lost"));
  t->Post();
  EXPECT_EQ(RecordBytes(path, 1).substr(1), "         1") << "the pointer stays";
}

// ---- damaged memo files ----------------------------------------------------------

struct TBadMemo {
  const char* table;       // in tests/fixtures/bad_memo
  const char* open_error;  // "" when the table opens
  const char* read_error;  // "" when the value reads
};

// In each entry exactly one of the two errors is set. Messages are compared whole, so the pointer
// cases must quote the full 10-character field with its leading spaces. The paths use the same
// fixture macro as the test, which makes them match the name the engine reports.
const TBadMemo kBadMemos[] = {
    {"db4_block_size_0.dbf",
     "TDbfTable: memo file \"" VARNEL_FIXTURES "/bad_memo/db4_block_size_0.dbt\" is damaged: its "
     "block size is 0",
     ""},
    {"fox_block_size_0.dbf",
     "TDbfTable: memo file \"" VARNEL_FIXTURES "/bad_memo/fox_block_size_0.fpt\" is damaged: its "
     "block size is 0",
     ""},
    {"db4_short_header.dbf",
     "TDbfTable: memo file \"" VARNEL_FIXTURES "/bad_memo/db4_short_header.dbt\" has no header",
     ""},
    {"db3_pointer_past_end.dbf", "", "TDbfTable: Lob stream read block error!"},
    {"db4_pointer_past_end.dbf", "", "TDbfTable: Lob stream read block error!"},
    {"db4_length_past_end.dbf", "", "TDbfTable: Lob stream read block error!"},
    {"db4_bad_signature.dbf", "", "TDbfTable: Lob stream read block error!"},
    {"db4_length_below_header.dbf", "", "TDbfTable: Lob stream read block error!"},
    {"fox_pointer_past_end.dbf", "", "TDbfTable: Lob stream read block error!"},
    {"fox_length_past_end.dbf", "", "TDbfTable: Lob stream read block error!"},
    {"fox_block_type_2.dbf", "", "TDbfTable: Lob stream read block error!"},
    {"vfp_pointer_max.dbf", "", "TDbfTable: Lob stream read block error!"},
    // A pointer text that is not a block number is a damaged value too, never an empty one.
    {"db4_pointer_not_a_number.dbf", "",
     "TDbfTable: Lob stream read block error! The memo pointer \"      12ab\" is not a block "
     "number"},
    {"db4_pointer_negative.dbf", "",
     "TDbfTable: Lob stream read block error! The memo pointer \"        -5\" is not a block "
     "number"},
    {"db4_pointer_hex.dbf", "",
     "TDbfTable: Lob stream read block error! The memo pointer \"      0x10\" is not a block "
     "number"},
    {"db4_pointer_two_numbers.dbf", "",
     "TDbfTable: Lob stream read block error! The memo pointer \"       1 2\" is not a block "
     "number"},
};

// These cases need no temporary directory: the fixture tables are opened where they lie, and
// read-only.
class BadMemoTest : public ::testing::TestWithParam<TBadMemo> {};

TEST_P(BadMemoTest, ErrorNotCrash) {
  const TBadMemo& c = GetParam();
  const std::string path = std::string(VARNEL_FIXTURES) + "/bad_memo/" + c.table;
  ASSERT_TRUE(FileExists(path));
  TNtxTable t;
  t.DBFFileName = path;
  t.AccessMode = TAccessMode(16);  // read-only: a damaged file is never written
  if (*c.open_error) {
    EXPECT_EQ(ErrorOf([&] { t.Open(); }), c.open_error);
    // A failed open must leave the dataset closed, not half open without its memo file.
    EXPECT_FALSE(t.Active());
    return;
  }
  t.Open();
  // Opening the table and standing on the damaged record succeed; the error comes only when the
  // value is asked for. The other fields and records thus stay within reach.
  EXPECT_EQ(ErrorOf([&] { t.FieldByName("NOTES")->Value(); }), c.read_error);
  if (!*c.read_error) {
    EXPECT_TRUE(t.FieldByName("NOTES")->IsNull());
  }
  // The second record's value is sound.
  t.Next();
  // One damaged value must not spoil the dataset: after the error the cursor still moves on and
  // the next memo reads normally.
  EXPECT_EQ(Cell(t, "NOTES"), "sound");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BadMemoTest, ::testing::ValuesIn(kBadMemos),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so the four characters of ".dbf" are cut off.
                           std::string n = info.param.table;
                           return n.substr(0, n.size() - 4);
                         });

TEST_F(MemoTest, DamagedFreeListStillStoresValues) {
  const std::string path = Make(xBaseIV, {{"NOTES", 'M'}});
  {
    auto t = OpenTable(path);
    AppendRow(*t, {Text("NOTES", "a")});
    AppendRow(*t, {Text("NOTES", "b")});
  }
  const std::string m = ReadBytes(dir.File("m.dbt"));
  // The head names block 2 as a free run: once as a run that links to itself, once as a run
  // whose "next" lies far past the end of the file.
  for (const std::string& entry :
       {std::string("\x02\0\0\0\x01\0\0\0", 8), std::string("\xFF\xFF\xFF\x7F\x01\0\0\0", 8)}) {
    // Each round starts again from the saved memo file with "a" in block 1 and "b" in block 2, so
    // the damage of the first round does not leak into the second.
    WriteBytes(dir.File("m.dbt"), m);
    PatchBytes(dir.File("m.dbt"), 0, std::string("\x02\0\0\0", 4));
    // The entry overwrites the block header of "b", so that value is gone and only the first and
    // last records are read afterwards. Both entries give a size of one block, too small for the
    // coming value, which forces the search to look at the link.
    PatchBytes(dir.File("m.dbt"), 1024, entry);
    auto t = OpenTable(path);
    // 908 bytes need two blocks. Following the self-link without a check would never end, and
    // taking 0x7FFFFFFF as the end of the data would put the value about 1 TB into the file.
    AppendRow(*t, {Text("NOTES", TextOf(900))});
    EXPECT_EQ(RecordBytes(path, 3).substr(1), "         3") << "appended at the end";
    // Blocks 3 and 4 are written in full, so the file ends at 5 * 512 = 2560, whereas a dBase III
    // value would end right after its terminator.
    EXPECT_EQ(std::filesystem::file_size(dir.File("m.dbt")), 2560u);
    t->First();
    EXPECT_EQ(Cell(*t, "NOTES"), "a");
    t->Last();
    EXPECT_EQ(Cell(*t, "NOTES"), TextOf(900));
  }
}

}  // namespace
