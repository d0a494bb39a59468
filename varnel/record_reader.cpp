// TRecordReader: chunked reads with decryption, bounded by the file's record count.
#include "varnel/record_reader.h"

#include <algorithm>

#include "engine/ntx_table.h"

TRecordReader::TRecordReader(TNtxTable& ds, bool sequential)
    : ds_(ds),
      length_(static_cast<size_t>(std::max(0, ds.RecordLength()))),
      sequential_(sequential),
      total_(static_cast<uint32_t>(std::max(0, ds.RecordCount()))) {}

const uint8_t* TRecordReader::Get(uint32_t recno, bool going_up) {
  // Record numbers start at 1. The total was taken in the constructor, so records appended since
  // then are refused.
  if (length_ == 0 || recno == 0 || recno > total_) return nullptr;
  if (recno >= first_ && recno < first_ + count_)
    return buffer_.data() + static_cast<size_t>(recno - first_) * length_;
  uint32_t from = recno;
  uint32_t want = 1;
  if (sequential_) {
    // Going up to record 10000 loads 5905 to 10000, so the records asked for next are already in
    // the buffer.
    if (going_up) from = recno > kChunk ? recno - kChunk + 1 : 1;
    // The last chunk is cut at the end of the table: from 4097 of 5000 records it holds 904.
    want = std::min<uint32_t>(kChunk, total_ - from + 1);
  }
  buffer_.resize(static_cast<size_t>(want) * length_);
  const uint64_t at = static_cast<uint64_t>(ds_.HeaderLength()) +
                      static_cast<uint64_t>(from - 1) * static_cast<uint64_t>(length_);
  const size_t got = ds_.Handle().ReadAt(at, buffer_.data(), buffer_.size());
  first_ = from;
  // After a short read only whole records count.
  count_ = static_cast<uint32_t>(got / length_);
  // Decryption depends on the record number and runs once per load, so buffer hits return plain
  // bytes.
  if (ds_.Crypt.Active())
    for (uint32_t i = 0; i < count_; ++i)
      ds_.Crypt.Decrypt(first_ + i, buffer_.data() + i * length_, static_cast<int>(length_));
  if (recno >= first_ + count_) return nullptr;
  return buffer_.data() + static_cast<size_t>(recno - first_) * length_;
}
