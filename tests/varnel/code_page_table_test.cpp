// The code page table: captions of known, unknown and zero bytes, names back to bytes
// (first row wins for the names that occur twice), and the dialog's list order.
#include <gtest/gtest.h>

#include <algorithm>

#include "varnel/code_page_table.h"

// Pins the conversions between a code page byte and the texts shown for it. CodePageCaption joins
// the hex byte and the name, CodePagePreselectName gives the name alone, and CodePageByte looks a
// name up again. CodePageDialogNames lists the names for choosing. The tests share no state, so
// they hold in any order.
TEST(CodePageTable, CaptionOfAByte) {
  struct Case {
    uint8_t byte;
    const char* caption;
  };
  // A byte with a name is padded to two hex digits ("01 - ..."), while one without is bare hex:
  // 0x05 gives "5", not "05".
  const Case cases[] = {
      {0x26, "26 - 866 Russian OEM"},
      {0x05, "5"},
      {0x00, "0"},
      {0xA2, "A2"},
      {0x01, "01 - 437 US MS-DOS"},
      {0x0E, "0E - 850 French OEM*"},
      {0x1D, "1D - 850 French OEM*"},
      {0x57, "57 - Current ANSI CP ANSI"},
      {0x65, "65 - 866 Russian MS-DOS"},
      {0x7C, "7C - 874 Thai Windows/MS\u2013DOS"},
      {0xCC, "CC - 1257 Baltic Windows"},
      {0xFF, "FF"},
  };
  // The cast prints the failing byte as a number; a uint8_t would reach the stream as a character.
  for (const Case& c : cases) EXPECT_EQ(CodePageCaption(c.byte), c.caption) << int(c.byte);
}

TEST(CodePageTable, ByteOfAName) {
  EXPECT_EQ(CodePageByte("850 French OEM*"), 0x0E);
  EXPECT_EQ(CodePageByte("932 Japanese Shift-JIS"), 0x13);
  EXPECT_EQ(CodePageByte("Current ANSI CP ANSI"), 0x57);
  EXPECT_EQ(CodePageByte("1251 Russian Windows"), 0xC9);
  EXPECT_EQ(CodePageByte("874 Thai Windows/MS\u2013DOS"), 0x7C);
  // 0 answers both an empty name and a name that is not found.
  EXPECT_EQ(CodePageByte(""), 0);
  EXPECT_EQ(CodePageByte("866 russian oem"), 0);  // exact comparison only
  EXPECT_EQ(CodePageByte("866 Russian OEM "), 0);
}

TEST(CodePageTable, EveryKnownByteRoundTripsExceptTheSecondOfADuplicateName) {
  int known = 0;
  for (int b = 1; b < 256; ++b) {
    const std::string caption = CodePageCaption(static_cast<uint8_t>(b));
    // Bare hex has at most two characters, so a longer caption means the byte has a name.
    if (caption.size() <= 2) continue;
    ++known;
    const uint8_t back = CodePageByte(CodePagePreselectName(static_cast<uint8_t>(b)));
    if (b == 0x1D)
      EXPECT_EQ(back, 0x0E);
    else if (b == 0x7B)
      EXPECT_EQ(back, 0x13);
    else
      EXPECT_EQ(back, b) << caption;
  }
  // Without this count a lost name would pass unnoticed, since the loop skips unnamed bytes.
  EXPECT_EQ(known, 65);
}

TEST(CodePageTable, PreselectNameFollowsTheCaption) {
  EXPECT_EQ(CodePagePreselectName(0x26), "866 Russian OEM");
  EXPECT_EQ(CodePagePreselectName(0), "");
  EXPECT_EQ(CodePagePreselectName(0x05), "");
  EXPECT_EQ(CodePagePreselectName(0xA2), "");
}

TEST(CodePageTable, DialogListOrder) {
  const std::vector<std::string> names = CodePageDialogNames();
  // The 65 named bytes plus the empty entry; the indexing below needs the size to hold.
  ASSERT_EQ(names.size(), 66u);
  EXPECT_EQ(names.front(), "");
  EXPECT_EQ(names[1], "437 Dutch OEM");  // 437 rows first, by text within the number
  EXPECT_EQ(names.back(), "Current ANSI CP ANSI");
  EXPECT_EQ(names[names.size() - 2], "10029 Eastern European Macintosh");
  EXPECT_EQ(std::count(names.begin(), names.end(), "850 French OEM*"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "932 Japanese Shift-JIS"), 2);
  // 620 sorts before 737, although "620..." > "1252..." as text.
  const auto pos = [&](const char* n) {
    return std::find(names.begin(), names.end(), n) - names.begin();
  };
  EXPECT_LT(pos("620 Mazovia (Polish) MS-DOS"), pos("737 Greek OEM"));
  EXPECT_LT(pos("950 Taiwan Big 5"), pos("1250 Eastern European Windows"));
}
