// The table dataset over files made by the builder: navigation through the read window,
// bookmarks, edit/post, append, delete/recall, SetDeleted, DBEval, Locate/Lookup, buffered
// append, autoincrement, OEM text and Visual FoxPro null flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset/date_time.h"
#include "tests/engine/engine_test_support.h"

namespace {

// ID N(5), NAME C(8): record length 14.
std::string NumberedTable(const TTempDir& dir, int count, const std::string& name = "t.dbf",
                          const std::vector<int>& deleted = {}) {
  // One byte for the deletion flag plus 5 and 8 for the fields gives the 14. Each ID equals its
  // physical record number, which lets the tests compare Id with RecNo.
  TDbfBuilder b(xBaseIII);
  b.Field("ID", 'N', 5).Field("NAME", 'C', 8);
  for (int i = 1; i <= count; ++i) {
    // The numbers in the deleted list are physical record numbers counted from 1, like the loop
    // variable.
    const bool del = std::find(deleted.begin(), deleted.end(), i) != deleted.end();
    b.Values({std::to_string(i), "name" + std::to_string(i)}, del);
  }
  return b.WriteTo(dir.File(name));
}

// Header length and record length of NumberedTable files.
constexpr int kHl = 98, kRl = 14;

int Id(TDataSet& ds) {
  return ds.FieldByName("ID")->AsInteger();
}

// The Next that sets Eof stays on the last record, but the loop ends before reading it again, so
// no id appears twice. The cursor is left on the last visible record. With no visible record First
// sets Eof and the result is empty.
std::vector<int> ForwardIds(TDataSet& ds) {
  std::vector<int> ids;
  for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(Id(ds));
  return ids;
}
// Mirrors ForwardIds: the Prior that fails on the first visible record sets Bof and ends the loop,
// leaving the cursor there.
std::vector<int> BackwardIds(TDataSet& ds) {
  std::vector<int> ids;
  for (ds.Last(); !ds.Bof(); ds.Prior()) ids.push_back(Id(ds));
  return ids;
}
// Both ends are included and the order of the arguments gives the direction: Range(300, 1) counts
// down. The result is never empty, so Range(1, 0) is {1, 0} and cannot stand for an empty table.
std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; from <= to ? i <= to : i >= to; from <= to ? ++i : --i) v.push_back(i);
  return v;
}

// GoogleTest builds a new fixture object for each test, so dir is not shared between tests that
// use the same file names.
class TableTest : public ::testing::Test {
 protected:
  TTempDir dir;
};

// ---- navigation ------------------------------------------------------------------

TEST_F(TableTest, WalksThroughSmallWindows) {
  const std::string path = NumberedTable(dir, 300);
  // A window holds whole records only: 30 / 14 is 2 with two bytes unused, and 4096 / 14 is 292,
  // so even the largest one must be refilled to walk 300 records.
  for (int buffer : {14, 30, 70, 4096}) {  // 1, 2, 5 and 292 records per window
    SCOPED_TRACE(buffer);
    TNtxTable ds;
    ds.DBFFileName = path;
    ds.BufferSize = buffer;
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 300);
    EXPECT_EQ(ForwardIds(ds), Range(1, 300));
    EXPECT_EQ(BackwardIds(ds), Range(300, 1));
    // Jumps land in the middle of a window; stepping around them stays right.
    ds.SetRecNo(150);
    EXPECT_EQ(ds.RecNo(), 150);
    EXPECT_EQ(Id(ds), 150);
    ds.Next();
    ds.Next();
    EXPECT_EQ(Id(ds), 152);
    for (int i = 0; i < 5; ++i) ds.Prior();
    EXPECT_EQ(Id(ds), 147);
    // From record 147 only 146 steps back are possible, across many windows in the small-buffer
    // runs.
    EXPECT_EQ(ds.MoveBy(-200), -146);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(Id(ds), 1);
  }
}

// Prior on record 1 and Next on record 3 change no position; RecNo shows that the cursor keeps a
// real record while the flag is set.
TEST_F(TableTest, BofAndEofAtTheEnds) {
  auto ds = OpenTable(NumberedTable(dir, 3));
  EXPECT_TRUE(ds->Bof());
  EXPECT_FALSE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 1);
  ds->Prior();
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(ds->RecNo(), 1);
  ds->Last();
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 3);
  ds->Next();
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 3);
  ds->Prior();
  EXPECT_FALSE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 2);
}

TEST_F(TableTest, EmptyTable) {
  auto ds = OpenTable(NumberedTable(dir, 0));
  EXPECT_TRUE(ds->Bof());
  EXPECT_TRUE(ds->Eof());
  EXPECT_TRUE(ds->IsEmpty());
  // RecNo is -1 when there is no current record; an append not yet posted reports the same.
  EXPECT_EQ(ds->RecNo(), -1);
  EXPECT_EQ(ds->RecordCount(), 0);
  ds->Last();
  EXPECT_TRUE(ds->Bof() && ds->Eof());
  EXPECT_TRUE(ds->FieldByName("NAME")->IsNull());
}

