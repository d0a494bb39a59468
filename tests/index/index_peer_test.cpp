// Interoperability: an independent NTX reader (the XBase Perl module of libdbd-xbase-perl)
// walks our files, after a build and after many single insertions and deletions, and
// finds the same order. Skipped when the module is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>

#include "tests/index/index_support.h"

namespace {

bool PeerAvailable() {
  return std::system("/usr/bin/perl -MXBase::Index -e1 2>/dev/null") == 0;
}

std::vector<uint32_t> PeerOrder(const TTempDir& dir, const std::string& table,
                                const std::string& ntx) {
  const std::string script = dir.File("read.pl");
  WriteFile(script,
            "use XBase; use XBase::Index;\n"
            "my $t = XBase->new($ARGV[0]) or die XBase->errstr;\n"
            "my $i = XBase::Index->new($ARGV[1], dbf => $t) or die XBase::Index->errstr;\n"
            "$i->prepare_select;\n"
            "while (my ($key, $val) = $i->fetch) { print \"$val\\n\"; }\n");
  const std::string out = dir.File("peer.txt");
  const std::string cmd =
      "/usr/bin/perl '" + script + "' '" + table + "' '" + ntx + "' > '" + out + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::vector<uint32_t> order;
  std::istringstream in(ReadFile(out));
  for (uint32_t r; in >> r;) order.push_back(r);
  return order;
}

TEST(NtxPeer, IndependentReaderFindsTheSameOrder) {
  if (!PeerAvailable()) GTEST_SKIP() << "XBase::Index (libdbd-xbase-perl) is not installed";
  TTempDir dir;
  TDbfBuilder b(xBaseIII);
  b.Field("NAME", 'C', 10).Field("ID", 'N', 5);
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; ++i)
    b.Values(
        {"n" + std::to_string(rng() % 700), std::to_string(static_cast<int>(rng() % 900) - 450)});
  const std::string table = b.WriteTo(dir.File("t.dbf"));
  auto t = OpenTable(table);
  CreateIndex(*t, dir.File("name.ntx"), "NAME");
  CreateIndex(*t, dir.File("id.ntx"), "ID", "", false, true);
  t->Close();
  t->Open();
  // The table reopens its indexes itself.
  for (int i = 0; i < 2; ++i) {
    TNTXIndex& ix = t->Indexes[i];
    EXPECT_EQ(PeerOrder(dir, table, ix.NTXFileName()), WalkRecnos(ix)) << i << " after the build";
  }
  // Single insertions and key changes: split pages, half-full pages, freed pages.
  for (int i = 0; i < 1500; ++i) {
    if (i % 3 == 0) {
      t->Append();
    } else {
      t->SetRecNo(static_cast<int>(1 + rng() % static_cast<unsigned>(t->RecordCount())));
      t->Edit();
    }
    t->FieldByName("NAME")->SetAsString("m" + std::to_string(rng() % 700));
    t->FieldByName("ID")->SetAsInteger(static_cast<int>(rng() % 900) - 450);
    t->Post();
  }
  t->Close();
  t->Open();
  for (int i = 0; i < 2; ++i) {
    TNTXIndex& ix = t->Indexes[i];
    EXPECT_EQ(NtxCheckIndex(*t, ix), "");
    EXPECT_EQ(PeerOrder(dir, table, ix.NTXFileName()), WalkRecnos(ix)) << i << " after updates";
  }
}

}  // namespace
