// Navigation: First/Last/Next/Prior/MoveBy with their Bof and Eof flags.
#include <gtest/gtest.h>

#include "dataset/mem_table.h"
#include "dataset_test_support.h"

namespace {

// The cursor starts on record 1 with Bof already set. Arriving on record 5 does not set Eof: the
// flag comes only from the Next that finds nothing further, which leaves the cursor where it is.
// One Prior from there clears Eof and lands on 4, not on 5 again.
TEST_F(FiveRows, NextOnTheLastRecordSetsEofAndKeepsTheRecord) {
  EXPECT_TRUE(t.Bof());
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(CurrentId(t), 1);
  for (int i = 2; i <= 5; ++i) {
    t.Next();
    EXPECT_EQ(CurrentId(t), i);
    EXPECT_FALSE(t.Bof());
    EXPECT_FALSE(t.Eof());
  }
  t.Next();
  EXPECT_TRUE(t.Eof());
  EXPECT_FALSE(t.Bof());
  EXPECT_EQ(CurrentId(t), 5);
  t.Next();  // stays put
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(CurrentId(t), 5);
  t.Prior();
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(CurrentId(t), 4);
}

// Last sets Eof at once, while a walk that arrives on record 5 by Next does not. In the same way
// Prior reaches record 1 with Bof still clear, and needs one more call to set it.
TEST_F(FiveRows, PriorOnTheFirstRecordSetsBof) {
  t.Last();
  EXPECT_TRUE(t.Eof());
  EXPECT_FALSE(t.Bof());
  EXPECT_EQ(CurrentId(t), 5);
  for (int i = 4; i >= 1; --i) {
    t.Prior();
    EXPECT_EQ(CurrentId(t), i);
    EXPECT_FALSE(t.Bof());
  }
  t.Prior();
  EXPECT_TRUE(t.Bof());
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(CurrentId(t), 1);
  t.Next();
  EXPECT_FALSE(t.Bof());
  EXPECT_EQ(CurrentId(t), 2);
}

// The result is signed and counts steps taken, not steps asked for. From record 4, MoveBy(10) can
// take one step, so it returns 1 and sets Eof; from record 3, MoveBy(-10) returns -2 and sets Bof.
TEST_F(FiveRows, MoveByCountsTheRecordsReallyMoved) {
  EXPECT_EQ(t.MoveBy(0), 0);
  EXPECT_EQ(t.MoveBy(3), 3);
  EXPECT_EQ(CurrentId(t), 4);
  EXPECT_EQ(t.MoveBy(10), 1);
  EXPECT_EQ(CurrentId(t), 5);
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.MoveBy(1), 0);
  EXPECT_EQ(t.MoveBy(-2), -2);
  EXPECT_EQ(CurrentId(t), 3);
  EXPECT_EQ(t.MoveBy(-10), -2);
  EXPECT_EQ(CurrentId(t), 1);
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.MoveBy(-1), 0);
}

TEST(Navigation, SingleRecordIsNotMistakenForAnEmptyDataset) {
  TMemTable t;
  DefineIdName(t);
  t.CreateTable();
  AppendRow(t, 1, "only");
  t.First();
  EXPECT_TRUE(t.Bof());
  t.Next();
  EXPECT_TRUE(t.Eof());
  EXPECT_FALSE(t.Bof());  // Bof and Eof together mean "no records"
  t.Last();
  t.Prior();
  EXPECT_TRUE(t.Bof());
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(CurrentId(t), 1);
}

// Both flags stay set whichever end is asked for, so a loop that tests either one runs zero times.
// Fields stay readable without a record and give NULL or empty text.
TEST(Navigation, EmptyDatasetIsAtBofAndEof) {
  TMemTable t;
  DefineIdName(t);
  t.CreateTable();
  t.First();
  EXPECT_TRUE(t.Bof());
  EXPECT_TRUE(t.Eof());
  t.Last();
  EXPECT_TRUE(t.Bof());
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.MoveBy(1), 0);
  EXPECT_EQ(t.MoveBy(-1), 0);
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(t.RecNo(), -1);
  EXPECT_TRUE(t.FieldByName("ID")->IsNull());
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "");
}

// MoveBy(2) from record 1 lands on record 3, which must still be current after the reload. Refresh
// must also cope with a table that has just lost its rows.
TEST_F(FiveRows, RefreshKeepsTheCurrentRecord) {
  t.MoveBy(2);
  t.Refresh();
  EXPECT_EQ(CurrentId(t), 3);
  t.EmptyTable();
  t.Refresh();
  EXPECT_TRUE(t.IsEmpty());
}

}  // namespace
