// Filter texts: the NULL guards for a table of filters (the substring test, the NULL
// comparisons that need no guard, several fields in list order) and the Alt+F conditions.
#include <gtest/gtest.h>

#include "varnel/filter_text.h"

TEST(FilterText, NullGuards) {
  struct Case {
    const char* filter;
    std::vector<std::string> fields;
    const char* expected;
  };
  const Case cases[] = {
      {"ID>1", {"ID"}, "ID<>NULL and ID>1"},
      {"DATA=NULL or DATA<01.01.2010", {"DATA"}, "DATA=NULL or DATA<01.01.2010"},
      {"DATA <> NULL and DATA<01.01.2010", {"DATA"}, "DATA <> NULL and DATA<01.01.2010"},
      {"NAME='Со*'", {"ID", "DATA"}, "NAME='Со*'"},
      {"id > 1", {"ID"}, "ID<>NULL and id > 1"},
      // In list order, not in the order the filter names them.
      {"SUM>2 and ID in (1,4,7,8,10)",
       {"ID", "SUM"},
       "ID<>NULL and SUM<>NULL and SUM>2 and ID in (1,4,7,8,10)"},
      // A plain substring: part of another word or of a quoted value counts too.
      {"NAME='IDA'", {"ID"}, "ID<>NULL and NAME='IDA'"},
      {"PAID>0", {"ID", "PAID"}, "ID<>NULL and PAID<>NULL and PAID>0"},
      // A NULL test of one field does not spare another field.
      {"ID=NULL or SUM>0", {"ID", "SUM"}, "SUM<>NULL and ID=NULL or SUM>0"},
      {"", {"ID"}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FilterWithNullGuards(c.filter, c.fields), c.expected) << c.filter;
}

TEST(FilterText, ConditionsAndCaret) {
  EXPECT_EQ(FieldCondition("NAME", 'C'), "NAME='*'");
  EXPECT_EQ(FieldCondition("ID", 'N'), "ID=");
  EXPECT_EQ(FieldCondition("BORN", 'D'), "BORN=");
  const std::string and_text = "NAME='*' and " + FieldCondition("ID", 'N');
  EXPECT_EQ(and_text, "NAME='*' and ID=");
  EXPECT_EQ(ConditionCaret("NAME='*'", 'C'), 6);
  EXPECT_EQ(ConditionCaret(and_text, 'N'), static_cast<int>(and_text.size()));
  // Characters, not bytes, before the caret.
  EXPECT_EQ(ConditionCaret("Имя='*'", 'C'), 5);
}
