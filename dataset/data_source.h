// Data sources and data links: the observers through which controls (grids, editors,
// status panels) follow a dataset.
#pragma once

#include <functional>
#include <vector>

#include "dataset/dataset.h"

// Connects a dataset to the controls that show it: a source watches one dataset, and links watch
// the source. The pointers run both ways and none of them own, so the setters and destructors
// unhook the other side. A link reads the dataset through its source and so follows when the
// source is given another one.
class TDataLink;

class TDataSource {
 public:
  TDataSource() = default;
  explicit TDataSource(TDataSet* dataset) { SetDataSet(dataset); }
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return dataset_; }
  void SetDataSet(TDataSet* dataset);
  // A plain flag: setting it sends no event, so links are not refreshed when it turns true again.
  bool Enabled = true;
  TDataSetState State() const;

  std::function<void(TDataSource&)> OnStateChange;
  std::function<void(TDataSource&, const TField*)> OnDataChange;
  std::function<void(TDataSource&)> OnUpdateData;

  // Called by the dataset.
  void NotifyDataEvent(TDataEvent event, const TField* field);
  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link);

 private:
  TDataSet* dataset_ = nullptr;
  std::vector<TDataLink*> links_;
};

class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return source_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const { return source_ ? source_->DataSet() : nullptr; }
  bool Active() const { return DataSet() && DataSet()->Active(); }

  // Dispatch from the data source.
  virtual void DataEvent(TDataEvent event, const TField* field);

 protected:
  virtual void ActiveChanged() {}
  virtual void RecordChanged(const TField* /*field*/) {}
  virtual void DataSetChanged() {}
  virtual void DataSetScrolled() {}
  virtual void LayoutChanged() {}
  virtual void UpdateData() {}  // write pending edits into the fields
  virtual void EditingChanged() {}

 private:
  friend class TDataSource;
  TDataSource* source_ = nullptr;
  // Both flags start false, so attaching to a source whose dataset is already open counts as a
  // change and calls ActiveChanged.
  bool was_active_ = false;
  bool was_editing_ = false;
};
