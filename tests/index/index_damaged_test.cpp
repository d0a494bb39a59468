// Damaged index files are refused with an error, at open or at the first page that shows
// the damage, and never crash or loop.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/index/index_support.h"

namespace {

// One way to spoil a good file. at_open tells where it must show: true if Open itself has to
// refuse the file, false if Open succeeds and the fault appears only when pages are read.
struct Damage {
  const char* what;
  std::function<void(std::string&)> apply;
  bool at_open;
};

// Low byte first, as the file stores its numbers: 408 (0x0198) is written as 98 01. The caller
// must leave room for both bytes, since the offset is not checked.
void Put16(std::string& f, size_t at, uint16_t v) {
  f[at] = static_cast<char>(v & 0xFF);
  f[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i));
}
uint32_t Get32(const std::string& f, size_t at) {
  return ntx::GetU32(reinterpret_cast<const uint8_t*>(f.data()) + at);
}
uint16_t Get16(const std::string& f, size_t at) {
  return ntx::GetU16(reinterpret_cast<const uint8_t*>(f.data()) + at);
}
// Offset in the file of the first item of the root page.
size_t RootItem(const std::string& f) {
  // The header holds the root page's offset at byte 4. Two bytes into the page, after the item
  // count, comes the first item's offset within the page: a root at 2048 with 104 there gives
  // 2152. The item begins with its child pointer, which the child cases below overwrite.
  const uint32_t root = Get32(f, 4);
  return root + Get16(f, root + 2);
}

TEST(NtxDamaged, RefusedWithoutCrash) {
  TTempDir dir;
  TDbfBuilder b(xBaseIII);
  b.Field("NAME", 'C', 10).Field("ID", 'N', 5);
  for (int i = 0; i < 400; ++i) b.Values({"n" + std::to_string(i), std::to_string(i)});
  b.WriteTo(dir.File("t.dbf"));
  {
    auto t = OpenTable(dir.File("t.dbf"));
    CreateIndex(*t, dir.File("good.ntx"), "NAME");
  }
  const std::string good = ReadFile(dir.File("good.ntx"));
  // More than a header and three pages means that the root has children, which the cases on child
  // pointers need.
  ASSERT_GT(good.size(), 4096u);
  // Values are picked to break one rule at a time: 1500 and 2050 are not multiples of 1024, 1024 *
  // 1000 is one but lies past the end, 51 is one above the page maximum of 50, and an item at 1020
  // would run over the page's end. The cycle makes the root its own first child.
  const std::vector<Damage> cases = {
      {"signature", [](std::string& f) { Put16(f, 0, 5); }, true},
      {"key size 0", [](std::string& f) { Put16(f, 14, 0); }, true},
      {"key size too large",
       [](std::string& f) {
         // The item size at byte 12 is the key size plus 8, so it is raised along with it; the two
         // still agree and only the key's length is at fault.
         Put16(f, 14, 400);
         Put16(f, 12, 408);
       },
       true},
      {"half page 0", [](std::string& f) { Put16(f, 20, 0); }, true},
      {"root not a page offset", [](std::string& f) { Put32(f, 4, 1500); }, true},
      {"root past the end", [](std::string& f) { Put32(f, 4, 1024 * 1000); }, true},
      {"free list outside", [](std::string& f) { Put32(f, 8, 77); }, true},
      {"short file", [](std::string& f) { f.resize(600); }, true},
      {"count above maximum", [](std::string& f) { Put16(f, Get32(f, 4), 51); }, false},
      {"slot offset outside", [](std::string& f) { Put16(f, Get32(f, 4) + 2, 1020); }, false},
      {"child not a page offset", [](std::string& f) { Put32(f, RootItem(f), 2050); }, false},
      {"child past the end", [](std::string& f) { Put32(f, RootItem(f), 1024 * 5000); }, false},
      {"cycle", [](std::string& f) { Put32(f, RootItem(f), Get32(f, 4)); }, false},
  };
  for (const Damage& d : cases) {
    // Starting from the good bytes again keeps the damages from adding up.
    std::string bad = good;
    d.apply(bad);
    const std::string path = dir.File("bad.ntx");
    WriteFile(path, bad);
    auto t = OpenTable(dir.File("t.dbf"));
    TNTXIndex& ix = t->Indexes.Add();
    ix.SetNTXFileName(path);
    const std::string open_error = ErrorOf([&] { ix.Open(); });
    if (d.at_open) {
      EXPECT_NE(open_error, "") << d.what;
      EXPECT_FALSE(ix.IsOpen()) << d.what;
      continue;
    }
    ASSERT_EQ(open_error, "") << d.what;
    EXPECT_NE(NtxCheckTree(ix).fault, "") << d.what;
    const std::string nav = ErrorOf([&] {
      ix.SetActive(true);
      for (t->First(); !t->Eof(); t->Next()) {
      }
    });
    const std::string seek = ErrorOf([&] { ix.FindKey("n399      ", false, 0, false); });
    // One of the two is enough: the walk meets the whole tree, but the path to n399 need not pass
    // the damaged first child.
    EXPECT_TRUE(nav.find("is damaged") != std::string::npos ||
                seek.find("is damaged") != std::string::npos)
        << d.what << ": " << nav << " / " << seek;
    // Closing may raise as well on such a file; ErrorOf catches that so the next case can run.
    ErrorOf([&] { t->Close(); });
  }
  auto t = OpenTable(dir.File("t.dbf"));
  std::string bad = good;
  Put16(bad, 0, 9);
  WriteFile(dir.File("bad.ntx"), bad);
  TNTXIndex& ix = t->Indexes.Add();
  ix.SetNTXFileName(dir.File("bad.ntx"));
  EXPECT_EQ(ErrorOf([&] { ix.Open(); }),
            "TNTXIndex.Open: File \"" + dir.File("bad.ntx") + "\" is not NTX file");
}

}  // namespace

