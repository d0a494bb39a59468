// The exports of varnel-cli read by their real consumers: xmllint, Python's csv module,
// sqlite3 and a throwaway PostgreSQL server.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "tests/export/export_test_support.h"
#include "tests/support/cli_runner.h"
#include "tests/support/shell.h"

namespace {

// Takes a full path and does not search PATH, so callers must name the place where the tool is
// installed.
bool Have(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

// Each test gets its own temporary folder with a fresh GOODS table, so exported files can't leak
// from one test into another.
class ExportConsumers : public ::testing::Test {
 protected:
  void SetUp() override { table = MakeGoods(dir); }
  // Puts the command and the table before the caller's options; the result holds the exit status
  // and both output streams.
  TRun Export(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"export", table};
    args.insert(args.end(), extra.begin(), extra.end());
    return Cli(dir, args);
  }
  TTempDir dir;
  std::string table;
};

TEST_F(ExportConsumers, XmlAndHtmlParse) {
  if (!Have("/usr/bin/xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  // No output name is given, so these files land beside the table as GOODS.xml and GOODS.htm,
  // where the checks below look for them.
  for (const char* format : {"xml", "htm"}) {
    const TRun r = Export({"--format", format});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = dir.File(std::string("GOODS.") + format);
    int status = -1;
    // The HTML export is not well-formed XML in general, so xmllint needs its HTML parser for it.
    const std::string html = std::string(format) == "htm" ? "--html " : "";
    const std::string out =
        Shell("/usr/bin/xmllint --noout " + html + ShellQuote(file) + " 2>&1", status);
    EXPECT_EQ(status, 0) << format << ": " << out;
    // Messages on the error stream are merged into the output, so a mere warning fails the test
    // even if the exit status is 0.
    EXPECT_EQ(out, "") << format;
  }
  // The values come back through an XML parser as they were.
  int status = -1;
  // A parser turns a raw tab or line break inside an attribute into a blank. Getting them back
  // proves they were written as character references. The last newline is added by xmllint.
  const std::string title = Shell("/usr/bin/xmllint --xpath 'string(//ROW[@ID=\"4\"]/@TITLE)' " +
                                      ShellQuote(dir.File("GOODS.xml")),
                                  status);
  EXPECT_EQ(title, "<b>&\xC3\x9C\t\\ {x}\n");
  const std::string notes = Shell("/usr/bin/xmllint --xpath 'string(//ROW[@ID=\"1\"]/@NOTES)' " +
                                      ShellQuote(dir.File("GOODS.xml")),
                                  status);
  EXPECT_EQ(notes, "first; \"quoted\"\r\nsecond line\n");
  // GOODS has four records; the one marked for deletion is not exported.
  EXPECT_EQ(
      Shell("/usr/bin/xmllint --xpath 'count(//ROW)' " + ShellQuote(dir.File("GOODS.xml")), status),
      "3\n");
}

TEST_F(ExportConsumers, CsvReadsBackWithPythonsCsvModule) {
  const TRun r = Export({"--format", "csv", "-o", dir.File("g.csv")});
  ASSERT_EQ(r.status, 0) << r.err;
  int status = -1;
  // newline="" stops Python from translating the CR LF inside the quoted memo cell. json.dumps
  // prints control and non-ASCII characters as escapes, so the comparison doesn't depend on the
  // terminal encoding.
  const std::string out = Shell(
      "/usr/bin/python3 -c 'import csv,sys,json; "
      "print(json.dumps(list(csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\"), "
      "delimiter=\";\"))))' " +
          ShellQuote(dir.File("g.csv")),
      status);
  ASSERT_EQ(status, 0) << out;
  // CSV has no NULL: missing numbers, dates, logicals and memos all come back as empty strings.
  EXPECT_EQ(out,
            "[[\"ID\", \"TITLE\", \"PRICE\", \"SOLD\", \"OK\", \"NOTES\"], "
            "[\"1\", \"Rock'n'roll\", \"12.50\", \"2010-11-05\", \"T\", "
            "\"first; \\\"quoted\\\"\\r\\nsecond line\"], "
            "[\"2\", \"plain\", \"\", \"\", \"F\", \"\"], "
            "[\"4\", \"<b>&\\u00dc\\t\\\\ {x}\", \"-0.25\", \"\", \"\", \"bell\\u0007\"]]\n");
}

TEST_F(ExportConsumers, SqlScriptWithDdlLoadsIntoSqlite) {
  if (!Have("/usr/bin/sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
  const TRun r = Export({"--format", "sql", "--ddl", "-o", dir.File("g.sql")});
  ASSERT_EQ(r.status, 0) << r.err;
  int status = -1;
  // The query runs only if the script loaded, since the two commands are joined by &&.
  const std::string out = Shell(
      "/usr/bin/sqlite3 " + ShellQuote(dir.File("g.db")) + " < " + ShellQuote(dir.File("g.sql")) +
          " && /usr/bin/sqlite3 -separator '|' " + ShellQuote(dir.File("g.db")) +
          " 'SELECT ID, TITLE, PRICE, SOLD, OK, NOTES IS NULL FROM GOODS ORDER BY ID' 2>&1",
      status);
  EXPECT_EQ(status, 0) << out;
  // SQLite keeps PRICE as a number, so 12.50 prints as 12.5, and TRUE and FALSE print as 1 and 0.
  // The last column is 1 in every row because the SQL script writes memo fields as NULL.
  EXPECT_EQ(out,
            "1|Rock'n'roll|12.5|2010-11-05|1|1\n"
            "2|plain|||0|1\n"
            "4|<b>&\xC3\x9C\t\\ {x}|-0.25|||1\n");
}

// A PostgreSQL server of its own in a temporary folder, run as an unprivileged user when
// the tests run as root (the server refuses root).
class TPostgres {
 public:
  static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";
  // Returns false with the reason in why if a program is absent or the server can't be brought up;
  // the test then skips instead of failing.
  bool Start(const TTempDir& dir, std::string& why) {
    if (!Have(std::string(kBin) + "/initdb") || !Have("/usr/bin/psql")) {
      why = "PostgreSQL 15 (Debian package postgresql) is not installed";
      return false;
    }
    root_ = dir.File("pg");
    std::filesystem::create_directory(root_);
    if (geteuid() == 0) {
      const passwd* pw = getpwnam("nobody");
      // The unprivileged user must own the folder that initdb fills and be able to pass through
      // the temporary folder above it.
      if (!pw || chown(root_.c_str(), pw->pw_uid, pw->pw_gid) != 0 ||
          chmod(dir.Path().c_str(), 0755) != 0) {
        why = "no unprivileged user to run the server";
        return false;
      }
      as_ = "/usr/sbin/runuser -u nobody -- ";
    }
    // The port lies between 20000 and 39999, for example 25678 for process 45678. With
    // listen_addresses empty there is no TCP listener; the number only names the socket file in
    // root_.
    port_ = std::to_string(20000 + getpid() % 20000);
    int status = -1;
    // -w makes pg_ctl wait until the server accepts connections, so the first Psql call needs no
    // retry loop.
    const std::string log =
        Shell(as_ + kBin + "/initdb -A trust -U postgres -E UTF8 --no-sync -D " + root_ +
                  "/data 2>&1 && " + as_ + kBin + "/pg_ctl -w -D " + root_ + "/data -l " + root_ +
                  "/log -o \"-k " + root_ + " -p " + port_ + " -c listen_addresses=''\" start 2>&1",
              status);
    started_ = status == 0;
    if (!started_) why = "the server did not start: " + log;
    return started_;
  }
  // Stops only a server that Start brought up. Waiting matters because the data lies in the
  // fixture's folder, which outlives this object but is removed soon after; immediate mode skips
  // the orderly shutdown that throwaway data doesn't need.
  ~TPostgres() {
    if (!started_) return;
    int status = -1;
    Shell(as_ + kBin + "/pg_ctl -w -m immediate -D " + root_ + "/data stop 2>&1", status);
  }
  // psql with the script file on standard input; the output of the command options.
  std::string Psql(const std::string& options, int& status) {
    // Without ON_ERROR_STOP psql would run on past a failing statement and still exit with 0. -X
    // ignores a personal psqlrc, and a host that begins with a slash is taken as the socket
    // folder.
    return Shell("/usr/bin/psql -X -q -v ON_ERROR_STOP=1 -h " + root_ + " -p " + port_ +
                     " -U postgres -d postgres " + options + " 2>&1",
                 status);
  }

 private:
  std::string root_, port_, as_;
  bool started_ = false;
};

TEST_F(ExportConsumers, SqlScriptAndLoadScriptLoadIntoPostgres) {
  TPostgres pg;
  std::string why;
  if (!pg.Start(dir, why)) GTEST_SKIP() << why;
  ASSERT_EQ(Export({"--format", "sql", "--ddl", "-o", dir.File("g.sql")}).status, 0);
  ASSERT_EQ(Export({"--format", "pgcopy", "-o", dir.File("g.pgsql")}).status, 0);
  chmod(dir.File("g.sql").c_str(), 0644);
  int status = -1;
  std::string out = pg.Psql("-f " + ShellQuote(dir.File("g.sql")), status);
  ASSERT_EQ(status, 0) << out;
  const std::string select =
      "-A -t -c \"SELECT ID, TITLE, PRICE, SOLD, OK, NOTES IS NULL FROM %s ORDER BY ID\"";
  char cmd[256];
  // The script creates GOODS without quotes, which PostgreSQL folds to lower case, so the table is
  // found as goods.
  std::snprintf(cmd, sizeof cmd, select.c_str(), "goods");
  out = pg.Psql(cmd, status);
  EXPECT_EQ(status, 0) << out;
  // Unlike SQLite, NUMERIC(8,2) keeps its two decimals, and logicals print as t and f.
  EXPECT_EQ(out,
            "1|Rock'n'roll|12.50|2010-11-05|t|t\n"
            "2|plain|||f|t\n"
            "4|<b>&\xC3\x9C\t\\ {x}|-0.25|||t\n");
  // The load script makes the same table again under its own name, memo text included.
  out = pg.Psql("-c 'ALTER TABLE goods RENAME TO goods_sql' -f " + ShellQuote(dir.File("g.pgsql")),
                status);
  ASSERT_EQ(status, 0) << out;
  out = pg.Psql("-A -t -c \"SELECT ID, TITLE, PRICE, SOLD, OK, NOTES FROM goods ORDER BY ID\"",
                status);
  EXPECT_EQ(status, 0) << out;
  // In contrast to the SQL script, the memo text arrives here, with its CR LF and the bell
  // character intact. NULL and empty text look alike in this output.
  EXPECT_EQ(out,
            "1|Rock'n'roll|12.50|2010-11-05|t|first; \"quoted\"\r\nsecond line\n"
            "2|plain|||f|\n"
            "4|<b>&\xC3\x9C\t\\ {x}|-0.25|||bell\x07\n");
}

TEST_F(ExportConsumers, CommandLineHabits) {
  // The exit statuses have fixed meanings: 2 for a command line that makes no sense, 1 for a
  // request that is understood but fails, 0 for success, help included.
  TRun r = Cli(dir, {});
  EXPECT_EQ(r.status, 2);
  r = Cli(dir, {"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* command :
       {"info", "dump", "create", "pack", "zap", "index", "sql", "fox", "export"})
    EXPECT_NE(r.out.find(std::string("  ") + command + " "), std::string::npos) << command;
  r = Cli(dir, {"export", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("pgcopy"), std::string::npos);
  r = Export({"--format", "csv", "-o", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  // With "-" as the target the data goes to standard output, and no file may appear beside the
  // table.
  EXPECT_EQ(r.out.substr(0, 8), "\"ID\";\"TI");
  EXPECT_FALSE(FileExists(dir.File("GOODS.csv")));
  r = Export({"--format", "sql"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(FileExists(dir.File("GOODS.sql"))) << "beside the table by default";
  r = Export({"--format", "doc"});
  EXPECT_EQ(r.status, 2);
  // The table definition belongs to SQL output, so asking for it with CSV is a usage error.
  r = Export({"--format", "csv", "--ddl"});
  EXPECT_EQ(r.status, 2);
  // The options are well formed here; the filter expression is incomplete, which counts as a
  // failure of the run and gives 1.
  r = Export({"--format", "csv", "--filter", "ID >"});
  EXPECT_EQ(r.status, 1);
  // The table and its memo file are never the export's target.
  const std::string before = ReadBytes(table), memo_before = ReadBytes(dir.File("GOODS.dbt"));
  for (const char* target : {"GOODS.dbf", "GOODS.dbt"}) {
    r = Export({"--format", "csv", "-o", dir.File(target)});
    EXPECT_EQ(r.status, 1) << target;
  }
  // The refusal has to come before the target is opened for writing, otherwise the table would
  // already be truncated when the command gives up.
  EXPECT_TRUE(SameBytes(ReadBytes(table), before));
  EXPECT_TRUE(SameBytes(ReadBytes(dir.File("GOODS.dbt")), memo_before));
  r = Cli(dir, {"export", dir.File("missing.dbf"), "--format", "csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

}  // namespace