// A bad number is ignored without an exception. 0 and 11 are the nearest values outside 1 to 10.
TEST_F(TableTest, RecNoOutOfRangeLeavesTheCursor) {
  auto ds = OpenTable(NumberedTable(dir, 10));
  ds->SetRecNo(4);
  for (int bad : {0, -1, 11, 1000}) {
    ds->SetRecNo(bad);
    EXPECT_EQ(ds->RecNo(), 4);
  }
}

TEST_F(TableTest, Bookmarks) {
  auto ds = OpenTable(NumberedTable(dir, 300));
  // 256 is chosen because its lowest byte is zero: compared byte by byte in little-endian order,
  // it would sort before 1.
  ds->SetRecNo(256);
  const TBookmark b256 = ds->GetBookmark();
  ds->First();
  const TBookmark b1 = ds->GetBookmark();
  EXPECT_EQ(ds->CompareBookmarks(b1, b256), -1);
  EXPECT_EQ(ds->CompareBookmarks(b256, b1), 1);
  EXPECT_EQ(ds->CompareBookmarks(b256, b256), 0);
  // An empty bookmark sorts before a real one and equals another empty one.
  EXPECT_EQ(ds->CompareBookmarks({}, b1), -1);
  EXPECT_EQ(ds->CompareBookmarks({}, {}), 0);
  EXPECT_TRUE(ds->BookmarkValid(b256));
  // Record numbers 0 and 301 lie just outside the 300 records on either side.
  EXPECT_FALSE(ds->BookmarkValid(TDbfTable::RecNoBookmark(0)));
  EXPECT_FALSE(ds->BookmarkValid(TDbfTable::RecNoBookmark(301)));
  ds->GotoBookmark(b256);
  EXPECT_EQ(Id(*ds), 256);
  ds->Next();
  EXPECT_EQ(Id(*ds), 257);
}

// ---- edit, append, delete --------------------------------------------------------

TEST_F(TableTest, EditAndPostWritesTheRecordInPlace) {
  const std::string path = NumberedTable(dir, 10);
  const std::string before = ReadFile(path);
  {
    auto ds = OpenTable(path);
    ds->SetRecNo(5);
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("five");
    ds->FieldByName("ID")->SetAsInteger(-55);
    ds->Post();
    EXPECT_EQ(ds->RecNo(), 5);
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "five    ");
    // Written at once, before the table closes.
    const std::string now = ReadFile(path);
    // Record n starts at kHl + (n - 1) * 14, so record 5 is at 98 + 56 = 154. Its bytes are the
    // blank deletion flag, the number right-aligned in five places and the name padded to eight.
    EXPECT_EQ(now.substr(kHl + 4 * 14, 14), "   -55five    ");
    ds->Next();
    EXPECT_EQ(Id(*ds), 6);
  }
  const std::string after = ReadFile(path);
  // Must be an ASSERT: the loop below indexes both strings by the same position, and a shorter
  // before would be read past its end.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i)
    if (i < kHl + 4 * 14 || i >= kHl + 5 * 14) {
      // Stops at the first differing byte instead of reporting every later one.
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
}

TEST_F(TableTest, CancelLeavesTheFile) {
  const std::string path = NumberedTable(dir, 3);
  const std::string before = ReadFile(path);
  auto ds = OpenTable(path);
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("zzz");
  ds->Cancel();
  // Reading the field shows that the record buffer was restored too, not just that the file was
  // left alone.
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "name1   ");
  EXPECT_EQ(ReadFile(path), before);
}

// Each append writes the record and the end-of-file byte before the record count, so a file
// cut off at any point between the writes still ends in the marker or in whole records.
TEST_F(TableTest, AppendMovesTheMarkerPastTheNewRecord) {
  const std::string path = NumberedTable(dir, 2);
  const size_t records_end = kHl + 2 * 14;
  // The extra byte is the end-of-file marker, which the first append has to overwrite.
  ASSERT_EQ(ReadFile(path).size(), records_end + 1);
  {
    auto ds = OpenTable(path);
    ds->Append();
    // The new record has no number until Post gives it one.
    EXPECT_EQ(ds->RecNo(), -1);
    ds->FieldByName("ID")->SetAsInteger(3);
    ds->FieldByName("NAME")->SetAsString("three");
    ds->Post();
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(ds->RecordCount(), 3);
    const std::string open = ReadFile(path);
    ASSERT_EQ(open.size(), records_end + 14 + 1);
    // The new record starts exactly where the old marker stood, and a fresh marker follows it.
    EXPECT_EQ(open.substr(records_end), "     3three   \x1A");
    EXPECT_EQ(static_cast<uint8_t>(open[4]), 3);  // header record count
    ds->Append();
    ds->FieldByName("ID")->SetAsInteger(4);
    ds->Post();
  }
  const std::string closed = ReadFile(path);
  ASSERT_EQ(closed.size(), records_end + 2 * 14 + 1);
  EXPECT_EQ(closed.back(), '\x1A');
  // Together with the size check this shows a single marker: closing must not add a second after
  // the one the append wrote.
  EXPECT_NE(closed[closed.size() - 2], '\x1A');
  EXPECT_EQ(static_cast<uint8_t>(closed[4]), 4);
  // A blank new record: deletion flag blank, NAME blanks.
  EXPECT_EQ(closed.substr(records_end + 14, 14), "     4        ");
  auto ds = OpenTable(path, 16);
  EXPECT_EQ(ForwardIds(*ds), Range(1, 4));
}

