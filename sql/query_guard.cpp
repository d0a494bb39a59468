// Saving and restoring the registered datasets around a statement run (see query_guard.h).
#include "sql/query_guard.h"

#define VARNEL_EVENT_LIST(X)                                                                       \
  X(BeforeOpen)                                                                                    \
  X(AfterOpen)                                                                                     \
  X(BeforeClose)                                                                                   \
  X(AfterClose)                                                                                    \
  X(BeforeInsert) X(AfterInsert) X(BeforeEdit) X(AfterEdit) X(BeforePost) X(AfterPost)             \
      X(BeforeCancel) X(AfterCancel) X(BeforeDelete) X(AfterDelete) X(BeforeScroll) X(AfterScroll) \
          X(OnNewRecord) X(OnCalcFields) X(BeforeRefresh) X(AfterRefresh)

void TQueryDataSetGuard::Detach(TDataSet& ds, TEvents& saved) {
#define X(name)                    \
  saved.name = std::move(ds.name); \
  ds.name = nullptr;
  VARNEL_EVENT_LIST(X)
#undef X
}

void TQueryDataSetGuard::Attach(TDataSet& ds, TEvents& saved) {
#define X(name) ds.name = std::move(saved.name);
  VARNEL_EVENT_LIST(X)
#undef X
}

TQueryDataSetGuard::TQueryDataSetGuard(const TSqlDataSets& datasets, bool disable_controls,
                                       bool keep_events) {
  try {
    for (int i = 0; i < datasets.Count(); ++i) {
      TDataSet* ds = datasets.Item(i).DataSet;
      if (!ds || !ds->Active()) continue;
      bool listed = false;
      for (const TSaved& s : saved_) listed = listed || s.dataset == ds;
      if (listed) continue;
      saved_.emplace_back();
      TSaved& s = saved_.back();
      s.dataset = ds;
      if (disable_controls && !ds->ControlsDisabled()) {
        ds->DisableControls();
        s.disabled_controls = true;
      }
      s.state = ds->State();
      if (s.state == TDataSetState::dsEdit || s.state == TDataSetState::dsInsert) {
        for (int f = 0; f < ds->FieldCount(); ++f)
          s.values.push_back(ds->Fields(f)->Calculated() ? TValue() : ds->Fields(f)->Value());
        ds->Cancel();
      }
      if (!ds->IsEmpty()) s.bookmark = ds->GetBookmark();
      if (!keep_events) {
        Detach(*ds, s.events);
        s.detached = true;
      }
      ds->First();
    }
  } catch (...) {
    Restore();
    throw;
  }
}

TQueryDataSetGuard::~TQueryDataSetGuard() {
  if (restored_) return;
  try {
    Restore();
  } catch (const std::exception&) {
    // The failure that ended the run is the one reported; the datasets were put back as
    // far as they could be. (Nothing may leave a destructor.)
  }
}

void TQueryDataSetGuard::Restore() {
  if (restored_) return;
  restored_ = true;
  // Every dataset gets its controls and events back even when another one fails; the
  // first failure is raised afterwards.
  std::exception_ptr failure;
  for (TSaved& s : saved_) {
    TDataSet& ds = *s.dataset;
    try {
      if (ds.Active()) RestorePlace(ds, s);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (s.disabled_controls) ds.EnableControls();
    if (s.detached) Attach(ds, s.events);
  }
  if (failure) std::rethrow_exception(failure);
}

void TQueryDataSetGuard::RestorePlace(TDataSet& ds, TSaved& s) {
  bool on_record = false;
  if (!s.bookmark.empty() && !ds.IsEmpty() && ds.BookmarkValid(s.bookmark)) {
    ds.GotoBookmark(s.bookmark);
    on_record = ds.CompareBookmarks(ds.GetBookmark(), s.bookmark) == 0;
  }
  // A pending edit goes back only onto its own record: on another one a later post
  // would overwrite that record.
  if (s.state == TDataSetState::dsEdit && !on_record) return;
  if (s.state == TDataSetState::dsEdit || s.state == TDataSetState::dsInsert) {
    if (s.state == TDataSetState::dsEdit)
      ds.Edit();
    else
      ds.Insert();
    for (int f = 0; f < ds.FieldCount() && static_cast<size_t>(f) < s.values.size(); ++f)
      if (!ds.Fields(f)->Calculated() && !ds.Fields(f)->ReadOnly)
        ds.Fields(f)->SetValue(s.values[static_cast<size_t>(f)]);
  }
}
