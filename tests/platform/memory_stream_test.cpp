// TMemoryStream: positional reads and writes, growth with zero fill, cutting.
#include <gtest/gtest.h>

#include <string>

#include "platform/exception.h"
#include "platform/stream.h"

namespace {

// Checks the in-memory stream: writes at a position, growth with zero fill, short reads at the
// end, cutting and refused sizes. Content copies the whole buffer into a string, so one comparison
// covers length and bytes, embedded zeros included.
std::string Content(TMemoryStream& s) {
  return std::string(s.Data().begin(), s.Data().end());
}

TEST(MemoryStream, WritesGrowAndFillTheGapWithZeros) {
  TMemoryStream s;
  s.WriteAt(0, "abc", 3);
  s.WriteAt(5, "xy", 2);
  EXPECT_EQ(Content(s), std::string("abc\0\0xy", 7));
  s.WriteAt(1, "ZZ", 2);  // inside: overwrites, no growth
  EXPECT_EQ(Content(s), std::string("aZZ\0\0xy", 7));
  s.WriteAt(100, "", 0);  // nothing written, nothing grown
  EXPECT_EQ(s.Size(), 7u);
}

TEST(MemoryStream, ReadsAreShortOnlyAtTheEnd) {
  TMemoryStream s;
  s.WriteAt(0, "0123456789", 10);
  char buf[8] = {};
  EXPECT_EQ(s.ReadAt(2, buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "2345");
  EXPECT_EQ(s.ReadAt(7, buf, 8), 3u);
  EXPECT_EQ(std::string(buf, 3), "789");
  EXPECT_EQ(s.ReadAt(10, buf, 8), 0u);
  // Position plus length would wrap round to 7 here and seem to lie inside the 10 bytes.
  EXPECT_EQ(s.ReadAt(UINT64_MAX, buf, 8), 0u);
}

TEST(MemoryStream, SetSizeCutsAndExtendsWithZeros) {
  TMemoryStream s;
  s.WriteAt(0, "abcdef", 6);
  s.SetSize(2);
  s.SetSize(5);
  EXPECT_EQ(Content(s), std::string("ab\0\0\0", 5));
}

TEST(MemoryStream, WritingPartOfItselfPastTheEndSurvivesGrowth) {
  TMemoryStream s;
  std::string block(64, 'q');
  s.WriteAt(0, block.data(), block.size());
  // Asks for spare capacity to be dropped, so that the next write has to reallocate while its
  // source still points into the old buffer.
  s.Data().shrink_to_fit();
  s.WriteAt(64, s.Data().data(), 64);  // the source moves when the vector grows
  EXPECT_EQ(Content(s), std::string(128, 'q'));
}

TEST(MemoryStream, ImpossibleSizesThrow) {
  TMemoryStream s;
  // The end of this write, UINT64_MAX - 1 + 2, wraps to 0, which would look like no growth at all.
  EXPECT_THROW(s.WriteAt(UINT64_MAX - 1, "ab", 2), Exception);
  EXPECT_THROW(s.SetSize(UINT64_MAX), Exception);
  EXPECT_EQ(s.Size(), 0u);
}

}  // namespace