// Mode 16 opens for reading only, so the missing marker must stay missing. The first close in mode
// 18 adds one byte, and the second must find the marker there and add nothing.
TEST_F(TableTest, CloseAddsTheMarkerOnlyWhenMissingAndWritable) {
  TDbfBuilder b(xBaseIII);
  b.Field("A", 'C', 2).Values({"x"}).TrailingEof(false);
  const std::string path = b.WriteTo(dir.File("m.dbf"));
  const size_t size = ReadFile(path).size();
  OpenTable(path, 16)->Close();  // read-only: untouched
  EXPECT_EQ(ReadFile(path).size(), size);
  OpenTable(path, 18)->Close();
  EXPECT_EQ(ReadFile(path).size(), size + 1);
  OpenTable(path, 18)->Close();
  EXPECT_EQ(ReadFile(path).size(), size + 1);
  EXPECT_EQ(ReadFile(path).back(), '\x1A');
}

TEST_F(TableTest, DeleteAndRecallAreWrittenAtOnce) {
  const std::string path = NumberedTable(dir, 5);
  auto ds = OpenTable(path);
  ds->SetRecNo(2);
  // Needs no Edit and Post around it: the flag byte goes straight to the file, the state stays
  // dsBrowse and the cursor does not move. Record 2 has its flag at 98 + 14 = 112.
  ds->DeleteRecord();
  EXPECT_TRUE(ds->GetDeleted());
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(ReadFile(path)[kHl + 14], '*');
  EXPECT_EQ(ds->RecNo(), 2);
  ds->RecallRecord();
  EXPECT_FALSE(ds->GetDeleted());
  EXPECT_EQ(ReadFile(path)[kHl + 14], ' ');
  // The framework's Delete marks the record; without SetDeleted it stays visible.
  ds->SetRecNo(4);
  ds->Delete();
  EXPECT_EQ(ReadFile(path)[kHl + 3 * 14], '*');
  EXPECT_EQ(ds->RecNo(), 4);
  EXPECT_TRUE(ds->GetDeleted());
  EXPECT_EQ(ForwardIds(*ds), Range(1, 5));
}

// Hidden records 1, 4, 5 and 8 cover both ends of the file and two neighbours, so First, Last and
// a step over more than one record all have to skip. RecordCount still gives 8, as it counts
// physical records.
TEST_F(TableTest, SetDeletedHidesDeletedRecords) {
  auto ds = OpenTable(NumberedTable(dir, 8, "t.dbf", {1, 4, 5, 8}));
  ds->SetSetDeleted(true);
  EXPECT_EQ(ForwardIds(*ds), (std::vector<int>{2, 3, 6, 7}));
  EXPECT_EQ(BackwardIds(*ds), (std::vector<int>{7, 6, 3, 2}));
  EXPECT_EQ(ds->RecordCount(), 8);
  // A jump to a deleted record leaves the cursor where it was.
  ds->SetRecNo(3);
  ds->SetRecNo(5);
  EXPECT_EQ(ds->RecNo(), 3);
  // Deleting the current record moves to the next visible one.
  ds->DeleteRecord();
  // Record 3 has just become hidden and 4 and 5 already were, so the next visible one is 6.
  EXPECT_EQ(ds->RecNo(), 6);
  ds->SetSetDeleted(false);
  EXPECT_EQ(ForwardIds(*ds), Range(1, 8));
}

// Deleted records still occupy the file, so RecordCount is 3 while IsEmpty is true. Code that
// needs to know whether there is something to show must ask IsEmpty.
TEST_F(TableTest, AllDeletedIsEmptyUnderSetDeleted) {
  const std::string path = NumberedTable(dir, 3, "t.dbf", {1, 2, 3});
  auto ds = OpenTable(path);
  ds->SetSetDeleted(true);
  EXPECT_TRUE(ds->Bof());
  EXPECT_TRUE(ds->Eof());
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->Last();
  EXPECT_TRUE(ds->IsEmpty());
  // Releases the first dataset before the same file is opened again below.
  ds.reset();
  // Opening with the switch already on.
  TNtxTable again;
  again.DBFFileName = path;
  // Set before Open, so the first positioning must already skip hidden records and not stop on
  // record 1.
  again.SetSetDeleted(true);
  again.AccessMode = TAccessMode(16);
  again.Open();
  EXPECT_TRUE(again.IsEmpty());
}