namespace {

// Random bytes changed anywhere in a four-level file: every operation either works or
// raises an Exception; none crashes or runs away (the sanitizer build checks the rest).
TEST(NtxDamaged, RandomCorruptionNeverCrashes) {
  TTempDir dir;
  TDbfBuilder b(xBaseIII);
  b.Field("NAME", 'C', 10).Field("ID", 'N', 5);
  for (int i = 0; i < 300; ++i)
    b.Values({"n" + std::to_string(i * 7 % 300), std::to_string(i % 50)});
  b.WriteTo(dir.File("t.dbf"));
  // Keys of 105 bytes leave room for only a few items in a page, which is how 300 records reach
  // four levels.
  const std::string key = "STR(ID)+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME";
  {
    auto t = OpenTable(dir.File("t.dbf"));
    CreateIndex(*t, dir.File("good.ntx"), key);
  }
  const std::string good = ReadFile(dir.File("good.ntx"));
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(99);
  int refused = 0;
  for (int round = 0; round < 150; ++round) {
    std::string bad = good;
    const int changes = 1 + static_cast<int>(rng() % 6);
    for (int c = 0; c < changes; ++c) {
      // Mostly the structural bytes: header, counts, offsets and child pointers.
      const size_t page = rng() % (bad.size() / 1024);
      // Two times in three the byte lies in the first 40 of its page, otherwise anywhere in it.
      // Page 0 is the header.
      const size_t at = page * 1024 + (rng() % 3 == 0 ? rng() % 1024 : rng() % 40);
      bad[at] = static_cast<char>(rng() % 4 == 0 ? 0 : rng());
    }
    WriteFile(dir.File("bad.ntx"), bad);
    auto t = OpenTable(dir.File("t.dbf"));
    TNTXIndex& ix = t->Indexes.Add();
    ix.SetNTXFileName(dir.File("bad.ntx"));
    // The first exception ends the round's sequence, so the later steps run only on files that got
    // through the earlier ones. The table is not restored between rounds: changes posted to it can
    // remain, while the index starts from the good bytes.
    const std::string error = ErrorOf([&] {
      ix.Open();
      NtxCheckTree(ix);
      ix.SetActive(true);
      for (t->First(); !t->Eof(); t->Next()) {
      }
      for (t->Last(); !t->Bof(); t->Prior()) {
      }
      ix.FindKey("   17", true, 0, true);
      t->SetRecNo(5);
      t->Edit();
      t->FieldByName("ID")->SetAsInteger(3);
      t->Post();
      t->Append();
      t->FieldByName("NAME")->SetAsString("zz");
      t->Post();
      t->Close();
    });
    refused += !error.empty();
  }
  // Not every round has to fail, as a change may hit an unused byte or write the value already
  // there; this only makes sure that some damage was noticed.
  EXPECT_GT(refused, 0);
}

}  // namespace
