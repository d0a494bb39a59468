// The dataset in index order: navigation both ways, the deleted-record setting, a record
// whose key changes moves, activation keeps the record, Temp indexes, rebuilds by Pack,
// ReindexAll and Zap.
#include <gtest/gtest.h>

#include "tests/index/index_support.h"

namespace {

std::vector<std::pair<std::string, int>> Names() {
  return {{"pear", 1}, {"apple", 2}, {"fig", 3}, {"kiwi", 4}, {"date", 5}, {"lime", 6}};
}

TEST(NtxDataset, NavigatesInKeyOrderBothWays) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Names());
  auto t = OpenTable(dir.File("t.dbf"));
  t->BufferSize = 64;
  CreateIndex(*t, dir.File("t.ntx"), "NAME", "", false, false, true);
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{2, 5, 3, 4, 6, 1}));
  EXPECT_EQ(DatasetOrderBack(*t), (std::vector<uint32_t>{1, 6, 4, 3, 5, 2}));
  t->SetOrder(0);
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(NtxDataset, SetDeletedSkipsDeletedEntries) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Names());
  auto t = OpenTable(dir.File("t.dbf"));
  CreateIndex(*t, dir.File("t.ntx"), "NAME", "", false, false, true);
  t->SetRecNo(5);
  t->DeleteRecord();
  t->SetRecNo(1);
  t->DeleteRecord();
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{2, 5, 3, 4, 6, 1}));
  t->SetSetDeleted(true);
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{2, 3, 4, 6}));
  EXPECT_EQ(DatasetOrderBack(*t), (std::vector<uint32_t>{6, 4, 3, 2}));
}

TEST(NtxDataset, ARecordWhoseKeyChangesMoves) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Names());
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = CreateIndex(*t, dir.File("t.ntx"), "NAME", "", false, false, true);
  t->First();  // apple (2)
  t->Edit();
  t->FieldByName("NAME")->SetAsString("zucchini");
  t->Post();
  EXPECT_EQ(t->RecNo(), 2);
  t->Next();
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{5, 3, 4, 6, 1, 2}));
  EXPECT_EQ(NtxCheckIndex(*t, ix), "");
}

TEST(NtxDataset, ActivationKeepsTheCurrentRecord) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Names());
  auto t = OpenTable(dir.File("t.dbf"));
  CreateIndex(*t, dir.File("t.ntx"), "NAME");
  t->SetRecNo(3);
  t->SetOrder("T");
  EXPECT_EQ(t->RecNo(), 3);
  t->Next();
  EXPECT_EQ(t->RecNo(), 4);
  t->SetOrder(0);
  EXPECT_EQ(t->RecNo(), 4);
  t->Next();
  EXPECT_EQ(t->RecNo(), 5);
  // A record without an entry: the dataset goes to the entry after where its key would
  // stand, or to the first one when there is none.
  CreateIndex(*t, dir.File("f.ntx"), "NAME", "ID > 3");  // kiwi, date, lime
  t->SetRecNo(3);                                        // fig
  t->SetOrder("f");
  EXPECT_EQ(t->RecNo(), 4);
  t->SetOrder(0);
  t->SetRecNo(1);  // pear
  t->SetOrder("f");
  EXPECT_EQ(t->RecNo(), 5);
}