// ---- DBEval, Locate, Lookup ------------------------------------------------------

TEST_F(TableTest, DBEvalVisitsEveryRecordInFileOrder) {
  TNtxTable ds;
  ds.DBFFileName = NumberedTable(dir, 50, "t.dbf", {3, 7});
  ds.AccessMode = TAccessMode(18);
  ds.BufferSize = 60;  // four records per read
  ds.SetSetDeleted(true);
  ds.Open();
  std::vector<uint32_t> seen;
  int deleted = 0;
  bool ids_match = true;
  // The callback reads fields through the dataset it is given, so DBEval must make each visited
  // record current for field access. The mismatch flag is collected here and checked once after
  // the scan.
  ds.OnDBEval = [&](TDbfTable& d, uint32_t recno, int&) {
    seen.push_back(recno);
    if (d.GetDeleted()) ++deleted;
    ids_match = ids_match && d.FieldByName("ID")->AsInteger() == static_cast<int>(recno);
  };
  // Puts the cursor away from both ends, so that a scan which forgot to restore it would show.
  ds.SetRecNo(20);
  ds.DBEval();
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_EQ(seen.front(), 1u);
  EXPECT_EQ(seen.back(), 50u);
  // Records 3 and 7 are visited although SetDeleted is on: DBEval goes by physical records and
  // leaves the choice to the callback, which can ask GetDeleted.
  EXPECT_EQ(deleted, 2);
  EXPECT_TRUE(ids_match);
  EXPECT_EQ(ds.RecNo(), 20);
  // Locks taken for the scan must not outlast it.
  EXPECT_FALSE(ds.TableLocked());
  EXPECT_FALSE(ds.HeaderLocked());
}

// A nonzero exit code ends the scan after the current record, so the other nine are never visited.
TEST_F(TableTest, DBEvalStopsOnExitCode) {
  auto ds = OpenTable(NumberedTable(dir, 10));
  int calls = 0;
  ds->OnDBEval = [&](TDbfTable&, uint32_t, int& exit_code) {
    ++calls;
    exit_code = 1;
  };
  ds->DBEval();
  EXPECT_EQ(calls, 1);
}

// The edit of record 1 is still unposted when the scan begins. DBEval posts it first, so the
// callback sees the new text and the dataset comes back in dsBrowse.
TEST_F(TableTest, DBEvalPostsAPendingEdit) {
  const std::string path = NumberedTable(dir, 3);
  auto ds = OpenTable(path);
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("edited");
  std::string first;
  ds->OnDBEval = [&](TDbfTable& d, uint32_t recno, int&) {
    if (recno == 1) first = d.FieldByName("NAME")->AsString();
  };
  ds->DBEval();
  EXPECT_EQ(first, "edited  ");
  EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
}

TEST_F(TableTest, LocateOptions) {
  TDbfBuilder b(xBaseIII);
  b.Field("ID", 'N', 5).Field("NAME", 'C', 10);
  b.Values({"1", "Alpha"}).Values({"2", "  beta"}).Values({"3", "Gamma ray"});
  b.Values({"4", "ALPHA"}, true).Values({"5", "delta"});
  TNtxTable ds;
  ds.DBFFileName = b.WriteTo(dir.File("l.dbf"));
  // Records here take 1 + 5 + 10 = 16 bytes, so one fits in the buffer and each search has to
  // refill it between records.
  ds.BufferSize = 30;
  ds.Open();
  // Returns the ID found, or 0 for no match, which no record uses. First gives every case the same
  // starting point whatever the previous one found.
  auto locate = [&](const std::string& text, TLocateOptions o) {
    ds.First();
    return ds.Locate("NAME", {TValue::FromString(text)}, o) ? Id(ds) : 0;
  };
  EXPECT_EQ(locate("Alpha     ", 0), 1);
  EXPECT_EQ(locate("Alpha", 0), 0);  // the stored blanks count
  // Record 4 is marked deleted but can be found as long as SetDeleted is off.
  EXPECT_EQ(locate("ALPHA     ", 0), 4);
  EXPECT_EQ(locate("alpha     ", loCaseInsensitive), 1);
  EXPECT_EQ(locate("Gam", loPartialKey), 3);
  EXPECT_EQ(locate("gam", loPartialKey), 0);
  EXPECT_EQ(locate("GAMMA R", loPartialKey | loCaseInsensitive), 3);
  // Ignoring case does not ignore length: the stored value is "delta" plus five blanks.
  EXPECT_EQ(locate("DELTA", loCaseInsensitive), 0);
  ds.TrimInLocate = true;
  EXPECT_EQ(locate("Alpha", 0), 1);
  // Trimming works on both ends and on both sides: the stored "  beta" and the key " beta " meet
  // as "beta".
  EXPECT_EQ(locate(" beta ", 0), 2);
  ds.SetSetDeleted(true);
  // The only exact match is record 4, now hidden; record 1 differs in case.
  EXPECT_EQ(locate("ALPHA", 0), 0);
  // Not found: the cursor stays.
  ds.SetRecNo(3);
  EXPECT_FALSE(ds.Locate("NAME", {TValue::FromString("nothing")}, 0));
  EXPECT_EQ(ds.RecNo(), 3);
  // Numbers and several key fields.
  EXPECT_TRUE(ds.Locate("ID;NAME", {TValue::FromInteger(5), TValue::FromString("delta")}, 0));
  // The integer key matches a numeric column, and "delta" matches without its padding because
  // TrimInLocate is still on.
  EXPECT_EQ(ds.RecNo(), 5);
}

