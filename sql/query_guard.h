// TQueryDataSetGuard: keeps the registered datasets undisturbed by a statement run. It
// remembers each active dataset's position, state and pending edit, disables its
// controls and (on request) detaches its event handlers; Restore puts everything back,
// and the destructor does so when a run fails.
#pragma once

#include <exception>
#include <vector>

#include "dataset/dataset.h"
#include "sql/query_tables.h"

class TQueryDataSetGuard {
 public:
  TQueryDataSetGuard(const TSqlDataSets& datasets, bool disable_controls, bool keep_events);
  ~TQueryDataSetGuard();
  TQueryDataSetGuard(const TQueryDataSetGuard&) = delete;
  TQueryDataSetGuard& operator=(const TQueryDataSetGuard&) = delete;
  void Restore();

 private:
  struct TEvents {
    TDataSet::TNotify BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert,
        BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete,
        AfterDelete, BeforeScroll, AfterScroll, OnNewRecord, OnCalcFields, BeforeRefresh,
        AfterRefresh;
  };
  struct TSaved {
    TDataSet* dataset = nullptr;
    bool disabled_controls = false;  // we disabled them
    TBookmark bookmark;
    TDataSetState state = TDataSetState::dsBrowse;
    std::vector<TValue> values;  // fields of a pending edit or insert
    bool detached = false;
    TEvents events;
  };
  static void Detach(TDataSet& ds, TEvents& saved);
  static void Attach(TDataSet& ds, TEvents& saved);
  static void RestorePlace(TDataSet& ds, TSaved& s);
  std::vector<TSaved> saved_;
  bool restored_ = false;
};
