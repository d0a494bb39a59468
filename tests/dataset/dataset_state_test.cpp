// Dataset states and record operations on the in-memory table: open/close, edit, insert,
// append, post, cancel, delete, write checks, bookmarks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset/mem_table.h"
#include "dataset_test_support.h"

namespace {

using V = std::vector<int>;

// Runs `op`, which must throw EDatabaseError with exactly `text`.
template <typename Op>
void ExpectDbError(Op op, const std::string& text) {
  // ADD_FAILURE records a failure without leaving the function, so a missing exception does not
  // stop the test. Exceptions of unrelated types are not caught here and fail the test through
  // gtest.
  try {
    op();
    ADD_FAILURE() << "no exception, expected: " << text;
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), text);
  }
}

TEST(DataSetOpen, OpenAndCloseChangeTheState) {
  TMemTable t;
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(t.State(), TDataSetState::dsInactive);
  // Without field definitions there is nothing to open. The failed Open must leave the dataset
  // inactive and without field objects.
  ExpectDbError([&] { t.Open(); }, "Missing data provider or data packet");
  EXPECT_FALSE(t.Active());
  EXPECT_EQ(t.FieldCount(), 0);

  DefineIdName(t);
  t.Open();
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(t.FieldCount(), 2);
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Bof());
  EXPECT_TRUE(t.Eof());
  AppendRow(t, 1, "a");
  t.Close();
  EXPECT_EQ(t.State(), TDataSetState::dsInactive);
  // Field objects exist only while the dataset is open, so the count falls from 2 to 0. The
  // definitions themselves survive, which is why the table can be opened again below without
  // defining them anew.
  EXPECT_EQ(t.FieldCount(), 0);
  ExpectDbError([&] { t.First(); }, "Cannot perform this operation on a closed dataset");
  ExpectDbError([&] { t.Edit(); }, "Cannot perform this operation on a closed dataset");
  ExpectDbError([&] { t.Post(); }, "Cannot perform this operation on a closed dataset");
  // Rows are kept across close and open; CreateTable starts empty.
  t.SetActive(true);
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(CurrentId(t), 1);
  t.CreateTable();
  EXPECT_EQ(t.RecordCount(), 0);
}

TEST_F(FiveRows, FieldWritesNeedEditOrInsertState) {
  ExpectDbError([&] { t.FieldByName("NAME")->SetAsString("z"); },
                "Dataset not in edit or insert mode");
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "a");
  EXPECT_FALSE(t.Modified());

  // Read-only is a property of the one field. In edit state the state check passes, so the refusal
  // now comes from the field and carries a different message.
  t.FieldByName("NAME")->ReadOnly = true;
  t.Edit();
  ExpectDbError([&] { t.FieldByName("NAME")->SetAsString("z"); },
                "Field 'NAME' cannot be modified");
  t.FieldByName("ID")->SetAsInteger(9);  // the other field stays writable
  EXPECT_TRUE(t.Modified());
  t.Post();
  EXPECT_EQ(Ids(t), (V{9, 2, 3, 4, 5}));
}

TEST_F(FiveRows, EditPostAndCancel) {
  t.Next();
  t.Edit();
  EXPECT_EQ(t.State(), TDataSetState::dsEdit);
  // Entering edit state does not count as a modification; the first field write does.
  EXPECT_FALSE(t.Modified());
  t.FieldByName("NAME")->SetAsString("bee");
  EXPECT_TRUE(t.Modified());
  // While editing, a read returns the pending value. Cancel brings back the stored "b" and keeps
  // the cursor on the same record.
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "bee");
  t.Cancel();
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "b");
  EXPECT_EQ(CurrentId(t), 2);

  t.Edit();
  t.FieldByName("NAME")->SetAsString("bee");
  t.Post();
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(CurrentId(t), 2);
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "bee");
  EXPECT_EQ(t.RecordCount(), 5);
  // Leaving the record and coming back makes sure that the new name is read from the stored row.
  t.First();
  t.Next();
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "bee");
}

TEST_F(FiveRows, MovingAwayPostsAModifiedEditAndDropsAnUntouchedInsert) {
  t.Edit();
  t.FieldByName("NAME")->SetAsString("A");
  t.Next();  // posts
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  t.First();
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "A");

  // Append from the last row and step back without typing. The count must still be 5, so the
  // untouched record was never stored.
  t.Last();
  t.Append();
  t.Prior();  // nothing typed: the new record is dropped
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(t.RecordCount(), 5);
}

TEST_F(FiveRows, DefaultsOfOnNewRecordDoNotCountAsModification) {
  // The handler writes through the ordinary setter, yet Modified stays false afterwards. If
  // defaults counted, moving off an untouched new record would post it.
  t.OnNewRecord = [](TDataSet& ds) { ds.FieldByName("NAME")->SetAsString("default"); };
  t.Append();
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "default");
  EXPECT_FALSE(t.Modified());
  t.First();
  EXPECT_EQ(t.RecordCount(), 5);

  t.Append();
  t.FieldByName("ID")->SetAsInteger(6);
  t.First();  // typed: posted with the default
  EXPECT_EQ(t.RecordCount(), 6);
  t.Last();
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "default");
}

