// TDbfTable: bulk updates. A walk that changes many records in place hands them to the file
// in large writes instead of one write per record.
//
// Invariants: the gathered records form one run of consecutive records, held as stored
// (enciphered when a cipher is active), at most kBulkBytes of them. Under exclusive access
// a few records between two changed ones join the run with their current bytes. A record is
// gathered under the lock its post took, and that lock is released only after the run is written.
// The file plus the run is what the dataset reads: ReadRecord and the read window lay the
// run over what they read; any other reader of the file (Handle(), the chunked passes,
// pack and truncation) writes the run first.
#include <algorithm>
#include <cstring>

#include "engine/dbf_table.h"
#include "platform/exception.h"
#include "platform/file_stream.h"

namespace {

constexpr size_t kBulkBytes = size_t{1} << 20;
// The most records between two gathered ones that the run takes over unchanged.
constexpr uint32_t kMaxBulkGap = 64;

}  // namespace

void TDbfTable::BeginBulkUpdate() {
  ++bulk_depth_;
}

void TDbfTable::EndBulkUpdate() {
  if (bulk_depth_ == 0) return;
  if (--bulk_depth_ == 0) FlushBulkWrites();
}

void TDbfTable::WriteRecordInPlace(uint32_t recno, const uint8_t* record) {
  if (bulk_depth_ == 0 || record_length_ <= 0) {
    WriteRecord(recno, record);
    return;
  }
  const size_t length = static_cast<size_t>(record_length_);
  const uint32_t capacity = static_cast<uint32_t>(std::max<size_t>(1, kBulkBytes / length));
  if (!BulkHolds(recno)) {
    if (bulk_count_ > 0 && !BridgeBulkGap(recno, capacity)) FlushBulkWrites();
    if (bulk_count_ == 0) bulk_first_ = recno;
    ++bulk_count_;
    bulk_bytes_.resize(static_cast<size_t>(bulk_count_) * length);
  }
  uint8_t* slot = bulk_bytes_.data() + static_cast<size_t>(recno - bulk_first_) * length;
  std::memcpy(slot, record, length);
  if (Crypt.Active()) Crypt.Encrypt(recno, slot, record_length_);
  // Keep the window's copy in step, as a direct write does.
  if (uint8_t* in_window = const_cast<uint8_t*>(WindowRecord(recno)))
    std::memcpy(in_window, record, length);
}

bool TDbfTable::BridgeBulkGap(uint32_t recno, uint32_t capacity) {
  const uint32_t end = bulk_first_ + bulk_count_;
  if (recno < end || recno - bulk_first_ >= capacity) return false;
  if (recno == end) return true;
  // Only where no one else may change the records in between: the run then takes their
  // current bytes from the read window (it holds what the file holds) and goes on.
  if (recno - end > kMaxBulkGap || (!LocksSkipped() && !table_locked_)) return false;
  for (uint32_t r = end; r < recno; ++r)
    if (!WindowRecord(r)) return false;
  const size_t length = static_cast<size_t>(record_length_);
  bulk_bytes_.resize(static_cast<size_t>(recno - bulk_first_) * length);
  for (uint32_t r = end; r < recno; ++r) {
    uint8_t* slot = bulk_bytes_.data() + static_cast<size_t>(r - bulk_first_) * length;
    std::memcpy(slot, WindowRecord(r), length);
    if (Crypt.Active()) Crypt.Encrypt(r, slot, record_length_);
  }
  bulk_count_ = recno - bulk_first_;
  return true;
}

void TDbfTable::ReleaseWriteLock(uint32_t recno, bool had_lock) {
  if (had_lock || !locked_.count(recno)) return;
  if (BulkHolds(recno))
    bulk_locks_.push_back(recno);
  else
    RUnLock(recno);
}

void TDbfTable::FlushBulkWrites() {
  if (bulk_count_ == 0 && bulk_locks_.empty()) return;
  const uint32_t first = bulk_first_;
  const size_t bytes = static_cast<size_t>(bulk_count_) * static_cast<size_t>(record_length_);
  std::vector<uint32_t> locks;
  locks.swap(bulk_locks_);
  // Emptied before the write: after a failed write the file, not the run, is what the
  // dataset shows.
  bulk_count_ = 0;
  std::string failure;
  if (bytes > 0) {
    const uint64_t at = static_cast<uint64_t>(header_length_) +
                        static_cast<uint64_t>(first - 1) * static_cast<uint64_t>(record_length_);
    try {
      handle_.WriteAt(at, bulk_bytes_.data(), bytes);
    } catch (const Exception&) {
      failure = "TDbfTable: " + LastSystemErrorMessage();  // before the unlocks change errno
    }
  }
  for (uint32_t r : locks) RUnLock(r);
  if (!failure.empty()) throw Exception(failure);
}

void TDbfTable::OverlayBulk(uint32_t first, uint32_t count, uint8_t* records) {
  if (bulk_count_ == 0 || count == 0) return;
  const uint32_t from = std::max(first, bulk_first_);
  const uint64_t end =
      std::min<uint64_t>(uint64_t{first} + count, uint64_t{bulk_first_} + bulk_count_);
  const size_t length = static_cast<size_t>(record_length_);
  for (uint64_t r = from; r < end; ++r) {
    uint8_t* out = records + static_cast<size_t>(r - first) * length;
    std::memcpy(out, bulk_bytes_.data() + static_cast<size_t>(r - bulk_first_) * length, length);
    if (Crypt.Active()) Crypt.Decrypt(static_cast<uint32_t>(r), out, record_length_);
  }
}
