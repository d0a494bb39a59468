// The dataset's index definitions: bags found or added by name, the listed indexes opened
// (and created with a new table), failures at open leaving the dataset closed.
#include <gtest/gtest.h>

#include "tests/index/index_support.h"

namespace {

TEST(NtxDefs, ListedBagsAreOpenedWithTheTable) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"pear", 1}, {"apple", 2}, {"fig", 3}});
  {
    auto t = OpenTable(dir.File("t.dbf"));
    CreateIndex(*t, dir.File("names.ntx"), "NAME");
    // The index added its bag, named after the file.
    ASSERT_EQ(t->DBFIndexDefs.Count(), 1);
    EXPECT_EQ(t->DBFIndexDefs[0].Name, "names");
    ASSERT_EQ(t->DBFIndexDefs[0].Orders.size(), 1u);
    EXPECT_EQ(t->DBFIndexDefs[0].Orders[0].Name, "names");
    EXPECT_EQ(t->DBFIndexDefs[0].Orders[0].KeyExpresion, "NAME");
  }
  TNtxTable t;
  t.DBFFileName = dir.File("t.dbf");
  t.AccessMode = TAccessMode(18);
  TNTXBag& bag = t.DBFIndexDefs.Add();
  bag.IndexFileName = dir.File("names.ntx");
  bag.Orders.emplace_back();
  bag.Orders[0].Name = "NAMES";
  bag.Orders[0].LimitPages = {lbtLimited, 3, 2};
  t.IndexName = "names";
  t.Open();
  ASSERT_EQ(t.Indexes.Count(), 1);
  TNTXIndex& ix = t.Indexes[0];
  EXPECT_TRUE(ix.IsOpen());
  EXPECT_TRUE(ix.Active());
  EXPECT_EQ(ix.Pages().LimitBuffers(), 3);
  EXPECT_EQ(ix.Pages().PagesPerBuffer(), 2);
  EXPECT_EQ(DatasetOrder(t), (std::vector<uint32_t>{2, 3, 1}));
  t.Append();
  t.FieldByName("NAME")->SetAsString("banana");
  t.Post();
  EXPECT_EQ(NtxCheckIndex(t, ix), "");
  // Reopening finds the index in the list and adds no second one.
  t.Close();
  t.Open();
  EXPECT_EQ(t.Indexes.Count(), 1);
  EXPECT_EQ(t.DBFIndexDefs.Count(), 1);
}

TEST(NtxDefs, AnIndexFindsItsBagByNameIgnoringCase) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"pear", 1}});
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXBag& bag = t->DBFIndexDefs.Add();
  bag.Name = "Sorts";
  TNTXIndex& a = t->Indexes.Add();
  a.SetNTXFileName(dir.File("a.ntx"));
  a.BagName = "SORTS";
  a.SetKeyExpresion("NAME");
  a.CreateIndex(false);
  EXPECT_EQ(t->DBFIndexDefs.Count(), 1);
  ASSERT_EQ(bag.Orders.size(), 1u);
  EXPECT_EQ(bag.Orders[0].Name, "a");
  // Without a bag name the file name is the bag's name: a new bag.
  CreateIndex(*t, dir.File("b.ntx"), "ID");
  ASSERT_EQ(t->DBFIndexDefs.Count(), 2);
  EXPECT_EQ(t->DBFIndexDefs[1].EffectiveName(), "b");
  EXPECT_EQ(t->DBFIndexDefs.Find("B"), &t->DBFIndexDefs[1]);
  // Clearing the list drops the bags the indexes added, not those of the program.
  t->Indexes.Clear();
  ASSERT_EQ(t->DBFIndexDefs.Count(), 1);
  EXPECT_EQ(t->DBFIndexDefs[0].Name, "Sorts");
}

TEST(NtxDefs, ABagThatCannotBeOpenedLeavesTheDatasetClosed) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"pear", 1}});
  TNtxTable t;
  t.DBFFileName = dir.File("t.dbf");
  t.AccessMode = TAccessMode(18);
  t.DBFIndexDefs.Add().IndexFileName = dir.File("missing.ntx");
  EXPECT_EQ(ErrorOf([&] { t.Open(); }),
            "TNTXBag.Open: Open error \"" + dir.File("missing.ntx") + "\"");
  EXPECT_FALSE(t.Active());
}

TEST(NtxDefs, CreateTableBuildsTheDefinedIndexes) {
  TTempDir dir;
  TNtxTable t;
  t.DBFFileName = dir.File("new.dbf");
  t.SetDbfVersion(xBaseIII);
  TDBFFieldDef& f = t.DBFFieldDefs.Add();
  f.Name = "NAME";
  f.field_type = 'C';
  f.len = 12;
  TNTXBag& bag = t.DBFIndexDefs.Add();
  bag.IndexFileName = dir.File("new.ntx");
  TNTXOrder& order = bag.Orders.emplace_back();
  order.Name = "new";
  order.KeyExpresion = "UPPER(NAME)";
  order.Desc = true;
  t.CreateTable();
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(ReadFile(dir.File("new.ntx")).size(), 2048u);
  t.AccessMode = TAccessMode(18);
  t.Open();
  ASSERT_EQ(t.Indexes.Count(), 1);
  TNTXIndex& ix = t.Indexes[0];
  EXPECT_EQ(ix.Header().key_expr, "UPPER(NAME)");
  EXPECT_EQ(ix.Header().key_size, 12);
  EXPECT_TRUE(ix.Desc());
  for (const char* name : {"b", "C", "a"}) {
    t.Append();
    t.FieldByName("NAME")->SetAsString(name);
    t.Post();
  }
  EXPECT_EQ(WalkRecnos(ix), (std::vector<uint32_t>{2, 1, 3}));
}

}  // namespace