TEST_F(TableTest, LookupDoesNotMove) {
  auto ds = OpenTable(NumberedTable(dir, 20));
  ds->SetRecNo(4);
  // The second list names the result fields, and the values come back in that order.
  const auto values = ds->Lookup("NAME", {TValue::FromString("name17  ")}, "ID;NAME");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].AsInteger(), 17);
  EXPECT_EQ(values[1].AsString(), "name17  ");
  EXPECT_EQ(ds->RecNo(), 4);
  EXPECT_EQ(Id(*ds), 4);
  // No match gives an empty vector, so the size has to be checked before an element is read.
  EXPECT_TRUE(ds->Lookup("NAME", {TValue::FromString("none")}, "ID").empty());
}

TEST_F(TableTest, LocateRefusesRecordsLargerThanTheBuffer) {
  TDbfBuilder b(xBaseIII);
  b.Field("A", 'C', 99).Values({"x"});
  TNtxTable ds;
  ds.DBFFileName = b.WriteTo(dir.File("l.dbf"));
  // 100 is exactly one record, the flag byte plus 99, which is enough to open the table. Lowering
  // the size afterwards leaves less than one record, and Locate has to notice that at the time of
  // the call.
  ds.BufferSize = 100;
  ds.Open();
  ds.BufferSize = 50;
  EXPECT_EQ(ErrorOf([&] { ds.Locate("A", {TValue::FromString("x")}, 0); }),
            "TDbfTable.LocateRecord: Record size too large");
}

// ---- buffered append, autoincrement ----------------------------------------------

TEST_F(TableTest, BufferedAppend) {
  const std::string path = NumberedTable(dir, 2);
  {
    auto ds = OpenTable(path);
    ds->BeginAddBuffered(3);
    // If this call replaced the limit of 3 by 100, nothing would have reached the file by the end
    // of the loop and the count of 5 below would fail.
    ds->BeginAddBuffered(100);  // already buffering: no change
    for (int i = 3; i <= 7; ++i) {
      ds->Append();
      ds->FieldByName("ID")->SetAsInteger(i);
      ds->FieldByName("NAME")->SetAsString("b" + std::to_string(i));
      ds->Post();
      if (i == 5) {
        // Three records fill the buffer but do not empty it yet, so the file still has its
        // original two. The integer division drops the marker byte from the size.
        EXPECT_EQ((ReadFile(path).size() - kHl) / 14, 2u) << "still collecting";
      }
    }
    // Records 3 to 5 are on disk by now, while 6 and 7 still wait for EndAddBuffered.
    EXPECT_EQ((ReadFile(path).size() - kHl) / 14, 5u);  // the first three were written
    ds->EndAddBuffered();
    EXPECT_EQ(ds->RecordCount(), 7);
    EXPECT_EQ(static_cast<uint8_t>(ReadFile(path)[4]), 7);
    EXPECT_EQ(ForwardIds(*ds), Range(1, 7));
    // This batch is left open on purpose: neither the limit of 10 nor EndAddBuffered writes record
    // 8, so the close has to.
    ds->BeginAddBuffered(10);
    ds->Append();
    ds->FieldByName("ID")->SetAsInteger(8);
    ds->Post();
  }  // closing writes what was collected
  auto ds = OpenTable(path, 16);
  EXPECT_EQ(ForwardIds(*ds), Range(1, 8));
  ds->SetRecNo(6);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "b6      ");
  EXPECT_EQ(ReadFile(path).back(), '\x1A');
}

