// The system language id from the locale variables the messages follow.
#include "platform/system_language.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Checks how locale variables turn into a numeric language id. Each row gives LC_ALL, LC_MESSAGES
// and LANG, with null for unset, and the id expected. The test sets them through TEnvOverride,
// which puts the old environment back when the scope ends.
struct TLanguageCase {
  const char* lc_all;
  const char* lc_messages;
  const char* lang;
  int id;
};

void PrintTo(const TLanguageCase& c, std::ostream* os) {
  *os << EnvName({c.lc_all, c.lc_messages, c.lang});
}

class SystemLanguageTest : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(SystemLanguageTest, LocaleGivesTheLanguageId) {
  const TLanguageCase& c = GetParam();
  auto value = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
  TEnvOverride env;
  env.Set("LC_ALL", value(c.lc_all));
  env.Set("LC_MESSAGES", value(c.lc_messages));
  env.Set("LANG", value(c.lang));
  env.Set("LC_CTYPE", "ru_RU.UTF-8");  // not a messages variable: must not count
  EXPECT_EQ(SystemLanguageId(), c.id);
}

// The first variable that is neither unset nor empty decides alone: en_US in LC_ALL gives 1033
// although LANG says ru_RU. The language part is matched whole and without regard to case, so
// RU_RU gives 1049 while rue_SK falls back to 1033, as does an unlisted language such as be_BY.
INSTANTIATE_TEST_SUITE_P(Locales, SystemLanguageTest,
                         ::testing::Values(TLanguageCase{"ru_RU.UTF-8", "en_US", "uk_UA", 1049},
                                           TLanguageCase{"uk_UA.UTF-8", nullptr, "ru_RU", 1058},
                                           TLanguageCase{nullptr, "uk_UA", "ru_RU", 1058},
                                           TLanguageCase{"", "", "ru", 1049},
                                           TLanguageCase{nullptr, nullptr, "RU_RU.KOI8-R", 1049},
                                           TLanguageCase{"en_US.UTF-8", nullptr, "ru_RU", 1033},
                                           TLanguageCase{"C", nullptr, "ru_RU", 1033},
                                           TLanguageCase{nullptr, nullptr, "be_BY", 1033},
                                           TLanguageCase{nullptr, nullptr, "rue_SK", 1033},
                                           TLanguageCase{nullptr, nullptr, nullptr, 1033}));

}  // namespace
