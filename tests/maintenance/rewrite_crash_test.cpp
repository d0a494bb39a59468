// Every rewrite of a table's files stopped at each file change, the way kill -9 stops it
// (a child process that ends dead before its n-th change) and the way a failing disk stops
// it (that change throws). After one open for writing, the folder must hold exactly the
// files before the rewrite or exactly the files after it: nothing half-done, no temporary
// file left.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/ntx_index.h"
#include "platform/file_change_hook.h"
#include "platform/file_stream.h"
#include "tests/maintenance/maintenance_support.h"

namespace fs = std::filesystem;

namespace {

using TFolder = std::map<std::string, std::string>;  // file name -> bytes

// Two snapshots are equal only when both the file names and the bytes agree, so a leftover
// temporary file counts as a difference just like changed content.
TFolder Snapshot(const std::string& dir) {
  TFolder files;
  for (const auto& e : fs::directory_iterator(dir))
    files[e.path().filename().string()] = ReadBytes(e.path().string());
  return files;
}

// Empties the folder first, so that a temporary file or journal left by the last try cannot affect
// the next one.
void Restore(const std::string& dir, const TFolder& files) {
  for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
  for (const auto& [name, bytes] : files) WriteBytes(dir + "/" + name, bytes);
}

std::string Names(const TFolder& files) {
  std::string out;
  for (const auto& [name, bytes] : files) out += name + "(" + std::to_string(bytes.size()) + ") ";
  return out;
}

// A rewrite and the open that must recover after it, both on the table "t.dbf" of a folder.
struct TRewriteCase {
  std::string name;
  std::function<void(const std::string& dir)> make;
  std::function<void(const std::string& dir)> rewrite;
  std::function<void(const std::string& dir)> reopen;
};

void PrintTo(const TRewriteCase& c, std::ostream* os) {
  *os << c.name;
}

// Reads every field of every record after the open, since a half-replaced pair could open well and
// fail only when a record follows its pointer into the memo.
void OpenForWriting(const std::string& dir) {
  auto t = OpenTable(dir + "/t.dbf");
  for (t->First(); !t->Eof(); t->Next())
    for (int i = 0; i < t->FieldCount(); ++i) (void)t->Fields(i)->Value();
}

void OpenWithIndex(const std::string& dir) {
  auto t = OpenTable(dir + "/t.dbf");
  TNTXIndex& ix = t->Indexes.Add();
  ix.SetNTXFileName(dir + "/t.ntx");
  ix.Open();
}

void MakeMemoTable(const std::string& dir, xBaseVersion dialect) {
  const std::string path = dir + "/t.dbf";
  CreateTableFile(path, dialect, {{"ID", 'N', 4}, {"NAME", 'C', 10}, {"NOTES", 'M'}});
  auto t = OpenTable(path);
  for (int i = 1; i <= 40; ++i) {
    t->Append();
    t->FieldByName("ID")->SetValue(TValue::FromInteger(i));
    // 41 is prime, so the 40 names are all different and come out of order: n37, n33, n29 for the
    // first three. An index on NAME therefore has sorting to do.
    t->FieldByName("NAME")->SetValue(TValue::FromString("n" + std::to_string(i * 37 % 41)));
    // Lengths grow from 113 to 620 bytes and pass 512 at i = 32, so the memo holds both values
    // shorter and values longer than a 512-byte block.
    t->FieldByName("NOTES")->SetValue(TValue::FromString(TextOf(100 + i * 13, 'a' + i % 26)));
    t->Post();
    if (i % 3 == 0) t->Delete();
  }
}

void MakeIndexedTable(const std::string& dir) {
  MakeMemoTable(dir, xBaseIII);
  auto t = OpenTable(dir + "/t.dbf");
  TNTXIndex& ix = t->Indexes.Add();
  ix.SetNTXFileName(dir + "/t.ntx");
  ix.SetKeyExpresion("NAME");
  ix.CreateIndex(false);
}

std::vector<TRewriteCase> Cases() {
  std::vector<TRewriteCase> cases;
  for (xBaseVersion dialect : {xBaseIII, xBaseIV, xVisualFoxPro}) {
    const std::string d = DialectName(dialect);
    // Captures dialect by value: the lambda is kept in the case and runs long after this loop
    // variable is gone.
    auto make = [dialect](const std::string& dir) { MakeMemoTable(dir, dialect); };
    // The temporary returned by OpenTable lives to the end of the statement, so the closing of the
    // table falls within the rewrite, and any file change it makes is a stopping point as well.
    cases.push_back({"zap " + d, make,
                     [](const std::string& dir) { OpenTable(dir + "/t.dbf")->Zap(); },
                     OpenForWriting});
    cases.push_back({"pack " + d, make,
                     [](const std::string& dir) { OpenTable(dir + "/t.dbf")->Pack(true); },
                     OpenForWriting});
    // The new table has other fields than the old one, so an old table beside a new memo, or the
    // reverse, matches neither snapshot.
    cases.push_back({"create over " + d, make,
                     [dialect](const std::string& dir) {
                       CreateTableFile(dir + "/t.dbf", dialect, {{"CODE", 'C', 3}, {"TEXT", 'M'}});
                     },
                     OpenForWriting});
  }
  cases.push_back({"zap without memo",
                   [](const std::string& dir) {
                     CreateTableFile(dir + "/t.dbf", xBaseIII, {{"ID", 'N', 4}});
                     auto t = OpenTable(dir + "/t.dbf");
                     for (int i = 0; i < 30; ++i) AppendRow(*t, {Text("ID", std::to_string(i))});
                   },
                   [](const std::string& dir) { OpenTable(dir + "/t.dbf")->Zap(); },
                   OpenForWriting});
  // Not a rewrite, but held to the same rule: stopped between the record and the count in the
  // header, the table must reopen with five records or with six.
  cases.push_back({"append",
                   [](const std::string& dir) {
                     CreateTableFile(dir + "/t.dbf", xBaseIII, {{"ID", 'N', 4}, {"NAME", 'C', 8}});
                     auto t = OpenTable(dir + "/t.dbf");
                     for (int i = 0; i < 5; ++i) AppendRow(*t, {Text("ID", std::to_string(i))});
                   },
                   [](const std::string& dir) {
                     auto t = OpenTable(dir + "/t.dbf");
                     AppendRow(*t, {Text("ID", "77"), Text("NAME", "appended")});
                   },
                   OpenForWriting});
  cases.push_back({"index create over an index", MakeIndexedTable,
                   [](const std::string& dir) {
                     auto t = OpenTable(dir + "/t.dbf");
                     TNTXIndex& ix = t->Indexes.Add();
                     ix.SetNTXFileName(dir + "/t.ntx");
                     ix.SetKeyExpresion("STR(ID,4)+NAME");
                     ix.CreateIndex(false);
                   },
                   OpenWithIndex});
  cases.push_back({"reindex",
                   [](const std::string& dir) {
                     // Records changed behind the index's back: a reindex has work to do.
                     MakeIndexedTable(dir);
                     auto t = OpenTable(dir + "/t.dbf");
                     // Changes records 1, 5 and so on up to 37, ten in all, with no index open, so
                     // t.ntx keeps their old keys until Reindex.
                     for (int r = 1; r <= 40; r += 4) {
                       t->SetRecNo(r);
                       t->Edit();
                       t->FieldByName("NAME")->SetValue(
                           TValue::FromString("z" + std::to_string(r)));
                       t->Post();
                     }
                   },
                   [](const std::string& dir) {
                     auto t = OpenTable(dir + "/t.dbf");
                     TNTXIndex& ix = t->Indexes.Add();
                     ix.SetNTXFileName(dir + "/t.ntx");
                     ix.Reindex(false);
                     ASSERT_TRUE(ix.VerifyIndex());
                   },
                   OpenWithIndex});
  return cases;
}

// Exit codes of the child in RunKilledAt. They have to differ from each other and from the -1 it
// returns for a child that did not end by exiting, such as one killed by a signal.
enum : int { kCompleted = 0, kStopped = 41, kFailed = 42 };

// Runs the rewrite in a child process that ends dead before its n-th file change.
int RunKilledAt(int n, const std::function<void()>& rewrite) {
  const pid_t pid = fork();
  if (pid == 0) {
    int changes = 0;
    // The hook is set after the fork, in the child's own copy of the process, so the parent's
    // later open runs without it.
    SetFileChangeHook([&changes, n] {
      // _exit runs no destructors and no exit handlers, so nothing gets tidied up on the way out.
      // The hook runs before the change: with n = 1 the files are untouched, with n = 3 two
      // changes have been made.
      if (++changes == n) _exit(kStopped);
    });
    try {
      rewrite();
    } catch (...) {
      // The child must end here on an exception too; if it left this function, a second copy of
      // the test program would go on running the tests.
      _exit(kFailed);
    }
    _exit(kCompleted);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RewriteCrash : public ::testing::TestWithParam<TRewriteCase> {
 protected:
  TTempDir dir;
  TFolder before, after;

  void SetUp() override {
    const TRewriteCase& c = GetParam();
    c.make(dir.Path());
    // The open runs before both snapshots, because recovery is judged after the same open;
    // whatever an ordinary open changes in the files is then part of before and after alike.
    c.reopen(dir.Path());
    before = Snapshot(dir.Path());
    c.rewrite(dir.Path());
    c.reopen(dir.Path());
    after = Snapshot(dir.Path());
    // If the two were equal, a rewrite that did nothing would pass the folder comparison at every
    // stopping point.
    ASSERT_NE(before, after) << "the rewrite changes the files";
  }
  void ExpectBeforeOrAfter(const std::string& when) {
    GetParam().reopen(dir.Path());
    const TFolder now = Snapshot(dir.Path());
    EXPECT_TRUE(now == before || now == after)
        << when << ": " << Names(now) << " is neither " << Names(before) << " nor " << Names(after);
  }
};

TEST_P(RewriteCrash, KilledAtAnyFileChange) {
  int n = 1;
  for (; n < 400; ++n) {
    Restore(dir.Path(), before);
    const int outcome = RunKilledAt(n, [&] { GetParam().rewrite(dir.Path()); });
    ASSERT_NE(outcome, kFailed) << "killed at change " << n;
    // Fewer than n changes were made, so every stopping point has been tried.
    if (outcome == kCompleted) break;
    ASSERT_EQ(outcome, kStopped);
    ExpectBeforeOrAfter("killed at change " + std::to_string(n));
    if (HasFailure()) break;
  }
  // n is one past the number of changes, so this asks for at least two.
  EXPECT_GT(n, 2) << "the rewrite changes files more than once";
  EXPECT_LT(n, 400) << "the rewrite completed";
  RecordProperty("file_changes", n - 1);  // the points a kill was tried at
}

TEST_P(RewriteCrash, FailingAtAnyFileChange) {
  int n = 1;
  for (; n < 400; ++n) {
    Restore(dir.Path(), before);
    int changes = 0;
    SetFileChangeHook([&changes, n] {
      // True for one change only, so the cleanup that follows the failure can still change files.
      if (++changes == n) throw Exception("disk failure (injected)");
    });
    const std::string error = ErrorOf([&] { GetParam().rewrite(dir.Path()); });
    // Removed before the reopen, so that recovery is neither counted nor made to fail, and before
    // changes, which the hook refers to, goes out of scope.
    SetFileChangeHook({});
    if (changes < n) {
      EXPECT_EQ(error, "");
      break;
    }
    ExpectBeforeOrAfter("failing change " + std::to_string(n) + " (" + error + ")");
    if (HasFailure()) break;
  }
  EXPECT_LT(n, 400) << "the rewrite completed";
}

INSTANTIATE_TEST_SUITE_P(Rewrites, RewriteCrash, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // Case names contain spaces, which GoogleTest does not accept in a test
                           // name.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace

namespace {

TEST(RewriteLeftovers, WriterRemovesOnlyTheTablesOwnFreeTemporaryFiles) {
  TTempDir dir;
  const std::string table = dir.File("t.dbf");
  CreateTableFile(table, xBaseIV, {{"ID", 'N', 4}, {"NOTES", 'M'}});
  const std::vector<std::string> ours = {"t.dbf.~rwAbCd1234.tmp", "t.dbf.~rw00000000.tmp"};
  const std::vector<std::string> others = {
      "u.dbf.~rwAbCd1234.tmp",   // another table's
      "t.dbf.~rwAbCd123.tmp",    // not our pattern (7 letters)
      "t.dbf.~rwAbCd1234.tmp2",  // nor this
      "t.dbf.bak",               // the user's own
      "DBTabcdefgh.tmp",         // an earlier version's, not known to be this table's
  };
  for (const auto& name : ours) WriteBytes(dir.File(name), "partial");
  for (const auto& name : others) WriteBytes(dir.File(name), "keep");
  // One that a rewrite running elsewhere holds open stays.
  const std::string busy = dir.File("t.dbf.~rwBusyBusy.tmp");
  // The name fits the same pattern as those in ours, so the open handle is what keeps this file
  // from being removed; once holder is reset the next open for writing deletes it.
  auto holder = FileStream::Create(busy);

  auto read_only = OpenTable(table, TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
  read_only->Close();
  for (const auto& name : ours)
    EXPECT_TRUE(FileExists(dir.File(name))) << "a reader deletes nothing";

  OpenTable(table)->Close();
  for (const auto& name : ours) EXPECT_FALSE(FileExists(dir.File(name))) << name;
  for (const auto& name : others) EXPECT_TRUE(FileExists(dir.File(name))) << name;
  EXPECT_TRUE(FileExists(busy));
  holder.reset();
  OpenTable(table)->Close();
  EXPECT_FALSE(FileExists(busy));
}

TEST(RecordCount, AWriterRepairsACountTheFileDisagreesWith) {
  TTempDir dir;
  const std::string path = dir.File("c.dbf");
  CreateTableFile(path, xBaseIII, {{"ID", 'N', 4}});
  {
    auto t = OpenTable(path);
    for (int i = 0; i < 6; ++i) AppendRow(*t, {Text("ID", std::to_string(i))});
  }
  const std::string sound = ReadBytes(path);
  ASSERT_EQ(LeU32(sound, 4), 6u);
  // A count behind the records (an append cut off before its count) and one past them (a
  // zap of an earlier version cut off, or a file cut short).
  for (uint32_t stored : {5u, 0u, 7u, 200000u}) {
    SCOPED_TRACE(stored);
    std::string bad = sound;
    // Writes the count as four little-endian bytes from offset 4; 200000, or 0x30D40, becomes 40
    // 0D 03 00.
    for (int i = 0; i < 4; ++i) bad[4 + i] = static_cast<char>(stored >> (8 * i));
    WriteBytes(path, bad);
    OpenTable(path, TAccessMode::OpenRead | TAccessMode::ShareDenyNone)->Close();
    EXPECT_TRUE(SameBytes(ReadBytes(path), bad)) << "a reader writes nothing";
    auto t = OpenTable(path);
    // Whatever count was stored, too low or too high, the writer finds the six records the file
    // really holds. After the close the bytes equal the sound file, so nothing but the count was
    // changed.
    EXPECT_EQ(t->RecordCount(), 6);
    t->Close();
    EXPECT_TRUE(SameBytes(ReadBytes(path), sound));
  }
}

}  // namespace

namespace {

TEST(RewritePermissions, ReplacedFilesKeepTheirPermissions) {
  TTempDir dir;
  const std::string table = dir.File("p.dbf"), memo = dir.File("p.dbt"), index = dir.File("p.ntx");
  CreateTableFile(table, xBaseIV, {{"ID", 'N', 4}, {"NOTES", 'M'}});
  {
    auto t = OpenTable(table);
    AppendRow(*t, {Text("ID", "1"), Text("NOTES", "n")});
    TNTXIndex& ix = t->Indexes.Add();
    ix.SetNTXFileName(index);
    ix.SetKeyExpresion("ID");
    ix.CreateIndex(false);
  }
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  for (const auto& f : {table, memo, index}) fs::permissions(f, mode);
  {
    auto t = OpenTable(table);
    TNTXIndex& ix = t->Indexes.Add();
    ix.SetNTXFileName(index);
    // The index has to be open during the Zap to be rebuilt with the table.
    ix.Open();
    t->Zap();  // the table, its memo and the rebuilt index all replaced
  }
  for (const auto& f : {table, memo, index}) {
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, mode) << f;
  }
}

TEST(RewriteRefusals, ATableOpenForReadingIsNeitherPackedNorZapped) {
  TTempDir dir;
  const std::string table = dir.File("r.dbf");
  CreateTableFile(table, xBaseIV, {{"ID", 'N', 4}, {"NOTES", 'M'}});
  {
    auto t = OpenTable(table);
    AppendRow(*t, {Text("ID", "1"), Text("NOTES", "n")});
    // Leaves a deleted record, so a pack that was not refused would change the files.
    t->Delete();
  }
  const TFolder before = Snapshot(dir.Path());
  auto t = OpenTable(table, TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
  EXPECT_EQ(ErrorOf([&] { t->Pack(true); }), "TDbfTable.Pack: The table is open for reading only");
  EXPECT_EQ(ErrorOf([&] { t->Zap(); }), "TDbfTable.Truncate: The table is open for reading only");
  t->Close();
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

}  // namespace