TEST_F(TableTest, AutoIncrementInBaseVII) {
  TDbfBuilder b(xBaseVII);
  TFieldSpec id;
  id.name = "ID";
  id.type = '+';
  id.len = 4;
  // The descriptor holds the next number to hand out, so the first append gets 10 and the second
  // 11, leaving 12.
  id.native_next = 10;
  b.Field(id).Field("NAME", 'C', 4);
  const std::string path = b.WriteTo(dir.File("a7.dbf"));
  auto ds = OpenTable(path);
  EXPECT_EQ(ds->FieldByName("ID")->DataType(), TFieldType::ftAutoInc);
  for (const char* n : {"a", "b"}) {
    ds->Append();
    // The engine alone fills this field; a value from the caller is refused and the append can
    // still go on.
    EXPECT_THROW(ds->FieldByName("ID")->SetAsInteger(99), EDatabaseError);
    ds->FieldByName("NAME")->SetAsString(n);
    ds->Post();
  }
  ds->First();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 10);
  ds->Next();
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 11);
  EXPECT_EQ(ds->GetCurrentNativeAutoInc("ID"), 12);
  // An unknown field gives -1 instead of an exception.
  EXPECT_EQ(ds->GetCurrentNativeAutoInc("NOPE"), -1);
  const std::string bytes = ReadFile(path);
  // NativeNextAutoInc of the long descriptor at 68 + 42.
  EXPECT_EQ(Hex(bytes.substr(68 + 42, 4)), "0C 00 00 00");
  // The stored value is big-endian with the sign bit flipped, so 10 becomes 80 00 00 0A, while the
  // counter in the descriptor is little-endian. The + 1 skips the deletion flag.
  EXPECT_EQ(Hex(bytes.substr(ds->HeaderLength() + 1, 4)), "80 00 00 0A");
}

TEST_F(TableTest, AutoIncrementInVisualFoxPro) {
  TDbfBuilder b(xVisualFoxPro);
  TFieldSpec id;
  id.name = "ID";
  id.type = 'I';
  id.len = 4;
  // In this dialect the column is an ordinary 'I' and the flag alone makes it count by itself.
  id.flags = dbf::kFlagAutoIncrement | dbf::kFlagBinaryColumn;
  id.native_next = 5;
  id.native_step = 2;
  b.Field(id).Field("NAME", 'C', 4);
  const std::string path = b.WriteTo(dir.File("av.dbf"));
  {
    auto ds = OpenTable(path);
    for (int i = 0; i < 3; ++i) {
      ds->Append();
      ds->FieldByName("NAME")->SetAsString("r" + std::to_string(i));
      ds->Post();
    }
  }
  const std::string bytes = ReadFile(path);
  // The counter must be saved in the file, as the dataset that advanced it is already closed. It
  // sits at byte 19 of the first descriptor, low byte first: 0B is 11.
  EXPECT_EQ(Hex(bytes.substr(32 + 19, 4)), "0B 00 00 00");  // 5, 7, 9 given; 11 next
  auto ds = OpenTable(path, 16);
  std::vector<int> ids;
  for (ds->First(); !ds->Eof(); ds->Next()) ids.push_back(ds->FieldByName("ID")->AsInteger());
  EXPECT_EQ(ids, (std::vector<int>{5, 7, 9}));
}

// ---- text, dates and nulls through the dataset -----------------------------------

TEST_F(TableTest, OemSwitchConvertsText) {
  const std::string oem = "\x8F\xE0\xA8\xA2\xA5\xE2";   // CP866
  const std::string ansi = "\xCF\xF0\xE8\xE2\xE5\xF2";  // Windows-1251
  TDbfBuilder b(xBaseIII);
  b.CodePage(0x65).Field("T", 'C', 6).Raw(oem);
  const std::string path = b.WriteTo(dir.File("oem.dbf"));
  {
    auto plain = OpenTable(path, 16);
    // Without SetOEM the stored bytes come through unconverted, even though the header names a
    // code page.
    EXPECT_EQ(plain->FieldByName("T")->AsString(), oem);
  }
  TNtxTable ds;
  ds.DBFFileName = path;
  ds.AccessMode = TAccessMode(18);
  ds.SetOEM(true);
  ds.Open();
  EXPECT_EQ(ds.FieldByName("T")->AsString(), ansi);
  ds.Edit();
  ds.FieldByName("T")->SetAsString(ansi.substr(0, 3));
  ds.Post();
  // The edit goes the other way: three ANSI characters are converted back to OEM and the rest of
  // the six-byte field is filled with blanks.
  EXPECT_EQ(ReadFile(path).substr(ds.HeaderLength() + 1, 6), oem.substr(0, 3) + "   ");
}

TEST_F(TableTest, TrimCType) {
  TDbfBuilder b(xBaseIII);
  b.Field("T", 'C', 5).Values({"ab"}).Values({""});
  TNtxTable ds;
  ds.DBFFileName = b.WriteTo(dir.File("trim.dbf"));
  ds.TrimCType = true;
  ds.Open();
  EXPECT_EQ(ds.FieldByName("T")->AsString(), "ab");
  ds.Next();
  // With trimming on, an all-blank text field has nothing left and reads as NULL, so a stored
  // empty string and NULL cannot be told apart.
  EXPECT_TRUE(ds.FieldByName("T")->IsNull());
}

