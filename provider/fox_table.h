// TFoxTable: the table cursor of the command layer, a table opened directly by its file
// name. It presents every record, deleted ones included, in file order, RECNO() being the
// physical record number; deleting only sets the mark, inserting appends, a post writes at
// once, and the table stays shared (other connections, and header patches of the program,
// are seen on refresh). On top of the dataset's own OnFilterRecord it takes a record filter
// text (TFoxFilter) and an in-memory sort by one or more fields.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/dbf_table.h"

class TFoxFilter;

class TFoxTable : public TDbfTable {
 public:
  TFoxTable();
  ~TFoxTable() override;

  // "NAME", "NAME DESC, ID ASC"; "" restores file order. Texts order by their bytes (the
  // MACHINE collation), NULL before any value; equal keys keep file order. Raises EFoxError
  // for an unknown field or one that cannot be sorted in memory (memo and blob fields).
  void SetSort(const std::string& sort);
  const std::string& Sort() const { return sort_; }
  // The record numbers in the sort's order (empty in file order).
  const std::vector<uint32_t>& Order() const { return order_; }

 protected:
  void CreateFields() override;
  void InternalClose() override;
  void InternalRefresh() override;
  bool OrderActive() const override { return !order_.empty(); }
  uint32_t OrderFirst() override;
  uint32_t OrderLast() override;
  uint32_t OrderNext(uint32_t recno, const uint8_t* record) override;
  uint32_t OrderPrior(uint32_t recno, const uint8_t* record) override;
  void FilterChanged() override;
  bool HasFilterExpression() const override { return filter_ != nullptr; }
  bool FilterExpressionAccepts() override;

 private:
  void BuildOrder();
  // Place of a record in the order; records appended after the sort follow in file order.
  size_t PlaceOf(uint32_t recno) const;
  uint32_t AtPlace(size_t place);

  std::string sort_;
  std::vector<uint32_t> order_;  // record numbers in sort order
  std::vector<uint32_t> place_;  // place_[recno] = index in order_
  std::unique_ptr<TFoxFilter> filter_;
};
