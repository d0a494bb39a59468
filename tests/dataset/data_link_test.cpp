// Data sources and data links: which events reach a link, nested DisableControls /
// EnableControls, and the lifetime of datasets, sources and links.
#include <gtest/gtest.h>

#include <memory>

#include "dataset/data_source.h"
#include "dataset/mem_table.h"
#include "dataset_test_support.h"

namespace {

// Counts each callback separately so that tests can check exact numbers. Notifications() leaves
// out update, because UpdateData asks the link for pending edits rather than reporting a change.
class CountingLink : public TDataLink {
 public:
  int active = 0, record = 0, dataset = 0, scrolled = 0, layout = 0, update = 0, editing = 0;
  const TField* last_field = nullptr;
  void Reset() { active = record = dataset = scrolled = layout = update = editing = 0; }
  int Notifications() const { return active + record + dataset + scrolled + layout + editing; }

 protected:
  void ActiveChanged() override { ++active; }
  void RecordChanged(const TField* f) override {
    ++record;
    last_field = f;
  }
  void DataSetChanged() override { ++dataset; }
  void DataSetScrolled() override { ++scrolled; }
  void LayoutChanged() override { ++layout; }
  void UpdateData() override { ++update; }
  void EditingChanged() override { ++editing; }
};

// Connects dataset, source and link, then clears the counts so that events caused by connecting do
// not show up in a test. The link is declared after the source and is therefore destroyed first,
// and both go before the dataset in the base fixture.
class Linked : public FiveRows {
 protected:
  void SetUp() override {
    FiveRows::SetUp();
    source.SetDataSet(&t);
    link.SetDataSource(&source);
    link.Reset();
  }
  TDataSource source;
  CountingLink link;
};

TEST_F(Linked, LinkFollowsOpenCloseAndScrolling) {
  EXPECT_TRUE(link.Active());
  EXPECT_EQ(link.DataSet(), &t);
  t.Close();
  EXPECT_EQ(link.active, 1);
  EXPECT_FALSE(link.Active());
  t.Open();
  EXPECT_EQ(link.active, 2);
  EXPECT_EQ(link.layout, 2);  // close and open both change the layout
  link.Reset();
  t.Next();
  // Next arrives as a scroll, whereas Last below is reported as a change of the whole dataset.
  EXPECT_EQ(link.scrolled, 1);
  t.Last();
  EXPECT_EQ(link.dataset, 1);
  EXPECT_EQ(link.editing, 0);
}

TEST_F(Linked, EditingIsReportedAsEditingChanged) {
  t.Edit();
  EXPECT_EQ(link.editing, 1);
  // Entering edit state reports the record once, and the assignment below reports it a second
  // time, now naming the changed field.
  EXPECT_EQ(link.record, 1);
  t.FieldByName("NAME")->SetAsString("x");
  EXPECT_EQ(link.record, 2);
  EXPECT_EQ(link.last_field, t.FieldByName("NAME"));
  t.Post();
  EXPECT_EQ(link.update, 1);  // controls were asked for their pending edits
  // The count is cumulative: one for entering edit state and one for leaving it through Post.
  EXPECT_EQ(link.editing, 2);
  EXPECT_GE(link.dataset, 1);

  link.Reset();
  t.Insert();
  EXPECT_EQ(link.editing, 1);
  t.Cancel();
  EXPECT_EQ(link.editing, 2);
  // Inserting and cancelling change the state twice, but the dataset stays open throughout, so no
  // active change may be reported.
  EXPECT_EQ(link.active, 0);
}

TEST_F(Linked, ControlsUpdateWritesPendingEditsBeforePost) {
  link.Reset();
  // The callback stands in for a control that still holds unsaved text. Post has to call it before
  // storing the record, or the assigned value would be missing afterwards.
  source.OnUpdateData = [](TDataSource& s) {
    s.DataSet()->FieldByName("NAME")->SetAsString("from control");
  };
  t.Edit();
  t.Post();
  EXPECT_EQ(t.FieldByName("NAME")->AsString(), "from control");
}

// Two disables need two enables: the first leaves events held back, and the second releases a
// single dataset event in place of all the moves, edits and the deletion. A third enable must
// neither notify nor push the nesting count below zero.
TEST_F(Linked, NestedDisableControlsHoldsEventsUntilTheOutermostEnable) {
  t.DisableControls();
  t.DisableControls();
  EXPECT_TRUE(t.ControlsDisabled());
  t.Next();
  t.Edit();
  t.FieldByName("NAME")->SetAsString("x");
  t.Post();
  t.Last();
  t.Delete();
  EXPECT_EQ(link.Notifications(), 0);
  t.EnableControls();
  EXPECT_TRUE(t.ControlsDisabled());
  EXPECT_EQ(link.Notifications(), 0);
  t.EnableControls();
  EXPECT_FALSE(t.ControlsDisabled());
  EXPECT_EQ(link.dataset, 1);
  EXPECT_EQ(link.Notifications(), 1);
  t.EnableControls();  // unbalanced: ignored
  EXPECT_FALSE(t.ControlsDisabled());
  EXPECT_EQ(link.Notifications(), 1);
}

// Enabling compares states, not single events: an edit begun meanwhile is reported as one editing
// change plus one dataset change, and a close as one active change.
TEST_F(Linked, StateChangedWhileDisabledIsReportedOnEnable) {
  t.DisableControls();
  t.Edit();
  EXPECT_EQ(link.editing, 0);
  t.EnableControls();
  EXPECT_EQ(link.editing, 1);
  EXPECT_EQ(link.dataset, 1);

  link.Reset();
  t.DisableControls();
  t.Close();
  t.EnableControls();
  EXPECT_EQ(link.active, 1);
  EXPECT_FALSE(link.Active());
}

// A disabled source still forwards the switch to edit state but drops scroll and record events.
// Once it is enabled again, Cancel brings both the second editing change and a dataset change.
TEST_F(Linked, DisabledSourcePassesOnlyStateChanges) {
  source.Enabled = false;
  t.Next();
  t.Edit();
  EXPECT_EQ(link.scrolled, 0);
  EXPECT_EQ(link.record, 0);
  EXPECT_EQ(link.editing, 1);
  source.Enabled = true;
  t.Cancel();
  EXPECT_EQ(link.editing, 2);
  EXPECT_EQ(link.dataset, 1);
}

TEST_F(Linked, SourceCallbacksSeeTheEvents) {
  int state_changes = 0, data_changes = 0;
  source.OnStateChange = [&](TDataSource& s) {
    ++state_changes;
    EXPECT_EQ(&s, &source);
  };
  source.OnDataChange = [&](TDataSource&, const TField*) { ++data_changes; };
  // In browse state a move counts as a data change without a state change; the state count first
  // rises with Edit.
  t.Next();
  EXPECT_EQ(data_changes, 1);
  t.Edit();
  EXPECT_EQ(state_changes, 1);
  EXPECT_EQ(source.State(), TDataSetState::dsEdit);
  t.Cancel();
  EXPECT_EQ(state_changes, 2);
}

TEST_F(Linked, SwitchingTheSourceToAnotherDatasetMovesTheLink) {
  TMemTable other;
  DefineIdName(other);
  other.CreateTable();
  source.SetDataSet(&other);
  EXPECT_EQ(link.DataSet(), &other);
  link.Reset();
  // Moves of the former dataset must no longer reach the link, while an append to the new one
  // must.
  t.Next();
  EXPECT_EQ(link.scrolled, 0);
  AppendRow(other, 1, "x");
  EXPECT_GT(link.dataset, 0);
  source.SetDataSet(nullptr);
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(source.State(), TDataSetState::dsInactive);
}

// The dataset goes first while three sources still point to it, one of them without a link. Each
// source must end with a null dataset, so that its own destruction afterwards does not touch freed
// memory.
TEST(DataLinkLifetime, DatasetDestroyedBeforeItsSources) {
  auto t = std::make_unique<TMemTable>();
  DefineIdName(*t);
  t->CreateTable();
  TDataSource s1(t.get()), s2(t.get()), s3(t.get());
  CountingLink l1, l3;
  l1.SetDataSource(&s1);
  l3.SetDataSource(&s3);
  t.reset();
  EXPECT_EQ(s1.DataSet(), nullptr);
  EXPECT_EQ(s2.DataSet(), nullptr);
  EXPECT_EQ(s3.DataSet(), nullptr);
  EXPECT_FALSE(l1.Active());
  EXPECT_FALSE(l3.Active());
}

// Covers both orders: short_lived leaves while the source exists, and the outer link outlives the
// source, which ends with the inner block.
TEST(DataLinkLifetime, SourceAndLinkMayGoInEitherOrder) {
  TMemTable t;
  DefineIdName(t);
  t.CreateTable();
  auto link = std::make_unique<CountingLink>();
  {
    TDataSource s(&t);
    link->SetDataSource(&s);
    auto short_lived = std::make_unique<CountingLink>();
    short_lived->SetDataSource(&s);
    short_lived.reset();  // leaves the source
    // This append notifies the source after short_lived has gone, so a pointer left in its list
    // would be followed here.
    AppendRow(t, 1, "a");
  }
  EXPECT_EQ(link->DataSource(), nullptr);
  AppendRow(t, 2, "b");  // the source is gone from the dataset too
  link.reset();
  // Both appends count, one made with the source attached and one after it was destroyed.
  EXPECT_EQ(t.RecordCount(), 2);
}

}  // namespace
