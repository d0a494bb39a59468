// Before/after events of the dataset: their order, aborting in a Before event, and the
// retry of a failed post through OnPostError.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset/mem_table.h"
#include "dataset_test_support.h"

namespace {

using Log = std::vector<std::string>;

// Records every event under its name.
void Trace(TDataSet& t, Log& log) {
  // The event is taken by reference so that the handler is stored in the dataset itself. The
  // handler keeps a reference to the log, so the log must outlive its last event, and only the
  // pointer to the name, which is enough for string literals.
  auto add = [&log](TDataSet::TNotify& ev, const char* name) {
    ev = [&log, name](TDataSet&) { log.push_back(name); };
  };
  add(t.BeforeOpen, "BeforeOpen");
  add(t.AfterOpen, "AfterOpen");
  add(t.BeforeClose, "BeforeClose");
  add(t.AfterClose, "AfterClose");
  add(t.BeforeInsert, "BeforeInsert");
  add(t.AfterInsert, "AfterInsert");
  add(t.BeforeEdit, "BeforeEdit");
  add(t.AfterEdit, "AfterEdit");
  add(t.BeforePost, "BeforePost");
  add(t.AfterPost, "AfterPost");
  add(t.BeforeCancel, "BeforeCancel");
  add(t.AfterCancel, "AfterCancel");
  add(t.BeforeDelete, "BeforeDelete");
  add(t.AfterDelete, "AfterDelete");
  add(t.BeforeScroll, "BeforeScroll");
  add(t.AfterScroll, "AfterScroll");
  add(t.OnNewRecord, "OnNewRecord");
}

TEST_F(FiveRows, EventsComeInOrder) {
  Log log;
  Trace(t, log);
  t.Edit();
  t.FieldByName("NAME")->SetAsString("x");
  t.Post();
  EXPECT_EQ(log, (Log{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));

  log.clear();
  // Making the new record counts as a scroll, so the scroll pair fires inside the insert pair,
  // with OnNewRecord after BeforeScroll. Cancelling adds just its own pair and no second scroll.
  t.Insert();
  t.Cancel();
  EXPECT_EQ(log, (Log{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                      "BeforeCancel", "AfterCancel"}));

  log.clear();
  t.Delete();
  EXPECT_EQ(log, (Log{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));

  log.clear();
  t.Next();
  EXPECT_EQ(log, (Log{"BeforeScroll", "AfterScroll"}));

  log.clear();
  t.Edit();
  t.FieldByName("NAME")->SetAsString("y");
  t.Close();  // the edit is dropped without post or cancel events
  t.Open();
  EXPECT_EQ(log, (Log{"BeforeEdit", "AfterEdit", "BeforeClose", "AfterClose", "BeforeOpen",
                      "AfterOpen"}));
}

TEST_F(FiveRows, AnExceptionInBeforePostKeepsTheEdit) {
  // The throw leaves Post before anything is written, so the dataset keeps both its edit state and
  // the typed values. The handler stays attached, and the second Post passes it because NAME is
  // then "ok".
  t.BeforePost = [](TDataSet& ds) {
    if (ds.FieldByName("NAME")->AsString().empty()) throw Exception("Name required");
  };
  t.Edit();
  // A cleared field reads as an empty string, which is what makes the handler throw.
  t.FieldByName("NAME")->Clear();
  EXPECT_THROW(t.Post(), Exception);
  EXPECT_EQ(t.State(), TDataSetState::dsEdit);
  t.FieldByName("NAME")->SetAsString("ok");
  t.Post();
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "ok");

  t.BeforeDelete = [](TDataSet&) { throw Exception("no"); };
  EXPECT_THROW(t.Delete(), Exception);
  EXPECT_EQ(t.RecordCount(), 5);
}

// A table whose next `failures` posts fail.
class FlakyTable : public TMemTable {
 public:
  int failures = 0;
  int attempts = 0;

 protected:
  // The attempt is counted before the possible throw, so attempts includes failed posts. The base
  // method, which does the real write, is reached only when failures has run down to 0.
  void InternalPost() override {
    ++attempts;
    if (failures > 0) {
      --failures;
      throw Exception("write failed");
    }
    TMemTable::InternalPost();
  }
};

TEST(DataSetEvents, OnPostErrorRetryPostsAgain) {
  FlakyTable t;
  DefineIdName(t);
  t.CreateTable();
  int handler_calls = 0;
  t.OnPostError = [&](TDataSet&, const Exception& e, TDataAction& action) {
    ++handler_calls;
    EXPECT_STREQ(e.what(), "write failed");
    // The action arrives preset to daFail, so a retry has to be asked for explicitly.
    EXPECT_EQ(action, TDataAction::daFail);
    action = TDataAction::daRetry;
  };
  // With two failures the first two attempts throw and each calls the handler. The third finds
  // failures at 0 and writes the row, giving 3 attempts, 2 handler calls and one record.
  t.failures = 2;
  AppendRow(t, 7, "g");
  EXPECT_EQ(handler_calls, 2);
  EXPECT_EQ(t.attempts, 3);
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(CurrentId(t), 7);
  EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
}

TEST(DataSetEvents, FailedPostWithoutRetryStaysInEditState) {
  FlakyTable t;
  DefineIdName(t);
  t.CreateTable();
  // This row is posted while failures is still 0 and before AfterPost is hooked, so after_post
  // counts just the posts of the edit below.
  AppendRow(t, 1, "a");
  int after_post = 0;
  t.AfterPost = [&](TDataSet&) { ++after_post; };
  t.OnPostError = [](TDataSet&, const Exception&, TDataAction& action) {
    action = TDataAction::daFail;
  };
  t.failures = 1;
  t.Edit();
  t.FieldByName("NAME")->SetAsString("b");
  EXPECT_THROW(t.Post(), Exception);
  EXPECT_EQ(t.State(), TDataSetState::dsEdit);
  EXPECT_EQ(after_post, 0);
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "b");
  t.Post();  // the next attempt succeeds
  EXPECT_EQ(after_post, 1);
  t.Refresh();
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "b");
}

}  // namespace
