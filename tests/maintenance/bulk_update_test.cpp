// Bulk updates: record writes gathered between BeginBulkUpdate and EndBulkUpdate leave the
// same files as posting each record on its own (memo blocks and indexes included), the
// dataset reads its gathered values, a record's lock lasts until its write, and a walk that
// stops part way leaves every record before the stop written.
#include <gtest/gtest.h>

#include <functional>

#include "platform/file_stream.h"
#include "tests/maintenance/maintenance_support.h"

namespace {

constexpr uint64_t kClipperRecordBase = 1'000'000'000;

struct TBulkCase {
  const char* name;
  xBaseVersion dialect;
  bool memo;
  uint32_t access;  // 18 exclusive, 66 shared
};

// A letter and a number ("n37"), built by appending (g++ 12 warns falsely about the
// prepending operator+).
std::string Named(char letter, int number) {
  std::string text(1, letter);
  text += std::to_string(number);
  return text;
}

void PrintTo(const TBulkCase& c, std::ostream* os) {
  *os << c.name;
}

// 300 records; every seventh is marked deleted.
void MakeTable(const std::string& path, const TBulkCase& c) {
  std::vector<TNewField> fields = {{"ID", 'N', 6}, {"NAME", 'C', 12}, {"AMOUNT", 'N', 10, 2}};
  if (c.memo) fields.push_back({"NOTE", 'M', 10});
  CreateTableFile(path, c.dialect, fields);
  auto t = OpenTable(path);
  for (int i = 1; i <= 300; ++i) {
    std::vector<TCell> cells = {Text("ID", std::to_string(i)),
                                Text("NAME", Named('n', i * 37 % 101)),
                                Text("AMOUNT", std::to_string(i * 3) + ".25")};
    if (c.memo) cells.push_back(Text("NOTE", TextOf(static_cast<size_t>(i % 5) * 300 + 10)));
    AppendRow(*t, cells);
    if (i % 7 == 0) t->DeleteRecord();
  }
}

// The walk of a bulk command: skips the marked records, changes AMOUNT and NAME of two
// records in three (and the memo of every fifth), marks every eleventh, recalls every
// thirteenth; `stop_after` records visited, it throws as a cancelled walk does.
void Walk(TNtxTable& t, bool with_memo, int stop_after = 0) {
  t.FastPostRecord = true;
  t.First();
  int visited = 0;
  while (!t.Eof()) {
    if (stop_after && visited == stop_after) throw EAbort();
    ++visited;
    const int id = t.FieldByName("ID")->AsInteger();
    if (t.GetDeleted()) {
      if (id % 13 == 0) t.RecallRecord();
    } else if (id % 11 == 0) {
      t.DeleteRecord();
    } else if (id % 3 != 0) {
      t.Edit();
      t.FieldByName("AMOUNT")->SetAsFloat(t.FieldByName("AMOUNT")->AsFloat() * 1.1);
      t.FieldByName("NAME")->SetAsString(Named('m', id * 53 % 97));
      if (with_memo && id % 5 == 0) SetCell(t, Text("NOTE", TextOf(700 + id, 'q')));
      t.Post();
    }
    t.Next();
  }
}

class BulkUpdate : public ::testing::TestWithParam<TBulkCase> {};

TEST_P(BulkUpdate, LeavesTheFilesOfPostingEachRecord) {
  const TBulkCase& c = GetParam();
  for (const int stop_after : {0, 150}) {
    TTempDir dir;
    const std::string one = dir.File("one.dbf"), bulk = dir.File("bulk.dbf");
    MakeTable(one, c);
    MakeTable(bulk, c);
    auto run = [&](const std::string& path, bool gathered) {
      auto t = OpenTable(path, c.access);
      TNTXIndex& ix = t->Indexes.Add();
      ix.SetNTXFileName(path + ".ntx");
      ix.SetKeyExpresion("NAME");
      ix.CreateIndex(false);
      if (gathered) t->BeginBulkUpdate();
      try {
        Walk(*t, c.memo, stop_after);
      } catch (const EAbort&) {
      }
      if (gathered) {
        // Before the end the dataset reads the changed values already.
        t->Refresh();
        t->SetRecNo(2);
        EXPECT_EQ(t->FieldByName("NAME")->AsString(), "m9          ") << c.name;
        t->EndBulkUpdate();
      }
      EXPECT_TRUE(ix.VerifyIndex()) << c.name << " " << stop_after;
      t->Close();
    };
    run(one, false);
    run(bulk, true);
    EXPECT_TRUE(SameBytes(ReadBytes(bulk), ReadBytes(one))) << c.name << " " << stop_after;
    EXPECT_TRUE(SameBytes(ReadBytes(bulk + ".ntx"), ReadBytes(one + ".ntx")))
        << c.name << " " << stop_after;
    if (c.memo) {
      EXPECT_TRUE(SameBytes(ReadBytes(dir.File("bulk.dbt")), ReadBytes(dir.File("one.dbt"))))
          << c.name << " " << stop_after;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, BulkUpdate,
                         ::testing::Values(TBulkCase{"dBase III", xBaseIII, false, 18},
                                           TBulkCase{"dBase IV memo", xBaseIV, true, 18},
                                           TBulkCase{"dBase III memo shared", xBaseIII, true, 66},
                                           TBulkCase{"dBase IV shared", xBaseIV, false, 66}),
                         [](const auto& info) { return Named('C', static_cast<int>(info.index)); });

// Can another open file description lock this region now?
bool OthersCanLock(const std::string& path, uint64_t offset) {
  auto other = FileStream::Open(path, true, TFileShare::DenyNone);
  if (!other) throw std::runtime_error("cannot open " + path);
  if (!other->Lock(offset, 1)) return false;
  other->Unlock(offset, 1);
  return true;
}

TEST(BulkUpdateLocks, RecordStaysLockedUntilItsWriteAndReadersSeeIt) {
  TTempDir dir;
  const std::string path = dir.File("t.dbf");
  MakeTable(path, TBulkCase{"", xBaseIII, false, 66});
  auto t = OpenTable(path, 66);
  t->FastPostRecord = true;
  t->BeginBulkUpdate();
  t->SetRecNo(5);
  t->Edit();
  t->FieldByName("NAME")->SetAsString("five");
  t->Post();
  EXPECT_FALSE(OthersCanLock(path, kClipperRecordBase + 5));
  EXPECT_NE(RecordBytes(path, 5).substr(7, 4), "five");  // not written yet
  t->SetRecNo(6);
  t->Edit();
  t->FieldByName("NAME")->SetAsString("six");
  t->Post();
  // A record that does not follow the gathered ones sends them to the file first.
  t->SetRecNo(40);
  t->Edit();
  t->FieldByName("NAME")->SetAsString("forty");
  t->Post();
  EXPECT_EQ(RecordBytes(path, 5).substr(7, 4), "five");
  EXPECT_EQ(RecordBytes(path, 6).substr(7, 3), "six");
  EXPECT_TRUE(OthersCanLock(path, kClipperRecordBase + 5));
  EXPECT_FALSE(OthersCanLock(path, kClipperRecordBase + 40));
  // A reader of the file through the dataset gets the gathered record written.
  uint8_t byte = 0;
  t->Handle().ReadAt(static_cast<uint64_t>(t->HeaderLength() + 39 * t->RecordLength() + 7), &byte,
                     1);
  EXPECT_EQ(byte, 'f');
  EXPECT_TRUE(OthersCanLock(path, kClipperRecordBase + 40));
  t->EndBulkUpdate();
}

}  // namespace
