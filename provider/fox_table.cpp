#include "provider/fox_table.h"

#include <algorithm>

#include "provider/fox_errors.h"
#include "provider/fox_filter.h"
#include "provider/fox_text.h"

TFoxTable::TFoxTable() {
  SetSetDeleted(false);
  AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareDenyNone);
}

TFoxTable::~TFoxTable() = default;

// The order reads the fields' types, so it is built once the fields exist.
void TFoxTable::CreateFields() {
  TDbfTable::CreateFields();
  if (!sort_.empty()) BuildOrder();
}

void TFoxTable::InternalClose() {
  std::vector<uint32_t>().swap(order_);
  std::vector<uint32_t>().swap(place_);
  filter_.reset();
  TDbfTable::InternalClose();
}

void TFoxTable::InternalRefresh() {
  TDbfTable::InternalRefresh();
  if (!sort_.empty()) BuildOrder();
}

void TFoxTable::SetSort(const std::string& sort) {
  const std::string previous = sort_;
  sort_ = FoxTrim(sort);
  if (!Active()) return;
  try {
    BuildOrder();
  } catch (...) {
    // Refused before the old order went: it stays. Failed while reading the records: the
    // table is in file order, and says so.
    if (order_.empty()) {
      std::vector<uint32_t>().swap(place_);
      sort_.clear();
    } else {
      sort_ = previous;
    }
    throw;
  }
  First();
}

size_t TFoxTable::PlaceOf(uint32_t recno) const {
  if (recno < place_.size()) return place_[recno];
  return recno - 1;  // appended after the sort: in file order after the sorted ones
}

uint32_t TFoxTable::AtPlace(size_t place) {
  if (place < order_.size()) return order_[place];
  const uint64_t recno = static_cast<uint64_t>(place) + 1;
  return recno <= PhysicalRecordCount() ? static_cast<uint32_t>(recno) : 0;
}

uint32_t TFoxTable::OrderFirst() {
  return AtPlace(0);
}

uint32_t TFoxTable::OrderLast() {
  const size_t total = std::max<size_t>(order_.size(), PhysicalRecordCount());
  return total ? AtPlace(total - 1) : 0;
}

uint32_t TFoxTable::OrderNext(uint32_t recno, const uint8_t* /*record*/) {
  return AtPlace(PlaceOf(recno) + 1);
}

uint32_t TFoxTable::OrderPrior(uint32_t recno, const uint8_t* /*record*/) {
  const size_t place = PlaceOf(recno);
  return place == 0 ? 0 : AtPlace(place - 1);
}

void TFoxTable::FilterChanged() {
  if (!Filtered() || Filter.find_first_not_of(' ') == std::string::npos || !IsCursorOpen()) {
    filter_.reset();
    return;
  }
  filter_ = std::make_unique<TFoxFilter>(Filter, *this);
}

bool TFoxTable::FilterExpressionAccepts() {
  return !filter_ || filter_->Accepts();
}
