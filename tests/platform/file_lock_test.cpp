// FileStream byte-range locks against another process and between streams of one process.
//
// The other process is a forked child that runs no test machinery: it opens the file,
// tries one lock, reports the outcome through a pipe and keeps the lock until released.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/file_stream.h"
#include "test_support.h"

namespace {

class TOtherProcess {
 public:
  TOtherProcess(const std::string& path, uint64_t offset, uint64_t length) {
    int to_parent[2];
    int to_child[2];
    if (pipe2(to_parent, O_CLOEXEC) != 0 || pipe2(to_child, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe2 failed";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(to_parent[0]);
      close(to_child[1]);
      char report = 'E';
      std::unique_ptr<FileStream> stream;
      try {
        stream = FileStream::Open(path, true, TFileShare::DenyNone);
        if (stream) report = stream->Lock(offset, length) ? 'L' : 'N';
      } catch (...) {
        report = 'X';
      }
      (void)!write(to_parent[1], &report, 1);
      char c;
      while (read(to_child[0], &c, 1) < 0 && errno == EINTR) {
      }
      _exit(0);  // the lock goes with the process
    }
    close(to_parent[1]);
    close(to_child[0]);
    release_fd_ = to_child[1];
    ssize_t r;
    do {
      r = read(to_parent[0], &report_, 1);
    } while (r < 0 && errno == EINTR);
    close(to_parent[0]);
  }
  ~TOtherProcess() { Release(); }

  // Whether the other process got its lock ('E': it could not open, 'X': it threw).
  bool Locked() const {
    EXPECT_TRUE(report_ == 'L' || report_ == 'N') << "child report " << report_;
    return report_ == 'L';
  }
  void Release() {
    if (release_fd_ >= 0) close(release_fd_);
    release_fd_ = -1;
    if (pid_ > 0) {
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  char report_ = '?';
};

bool OtherProcessCanLock(const std::string& path, uint64_t offset, uint64_t length) {
  return TOtherProcess(path, offset, length).Locked();
}

constexpr uint64_t kRecord7 = 1'000'000'007;  // Clipper-style record lock byte

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = dir_.Write("t.dbf", std::string(100, ' ')); }
  std::unique_ptr<FileStream> OpenShared(bool writable = true) {
    auto s = FileStream::Open(path_, writable, TFileShare::DenyNone);
    EXPECT_TRUE(s);
    return s;
  }
  TTempDir dir_;
  std::string path_;
};

TEST_F(FileLockTest, AnotherProcessLockExcludesExactlyItsRegion) {
  auto s = OpenShared();
  TOtherProcess other(path_, kRecord7, 1);
  ASSERT_TRUE(other.Locked());
  EXPECT_FALSE(s->Lock(kRecord7, 1));
  EXPECT_FALSE(s->Lock(kRecord7 - 3, 10));
  EXPECT_TRUE(s->Lock(kRecord7 - 1, 1));
  EXPECT_TRUE(s->Lock(kRecord7 + 1, 1));
  other.Release();
  EXPECT_TRUE(s->Lock(kRecord7, 1));
}

TEST_F(FileLockTest, OffsetsUseAllSixtyFourBits) {
  auto s = OpenShared();
  {
    TOtherProcess table(path_, 0x40000000, 0xB0000000);  // a whole-table region
    ASSERT_TRUE(table.Locked());
    EXPECT_FALSE(s->Lock(0xEFFFFFFE, 1));
    EXPECT_FALSE(s->Lock(0x40000000, 1));
    EXPECT_TRUE(s->Lock(0xF0000000, 1));
    EXPECT_TRUE(s->Lock(0x3FFFFFFF, 1));
  }
  TOtherProcess high(path_, 0x100000005, 1);
  ASSERT_TRUE(high.Locked());
  EXPECT_TRUE(s->Lock(5, 1)) << "offset cut to 32 bits";
  EXPECT_FALSE(s->Lock(0x100000005, 1));
}

TEST_F(FileLockTest, ClosingAnotherStreamOfTheFileKeepsTheLock) {
  auto holder = OpenShared();
  ASSERT_TRUE(holder->Lock(kRecord7, 1));
  {
    auto unrelated = OpenShared();
    char c;
    EXPECT_EQ(unrelated->ReadAt(0, &c, 1), 1u);
  }  // closes a second descriptor of the same file
  EXPECT_FALSE(OtherProcessCanLock(path_, kRecord7, 1));
  ASSERT_TRUE(holder->Unlock(kRecord7, 1));
  EXPECT_TRUE(OtherProcessCanLock(path_, kRecord7, 1));
  ASSERT_TRUE(holder->Lock(kRecord7, 1));
  holder.reset();  // closing the locking stream itself does release
  EXPECT_TRUE(OtherProcessCanLock(path_, kRecord7, 1));
}

TEST_F(FileLockTest, TwoStreamsOfOneProcessExcludeEachOther) {
  auto a = OpenShared();
  auto b = OpenShared();
  ASSERT_TRUE(a->Lock(kRecord7, 1));
  EXPECT_FALSE(b->Lock(kRecord7, 1));
  EXPECT_TRUE(b->Lock(kRecord7 + 1, 1));
  EXPECT_TRUE(a->Unlock(kRecord7, 1));
  EXPECT_TRUE(b->Lock(kRecord7, 1));
  EXPECT_FALSE(a->Lock(kRecord7, 1));
}

TEST_F(FileLockTest, OwnLocksKeepWindowsRules) {
  auto s = OpenShared();
  EXPECT_FALSE(s->Lock(10, 0));
  ASSERT_TRUE(s->Lock(10, 5));
  EXPECT_FALSE(s->Lock(12, 1)) << "a probe of an own lock must fail, not merge with it";
  EXPECT_TRUE(s->Lock(15, 1));  // adjacent is no overlap
  EXPECT_FALSE(s->Unlock(10, 1)) << "only the region as locked can be unlocked";
  EXPECT_TRUE(s->Unlock(10, 5));
  EXPECT_FALSE(s->Unlock(10, 5));
  // The kernel had merged 10..15 into one lock; releasing 10..14 must leave 15 locked.
  EXPECT_FALSE(OtherProcessCanLock(path_, 15, 1));
  EXPECT_TRUE(OtherProcessCanLock(path_, 10, 5));
}

TEST_F(FileLockTest, ReadOnlyStreamLocksExcludeWriters) {
  auto reader = OpenShared(false);
  ASSERT_TRUE(reader->Lock(kRecord7, 1));
  EXPECT_FALSE(OtherProcessCanLock(path_, kRecord7, 1));
  ASSERT_TRUE(reader->Unlock(kRecord7, 1));
  TOtherProcess writer(path_, kRecord7, 1);
  ASSERT_TRUE(writer.Locked());
  EXPECT_FALSE(reader->Lock(kRecord7, 1));
}

}  // namespace
