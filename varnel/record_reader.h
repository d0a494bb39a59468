// TRecordReader: the records behind the grid's rows read straight from the table file, in
// whole chunks while the rows follow the file's order and one by one otherwise, so that
// scans over a large table (find, width auto-fit) never move the dataset's cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TNtxTable;

class TRecordReader {
 public:
  // `sequential`: the rows are the records 1, 2, 3, ... of the file.
  TRecordReader(TNtxTable& dataset, bool sequential);
  // The bytes of record `recno` (record length), or nullptr when it cannot be read; valid
  // until the next call. `going_up` reads the chunk that ends at the record.
  const uint8_t* Get(uint32_t recno, bool going_up = false);

 private:
  static constexpr uint32_t kChunk = 4096;
  TNtxTable& ds_;
  size_t length_;
  bool sequential_;
  uint32_t total_;
  std::vector<uint8_t> buffer_;
  uint32_t first_ = 0, count_ = 0;
};
