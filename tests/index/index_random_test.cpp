// Thousands of random appends, key-changing edits and deletions with two open indexes
// (one with pages of six items, so splits and merges happen all the time); after every
// batch each index walk (the checker's and the page walk of the grid) must equal the sorted
// keys of the table and obey the tree rules. Both deletion styles run the same sequence.
#include <gtest/gtest.h>

#include <random>

#include "engine/ntx_walk.h"
#include "tests/index/index_support.h"

namespace {

class NtxRandom : public ::testing::TestWithParam<TDeleteKeyStyle> {};

INSTANTIATE_TEST_SUITE_P(Styles, NtxRandom, ::testing::Values(dksClipper, dksApolloHalcyon),
                         [](const auto& info) {
                           return std::string(info.param == dksClipper ? "Clipper"
                                                                       : "ApolloHalcyon");
                         });

TEST_P(NtxRandom, IndexesFollowAppendsEditsAndDeletes) {
  TTempDir dir;
  TDbfBuilder b(xBaseIII);
  b.Field("NAME", 'C', 10).Field("ID", 'N', 5);
  b.WriteTo(dir.File("t.dbf"));
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& by_name = CreateIndex(*t, dir.File("name.ntx"), "NAME");
  TNTXIndex& wide = CreateIndex(*t, dir.File("wide.ntx"),
                                "STR(ID)+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME",
                                "ID > 100", false, true);
  ASSERT_EQ(wide.Header().max_item, 6);
  by_name.DeleteKeyStyle = wide.DeleteKeyStyle = GetParam();
  bool underfull = false;
  std::mt19937 rng(20261215);
  auto name = [&] {
    std::string s;
    const int len = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < len; ++i) s += static_cast<char>('a' + rng() % 4);
    return s;
  };
  for (int batch = 0; batch < 25; ++batch) {
    for (int op = 0; op < 160; ++op) {
      const uint32_t count = static_cast<uint32_t>(t->RecordCount());
      const unsigned what = rng() % 10;
      if (count < 20 || what < 4) {
        t->Append();
        t->FieldByName("NAME")->SetAsString(name());
        t->FieldByName("ID")->SetAsInteger(static_cast<int>(rng() % 400));
        t->Post();
      } else if (what < 9) {
        t->SetOrder(static_cast<int>(rng() % 3));
        t->SetRecNo(static_cast<int>(1 + rng() % count));
        t->Edit();
        if (rng() % 2) t->FieldByName("NAME")->SetAsString(name());
        if (rng() % 2) t->FieldByName("ID")->SetAsInteger(static_cast<int>(rng() % 400));
        t->Post();
      } else {
        t->SetRecNo(static_cast<int>(1 + rng() % count));
        t->DeleteRecord();
      }
    }
    ASSERT_EQ(NtxCheckIndex(*t, by_name), "") << "batch " << batch;
    ASSERT_EQ(NtxCheckIndex(*t, wide), "") << "batch " << batch;
    // The page walk that lays out a sorted grid sees the same order, pages in the cache
    // changed and not yet written included.
    for (TNTXIndex* ix : {&by_name, &wide}) {
      std::vector<uint32_t> pages;
      NtxWalkRecNos(*ix, [&](uint32_t r) { return pages.push_back(r), true; });
      ASSERT_EQ(pages, WalkRecnos(*ix)) << "batch " << batch;
    }
    if (GetParam() == dksApolloHalcyon) {
      // The strict rules fail once a page was left below half: nothing rebalanced it.
      wide.DeleteKeyStyle = dksClipper;
      underfull = underfull || NtxCheckTree(wide).fault.find("half") != std::string::npos;
      wide.DeleteKeyStyle = dksApolloHalcyon;
    }
    if (batch % 8 == 7) {
      // The files on disk hold the same trees after a close.
      t->Close();
      t->Open();
      ASSERT_EQ(NtxCheckIndex(*t, by_name), "");
      ASSERT_EQ(NtxCheckIndex(*t, wide), "");
    }
  }
  // Navigation in the wide order matches the walk, both ways.
  t->SetOrder(2);
  const std::vector<uint32_t> walk = WalkRecnos(wide);
  EXPECT_EQ(DatasetOrder(*t), walk);
  EXPECT_EQ(DatasetOrderBack(*t), std::vector<uint32_t>(walk.rbegin(), walk.rend()));
  EXPECT_GT(NtxCheckTree(wide).depth, 3);
  EXPECT_EQ(underfull, GetParam() == dksApolloHalcyon);
}

// Deleting every key one by one empties the tree down to an empty root and reuses pages
// through the free list.
TEST_P(NtxRandom, DeletingAllKeysLeavesAnEmptyConsistentTree) {
  TTempDir dir;
  TDbfBuilder b(xBaseIII);
  b.Field("NAME", 'C', 10).Field("ID", 'N', 5);
  for (int i = 0; i < 300; ++i) b.Values({"n" + std::to_string(i * 7919 % 300), std::to_string(i)});
  b.WriteTo(dir.File("t.dbf"));
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = CreateIndex(*t, dir.File("t.ntx"),
                              "STR(ID)+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME");
  ix.DeleteKeyStyle = GetParam();
  const uint32_t pages = NtxCheckTree(ix).pages;
  std::vector<TNtxEntry> entries = NtxCheckTree(ix).entries;
  std::mt19937 rng(7);
  std::shuffle(entries.begin(), entries.end(), rng);
  for (size_t i = 0; i < entries.size(); ++i) {
    ix.DeleteKey(entries[i].key, entries[i].recno);
    if (i % 37 == 0) {
      ASSERT_EQ(NtxCheckTree(ix).fault, "") << i;
    }
  }
  const TNtxCheckResult r = NtxCheckTree(ix);
  EXPECT_EQ(r.fault, "");
  EXPECT_TRUE(r.entries.empty());
  EXPECT_GT(r.free_pages, 0u);
  // Pruning frees every page but the root once nothing is left.
  if (GetParam() == dksApolloHalcyon) {
    EXPECT_EQ(r.free_pages + 1, pages);
  }
  const uint64_t end = ix.Pages().FileEnd();
  for (const auto& e : entries) ix.AddKey(e.key, e.recno);
  EXPECT_EQ(NtxCheckIndex(*t, ix), "");
  // Single insertions need more pages than the build; the freed ones were taken first.
  EXPECT_EQ(NtxCheckTree(ix).free_pages, 0u);
  EXPECT_GT(ix.Pages().FileEnd(), end);
}

}  // namespace
