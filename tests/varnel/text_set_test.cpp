// TTextSet against a standard set over many texts: growing past its first slots, texts
// that share long prefixes or differ only in length, the empty text and zero bytes.
#include "varnel/text_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(TextSet, AgreesWithAStandardSetWhileGrowing) {
  TTextSet set;
  std::set<std::string> expected;
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    switch (i % 4) {
      case 0:
        text = "Anna Keller " + std::to_string(i * 7919 % 3001);  // repeats
        break;
      case 1:
        text = std::string(static_cast<size_t>(i % 37), 'x');  // only the length differs
        break;
      case 2:
        text = std::string("a\0b", 3) + std::to_string(i % 500);
        break;
      default:
        text = std::to_string(i);
    }
    const bool added = expected.insert(text).second;
    ASSERT_EQ(set.Insert(text), added) << i << " [" << text << "]";
  }
  EXPECT_EQ(set.Size(), expected.size());
  for (const std::string& text : expected) EXPECT_FALSE(set.Insert(text)) << text;
  EXPECT_EQ(set.Size(), expected.size());
}
