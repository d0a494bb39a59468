// Field names as the structure editor writes them into ALTER TABLE and SELECT texts:
// bracketed names (also words of the command language), fields read through "alias."
// whatever word names them, and the widths of the ALTER column form.
#include <gtest/gtest.h>

#include "tests/provider/provider_test_support.h"

namespace {

class FoxFieldNames : public FoxTest {
 protected:
  void SetUp() override {
    Run("CREATE TABLE t ([ORDER] C(5), [NAME] C(8), QTY N(7,2))");
    Run("INSERT INTO t VALUES ('o1', 'Abe', 12.5)");
    Run("INSERT INTO t VALUES ('o2', 'Bea', 1234.25)");
    f = "\"" + Path("t.dbf") + "\"";
  }
  std::string f;
};

TEST_F(FoxFieldNames, BracketedNamesInRenameAndDrop) {
  Run("ALTER TABLE " + f + " RENAME COLUMN [ORDER] TO [GROUP]");
  Run("ALTER TABLE " + f + " RENAME COLUMN [NAME] TO WHO");
  Run("ALTER TABLE " + f + " DROP [GROUP]");
  EXPECT_EQ(Records("t.dbf"), (std::vector<std::string>{" Abe|12.5", " Bea|1234.25"}));
  EXPECT_EQ(Rows("SELECT WHO FROM t WHERE QTY > 100"),
            (std::vector<std::vector<std::string>>{{"Bea"}}));
}

TEST_F(FoxFieldNames, AliasDotReadsFieldsNamedByKeywords) {
  Run("SELECT S.QTY, S.ORDER, S.NAME FROM " + f + " S INTO TABLE \"" + Path("r.dbf") + "\"");
  EXPECT_EQ(Records("r.dbf"), (std::vector<std::string>{" 12.5|o1|Abe", " 1234.25|o2|Bea"}));
  const std::string h = Bytes("r.dbf");
  EXPECT_EQ(h.substr(32 + 32, 5), std::string("ORDER"));
}

TEST_F(FoxFieldNames, AlterColumnWidthsLeaveOutSignAndPoint) {
  // The table of written widths and the field that results.
  const struct {
    const char* clause;
    int width, decimals;
  } cases[] = {
      {"QTY N(10,2)", 12, 2}, {"QTY N(11,0)", 12, 0}, {"QTY F(5,1)", 7, 1},
      {"QTY N(0,0)", 1, 0},   {"QTY C(9)", 9, 0},
  };
  for (const auto& c : cases) {
    Run("ALTER TABLE " + f + " ALTER " + c.clause);
    const std::string h = Bytes("t.dbf");
    EXPECT_EQ(static_cast<uint8_t>(h[32 + 64 + 16]), c.width) << c.clause;
    EXPECT_EQ(static_cast<uint8_t>(h[32 + 64 + 17]), c.decimals) << c.clause;
  }
  // ADD and CREATE take widths as written.
  Run("ALTER TABLE " + f + " ADD [EXTRA] N(4,1)");
  EXPECT_EQ(static_cast<uint8_t>(Bytes("t.dbf")[32 + 96 + 16]), 4);
}

}  // namespace
