// FileStream: opening, creating, positional I/O, size changes and share modes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/exception.h"
#include "platform/file_stream.h"
#include "test_support.h"

namespace {

// Exercises FileStream on real files: creation, positional reads and writes, resizing, failed
// openings and share modes. The fixture owns a temporary folder from which each test builds its
// paths, so the files vanish with the fixture. The share-mode suite derives from the same fixture
// and runs one test body over a table of mode pairs, with both streams opened in this process.
class FileStreamTest : public ::testing::Test {
 protected:
  TTempDir dir_;
};

TEST_F(FileStreamTest, CreateWritesReadsAndResizes) {
  std::string path = dir_.File("t.dbf");
  auto s = FileStream::Create(path);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->Writable());
  EXPECT_EQ(s->Path(), path);
  s->WriteAt(0, "header", 6);
  s->WriteAt(10, "rec", 3);  // past the end: the gap reads as zeros
  EXPECT_EQ(s->Size(), 13u);
  char buf[32] = {};
  // The write of 3 bytes at 10 puts the end at 13, with zeros in 6..9. Asking for 32 bytes gives
  // those 13, since a read that meets the end is short rather than an error.
  ASSERT_EQ(s->ReadAt(0, buf, sizeof buf), 13u);
  EXPECT_EQ(std::string(buf, 13), std::string("header\0\0\0\0rec", 13));
  EXPECT_EQ(s->ReadAt(13, buf, 4), 0u);
  s->SetSize(4);
  EXPECT_EQ(s->Size(), 4u);
  // Growing from 4 back to 6 must give zeros, not the "er" that the cut removed.
  s->SetSize(6);
  ASSERT_EQ(s->ReadAt(0, buf, sizeof buf), 6u);
  EXPECT_EQ(std::string(buf, 6), std::string("head\0\0", 6));
  s->Flush();
}

TEST_F(FileStreamTest, CreateTruncatesAnExistingFileAndRespectsUmask) {
  std::string path = dir_.Write("t.dbf", "old content");
  // The mask belongs to the whole process, so it is put back before the first assertion that could
  // leave the test early. Under 027, a creation mode of 0666 comes out as 0640.
  mode_t old_mask = umask(027);
  auto s = FileStream::Create(path);
  s.reset();
  std::string fresh = dir_.File("new.dbf");
  FileStream::Create(fresh).reset();
  umask(old_mask);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(FileStreamTest, OpenFailuresGiveNullWithErrno) {
  errno = 0;
  EXPECT_EQ(FileStream::Open(dir_.File("missing.dbf"), false, TFileShare::DenyNone), nullptr);
  EXPECT_EQ(errno, ENOENT);
  // The system lets a folder be opened for reading, so Open has to turn it down itself.
  EXPECT_EQ(FileStream::Open(dir_.Path(), false, TFileShare::DenyNone), nullptr);
  EXPECT_THROW(FileStream::Create(dir_.File("no/such/folder.dbf")), Exception);
}

TEST_F(FileStreamTest, WritingAReadOnlyStreamThrowsTheSystemText) {
  std::string path = dir_.Write("t.dbf", "abc");
  auto s = FileStream::Open(path, false, TFileShare::DenyNone);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->Writable());
  try {
    s->WriteAt(0, "x", 1);
    FAIL() << "write on a read-only stream succeeded";
  } catch (const Exception& e) {
    // This is the system's text for EBADF, the error for writing through a descriptor opened only
    // for reading.
    EXPECT_EQ(e.Message(), "Bad file descriptor");
  }
  char c = 0;
  ASSERT_EQ(s->ReadAt(0, &c, 1), 1u);
  EXPECT_EQ(c, 'a');
}

// Which second opening succeeds while a first stream holds the file with a share mode.
struct TShareCase {
  TFileShare held;
  TFileShare second;
  bool second_opens;
};

const char* ShareName(TFileShare share) {
  switch (share) {
    case TFileShare::Exclusive:
      return "Exclusive";
    case TFileShare::DenyWrite:
      return "DenyWrite";
    default:
      return "DenyNone";
  }
}

void PrintTo(const TShareCase& c, std::ostream* os) {
  *os << ShareName(c.held) << "_then_" << ShareName(c.second);
}

class ShareModeTest : public FileStreamTest, public ::testing::WithParamInterface<TShareCase> {};

TEST_P(ShareModeTest, SecondOpenerRespectsTheFirstOnesShareMode) {
  const TShareCase& c = GetParam();
  std::string path = dir_.Write("t.dbf", "data");
  auto first = FileStream::Open(path, true, c.held);
  ASSERT_TRUE(first);
  auto second = FileStream::Open(path, true, c.second);
  EXPECT_EQ(second != nullptr, c.second_opens);
  if (!c.second_opens) {
    // Create empties an existing file, so the share check has to come before the cut; the 4 bytes
    // of "data" prove it.
    EXPECT_THROW(FileStream::Create(path, c.second), Exception);
    EXPECT_EQ(first->Size(), 4u);  // a refused Create leaves the content alone
  }
  second.reset();
  first.reset();
  EXPECT_TRUE(FileStream::Open(path, true, c.second)) << "share lock outlived its stream";
}

// Exclusive and DenyWrite conflict in either order, two DenyWrite streams coexist, and DenyNone
// goes together with Exclusive in both orders.
INSTANTIATE_TEST_SUITE_P(
    Modes, ShareModeTest,
    ::testing::Values(TShareCase{TFileShare::Exclusive, TFileShare::Exclusive, false},
                      TShareCase{TFileShare::Exclusive, TFileShare::DenyWrite, false},
                      TShareCase{TFileShare::Exclusive, TFileShare::DenyNone, true},
                      TShareCase{TFileShare::DenyWrite, TFileShare::DenyWrite, true},
                      TShareCase{TFileShare::DenyWrite, TFileShare::Exclusive, false},
                      TShareCase{TFileShare::DenyNone, TFileShare::Exclusive, true}));

}  // namespace
