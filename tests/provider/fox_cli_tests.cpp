// varnel-cli fox: one command text per run, rows or records affected, errors on stderr.
#include <gtest/gtest.h>

#include "tests/engine/engine_test_support.h"
#include "tests/support/cli_runner.h"

namespace {

// Runs the command-line program once per command over a temporary folder, so what one command
// leaves on disk is what the next one reads. A small helper puts the folder and command into the
// arguments, then checks look at exit status, output and error text. The order matters: the sum
// and the row counts rest on the two earlier inserts.
TEST(FoxCli, RunsCommandsOverAFolder) {
  TTempDir dir;
  auto fox = [&](const std::string& command, const char* format = nullptr) {
    std::vector<std::string> args = {"fox", "--dir", dir.Path(), command};
    if (format) args.push_back(format);
    return Cli(dir, args);
  };
  TRun r = fox("CREATE TABLE t (NAME C(8), QTY N(4,0) NOT NULL, NOTE M)", "--json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"rows_affected\": 0}\n");
  r = fox("INSERT INTO t VALUES ('Ann', 3, 'a \"quoted\" note')", "--json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"rows_affected\": 1}\n");
  ASSERT_EQ(fox("INSERT INTO t (NAME, QTY) VALUES ('Bob', 12)").status, 0);

  r = fox("SELECT RECNO() AS rn, NAME, NOTE FROM t WHERE QTY > 1 ORDER BY rn DESC", "--json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"fields\": [\"rn\", \"NAME\", \"NOTE\"],\n\"rows\": [\n"
            "[2, \"Bob\", null],\n[1, \"Ann\", \"a \\\"quoted\\\" note\"]\n]}\n");
  // The two inserted quantities, 3 and 12, add up to 15.
  r = fox("SELECT SUM(QTY) AS sum FROM t", "--csv");
  EXPECT_EQ(r.out, "sum\n15\n");
  r = fox("UPDATE t SET QTY = QTY * 2");
  EXPECT_EQ(r.out, "2 rows affected\n");

  r = fox("SELECT * FROM t INTO TABLE copy ORDER BY NAME DESC");
  EXPECT_EQ(r.out, "2 rows affected\n");
  EXPECT_TRUE(std::filesystem::exists(dir.File("copy.dbf")));

  r = fox("SELECT * FROM missing");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing.dbf\" does not exist"), std::string::npos) << r.err;
  r = fox("DELETE t");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Syntax error at \"t\""), std::string::npos) << r.err;
  // Called without the helper, so no folder is given: status 2, where a command that fails gives
  // 1.
  r = Cli(dir, {"fox", "SELECT * FROM t"});
  EXPECT_EQ(r.status, 2);
}

}  // namespace