TEST_F(FiveRows, EditOnAnEmptyDatasetInserts) {
  t.EmptyTable();
  EXPECT_TRUE(t.IsEmpty());
  // There is no record to edit, so Edit starts an insert instead. The pending record already makes
  // IsEmpty false, before it is posted.
  t.Edit();
  EXPECT_EQ(t.State(), TDataSetState::dsInsert);
  EXPECT_FALSE(t.IsEmpty());
  t.FieldByName("ID")->SetAsInteger(1);
  t.Post();
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(CurrentId(t), 1);
}

TEST_F(FiveRows, InsertGoesBeforeTheCurrentRecord) {
  t.MoveBy(2);  // ID 3
  t.Insert();
  EXPECT_EQ(t.State(), TDataSetState::dsInsert);
  EXPECT_TRUE(t.FieldByName("ID")->IsNull());
  // An unposted record has no position yet. After the post it takes the place of the record that
  // was current: ID 99 becomes row 3 and ID 3 moves down to row 4.
  EXPECT_EQ(t.RecNo(), -1);
  t.FieldByName("ID")->SetAsInteger(99);
  t.Post();
  EXPECT_EQ(CurrentId(t), 99);
  EXPECT_EQ(t.RecNo(), 3);
  EXPECT_EQ(Ids(t), (V{1, 2, 99, 3, 4, 5}));
  // Ids has left the cursor at the end, so it must go back to the first row to test an insert at
  // the very top.
  t.First();
  t.Insert();
  t.FieldByName("ID")->SetAsInteger(0);
  t.Post();
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_EQ(Ids(t), (V{0, 1, 2, 99, 3, 4, 5}));
}

TEST_F(FiveRows, AppendGoesToTheEnd) {
  // The cursor stands on row 2 to show that Append ignores it, unlike Insert.
  t.Next();
  t.Append();
  t.FieldByName("ID")->SetAsInteger(6);
  t.Post();
  EXPECT_EQ(CurrentId(t), 6);
  EXPECT_EQ(t.RecNo(), 6);
  EXPECT_EQ(Ids(t), (V{1, 2, 3, 4, 5, 6}));
}

TEST_F(FiveRows, CancelOfAnInsertReturnsToThePreviousRecord) {
  t.MoveBy(3);  // ID 4
  t.Insert();
  t.FieldByName("ID")->SetAsInteger(99);
  t.Cancel();
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(CurrentId(t), 4);
  EXPECT_EQ(t.RecordCount(), 5);
  // Append works at the far end of the table, but its Cancel also returns to ID 4, where the
  // cursor was before.
  t.Append();
  t.Cancel();
  EXPECT_EQ(CurrentId(t), 4);
  // Delete while inserting cancels the insert.
  t.Insert();
  t.Delete();
  EXPECT_EQ(CurrentId(t), 4);
  EXPECT_EQ(t.RecordCount(), 5);
}

TEST(DataSetEmpty, CancelOfAnInsertIntoAnEmptyTableLeavesItEmpty) {
  TMemTable t;
  DefineIdName(t);
  t.CreateTable();
  t.Append();
  t.FieldByName("ID")->SetAsInteger(1);
  t.Cancel();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Bof());
  EXPECT_TRUE(t.Eof());
  // With no record left the field reads as null, so the typed 1 must not show through after the
  // cancel.
  EXPECT_TRUE(t.FieldByName("ID")->IsNull());
  ExpectDbError([&] { t.Delete(); }, "Cannot perform this operation on an empty dataset");
}

TEST_F(FiveRows, DeleteMovesToTheNextRecordOrThePriorAtTheEnd) {
  // From IDs 1 to 5, deleting 2 lands on 3. Deleting the last record, 5, has no successor and
  // falls back to 4, which leaves 1, 3 and 4.
  t.MoveBy(1);  // ID 2
  t.Delete();
  EXPECT_EQ(CurrentId(t), 3);
  EXPECT_EQ(t.RecordCount(), 4);
  t.Last();
  t.Delete();
  EXPECT_EQ(CurrentId(t), 4);
  EXPECT_EQ(Ids(t), (V{1, 3, 4}));
  t.First();
  // Three deletes from the top use up IDs 1, 3 and 4, as each lands on the next record. Once
  // nothing is left, Bof and Eof are both true and RecNo is -1.
  t.Delete();
  t.Delete();
  t.Delete();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Bof());
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_EQ(t.RecNo(), -1);
}

TEST_F(FiveRows, DeleteInEditStateDeletesTheRecord) {
  t.Next();
  t.Edit();
  t.FieldByName("NAME")->SetAsString("changed");
  // The pending name is discarded together with the record, and the dataset is back in browse
  // state without a separate Cancel or Post.
  t.Delete();
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Ids(t), (V{1, 3, 4, 5}));
}

TEST_F(FiveRows, CloseDropsAPendingEdit) {
  t.Edit();
  t.FieldByName("NAME")->SetAsString("lost");
  t.Close();
  t.Open();
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "a");
}

