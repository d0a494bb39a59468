// TNTXBuffers: the page cache of one NTX index.
//
// The cache is a list of buffers sorted by file offset, found by binary search; a buffer
// holds PagesPerBuffer consecutive 1024-byte pages from a multiple of PagesPerBuffer * 1024
// (so the first one also spans the header, which is never written through the cache),
// with a changed flag per page, a busy count and a use stamp. With a limit on the number of
// buffers, a page outside them takes over the least recently used buffer that is not busy
// (written out first). A page handed out stays valid until the next Get of another buffer's
// page: the index code never holds a page across another page access, and a caller that
// must pins its buffer (TPin). Every page read from the file is checked before first use;
// a damaged page raises an Exception naming the file and the page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ntx_format.h"
#include "engine/proxy_stream.h"

enum TLimitBuffersType { lbtAuto, lbtLimited, lbtUnlimited };

// Page cache limits of an index: with lbtAuto, LimitBuffers is worked out from the record
// count when the index opens or is built (and written back here).
struct TLimitIndexPages {
  TLimitBuffersType LimitPagesType = lbtAuto;
  int LimitBuffers = 0;
  int PagesPerBuffer = 4;
};

// One page inside a cache buffer.
struct TNTXNode {
  uint32_t offset = 0;
  uint8_t* data = nullptr;
  bool checked = false;
};

class TNTXBuffers {
 public:
  static constexpr int kMaxPagesPerBuffer = 256;

  void Attach(TProxyStream* stream, const std::string& file_name, int max_item, int item_size);
  // Buffers of `pages_per_buffer` pages, at most `limit_buffers` of them (0: no limit).
  // Empties the cache.
  void SetLimits(int limit_buffers, int pages_per_buffer);
  int LimitBuffers() const { return limit_; }
  int PagesPerBuffer() const { return per_buffer_; }
  // The page at `offset`, read and checked when not cached.
  TNTXNode& Get(uint32_t offset);
  // A page laid out fresh at `offset` (not read from the file).
  TNTXNode& Fresh(uint32_t offset);
  void MarkChanged(TNTXNode& node);
  // Writes every changed page (one write per buffer, its first to its last changed page).
  void WriteChanged();
  // Empties the cache without writing (callers write first when they must).
  void Clear() {
    buffers_.clear();
    ++generation_;
  }
  // Raised by every change of a page and every emptying of the cache: a position in the
  // tree found under one generation holds while the generation stays.
  uint64_t Generation() const { return generation_; }
  size_t Size() const { return buffers_.size(); }
  [[noreturn]] void Damaged(uint32_t offset, const std::string& what) const;
  uint64_t FileEnd() const { return file_end_; }
  void SetFileEnd(uint64_t end) { file_end_ = end; }

  // Keeps the buffer of a page from being taken over while it lives.
  class TPin {
   public:
    TPin(TNTXBuffers& cache, uint32_t offset);
    ~TPin();
    TPin(const TPin&) = delete;
    TPin& operator=(const TPin&) = delete;

   private:
    TNTXBuffers& cache_;
    uint32_t offset_;
  };

  // The use counter (for tests of its wrap-around).
  uint32_t UseCounter() const { return counter_; }
  void SetUseCounter(uint32_t value) { counter_ = value; }
  // Whether the page at `offset` is in the cache.
  bool Holds(uint32_t offset) const;

 private:
  struct TBuffer {
    uint32_t offset = 0;  // of its first page
    std::vector<uint8_t> data;
    std::vector<TNTXNode> nodes;
    std::vector<bool> changed;
    size_t valid = 0;  // bytes read from the file
    int busy = 0;
    uint32_t stamp = 0;
  };
  // Index of the buffer that covers `offset`, or of where it would be inserted (found false).
  size_t Find(uint32_t offset, bool& found) const;
  TBuffer& Buffer(uint32_t offset, bool fresh);
  void Touch(TBuffer& buffer);
  void Flash(TBuffer& buffer);
  uint32_t BufferBytes() const { return static_cast<uint32_t>(per_buffer_) * ntx::kPageSize; }

  TProxyStream* stream_ = nullptr;
  std::string file_name_;
  int max_item_ = 0;
  int item_size_ = 0;
  int limit_ = 0;
  int per_buffer_ = 4;
  uint32_t counter_ = 0;
  uint64_t file_end_ = 0;
  uint64_t generation_ = 1;
  std::vector<std::unique_ptr<TBuffer>> buffers_;
};