TEST(NtxDataset, ReopenedIndexFollowsAppendsAndTempIndexDeletesItsFile) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Names());
  {
    auto t = OpenTable(dir.File("t.dbf"));
    CreateIndex(*t, dir.File("t.ntx"), "NAME");
  }
  auto t = std::make_unique<TNtxTable>();
  t->DBFFileName = dir.File("t.dbf");
  t->AccessMode = TAccessMode(18);
  TNTXIndex& ix = t->Indexes.Add();
  ix.SetNTXFileName(dir.File("t.ntx"));
  t->IndexName = "t";
  t->Open();
  t->Append();
  t->FieldByName("NAME")->SetAsString("banana");
  t->Post();
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{2, 7, 5, 3, 4, 6, 1}));
  TNTXIndex& temp = CreateIndex(*t, dir.File("sort.ntx"), "ID", "", false, true, true);
  temp.Temp = true;
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1, 7}));
  int count = 0;
  EXPECT_EQ(temp.SuiteFieldList("ID", count), 0);
  t->Close();
  EXPECT_FALSE(FileExists(dir.File("sort.ntx")));
  EXPECT_EQ(t->Indexes.Count(), 1);
  EXPECT_TRUE(FileExists(dir.File("t.ntx")));
  // Its bag left the definitions with it: the table opens again without it.
  EXPECT_EQ(t->DBFIndexDefs.Count(), 1);
  t->Open();
  EXPECT_EQ(t->Indexes.Count(), 1);
}

TEST(NtxDataset, PackReindexAllAndZapRebuildOpenIndexes) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Names());
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = CreateIndex(*t, dir.File("t.ntx"), "NAME", "", false, false, true);
  t->SetOrder(0);
  t->SetRecNo(2);
  t->DeleteRecord();
  t->Pack();
  EXPECT_EQ(NtxCheckIndex(*t, ix), "");
  EXPECT_EQ(WalkRecnos(ix).size(), 5u);
  t->ReindexAll();
  EXPECT_EQ(NtxCheckIndex(*t, ix), "");
  t->SetOrder(0);
  t->Reindex();  // every index rebuilt in place and made active
  EXPECT_EQ(t->Indexes.ActiveIndex(), &ix);
  EXPECT_EQ(NtxCheckIndex(*t, ix), "");
  t->Zap();
  EXPECT_EQ(WalkRecnos(ix).size(), 0u);
  t->Close();
  EXPECT_EQ(ReadFile(dir.File("t.ntx")).size(), 2048u);
}

// Two datasets share a table and its index (read-write, deny none): each update runs under
// the index lock and raises the version counter, and the other dataset drops its cached
// pages when it sees the new version.
TEST(NtxDataset, SharedIndexSeesTheOtherDatasetsUpdates) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Names());
  {
    auto t = OpenTable(dir.File("t.dbf"));
    CreateIndex(*t, dir.File("t.ntx"), "NAME");
  }
  auto a = OpenTable(dir.File("t.dbf"), 0x42);
  auto b = OpenTable(dir.File("t.dbf"), 0x42);
  OpenIndex(*a, dir.File("t.ntx")).SetActive(true);
  OpenIndex(*b, dir.File("t.ntx")).SetActive(true);
  EXPECT_EQ(DatasetOrder(*b), (std::vector<uint32_t>{2, 5, 3, 4, 6, 1}));
  a->Append();
  a->FieldByName("NAME")->SetAsString("aaa");
  a->Post();
  a->First();
  a->Edit();
  a->FieldByName("NAME")->SetAsString("zzz");
  a->Post();
  EXPECT_EQ(DatasetOrder(*b), (std::vector<uint32_t>{2, 5, 3, 4, 6, 1, 7}));
  EXPECT_EQ(ntx::GetU16(reinterpret_cast<const uint8_t*>(ReadFile(dir.File("t.ntx")).data()) + 2),
            3);
  EXPECT_EQ(NtxCheckIndex(*b, b->Indexes[0]), "");
}

// An index left behind while the table changed (keys edited without it) still gives a walk
// that ends: the order follows the entries, not the records' present keys.
TEST(NtxDataset, OutOfDateIndexWalkEnds) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Names());
  {
    auto t = OpenTable(dir.File("t.dbf"));
    CreateIndex(*t, dir.File("t.ntx"), "NAME");
  }
  {
    auto t = OpenTable(dir.File("t.dbf"));  // no index open
    for (int r = 1; r <= 6; ++r) {
      t->SetRecNo(r);
      t->Edit();
      t->FieldByName("NAME")->SetAsString(std::string(1, static_cast<char>('a' + (7 - r) % 6)));
      t->Post();
    }
  }
  auto t = OpenTable(dir.File("t.dbf"));
  OpenIndex(*t, dir.File("t.ntx")).SetActive(true);
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{2, 5, 3, 4, 6, 1}));
  EXPECT_EQ(DatasetOrderBack(*t), (std::vector<uint32_t>{1, 6, 4, 3, 5, 2}));
  EXPECT_NE(NtxCheckIndex(*t, t->Indexes[0]), "");
}

}  // namespace