TEST_F(FiveRows, RecNoFollowsTheCursorAndMovesIt) {
  EXPECT_EQ(t.RecNo(), 1);
  t.SetRecNo(4);
  EXPECT_EQ(CurrentId(t), 4);
  EXPECT_EQ(t.RecNo(), 4);
  t.SetRecNo(0);  // out of range: stays
  t.SetRecNo(6);
  EXPECT_EQ(CurrentId(t), 4);
}

TEST_F(FiveRows, BookmarksReturnToTheirRecord) {
  t.MoveBy(2);
  // Not const, unlike the other bookmarks, because FreeBookmark empties it at the end of the test.
  TBookmark b3 = t.GetBookmark();
  ASSERT_FALSE(b3.empty());
  t.First();
  const TBookmark b1 = t.GetBookmark();
  // Inserting before the bookmarked record does not move the bookmark.
  t.Insert();
  t.FieldByName("ID")->SetAsInteger(0);
  t.Post();
  t.Last();
  t.GotoBookmark(b3);
  EXPECT_EQ(CurrentId(t), 3);
  // The rows are now 0, 1, 2, 3, 4, 5, so ID 3 has moved from row 3 to row 4. The bookmark follows
  // the record and not the row number.
  EXPECT_EQ(t.RecNo(), 4);
  EXPECT_TRUE(t.BookmarkValid(b3));

  EXPECT_EQ(t.CompareBookmarks(b1, b3), -1);
  EXPECT_EQ(t.CompareBookmarks(b3, b1), 1);
  EXPECT_EQ(t.CompareBookmarks(b3, t.GetBookmark()), 0);
  // An empty bookmark sorts before a real one and equals another empty one, so comparing them
  // needs no prior check.
  const TBookmark none;
  EXPECT_EQ(t.CompareBookmarks(none, b1), -1);
  EXPECT_EQ(t.CompareBookmarks(b1, none), 1);
  EXPECT_EQ(t.CompareBookmarks(none, none), 0);
  t.GotoBookmark(none);  // a missing bookmark goes nowhere
  EXPECT_EQ(CurrentId(t), 3);

  t.Insert();
  EXPECT_TRUE(t.GetBookmark().empty());  // the new record has none yet
  t.Cancel();

  // The cancelled insert has put the cursor back on ID 3, so this deletes the very record b3
  // refers to. From then on the bookmark is invalid and going to it throws, whereas an empty
  // bookmark is ignored.
  t.Delete();
  EXPECT_FALSE(t.BookmarkValid(b3));
  EXPECT_THROW(t.GotoBookmark(b3), EDatabaseError);
  t.FreeBookmark(b3);
  EXPECT_TRUE(b3.empty());
}

TEST(DataSetEmpty, EmptyDatasetHasNoBookmark) {
  TMemTable t;
  DefineIdName(t);
  t.CreateTable();
  EXPECT_TRUE(t.GetBookmark().empty());
  // Asking a closed dataset for a bookmark is allowed and gives an empty one, whereas moving its
  // cursor throws.
  t.Close();
  EXPECT_TRUE(t.GetBookmark().empty());
}

// Rows visible under OnFilterRecord only; edits that hide a row move the cursor on.
TEST_F(FiveRows, OnFilterRecordHidesRecordsWhenFiltered) {
  // Collects the dataset state at each call of the handler, to show that it runs in dsFilter and
  // that the state is restored to dsBrowse afterwards.
  std::vector<TDataSetState> seen;
  t.OnFilterRecord = [&](TDataSet& ds, bool& accept) {
    seen.push_back(ds.State());
    accept = CurrentId(ds) % 2 == 0;
  };
  EXPECT_EQ(Ids(t), (V{1, 2, 3, 4, 5}));  // not filtered yet
  // Assigning the handler is not enough: it is not called until Filtered is switched on.
  EXPECT_TRUE(seen.empty());
  t.SetFiltered(true);
  EXPECT_TRUE(t.Filtered());
  EXPECT_EQ(CurrentId(t), 2);  // switching the filter on goes to the first visible row
  EXPECT_EQ(Ids(t), (V{2, 4}));
  for (auto s : seen) EXPECT_EQ(s, TDataSetState::dsFilter);
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  t.Last();
  EXPECT_EQ(CurrentId(t), 4);

  t.First();
  // Changing ID 2 to 3 makes it odd, so the row is hidden as soon as it is posted. The cursor
  // cannot stay on it and goes to the next visible row, ID 4.
  t.Edit();
  t.FieldByName("ID")->SetAsInteger(3);  // no longer passes
  t.Post();
  EXPECT_EQ(CurrentId(t), 4);
  EXPECT_EQ(Ids(t), (V{4}));
  // Deleting ID 4 removes the last visible row. The dataset counts as empty although four hidden
  // rows remain, as switching the filter off shows: 1, the edited 3, the old 3 and 5.
  t.Delete();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Bof() && t.Eof());
  t.SetFiltered(false);
  EXPECT_EQ(Ids(t), (V{1, 3, 3, 5}));
}

}  // namespace
