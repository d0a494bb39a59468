// The rest of the index's programming interface: collations, bags on a program's stream,
// the cursor operations, VerifyIndex and CreateNow.
#include <gtest/gtest.h>

#include "platform/stream.h"
#include "tests/index/index_support.h"

namespace {

std::vector<std::pair<std::string, int>> Rows() {
  return {{"bb", 1}, {"ab", 2}, {"ba", 3}, {"aa", 4}, {"c", 5}};
}

// Weights that put "b" before "a": builds, insertions, searches and the check follow them;
// a malformed sequence is refused.
TEST(NtxApi, CustomCollationOrdersByItsWeights) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Rows());
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = t->Indexes.Add();
  ix.SetNTXFileName(dir.File("t.ntx"));
  ix.SetKeyExpresion("NAME");
  ix.Collation.CollationType = cltCustom;
  std::string seq;
  for (int i = 0; i < 256; ++i) seq += std::to_string(i == 'a' ? 'b' : i == 'b' ? 'a' : i) + ";";
  ix.Collation.CustomCollatingSequence = seq;
  ix.CreateIndex(true);
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{1, 3, 2, 4, 5}));  // bb ba ab aa c
  t->Append();
  t->FieldByName("NAME")->SetAsString("b");
  t->Post();
  EXPECT_EQ(NtxCheckIndex(*t, ix), "");
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{6, 1, 3, 2, 4, 5}));
  EXPECT_TRUE(ix.SeekFirst("a", false, true));
  EXPECT_EQ(t->RecNo(), 2);
  t->Close();
  t->Indexes[0].Collation.CustomCollatingSequence = "1;2;3;";
  EXPECT_EQ(ErrorOf([&] { t->Open(); }),
            "TNTXIndex: CustomCollatingSequence must hold 256 numbers, each followed by \";\"");
  EXPECT_EQ(TCollation().CustomCollatingSequence.substr(0, 8), "0;1;2;3;");
}

TEST(NtxApi, ABagOnAProgramsStream) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Rows());
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXBag& bag = t->DBFIndexDefs.Add();
  bag.Name = "mem";
  bag.StorageType = pstOuterStream;
  TNTXIndex& ix = t->Indexes.Add();
  ix.SetNTXFileName(dir.File("mem.ntx"));
  ix.SetKeyExpresion("NAME");
  EXPECT_EQ(ErrorOf([&] { ix.CreateIndex(false); }),
            "TNTXBag.CreateBag: StorageType = pstOuterStream but OuterStream = nil!");
  EXPECT_EQ(ErrorOf([&] { ix.Open(); }),
            "TNTXBag.Open: StorageType = pstOuterStream but OuterStream = nil!");
  TMemoryStream memory;
  bag.OuterStream = &memory;
  ix.CreateIndex(false);
  EXPECT_FALSE(FileExists(dir.File("mem.ntx")));
  EXPECT_EQ(memory.Size(), 2048u);
  EXPECT_EQ(WalkRecnos(ix), (std::vector<uint32_t>{4, 2, 3, 1, 5}));
  ix.Close();
  ix.Open();
  EXPECT_EQ(NtxCheckIndex(*t, ix), "");
}

TEST(NtxApi, CursorOperationsOfAnIndexThatIsNotActive) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Rows());
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = CreateIndex(*t, dir.File("t.ntx"), "NAME");
  ix.First();
  EXPECT_EQ(t->RecNo(), 4);  // aa
  EXPECT_EQ(ix.GetCurrentRec(), 4u);
  ix.Next();
  EXPECT_EQ(t->RecNo(), 2);  // ab
  EXPECT_EQ(ix.GetCurrentKey(), "ab        ");
  ix.Last();
  EXPECT_EQ(t->RecNo(), 5);
  ix.Prior();
  EXPECT_EQ(t->RecNo(), 1);  // bb
  std::string key;
  uint32_t recno = 0;
  ASSERT_TRUE(ix.LastKey(key, recno));
  EXPECT_EQ(key, "c         ");
  EXPECT_EQ(recno, 5u);
  ix.SetToRecord(3);
  EXPECT_EQ(ix.GetCurrentKey(), "ba        ");
  ix.Next();
  EXPECT_EQ(t->RecNo(), 1);
  // In a FOR index a record without an entry puts the cursor where its key would stand.
  TNTXIndex& f = CreateIndex(*t, dir.File("f.ntx"), "NAME", "ID > 2");
  t->SetRecNo(2);  // ab, ID 2: no entry
  f.SetToRecord();
  EXPECT_EQ(f.GetCurrentRec(), 3u);  // ba
  EXPECT_TRUE(f.VerifyIndex());
}

TEST(NtxApi, CreateNowBuildsAndActivates) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Rows());
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = t->Indexes.Add();
  ix.SetNTXFileName(dir.File("t.ntx"));
  ix.SetKeyExpresion("NAME");
  ix.SetDesc(true);
  ix.SetCreateNow(true);
  EXPECT_TRUE(ix.Active());
  EXPECT_FALSE(ix.CreateNow());
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{5, 1, 3, 2, 4}));
  // An index whose file no longer matches the table fails VerifyIndex.
  ix.DeleteKey("c         ", 5);
  EXPECT_FALSE(ix.VerifyIndex());
}

}  // namespace