namespace {

TEST(NtxDataset, LocateSeeksThroughACoveringIndex) {
  TTempDir dir;
  auto rows = Names();
  rows.push_back({"fa", 7});
  NameIdTable(dir.File("t.dbf"), rows);
  auto t = OpenTable(dir.File("t.dbf"));
  // Without an index the first match in file order wins; through the (inactive) index the
  // first in key order: "fa" (record 7) comes before "fig" (record 3).
  ASSERT_TRUE(t->Locate("NAME", {TValue::FromString("f")}, loPartialKey));
  EXPECT_EQ(t->RecNo(), 3);
  CreateIndex(*t, dir.File("t.ntx"), "NAME");
  t->First();
  ASSERT_TRUE(t->Locate("NAME", {TValue::FromString("f")}, loPartialKey));
  EXPECT_EQ(t->RecNo(), 7);
  EXPECT_EQ(t->Lookup("NAME", {TValue::FromString("kiwi      ")}, "ID")[0].AsInteger(), 4);
  // Not in the index, not in the table; case-insensitive searches scan.
  EXPECT_FALSE(t->Locate("NAME", {TValue::FromString("plum")}, loPartialKey));
  EXPECT_EQ(t->RecNo(), 7);
  ASSERT_TRUE(t->Locate("NAME", {TValue::FromString("PE")}, loPartialKey | loCaseInsensitive));
  EXPECT_EQ(t->RecNo(), 1);
}

}  // namespace

namespace {

// The key buffer: assignments in dsSetKey fill it, GotoKey searches the active index with
// its values and leaves the record alone when nothing is found; GotoNearest is soft.
TEST(NtxDataset, GotoKeySearchesWithTheKeyBuffer) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Names());
  auto t = OpenTable(dir.File("t.dbf"));
  CreateIndex(*t, dir.File("t.ntx"), "STR(ID)+NAME", "", false, false, true);
  t->SetRecNo(1);
  t->SetKey();
  EXPECT_EQ(t->State(), TDataSetState::dsSetKey);
  t->FieldByName("ID")->SetAsInteger(4);
  t->FieldByName("NAME")->SetAsString("kiwi");
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "kiwi      ");  // the buffer, not the record
  EXPECT_TRUE(t->GotoKey());
  EXPECT_EQ(t->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(t->RecNo(), 4);
  EXPECT_EQ(t->FieldByName("NAME")->AsString(), "kiwi      ");
  t->EditKey();  // the buffer keeps its values
  t->FieldByName("NAME")->SetAsString("kiwis");
  EXPECT_FALSE(t->GotoKey());
  EXPECT_EQ(t->RecNo(), 4);
  t->EditKey();
  t->FieldByName("ID")->SetAsInteger(4);
  EXPECT_TRUE(t->GotoNearest());  // "    4kiwis" falls before "    5date"
  EXPECT_EQ(t->RecNo(), 5);
  t->SetKey();  // an empty buffer: blank values
  t->FieldByName("ID")->SetAsInteger(2);
  EXPECT_FALSE(t->GotoKey());
  t->SetKey();
  t->CancelKey();
  EXPECT_EQ(t->State(), TDataSetState::dsBrowse);
  t->SetKey();
  t->Close();  // closing in the key state leaves the dataset closed
  EXPECT_EQ(t->State(), TDataSetState::dsInactive);
}

}  // namespace
