// Handlers of the index events: a key, a FOR result, a comparison and the header values
// supplied by the program, and the interval visits of SubIndex and SubNtx.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "tests/index/index_support.h"

namespace {

std::vector<std::pair<std::string, int>> Rows() {
  return {{"pear", 4}, {"Apple", 7}, {"fig", 2}, {"apple", 1}, {"Date", 8}, {"kiwi", 3}};
}

// The index object with handlers is set up before the build.
TNTXIndex& NewIndex(TNtxTable& t, const std::string& path, const std::string& key) {
  TNTXIndex& ix = t.Indexes.Add();
  ix.SetNTXFileName(path);
  ix.SetKeyExpresion(key);
  return ix;
}

void AppendRow(TNtxTable& t, const std::string& name, int id) {
  t.Append();
  t.FieldByName("NAME")->SetAsString(name);
  t.FieldByName("ID")->SetAsInteger(id);
  t.Post();
}

TEST(NtxEvents, OnEvaluteKeyAndOnCreateIndexSupplyTheKey) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Rows());
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = NewIndex(*t, dir.File("t.ntx"), "");
  // The key: the name reversed, in 12 bytes; no expression at all.
  ix.OnCreateIndex = [](TNTXIndex&, TIndexAttributes& a) {
    EXPECT_EQ(a.key_size, 0);
    a.key_size = 12;
    a.key_dec = 3;
    a.key_expr = "NAME";  // kept in the header; the handler makes the keys
  };
  ix.OnEvaluteKey = [&t](TNTXIndex&, std::string& key) {
    std::string name = t->FieldByName("NAME")->AsString();
    name.erase(name.find_last_not_of(' ') + 1);
    key.assign(name.rbegin(), name.rend());
  };
  ix.CreateIndex(true);
  EXPECT_EQ(ix.Header().key_size, 12);
  EXPECT_EQ(ix.Header().key_dec, 3);
  EXPECT_EQ(ix.Header().key_expr, "NAME");
  // elppA, elppa, etaD, gif, iwik, raep
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{2, 4, 5, 3, 6, 1}));
  AppendRow(*t, "zebra", 9);  // arbez
  t->SetRecNo(3);
  t->Edit();
  t->FieldByName("NAME")->SetAsString("plum");  // mulp
  t->Post();
  EXPECT_EQ(NtxCheckIndex(*t, ix), "");
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{7, 2, 4, 5, 6, 3, 1}));
  EXPECT_TRUE(ix.Seek("iwik", true));
  EXPECT_EQ(t->RecNo(), 6);
}

TEST(NtxEvents, OnEvaluteForDecidesWhichRecordsHaveEntries) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Rows());
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = NewIndex(*t, dir.File("t.ntx"), "NAME");
  int calls = 0;
  ix.OnEvaluteFor = [&](TNTXIndex&, bool& in) {
    ++calls;
    EXPECT_TRUE(in);
    in = t->FieldByName("ID")->AsInteger() % 2 == 0;
  };
  EXPECT_TRUE(ix.IsForIndex());
  ix.CreateIndex(true);
  EXPECT_GE(calls, 6);
  EXPECT_EQ(ix.Header().for_expr, "");
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{5, 3, 1}));  // Date, fig, pear
  AppendRow(*t, "banana", 6);
  AppendRow(*t, "cherry", 5);
  t->SetRecNo(1);
  t->Edit();
  t->FieldByName("ID")->SetAsInteger(11);  // pear leaves the index
  t->Post();
  EXPECT_EQ(NtxCheckIndex(*t, ix), "");
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{5, 7, 3}));
}

