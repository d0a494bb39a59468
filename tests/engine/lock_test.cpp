// Record and header locks: exclusive opens grant every lock at once; shared opens lock the
// regions of the lock protocol, and a record held by another process makes posting fail
// after WaitBusyRes attempts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/file_stream.h"
#include "tests/engine/engine_test_support.h"

namespace {

// Checks a table's record, header and whole-file locks from outside, by probing byte regions
// through a second open of the same file. This base is the header's region and base + n is that of
// record n, so record 7 locks offset 1,000,000,007. Mode 66 opens the table shared and takes these
// regions, while mode 18 opens it exclusively and leaves them free. Where a lock must stay held
// against the table, a forked child holds it.
constexpr uint64_t kClipperRecordBase = 1'000'000'000;

std::string TenRecords(const TTempDir& dir) {
  TDbfBuilder b(xBaseIII);
  b.Field("ID", 'N', 3).Field("NAME", 'C', 4);
  for (int i = 1; i <= 10; ++i) b.Values({std::to_string(i), "n"});
  return b.WriteTo(dir.File("locks.dbf"));
}

// Can another open file description lock this region now?
bool OthersCanLock(const std::string& path, uint64_t offset, uint64_t length = 1) {
  // A separate open is refused even by a lock this same process holds through the table. Failing
  // to open throws, since returning false would read as a held lock.
  auto other = FileStream::Open(path, true, TFileShare::DenyNone);
  if (!other) throw std::runtime_error("cannot open " + path);
  if (!other->Lock(offset, length)) return false;
  other->Unlock(offset, length);
  return true;
}

TEST(Locks, ExclusiveOpenGrantsEveryLockAtOnce) {
  TTempDir dir;
  const std::string path = TenRecords(dir);
  auto ds = OpenTable(path, 18);
  EXPECT_EQ(ds->LockProtocol(), lpClipperLock);
  ds->WaitBusyRes = 1;
  EXPECT_TRUE(ds->RLock(7));
  EXPECT_TRUE(ds->LockHeader());
  EXPECT_TRUE(ds->FLock());
  // IsRLock stays false for a lock the table was granted itself; it turns true when another
  // process holds the record.
  EXPECT_FALSE(ds->IsRLock(7));
  // Nothing was locked on the file itself.
  EXPECT_TRUE(OthersCanLock(path, kClipperRecordBase + 7));
  EXPECT_TRUE(OthersCanLock(path, kClipperRecordBase));
  EXPECT_TRUE(ds->UnLock());
  EXPECT_TRUE(ds->UnlockHeader());
}

TEST(Locks, SharedOpenLocksTheClipperRegions) {
  TTempDir dir;
  const std::string path = TenRecords(dir);
  auto ds = OpenTable(path, 66);
  ds->WaitBusyRes = 5;
  ASSERT_TRUE(ds->RLock(7));
  EXPECT_EQ(ds->LockedRecords().count(7), 1u);
  EXPECT_FALSE(OthersCanLock(path, kClipperRecordBase + 7));
  EXPECT_TRUE(OthersCanLock(path, kClipperRecordBase + 6));
  EXPECT_TRUE(ds->RUnLock(7));
  EXPECT_TRUE(OthersCanLock(path, kClipperRecordBase + 7));

  ASSERT_TRUE(ds->LockHeader());
  EXPECT_TRUE(ds->LockHeader());  // re-entrant
  EXPECT_FALSE(OthersCanLock(path, kClipperRecordBase));
  EXPECT_TRUE(ds->UnlockHeader());  // one unlock releases it
  EXPECT_TRUE(OthersCanLock(path, kClipperRecordBase));

  ASSERT_TRUE(ds->FLock());
  EXPECT_FALSE(OthersCanLock(path, kClipperRecordBase + 1));
  EXPECT_FALSE(OthersCanLock(path, kClipperRecordBase + 1'000'000'000));
  EXPECT_TRUE(ds->UnLock());
  // Probes the whole range of record locks at once, so a single byte left locked by UnLock would
  // show.
  EXPECT_TRUE(OthersCanLock(path, kClipperRecordBase + 1, 1'000'000'000));

  // Posting takes the record lock only for the write.
  ds->SetRecNo(7);
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("post");
  ds->Post();
  EXPECT_TRUE(ds->LockedRecords().empty());
  EXPECT_TRUE(OthersCanLock(path, kClipperRecordBase + 7));
}

// A child process holds the lock of record 7 until the parent writes to `release`.
class TLockHolder {
 public:
  // `ready` brings one status byte up from the child and `release` carries the signal down. The
  // constructor blocks until the status arrives, so Locked() is settled on return.
  TLockHolder(const std::string& path, uint64_t offset) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      close(ready[0]);
      // If the child kept this write end, its read below would never see end of file when the
      // parent goes away.
      close(release[1]);
      char status = 'F';
      auto f = FileStream::Open(path, true, TFileShare::DenyNone);
      if (f && f->Lock(offset, 1)) status = 'L';
      if (write(ready[1], &status, 1) != 1) _exit(2);
      char c;
      while (read(release[0], &c, 1) < 0) {
      }
      // _exit skips the destructors and exit handlers inherited from the parent's test run; the
      // lock ends with the process.
      _exit(0);
    }
    // With this copy closed, a child that dies early gives end of file below, and Locked() is
    // false instead of the read hanging.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char status = 0;
    if (read(ready[0], &status, 1) != 1) status = 0;
    close(ready[0]);
    locked_ = status == 'L';
  }
  ~TLockHolder() { Release(); }
  bool Locked() const { return locked_; }
  void Release() {
    if (pid_ <= 0) return;
    const char c = 'x';
    if (write(release_, &c, 1) != 1) {
      // The child ends anyway when the pipe closes.
    }
    close(release_);
    int status = 0;
    // Waiting for the child to end means its lock is gone when Release returns. Setting pid_ to -1
    // then makes the destructor's second call do nothing.
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

TEST(Locks, RecordHeldByAnotherProcessMakesThePostFail) {
  TTempDir dir;
  const std::string path = TenRecords(dir);
  TLockHolder holder(path, kClipperRecordBase + 7);
  ASSERT_TRUE(holder.Locked());

  auto ds = OpenTable(path, 66);
  ds->WaitBusyRes = 20;
  EXPECT_TRUE(ds->IsRLock(7));
  EXPECT_FALSE(ds->IsRLock(6));
  ds->SetRecNo(7);
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("mine");
  const std::string before = ReadFile(path);
  EXPECT_EQ(ErrorOf([&] { ds->Post(); }), "TDbfTable.InternalPost: Can not lock DBF record.");
  EXPECT_EQ(ReadFile(path), before);
  // A refused post leaves the edit pending, so the caller can retry or cancel.
  EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
  ds->Cancel();
  EXPECT_EQ(ErrorOf([&] { ds->DeleteRecord(); }),
            "TDbfTable.InternalPost: Can not lock DBF record.");
  EXPECT_FALSE(ds->RLock(7));

  // Other records are free.
  ds->SetRecNo(6);
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("six");
  ds->Post();

  holder.Release();
  EXPECT_FALSE(ds->IsRLock(7));
  ds->SetRecNo(7);
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("mine");
  ds->Post();
  // Closed before the reopen, so the value checked comes from the file and not from a buffer of
  // `ds`.
  ds.reset();
  auto check = OpenTable(path, 16);
  check->SetRecNo(7);
  EXPECT_EQ(check->FieldByName("NAME")->AsString(), "mine");
}

TEST(Locks, LockProtocolIsFixedWhileOpen) {
  TTempDir dir;
  auto ds = OpenTable(TenRecords(dir), 16);
  EXPECT_EQ(ErrorOf([&] { ds->SetLockProtocol(lpFoxLock); }),
            "TDbfTable.SetLockProtocol: Can't change lock protocol while dataset is active!");
  EXPECT_EQ(ErrorOf([&] { ds->SetLobLockProtocol(lpFoxLock); }),
            "TDbfTable.SetLobLockProtocol: Can't change lock protocol while dataset is active!");
}

}  // namespace
