// Data sources fan dataset events out to their links.
#include "dataset/data_source.h"

#include <algorithm>

// Passes dataset events on to the links and keeps both ends of each connection in step. An event
// enters through NotifyDataEvent, runs the source's own handlers and then reaches each link's
// DataEvent, which turns it into a virtual call; a state update causes one only when the active or
// editing state differs from the last seen. A dying source first leaves its dataset, then clears
// the links' back pointers.
TDataSource::~TDataSource() {
  SetDataSet(nullptr);
  for (auto* l : links_) l->source_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* dataset) {
  if (dataset_ == dataset) return;
  if (dataset_) dataset_->DetachSource(this);
  dataset_ = dataset;
  if (dataset_) dataset_->AttachSource(this);
  // Walks a copy, because a link may call AddLink or RemoveLink while reacting and so invalidate
  // iterators into links_.
  const auto copy = links_;
  for (auto* l : copy) l->DataEvent(TDataEvent::deUpdateState, nullptr);
}

TDataSetState TDataSource::State() const {
  return dataset_ ? dataset_->State() : TDataSetState::dsInactive;
}

void TDataSource::NotifyDataEvent(TDataEvent event, const TField* field) {
  // A disabled source still forwards deUpdateState, so its links keep their active and editing
  // flags current.
  if (!Enabled && event != TDataEvent::deUpdateState) return;
  if (event == TDataEvent::deUpdateState && OnStateChange) OnStateChange(*this);
  if ((event == TDataEvent::deDataSetChange || event == TDataEvent::deDataSetScroll ||
       event == TDataEvent::deRecordChange || event == TDataEvent::deFieldChange) &&
      OnDataChange)
    OnDataChange(*this, field);
  if (event == TDataEvent::deUpdateRecord && OnUpdateData) OnUpdateData(*this);
  const auto copy = links_;
  for (auto* l : copy) l->DataEvent(event, field);
}

void TDataSource::AddLink(TDataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

TDataLink::~TDataLink() {
  if (source_) source_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source_ == source) return;
  if (source_) source_->RemoveLink(this);
  // Set before the event below, since Active() looks through source_.
  source_ = source;
  if (source_) source_->AddLink(this);
  DataEvent(TDataEvent::deUpdateState, nullptr);
}

void TDataLink::DataEvent(TDataEvent event, const TField* field) {
  switch (event) {
    case TDataEvent::deUpdateState: {
      const bool active = Active();
      // Repeated state updates cause no call: Edit() on an open dataset reaches EditingChanged but
      // not ActiveChanged.
      if (active != was_active_) {
        was_active_ = active;
        ActiveChanged();
      }
      const TDataSetState st = DataSet() ? DataSet()->State() : TDataSetState::dsInactive;
      const bool editing = st == TDataSetState::dsEdit || st == TDataSetState::dsInsert;
      if (editing != was_editing_) {
        was_editing_ = editing;
        EditingChanged();
      }
      break;
    }
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
      RecordChanged(field);
      break;
    case TDataEvent::deDataSetChange:
      DataSetChanged();
      break;
    case TDataEvent::deDataSetScroll:
      DataSetScrolled();
      break;
    case TDataEvent::deLayoutChange:
      LayoutChanged();
      break;
    case TDataEvent::deUpdateRecord:
      UpdateData();
      break;
    case TDataEvent::deCheckBrowseMode:
      break;
  }
}