// A case-blind comparison in both directions: builds, insertions, deletions, seeks and the
// check all follow it.
TEST(NtxEvents, OnCompareKeysOrdersTheIndex) {
  for (const bool desc : {false, true}) {
    SCOPED_TRACE(desc ? "descending" : "ascending");
    TTempDir dir;
    NameIdTable(dir.File("t.dbf"), Rows());
    auto t = OpenTable(dir.File("t.dbf"));
    TNTXIndex& ix = NewIndex(*t, dir.File("t.ntx"), "NAME");
    ix.SetDesc(desc);
    ix.OnCompareKeys = [](TNTXIndex&, const char* a, const char* b, unsigned len, int& c) {
      c = 0;
      for (unsigned i = 0; i < len && c == 0; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        c = x < y ? -1 : (x > y ? 1 : 0);
      }
    };
    ix.CreateIndex(true);
    std::vector<uint32_t> want{2, 4, 5, 3, 6, 1};  // Apple(2) apple(4) Date fig kiwi pear
    if (desc) want = {1, 6, 3, 5, 2, 4};           // equal keys keep record order
    EXPECT_EQ(DatasetOrder(*t), want);
    EXPECT_EQ(NtxCheckIndex(*t, ix), "");
    const char* names[] = {"APPLE", "dATE", "Fig", "PEAR", "kiwi"};
    for (int i = 0; i < 1500; ++i) AppendRow(*t, names[i % 5], 100 + i);
    t->SetRecNo(2);
    t->Edit();
    t->FieldByName("NAME")->SetAsString("KIWI");
    t->Post();
    EXPECT_EQ(NtxCheckIndex(*t, ix), "");
    EXPECT_TRUE(ix.Seek("KIWI      "));
    EXPECT_EQ(t->RecNo(), 2);  // kiwi(6) and KIWI(2): the smaller record number first
    EXPECT_TRUE(ix.SeekFirst("DA", false, true));
    EXPECT_EQ(t->RecNo(), 5);
    // A unique index keeps one of each case-blind key; runs of 64 KB make the build merge
    // sorted runs, by the same comparison.
    TNTXIndex& u = NewIndex(*t, dir.File("u.ntx"), "NAME");
    u.SetUnique(true);
    u.SetDesc(desc);
    u.OnCompareKeys = ix.OnCompareKeys;
    u.MinSortBufferBytes = 0;
    u.CreateIndex(false, 1);
    EXPECT_EQ(NtxCheckTree(u).entries.size(), 5u);
    EXPECT_EQ(NtxCheckIndex(*t, u), "");
  }
}

TEST(NtxEvents, SubIndexVisitsAnIntervalUntilTheHandlerStops) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), Rows());
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = CreateIndex(*t, dir.File("t.ntx"), "NAME");
  std::vector<std::pair<std::string, uint32_t>> seen;
  int stop_after = 100;
  ix.OnSubIndex = [&](TNTXIndex&, std::string& key, uint32_t recno, int& exit_code) {
    seen.emplace_back(key, recno);
    if (static_cast<int>(seen.size()) == stop_after) exit_code = 1;
  };
  ix.SubIndex("a", "kiwi");  // bytes: Apple, Date < a ... apple, fig, kiwi
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, uint32_t>>{
                      {"apple     ", 4}, {"fig       ", 3}, {"kiwi      ", 6}}));
  seen.clear();
  ix.SubIndex("", "");  // no bounds: all six
  EXPECT_EQ(seen.size(), 6u);
  seen.clear();
  stop_after = 2;
  ix.SubIndex("", "");
  EXPECT_EQ(seen.size(), 2u);
}

TEST(NtxEvents, SubNtxCopiesTheAcceptedEntriesIntoANewFile) {
  TTempDir dir;
  std::vector<std::pair<std::string, int>> rows;
  for (int i = 0; i < 500; ++i) rows.push_back({"k" + std::to_string(1000 + i), i});
  NameIdTable(dir.File("t.dbf"), rows);
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = CreateIndex(*t, dir.File("t.ntx"), "NAME", "", false, true);
  ix.OnSubNtx = [](TNTXIndex&, std::string& key, uint32_t recno, bool& accept) {
    accept = recno % 3 != 0;
    if (recno == 200) key = "z";  // the copy may carry another key
  };
  ix.SubNtx(dir.File("sub.ntx"), "k1400", "k1100");  // descending: from 1400 down to 1100
  TNTXIndex& sub = OpenIndex(*t, dir.File("sub.ntx"));
  EXPECT_TRUE(sub.Desc());
  EXPECT_EQ(sub.Header().key_expr, "NAME");
  const TNtxCheckResult r = NtxCheckTree(sub);
  EXPECT_EQ(r.fault, "");
  std::vector<uint32_t> want;
  for (int id = 400; id >= 100; --id)
    if ((id + 1) % 3 != 0 && id + 1 != 200) want.push_back(static_cast<uint32_t>(id + 1));
  want.insert(want.begin(), 200u);  // "z" sorts first in a descending index
  EXPECT_EQ(WalkRecnos(sub), want);
  EXPECT_EQ(r.entries.front().key, "z         ");
}

}  // namespace
