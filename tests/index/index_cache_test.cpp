// The page cache of an index: buffers of PagesPerBuffer pages, the buffer limit worked out
// for lbtAuto, least recently used buffers taken over (use stamps across the counter's
// wrap), busy buffers kept, and the indexes staying sound under the smallest limits.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/index/index_support.h"

namespace {

// The step 7919 is prime, so for an n below it the names are a permutation of n0 to n(n-1):
// distinct, but not in key order by record. With n = 3000, record 2 (i = 1) gets 7919 % 3000, the
// name n1919.
std::string ManyNames(const std::string& path, int n) {
  std::vector<std::pair<std::string, int>> rows;
  for (int i = 0; i < n; ++i) rows.push_back({"n" + std::to_string(i * 7919 % n), i});
  return NameIdTable(path, rows);
}

TEST(NtxCache, AutoLimitFollowsTheRecordCountAndBoundsTheCache) {
  TTempDir dir;
  ManyNames(dir.File("t.dbf"), 3000);
  auto t = OpenTable(dir.File("t.dbf"));
  CreateIndex(*t, dir.File("t.ntx"), "NAME");
  t->Indexes.Clear();
  TNTXIndex& ix = OpenIndex(*t, dir.File("t.ntx"));
  // Half page 25: 3 * round(log(103000) / log(26)) = 3 * round(3.54).
  EXPECT_EQ(ix.Header().half_page, 25);
  // The logarithm's base is the half page plus one, and 103000 is the 3000 records plus 100000.
  // 3.54 rounds to 4, and 3 * 4 gives 12 buffers.
  EXPECT_EQ(ix.LimitPages.LimitBuffers, 12);
  EXPECT_EQ(ix.Pages().LimitBuffers(), 12);
  EXPECT_EQ(ix.Pages().PagesPerBuffer(), 4);
  const TNtxCheckResult r = NtxCheckTree(ix);
  // The tree must have more pages than the 48 that 12 buffers of 4 can hold, or the size check
  // below would pass without the limit ever being reached.
  EXPECT_GT(r.pages, 12u * 4u);
  EXPECT_LE(ix.Pages().Size(), 12u);
  EXPECT_EQ(NtxCheckIndex(*t, ix), "");
}

TEST(NtxCache, UnlimitedKeepsEveryPage) {
  TTempDir dir;
  ManyNames(dir.File("t.dbf"), 3000);
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = t->Indexes.Add();
  ix.SetNTXFileName(dir.File("t.ntx"));
  ix.SetKeyExpresion("NAME");
  ix.LimitPages.LimitPagesType = lbtUnlimited;
  // With one page to a buffer, Size() can be compared directly with the page count of the tree
  // check.
  ix.LimitPages.PagesPerBuffer = 1;
  ix.CreateIndex(false);
  const TNtxCheckResult r = NtxCheckTree(ix);
  EXPECT_EQ(ix.Pages().Size(), r.pages);
}

// Appends, edits and deletions through a cache of two one-page buffers (every step takes
// buffers over) and through one of three eight-page buffers.
TEST(NtxCache, IndexesStaySoundUnderTheSmallestLimits) {
  for (const auto& [buffers, per_buffer] : {std::pair{2, 1}, std::pair{3, 8}}) {
    SCOPED_TRACE(std::to_string(buffers) + " x " + std::to_string(per_buffer));
    TTempDir dir;
    ManyNames(dir.File("t.dbf"), 400);
    auto t = OpenTable(dir.File("t.dbf"));
    TNTXIndex& ix = t->Indexes.Add();
    ix.SetNTXFileName(dir.File("t.ntx"));
    // The key is over 100 bytes long, so a 1024-byte page holds few items and 400 records already
    // need many more pages than the cache may keep.
    ix.SetKeyExpresion("STR(ID)+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME");
    ix.LimitPages = {lbtLimited, buffers, per_buffer};
    ix.CreateIndex(true);
    std::mt19937 rng(5);
    for (int op = 0; op < 600; ++op) {
      const int count = t->RecordCount();
      if (op % 3 == 0) {
        t->Append();
        t->FieldByName("NAME")->SetAsString("a" + std::to_string(rng() % 50));
        t->FieldByName("ID")->SetAsInteger(static_cast<int>(rng() % 500));
        t->Post();
      } else {
        // A new ID usually changes the front of the key, so the edit removes the old entry and
        // inserts one elsewhere in the tree.
        t->SetRecNo(static_cast<int>(1 + rng() % static_cast<unsigned>(count)));
        t->Edit();
        t->FieldByName("ID")->SetAsInteger(static_cast<int>(rng() % 500));
        t->Post();
      }
      ASSERT_LE(ix.Pages().Size(), static_cast<size_t>(buffers));
    }
    EXPECT_EQ(NtxCheckIndex(*t, ix), "");
    const std::vector<uint32_t> walk = WalkRecnos(ix);
    EXPECT_EQ(DatasetOrder(*t), walk);
    // After closing and reopening, the check works on what reached the file; a changed page lost
    // when its buffer was taken over would show here.
    t->Close();
    t->Open();
    EXPECT_EQ(NtxCheckIndex(*t, t->Indexes[0]), "");
  }
}

TEST(NtxCache, TakesOverTheLeastRecentlyUsedBufferAcrossTheCounterWrap) {
  TTempDir dir;
  ManyNames(dir.File("t.dbf"), 3000);
  auto t = OpenTable(dir.File("t.dbf"));
  CreateIndex(*t, dir.File("t.ntx"), "NAME");
  t->Indexes.Clear();
  TNTXIndex& again = t->Indexes.Add();
  again.SetNTXFileName(dir.File("t.ntx"));
  again.LimitPages = {lbtLimited, 2, 1};
  again.Open();
  TNTXBuffers& cache = again.Pages();
  cache.SetUseCounter(0xFFFFFFFDu);
  cache.Get(1024);  // stamp 0xFFFFFFFE
  cache.Get(2048);  // the counter wraps: 1024 gets 5, 2048 gets 6
  EXPECT_EQ(cache.UseCounter(), 6u);
  // If 1024 had kept its stamp 0xFFFFFFFE across the wrap, it would look newer than 2048 and the
  // wrong buffer would go.
  cache.Get(3072);  // takes over 1024's buffer
  EXPECT_FALSE(cache.Holds(1024));
  EXPECT_TRUE(cache.Holds(2048));
  EXPECT_TRUE(cache.Holds(3072));
  // This hit renews the stamp of 2048; without it 2048 would be the older buffer and Get(4096)
  // would take it over.
  cache.Get(2048);
  cache.Get(4096);  // now 3072 is the older one
  EXPECT_TRUE(cache.Holds(2048));
  EXPECT_FALSE(cache.Holds(3072));
}

TEST(NtxCache, BusyBuffersAreNotTakenOver) {
  TTempDir dir;
  ManyNames(dir.File("t.dbf"), 3000);
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = t->Indexes.Add();
  ix.SetNTXFileName(dir.File("t.ntx"));
  ix.SetKeyExpresion("NAME");
  ix.LimitPages = {lbtLimited, 2, 1};
  ix.CreateIndex(false);
  TNTXBuffers& cache = ix.Pages();
  {
    // The two pins hold both allowed buffers, so a third page has nowhere to go. They end with the
    // block, before the next Get.
    TNTXBuffers::TPin a(cache, 1024);
    TNTXBuffers::TPin b(cache, 2048);
    try {
      cache.Get(3072);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(),
                "TNTXBuffers.GetNTXBuffer: There is no enough free NTX page buffers! Increase "
                "LimitPages property.");
    }
  }
  cache.Get(3072);
  EXPECT_TRUE(cache.Holds(3072));
}

}  // namespace
