// varnel-cli index create, dump and check, run as a separate process.
#include <sys/wait.h>

#include <cstdio>

#include "tests/index/index_support.h"
#include "tests/support/cli_runner.h"

namespace {

TEST(NtxCli, CreateDumpAndCheck) {
  TTempDir dir;
  const std::string table =
      NameIdTable(dir.File("t.dbf"), {{"pear", 4}, {"fig", -2}, {"apple", 9}, {"fig", 1}});
  const std::string ntx = dir.File("t.ntx");
  // Record 2 (fig, -2) fails ID > 0 and gets no entry. The other three in descending key order are
  // pear (record 1), fig (record 4) and apple (record 3), with keys padded to the field's 10
  // characters.
  TRun r =
      Cli(dir, {"index", "create", table, "--key", "NAME", "--for", "ID > 0", "--desc", "-o", ntx});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Cli(dir, {"index", "dump", table, ntx, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"descending\": true"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"for\": \"ID > 0\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"entries\": [{\"recno\": 1, \"key\": \"pear      \"}, {\"recno\": 4, "
                       "\"key\": \"fig       \"}, {\"recno\": 3, \"key\": \"apple     \"}]"),
            std::string::npos)
      << r.out;
  r = Cli(dir, {"index", "dump", table, ntx});
  EXPECT_NE(r.out.find("entries: 3\n1\tpear      \n4\tfig       \n"), std::string::npos) << r.out;
  r = Cli(dir, {"index", "check", table, ntx});
  EXPECT_EQ(r.status, 0) << r.err;

  // An index of another table's records is caught by check.
  const std::string other = NameIdTable(dir.File("o.dbf"), {{"pear", 4}, {"fig", 5}});
  // The first entry, pear in record 1, agrees with the other table too. The second does not: the
  // file has record 4, while that table holds only two records and its fig is record 2.
  r = Cli(dir, {"index", "check", other, ntx});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("entry 2 is record 4"), std::string::npos) << r.err;

  // Damaged pages are reported, not crashed on.
  std::string bytes = ReadFile(ntx);
  // Offset 1024 is the first page after the header, and its first byte is the low byte of the item
  // count. A page of these 10-character keys holds at most 50 items (half page 25), so 60 cannot
  // be right.
  bytes[1024] = 60;
  WriteFile(ntx, bytes);
  r = Cli(dir, {"index", "check", table, ntx});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("item count above the page maximum"), std::string::npos) << r.err;
  // A dump cut short by the damage says so in the document, not only in the exit status.
  r = Cli(dir, {"index", "dump", table, ntx, "--json"});
  EXPECT_EQ(r.status, 1);
  // The entries array is closed before the error member, and the last check wants the closing
  // brace, so the output remains one complete JSON object even when the walk stops early.
  EXPECT_NE(r.out.find("], \"error\": \""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("item count above the page maximum"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 3), "\"}\n") << r.out;
}

TEST(NtxCli, DumpShowsKeysInUtf8FromTheTablesCodePage) {
  TTempDir dir;
  TDbfBuilder b(xBaseIII);
  b.CodePage(0xC9).Field("NAME", 'C', 2);  // Windows-1251
  // In Windows-1251 C1 and C0 are the second and first capital letters of the Russian alphabet, so
  // record 2 sorts first. In UTF-8 they become D0 91 and D0 90, each followed by the blank that
  // fills the two-byte field.
  b.Values({"\xC1"}).Values({"\xC0"});
  const std::string table = b.WriteTo(dir.File("t.dbf"));
  ASSERT_EQ(Cli(dir, {"index", "create", table, "--key", "NAME", "-o", dir.File("t.ntx")}).status,
            0);
  const TRun r = Cli(dir, {"index", "dump", table, dir.File("t.ntx"), "--json"});
  EXPECT_NE(r.out.find("[{\"recno\": 2, \"key\": \"\xD0\x90 \"}, {\"recno\": 1, \"key\": "
                       "\"\xD0\x91 \"}]"),
            std::string::npos)
      << r.out;
}

// A file whose keys were deleted in the dksApolloHalcyon style holds pages below half: the
// strict check reports them, the check for that style accepts the file.
TEST(NtxCli, CheckOfAFileChangedByApolloHalcyonDeletions) {
  TTempDir dir;
  std::vector<std::pair<std::string, int>> rows;
  for (int i = 0; i < 200; ++i) rows.push_back({"k" + std::to_string(1000 + i), i});
  const std::string table = NameIdTable(dir.File("t.dbf"), rows);
  const std::string ntx = dir.File("t.ntx");
  {
    // The block closes the table and its index before the separate process opens the same files.
    auto t = OpenTable(table);
    TNTXIndex& ix = CreateIndex(*t, ntx, "NAME");
    // Set after the build, the style affects only the key deletions made by the edits below.
    ix.DeleteKeyStyle = dksApolloHalcyon;
    // Every third record, 67 in all, moves from its k key to a z key at the end of the order,
    // which thins out pages all along the file.
    for (int i = 0; i < 200; i += 3) {
      t->SetRecNo(i + 1);
      t->Edit();
      t->FieldByName("NAME")->SetAsString("z" + std::to_string(i));
      t->Post();
    }
  }
  TRun r = Cli(dir, {"index", "check", table, ntx});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("fewer than half page items"), std::string::npos) << r.err;
  r = Cli(dir, {"index", "check", table, ntx, "--apollo-halcyon"});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(NtxCli, UsageErrorsExitTwo) {
  TTempDir dir;
  const std::string table = NameIdTable(dir.File("t.dbf"), {{"a", 1}});
  // Status 2 is for a wrong command line, as opposed to 1 for a check that fails. The cases are a
  // missing or unknown subcommand, create without -o or without --key, dump without an index file,
  // and an unknown option.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"index"},
           {"index", "rebuild"},
           {"index", "create", table, "--key", "NAME"},
           {"index", "create", table, "-o", dir.File("x.ntx")},
           {"index", "dump", table},
           {"index", "check", table, dir.File("x.ntx"), "--bogus"}})
    EXPECT_EQ(Cli(dir, args).status, 2) << args.size();
}

}  // namespace