TEST_F(TableTest, VisualFoxProTimeAndNulls) {
  TDbfBuilder b(xVisualFoxPro);
  b.Field("T", 'T', 8)
      .Field("A", 'C', 3, 0, dbf::kFlagCanStoreNull)
      .Field("B", 'N', 4, 0, dbf::kFlagCanStoreNull);
  // Record 1: T all zero bytes (read as NULL), A and B present.
  b.Raw(std::string(8, '\0') + "abc" + "  12" + std::string(1, '\0'));
  const std::string path = b.WriteTo(dir.File("vfp.dbf"));
  // The flag column is found by name in the builder because the dataset does not expose it.
  const int nf = b.FieldOffset("_NULLFLAGS");
  auto ds = OpenTable(path);
  EXPECT_EQ(ds->FieldCount(), 3) << "_NULLFLAGS stays internal";
  EXPECT_TRUE(ds->FieldByName("T")->IsNull());
  EXPECT_EQ(ds->FieldByName("A")->AsString(), "abc");
  EXPECT_EQ(ds->FieldByName("B")->AsInteger(), 12);
  // Clearing A sets bit 0 only.
  ds->Edit();
  ds->FieldByName("A")->Clear();
  // T was declared without the nullable flag, so it owns no bit in the null flags: its NULL is the
  // all-zero value, and A and B take bits 0 and 1.
  ds->FieldByName("T")->SetAsDateTime(EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 250));
  ds->Post();
  std::string bytes = ReadFile(path);
  EXPECT_EQ(static_cast<uint8_t>(bytes[ds->HeaderLength() + nf]), 0x01);
  EXPECT_TRUE(ds->FieldByName("A")->IsNull());
  // The field holds two little-endian 32-bit numbers: the Julian day, 2460370 for 2024-02-29, and
  // the milliseconds since midnight. 13:45:30.250 is 49530 seconds and 250 ms, hence 49530250.
  EXPECT_EQ(Hex(bytes.substr(ds->HeaderLength() + 1, 8)), Hex(LE32(2460370) + LE32(49530250)));
  // A new record starts with every nullable field NULL; storing B clears bit 1.
  ds->Append();
  ds->FieldByName("B")->SetAsInteger(7);
  ds->Post();
  bytes = ReadFile(path);
  const size_t rec2 = static_cast<size_t>(ds->HeaderLength() + ds->RecordLength());
  // A new record starts with all flag bits set, 0xFF; clearing bit 1 for B gives 0xFD. The unused
  // bits stay set as well, so the byte must not be compared with the nullable fields alone.
  EXPECT_EQ(static_cast<uint8_t>(bytes[rec2 + nf]), 0xFD);
  EXPECT_EQ(Hex(bytes.substr(rec2 + 1, 8)), "00 00 00 00 00 00 00 00");
  EXPECT_TRUE(ds->FieldByName("A")->IsNull());
  EXPECT_TRUE(ds->FieldByName("T")->IsNull());
  EXPECT_EQ(ds->FieldByName("B")->AsInteger(), 7);
}

TEST_F(TableTest, EveryTypeRoundTripsThroughTheDataset) {
  struct TCase {
    xBaseVersion dialect;
    char type;
    int len, dec;
    TValue value;
  };
  // The 125 ms make a type that drops fractions of a second fail the comparison.
  const double when = EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 58, 125);
  const std::vector<TCase> cases = {
      {xBaseIII, 'C', 6, 0, TValue::FromString("hello ")},
      {xBaseIII, 'N', 10, 0, TValue::FromInteger(-123456789)},
      {xBaseIII, 'N', 9, 3, TValue::FromFloat(-12.375)},
      {xBaseIV, 'F', 12, 5, TValue::FromFloat(3.14159)},
      {xBaseIII, 'D', 8, 0, TValue::FromDate(EncodeDate(1999, 12, 31))},
      {xBaseIII, 'L', 1, 0, TValue::FromBoolean(true)},
      {xBaseVII, 'I', 4, 0, TValue::FromInteger(-77)},
      {xBaseVII, 'O', 8, 0, TValue::FromFloat(-0.001)},
      {xBaseVII, '@', 8, 0, TValue::FromDateTime(when)},
      {xVisualFoxPro, 'I', 4, 0, TValue::FromInteger(2147483647)},
      {xVisualFoxPro, 'T', 8, 0, TValue::FromDateTime(when)},
      {xVisualFoxPro, 'Y', 8, 4, TValue::FromCurrencyScaled(-123456789)},
      {xVisualFoxPro, 'B', 8, 0, TValue::FromFloat(1e300)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " in " + DialectName(c.dialect));
    TDbfBuilder b(c.dialect);
    // W sits right after V, so a value written too wide or a wrong field offset would damage it.
    b.Field("V", c.type, c.len, c.dec).Field("W", 'C', 1);
    const std::string path = b.WriteTo(dir.File("rt.dbf"));
    {
      auto ds = OpenTable(path);
      ds->Append();
      ds->FieldByName("V")->SetValue(c.value);
      ds->FieldByName("W")->SetAsString("w");
      ds->Post();
    }
    auto ds = OpenTable(path, 16);
    // Texts are compared, not values, because TValue equality also requires the same kind and a
    // field may return another kind than the one stored.
    EXPECT_EQ(ds->FieldByName("V")->Value().AsString(), c.value.AsString());
    EXPECT_EQ(ds->FieldByName("W")->AsString(), "w");
  }
}

