// Code pages: OEM <-> ANSI tables, UTF-8 decoding and encoding, the pair a language driver
// byte or the locale names.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/case_map.h"
#include "platform/exception.h"
#include "test_support.h"

namespace {

std::string AllBytes() {
  std::string s(256, '\0');
  for (int b = 0; b < 256; ++b) s[b] = static_cast<char>(b);
  return s;
}

uint8_t OemByteToAnsi(TCodePagePair pair, uint8_t b) {
  OemToAnsi(pair, &b, 1);
  return b;
}

uint8_t AnsiByteToOem(TCodePagePair pair, uint8_t b) {
  AnsiToOem(pair, &b, 1);
  return b;
}

// The pair lists the ANSI page first, as in {1251, 866}, while the bytes that follow it come OEM
// first: in the first case 0x80 belongs to 866 and 0xC0 to 1251.
struct TByteCase {
  TCodePagePair pair;
  uint8_t oem;
  uint8_t ansi;
  const char* utf8;  // the character both bytes stand for
};

void PrintTo(const TByteCase& c, std::ostream* os) {
  *os << c.pair.ansi << "_" << c.pair.oem << "_" << std::hex << int(c.oem) << "_" << int(c.ansi);
}

class OemAnsiPairTest : public ::testing::TestWithParam<TByteCase> {};

// Besides converting between the pages, both bytes are decoded on their own. Two errors that
// cancel each other in the conversions would still give the wrong UTF-8 text.
TEST_P(OemAnsiPairTest, BothBytesStandForTheSameCharacter) {
  const TByteCase& c = GetParam();
  EXPECT_EQ(OemByteToAnsi(c.pair, c.oem), c.ansi);
  EXPECT_EQ(AnsiByteToOem(c.pair, c.ansi), c.oem);
  EXPECT_EQ(ToUtf8(std::string(1, static_cast<char>(c.oem)), c.pair.oem), c.utf8);
  EXPECT_EQ(ToUtf8(std::string(1, static_cast<char>(c.ansi)), c.pair.ansi), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Characters, OemAnsiPairTest,
                         ::testing::Values(TByteCase{{1251, 866}, 0x80, 0xC0, "А"},
                                           TByteCase{{1251, 866}, 0xF0, 0xA8, "Ё"},
                                           TByteCase{{1251, 866}, 0xF1, 0xB8, "ё"},
                                           TByteCase{{1251, 866}, 0xEF, 0xFF, "я"},
                                           TByteCase{{1252, 850}, 0x82, 0xE9, "é"},
                                           TByteCase{{1252, 437}, 0x9B, 0xA2, "¢"},
                                           TByteCase{{1250, 852}, 0xA5, 0xB9, "ą"},
                                           TByteCase{{1253, 737}, 0x80, 0xC1, "Α"},
                                           TByteCase{{1254, 857}, 0x98, 0xDD, "İ"},
                                           TByteCase{{1257, 775}, 0xD0, 0xE0, "ą"}));

TEST(OemAnsi, AsciiIsUnchangedInEveryPair) {
  // The first 128 bytes, control characters and the zero byte included; the conversions therefore
  // have to go by the string's length and not stop at a zero.
  std::string ascii = AllBytes().substr(0, 128);
  for (TCodePagePair pair :
       {TCodePagePair{1251, 866}, TCodePagePair{1252, 850}, TCodePagePair{1252, 437},
        TCodePagePair{1250, 852}, TCodePagePair{1253, 737}, TCodePagePair{1254, 857},
        TCodePagePair{1257, 775}}) {
    std::string oem = ascii;
    OemToAnsi(pair, oem);
    EXPECT_EQ(oem, ascii) << pair.ansi << "/" << pair.oem;
    std::string ansi = ascii;
    AnsiToOem(pair, ansi);
    EXPECT_EQ(ansi, ascii) << pair.ansi << "/" << pair.oem;
  }
}

// A character without a counterpart gives exactly one question mark, so the text keeps its length:
// the last sample has 10 bytes before and after.
TEST(OemAnsi, CharactersTheTargetLacksBecomeQuestionMarks) {
  EXPECT_EQ(OemByteToAnsi({1251, 866}, 0xC4), '?');      // box drawing has no 1251 byte
  EXPECT_EQ(AnsiByteToOem({1251, 866}, 0x80), '?');      // Ђ has no 866 byte
  EXPECT_EQ(AnsiByteToOem({1252, 850}, 0x81), '?');      // undefined in 1252
  std::string text = "\x8F\xE0\xA8\xA2\xA5\xE2, \xC4!";  // "Привет, ─!" in 866
  OemToAnsi(TCodePagePair{1251, 866}, text);
  EXPECT_EQ(text, "\xCF\xF0\xE8\xE2\xE5\xF2, ?!");
}

TEST(Utf8, EveryByteRoundTripsThroughUtf8) {
  std::string all = AllBytes();
  for (int cp : {437, 737,  775,  850,  852,  857,  860,  861,  862,  863,   864,   865,  866,
                 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 10000, 10007, 10029}) {
    // Some pages leave bytes undefined, such as 0x81 in 1252. These return unchanged only because
    // ToUtf8 gives them a private-use character of their own, which FromUtf8 turns back into the
    // byte.
    std::string utf8 = ToUtf8(all, cp);
    EXPECT_EQ(FromUtf8(utf8, cp), all) << "code page " << cp;
  }
}

struct TDoubleByteCase {
  int codepage;
  const char* bytes;
  const char* utf8;
};

TEST(DoubleByte, PairsDecodeAndEncodeAsCharacters) {
  const TDoubleByteCase cases[] = {
      {932, "\x93\xFA\x96\x7B\x8C\xEA", "日本語"},
      {932,
       "\xB1"
       "A\x83\x61",
       "ｱAヂ"},  // half-width katakana, a trail byte that is 'a'
      {936, "\xD6\xD0\xCE\xC4 1", "中文 1"},
      {949, "\xC7\xD1\xB1\xB9\xBE\xEE", "한국어"},
      {950, "\xA4\xA4\xA4\xE5", "中文"},
  };
  for (const TDoubleByteCase& c : cases) {
    EXPECT_EQ(ToUtf8(c.bytes, c.codepage), c.utf8) << c.codepage;
    EXPECT_EQ(FromUtf8(c.utf8, c.codepage), c.bytes) << c.codepage;
  }
}

TEST(DoubleByte, LeadBytesWithoutTrailAreKeptAsUndefinedBytes) {
  // A value cut inside a character, and a lead byte before a byte no pair ends with.
  EXPECT_EQ(ToUtf8("A\x93", 932), "A\xEF\x9E\x93");  // U+F793
  EXPECT_EQ(FromUtf8(ToUtf8("A\x93", 932), 932), "A\x93");
  // 0x7F ends no pair in 932, so 0x81 is decoded alone as U+F781 and 0x7F stays a character of its
  // own. The literals are split before B because a hex escape would take it as another digit.
  EXPECT_EQ(ToUtf8("\x81\x7F"
                   "B",
                   932),
            "\xEF\x9E\x81\x7F"
            "B");
  EXPECT_EQ(FromUtf8("\xEF\x9E\x81\x7F"
                     "B",
                     932),
            "\x81\x7F"
            "B");
}

TEST(DoubleByte, EveryTwoBytesGoBackToTheSameCharacters) {
  for (int cp : {932, 936, 949, 950}) {
    int changed = 0;
    // Runs through all 65536 byte pairs, with the high half as the first byte. Many are not one
    // character but two single bytes, or a lead byte with a wrong trail; these have to keep their
    // meaning as well.
    for (int pair = 0; pair < 65536; ++pair) {
      const std::string bytes{static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
      const std::string utf8 = ToUtf8(bytes, cp);
      const std::string back = FromUtf8(utf8, cp);
      // Only a character the page encodes twice may come back in its other encoding.
      if (back != bytes) {
        ++changed;
        // A different encoding is accepted only if it decodes to the same text, as with ED 40,
        // which returns as FA 5C in 932.
        ASSERT_EQ(ToUtf8(back, cp), utf8) << cp << " " << pair;
      }
    }
    // 932 encodes many more characters twice, so the limit on changed pairs applies to the other
    // three pages only.
    if (cp != 932) {
      EXPECT_LT(changed, 16) << cp;
    }
  }
  // The NEC-selected IBM extension goes back as the IBM extension, as Windows writes it.
  EXPECT_EQ(FromUtf8(ToUtf8("\xED\x40", 932), 932), "\xFA\x5C");
}

TEST(DoubleByte, PagesWithoutDosPartnerKeepTheirBytesBetweenOemAndAnsi) {
  // In these pairs the ANSI and the OEM page are the same: 932 for 0x7B, 950 for 0x78. There is
  // nothing to convert, and replacing single bytes of a two-byte character would damage it.
  for (TCodePagePair pair : {CodePagePairForLanguageDriver(0x7B),
                             CodePagePairForLanguageDriver(0x78), TCodePagePair{10000, 10000}}) {
    std::string bytes = AllBytes();
    OemToAnsi(pair, bytes);
    EXPECT_EQ(bytes, AllBytes()) << pair.ansi;
    AnsiToOem(pair, bytes);
    EXPECT_EQ(bytes, AllBytes()) << pair.ansi;
  }
}

// Case mapping has to step by whole characters. Changing each byte that looks like a letter would
// turn 83 61 into 83 41, which is ア instead of ヂ.
TEST(DoubleByte, CaseMappingLeavesTrailBytesAlone) {
  std::string text =
      "\x83\x61"
      "a";  // ヂ (its trail byte is 'a'), then a
  AnsiUpperInPlace(text, 932);
  EXPECT_EQ(text,
            "\x83\x61"
            "A");
  text =
      "\x83\x41"
      "A";  // ア (its trail byte is 'A'), then A
  AnsiLowerInPlace(text, 932);
  EXPECT_EQ(text,
            "\x83\x41"
            "a");
  text = "x\x93";  // a lead byte at the end has nothing to keep
  AnsiUpperInPlace(text, 932);
  EXPECT_EQ(text, "X\x93");
}

// The Hebrew page's decoder holds each letter back for a point that may follow it.
TEST(Utf8, HebrewLettersAreCharactersInBothPagesOfThePair) {
  // The second letter has no character after it, so the decoder must give out what it holds back
  // when the input ends.
  EXPECT_EQ(ToUtf8("\xE0\xFA", 1255), "את");
  EXPECT_EQ(FromUtf8("את", 1255), "\xE0\xFA");
  const TCodePagePair hebrew = CodePagePairForLanguageDriver(0x7D);
  EXPECT_EQ(OemByteToAnsi(hebrew, 0x80), 0xE0);  // א
  EXPECT_EQ(AnsiByteToOem(hebrew, 0xFA), 0x9A);  // ת
  // A letter of each of the other pages a language driver byte names.
  const struct {
    int codepage;
    const char* byte;
    const char* utf8;
  } letters[] = {{874, "\xA1", "ก"},   {1256, "\xC7", "ا"},  {864, "\xC7", "ﺍ"},
                 {10000, "\x80", "Ä"}, {10007, "\x80", "А"}, {10029, "\x80", "Ä"}};
  for (const auto& l : letters) EXPECT_EQ(ToUtf8(l.byte, l.codepage), l.utf8) << l.codepage;
}

// An undefined byte b becomes U+F700 + b, so 0x81 gives U+F781, written EF 9E 81 in UTF-8. The
// character keeps the byte's value, which is what lets FromUtf8 restore it.
TEST(Utf8, UndefinedBytesDecodeToPrivateUseCharacters) {
  EXPECT_EQ(ToUtf8("a\x81z", 1252), "a\xEF\x9E\x81z");  // U+F781
  EXPECT_EQ(ToUtf8("\x98", 1251), "\xEF\x9E\x98");      // U+F798
  // A private-use character stands only for a byte the page leaves undefined.
  EXPECT_EQ(FromUtf8("\xEF\x9E\x80", 1251), "?");  // 0x80 is Ђ in 1251
}

// A character the page lacks costs one question mark however many bytes it has, while malformed
// UTF-8 costs one for each byte: the 3-byte surrogate gives three, the 4-byte value beyond the
// range gives four.
TEST(Utf8, UnknownAndMalformedInputBecomesQuestionMarks) {
  EXPECT_EQ(FromUtf8("Цена: 5€", 866), "\x96\xA5\xAD\xA0: 5?");
  EXPECT_EQ(FromUtf8("日本", 1251), "??");
  EXPECT_EQ(FromUtf8("a\xFF"
                     "b",
                     1252),
            "a?b");
  EXPECT_EQ(FromUtf8("\xC0\x80", 1252), "??");            // overlong NUL
  EXPECT_EQ(FromUtf8("\xED\xA0\x80", 1252), "???");       // surrogate
  EXPECT_EQ(FromUtf8("x\xE2\x82", 1252), "x??");          // cut short at the end
  EXPECT_EQ(FromUtf8("\xF4\x90\x80\x80", 1252), "????");  // beyond U+10FFFF
}

TEST(Utf8, UnknownCodePageThrows) {
  EXPECT_THROW(ToUtf8("x", 99999), Exception);
  std::string s = "x";
  EXPECT_THROW(OemToAnsi(TCodePagePair{1251, 99999}, s), Exception);
}

TEST(CodePageTables, FirstUseFromSeveralThreadsAgrees) {
  // Sized before the threads start, so each thread writes to its own element and the vector never
  // moves.
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  const TCodePagePair pairs[] = {{1251, 866}, {1252, 850}, {1250, 852}, {1253, 737}};
  for (size_t i = 0; i < results.size(); ++i) {
    // i is captured by value, because the loop changes it while the threads run; the rest is
    // shared by reference and outlives them, since they are joined below.
    threads.emplace_back([&, i] {
      std::string s = AllBytes();
      OemToAnsi(pairs[i % 4], s);
      results[i] = ToUtf8(s, pairs[i % 4].ansi);
    });
  }
  for (auto& t : threads) t.join();
  // Threads i and i - 4 used the same pair, so a table that one of them saw half-built could show
  // here as a difference.
  for (size_t i = 4; i < results.size(); ++i) EXPECT_EQ(results[i], results[i - 4]);
}

struct TDriverCase {
  uint8_t driver;
  TCodePagePair pair;
};

void PrintTo(const TDriverCase& c, std::ostream* os) {
  *os << std::hex << int(c.driver);
}

class LanguageDriverTest : public ::testing::TestWithParam<TDriverCase> {};

TEST_P(LanguageDriverTest, NamedCodePagesGiveTheirPair) {
  TEnvOverride env;
  env.Set("LC_ALL", "ja_JP.UTF-8");  // a system pair unlike any expected one
  EXPECT_EQ(CodePagePairForLanguageDriver(GetParam().driver), GetParam().pair);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, LanguageDriverTest,
    ::testing::Values(TDriverCase{0x26, {1251, 866}}, TDriverCase{0x65, {1251, 866}},
                      TDriverCase{0xC9, {1251, 866}}, TDriverCase{0x01, {1252, 437}},
                      TDriverCase{0x1B, {1252, 437}}, TDriverCase{0x02, {1252, 850}},
                      TDriverCase{0x03, {1252, 850}}, TDriverCase{0x58, {1252, 850}},
                      TDriverCase{0x1D, {1252, 850}}, TDriverCase{0x08, {1252, 865}},
                      TDriverCase{0x66, {1252, 865}}, TDriverCase{0x67, {1252, 861}},
                      TDriverCase{0x24, {1252, 860}}, TDriverCase{0x6C, {1252, 863}},
                      TDriverCase{0x64, {1250, 852}}, TDriverCase{0x87, {1250, 852}},
                      TDriverCase{0x68, {1250, 852}}, TDriverCase{0x69, {1250, 852}},
                      TDriverCase{0xC8, {1250, 852}}, TDriverCase{0x6A, {1253, 737}},
                      TDriverCase{0x86, {1253, 737}}, TDriverCase{0xCB, {1253, 737}},
                      TDriverCase{0x6B, {1254, 857}}, TDriverCase{0xCA, {1254, 857}},
                      TDriverCase{0xCC, {1257, 775}}, TDriverCase{0x7C, {874, 874}},
                      TDriverCase{0x7D, {1255, 862}}, TDriverCase{0x7E, {1256, 864}},
                      TDriverCase{0x13, {932, 932}}, TDriverCase{0x7B, {932, 932}},
                      TDriverCase{0x4D, {936, 936}}, TDriverCase{0x7A, {936, 936}},
                      TDriverCase{0x4E, {949, 949}}, TDriverCase{0x79, {949, 949}},
                      TDriverCase{0x4F, {950, 950}}, TDriverCase{0x78, {950, 950}},
                      TDriverCase{0x04, {10000, 10000}}, TDriverCase{0x96, {10007, 10007}},
                      TDriverCase{0x97, {10029, 10029}}));

TEST(LanguageDriver, EveryNamedPageIsOneTheConversionsKnow) {
  // driver is an int because a uint8_t counter would wrap from 255 to 0 and never end the loop.
  // Bytes that name no page give the system's pair, which has to be known as well.
  for (int driver = 0; driver < 256; ++driver) {
    const TCodePagePair pair = CodePagePairForLanguageDriver(static_cast<uint8_t>(driver));
    EXPECT_NO_THROW(ToUtf8("x", pair.ansi)) << driver;
    EXPECT_NO_THROW(ToUtf8("x", pair.oem)) << driver;
  }
}

TEST(LanguageDriver, BytesNamingNoKnownPageFollowTheSystem) {
  // The two locales lead to different pairs, 1251/866 and 1252/850, so a fixed fallback could not
  // pass for both.
  for (const char* locale : {"ru_RU.UTF-8", "de_DE.UTF-8"}) {
    TEnvOverride env;
    env.Set("LC_ALL", locale);
    TCodePagePair system = SystemCodePagePair();
    for (uint8_t driver : {0x00, 0x57, 0x50, 0x98, 0x05, 0xFF}) {
      EXPECT_EQ(CodePagePairForLanguageDriver(driver), system) << locale << " byte " << int(driver);
    }
  }
}

struct TLocaleCase {
  const char* lc_all;
  const char* lc_ctype;
  const char* lang;
  TCodePagePair pair;
};

void PrintTo(const TLocaleCase& c, std::ostream* os) {
  *os << EnvName({c.lc_all, c.lc_ctype, c.lang});
}

class SystemPairTest : public ::testing::TestWithParam<TLocaleCase> {};

// LC_ALL goes before LC_CTYPE and LC_CTYPE before LANG: in the first case ru_RU wins over de_DE in
// both others and gives 1251/866. An empty LC_ALL is passed over, as the third case shows with
// uk_UA.
TEST_P(SystemPairTest, LocaleChoosesThePair) {
  const TLocaleCase& c = GetParam();
  auto value = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
  TEnvOverride env;
  env.Set("LC_ALL", value(c.lc_all));
  env.Set("LC_CTYPE", value(c.lc_ctype));
  env.Set("LANG", value(c.lang));
  EXPECT_EQ(SystemCodePagePair(), c.pair);
}

// The language picks the pair, but the region and the modifier can change it: en_US gives OEM page
// 437 and en_GB 850, while sr_RS gives 1251/866 and sr_RS@latin 1250/852. C counts as a choice, so
// it hides a ru_RU in LANG. ja_JP gives 1252/437, the same pair as when no variable is set.
INSTANTIATE_TEST_SUITE_P(
    Locales, SystemPairTest,
    ::testing::Values(TLocaleCase{"ru_RU.UTF-8", "de_DE", "de_DE", {1251, 866}},
                      TLocaleCase{nullptr, "pl_PL.UTF-8", "ru_RU", {1250, 852}},
                      TLocaleCase{"", "uk_UA.UTF-8", "en_US", {1251, 866}},
                      TLocaleCase{nullptr, nullptr, "be_BY", {1251, 866}},
                      TLocaleCase{nullptr, nullptr, "sr_RS", {1251, 866}},
                      TLocaleCase{nullptr, nullptr, "sr_RS@latin", {1250, 852}},
                      TLocaleCase{nullptr, nullptr, "cs_CZ.ISO-8859-2", {1250, 852}},
                      TLocaleCase{nullptr, nullptr, "el_GR.UTF-8", {1253, 737}},
                      TLocaleCase{nullptr, nullptr, "tr_TR.UTF-8", {1254, 857}},
                      TLocaleCase{nullptr, nullptr, "lv_LV", {1257, 775}},
                      TLocaleCase{nullptr, nullptr, "en_US.UTF-8", {1252, 437}},
                      TLocaleCase{nullptr, nullptr, "en_GB.UTF-8", {1252, 850}},
                      TLocaleCase{nullptr, nullptr, "de_DE@euro", {1252, 850}},
                      TLocaleCase{nullptr, nullptr, "fr_FR.UTF-8", {1252, 850}},
                      TLocaleCase{"C", nullptr, "ru_RU", {1252, 437}},
                      TLocaleCase{"POSIX", nullptr, nullptr, {1252, 437}},
                      TLocaleCase{"C.UTF-8", nullptr, nullptr, {1252, 437}},
                      TLocaleCase{nullptr, nullptr, nullptr, {1252, 437}},
                      TLocaleCase{nullptr, nullptr, "ja_JP.UTF-8", {1252, 437}}));

}  // namespace
