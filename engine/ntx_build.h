// Building an NTX file from a table: keys are collected with their record numbers, sorted
// (runs of at most RunBytes are sorted in memory and written to temporary files, then
// merged), and the pages are filled bottom-up, left to right.
//
// Order: keys compare as unsigned bytes (negated in a descending index); equal keys stand
// in ascending record number in both directions. A unique index keeps, of equal keys, the
// entry with the smallest record number.
//
// Shape: the root has the smallest height that holds every entry; a node of height h over
// n entries gets c = ceil((n + 1) / (cap(h - 1) + 1)) children (at least half page + 1
// below the root), and the entries are spread evenly, so every page but the root holds
// between half page and the maximum of items.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ntx_format.h"
#include "engine/proxy_stream.h"

class FileStream;

class TNtxKeyCollector {
 public:
  TNtxKeyCollector(int key_size, bool desc, bool unique, size_t run_bytes, std::string temp_folder);
  ~TNtxKeyCollector();
  TNtxKeyCollector(const TNtxKeyCollector&) = delete;
  TNtxKeyCollector& operator=(const TNtxKeyCollector&) = delete;

  // Orders keys by `compare` (index order, descending included) instead of their bytes;
  // set before the first Add.
  void SetCompare(std::function<int(const uint8_t*, const uint8_t*)> compare);
  // Room for about `entries` entries (up to the run size), so collecting does not regrow.
  void Reserve(uint64_t entries);
  // Adds one entry; `key` has key size bytes.
  void Add(const uint8_t* key, uint32_t recno);
  // Ends collecting: sorts, and merges the runs when there are any.
  void Finish();
  // The number of entries the build will write (duplicates of a unique index dropped).
  uint64_t Count() const { return count_; }
  // Entries in index order, after Finish; false at the end.
  bool Next(const uint8_t*& key, uint32_t& recno);
  // Starts the walk over again.
  void Rewind();

 private:
  struct TRun;
  void SortMemory();
  void SpillRun();
  bool RawNext(const uint8_t*& key, uint32_t& recno);
  int Compare(const uint8_t* a, const uint8_t* b) const;
  const uint8_t* KeyOf(uint32_t idx) const {
    return keys_.data() + static_cast<size_t>(idx) * static_cast<size_t>(key_size_);
  }

  int key_size_;
  size_t entry_size_;
  bool desc_;
  bool unique_;
  size_t run_bytes_;
  std::string temp_folder_;
  // An entry in memory: the first 16 key bytes as big-endian words (inverted in a
  // descending index), so that most comparisons never touch the key bytes, which stay in
  // keys_ in the order they came.
  struct TSortItem {
    uint64_t w[2];
    uint32_t recno;
    uint32_t idx;
  };
  static constexpr size_t kPrefix = sizeof(TSortItem::w);
  bool use_prefix_ = true;  // false with a compare function: the whole key is compared
  std::function<int(const uint8_t*, const uint8_t*)> compare_;
  // Both keep their memory from run to run, so later runs neither allocate nor fault.
  std::vector<TSortItem> items_;
  std::vector<uint8_t> keys_;   // key size bytes per entry
  std::vector<uint8_t> spill_;  // a run's entries on their way to its file
  std::vector<std::unique_ptr<TRun>> runs_;
  std::string spill_path_;  // the temporary file of the runs, made with the first run
  std::unique_ptr<FileStream> spill_file_;
  uint64_t spill_end_ = 0;
  size_t memory_pos_ = 0;
  uint64_t count_ = 0;
  std::vector<uint8_t> last_key_;
  std::vector<uint8_t> unique_key_;
  bool have_last_ = false;
  std::vector<int> heap_;
};

// Writes the pages of a tree over the collector's entries into `stream`, the root at
// offset 1024; `stored` turns a collected key into its stored form (may be empty).
// Returns the end of the file.
uint64_t WriteNtxTree(TProxyStream& stream, const ntx::NTX_HEADER& header,
                      TNtxKeyCollector& collector, const std::function<void(uint8_t* key)>& stored);