TEST_F(TableTest, FilterEventHidesRecords) {
  auto ds = OpenTable(NumberedTable(dir, 30));
  // Accepts only multiples of 7, so every step must skip six records and both ends of the file are
  // hidden.
  ds->OnFilterRecord = [](TDataSet& d, bool& accept) {
    accept = d.FieldByName("ID")->AsInteger() % 7 == 0;
  };
  ds->SetFiltered(true);
  EXPECT_EQ(ForwardIds(*ds), (std::vector<int>{7, 14, 21, 28}));
  EXPECT_EQ(BackwardIds(*ds), (std::vector<int>{28, 21, 14, 7}));
  ds->SetRecNo(21);
  ds->SetRecNo(10);  // filtered out: no move
  EXPECT_EQ(ds->RecNo(), 21);
  // The filter does not change RecordCount, which still counts the records in the file.
  EXPECT_EQ(ds->RecordCount(), 30);
  ds->SetFiltered(false);
  EXPECT_EQ(ForwardIds(*ds).size(), 30u);
}

// Differs from DeleteRecord: the flag changes in the record buffer, the dataset enters dsEdit, and
// the file keeps its blank until Post.
TEST_F(TableTest, SetDeletedFlagIsWrittenByThePost) {
  const std::string path = NumberedTable(dir, 3);
  auto ds = OpenTable(path);
  ds->SetRecNo(2);
  ds->SetDeletedFlag(true);
  EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
  EXPECT_TRUE(ds->GetDeleted());
  EXPECT_EQ(ReadFile(path)[kHl + kRl], ' ');
  ds->Post();
  EXPECT_EQ(ReadFile(path)[kHl + kRl], '*');
}

// Two datasets sharing a table: each sees the other's appends, as the count comes from the
// file size on every call.
TEST_F(TableTest, SharedAppendsFromTwoDatasets) {
  const std::string path = NumberedTable(dir, 2);
  auto a = OpenTable(path, 66);
  auto b = OpenTable(path, 66);
  a->Append();
  a->FieldByName("ID")->SetAsInteger(3);
  a->Post();
  EXPECT_EQ(b->RecordCount(), 3);
  b->Append();
  b->FieldByName("ID")->SetAsInteger(4);
  b->Post();
  // Dataset b opened the file when it held two records. Had it relied on that count, its append
  // would have taken number 3 and overwritten the record from a.
  EXPECT_EQ(b->RecNo(), 4);
  EXPECT_EQ(a->RecordCount(), 4);
  // RecordCount is current without this call; the refresh drops what a has already read before the
  // records are walked.
  a->Refresh();
  EXPECT_EQ(ForwardIds(*a), Range(1, 4));
  EXPECT_EQ(static_cast<uint8_t>(ReadFile(path)[4]), 4);
  a.reset();
  b.reset();
  const std::string bytes = ReadFile(path);
  // Both datasets have closed by now and there is still a single marker after the four records.
  EXPECT_EQ(bytes.size(), static_cast<size_t>(kHl + 4 * kRl + 1));
  EXPECT_EQ(bytes.back(), '\x1A');
}

// GetNextAutoInc hands out the stored number and then advances it, so two calls give 41 and 42,
// while GetCurrentAutoInc only reads. Field names match without regard to case, and SetAutoInc
// reports an unknown field by returning false.
TEST_F(TableTest, EngineAutoIncrementCounter) {
  TDbfBuilder b(xBaseIII);
  TFieldSpec f;
  f.name = "N";
  f.type = 'N';
  f.len = 5;
  f.next_autoinc = 41;
  b.Field(f);
  const std::string path = b.WriteTo(dir.File("c.dbf"));
  auto ds = OpenTable(path);
  EXPECT_EQ(ds->GetCurrentAutoInc("N"), 41);
  EXPECT_EQ(ds->GetNextAutoInc("N"), 41);
  EXPECT_EQ(ds->GetNextAutoInc("0"), 42);  // by field number
  EXPECT_TRUE(ds->SetAutoInc("N", 100));
  EXPECT_EQ(ds->GetCurrentAutoInc("n"), 100);
  EXPECT_FALSE(ds->SetAutoInc("MISSING", 1));
  // 64 is hexadecimal for 100, stored low byte first at byte 24 of the first field descriptor. The
  // file is read while the table is open, so SetAutoInc must write through at once.
  EXPECT_EQ(Hex(ReadFile(path).substr(32 + 24, 4)), "64 00 00 00");
  EXPECT_FALSE(ds->HeaderLocked());
}

}  // namespace
