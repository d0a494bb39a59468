// TVKNTXBuffers: the page cache of one NTX index.
//
// Pages are kept by file offset in stable nodes, so a pointer to a page stays valid until
// the next Trim or Clear (called only between index operations). Every page read from the
// file is checked before use; a damaged page raises an Exception naming the file and the
// page. Changed pages are written in offset order, contiguous ones in one write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/ntx_format.h"
#include "engine/proxy_stream.h"

struct TVKNTXNode {
  uint32_t offset = 0;
  bool changed = false;
  uint64_t stamp = 0;
  uint8_t data[ntx::kPageSize];
};

class TVKNTXBuffers {
 public:
  void Attach(TProxyStream* stream, const std::string& file_name, int max_item, int item_size);
  // The page at `offset`, read and checked when not cached.
  TVKNTXNode& Get(uint32_t offset);
  // A page laid out fresh at `offset` (not read from the file).
  TVKNTXNode& Fresh(uint32_t offset);
  void MarkChanged(TVKNTXNode& node) { node.changed = true; }
  // Writes every changed page.
  void WriteChanged();
  // Writes the changed pages and drops the least recently used ones when over `limit`.
  void Trim(size_t limit);
  void Clear() { nodes_.clear(); }
  size_t Size() const { return nodes_.size(); }
  [[noreturn]] void Damaged(uint32_t offset, const std::string& what) const;
  uint64_t FileEnd() const { return file_end_; }
  void SetFileEnd(uint64_t end) { file_end_ = end; }

 private:
  TProxyStream* stream_ = nullptr;
  std::string file_name_;
  int max_item_ = 0;
  int item_size_ = 0;
  uint64_t clock_ = 0;
  uint64_t file_end_ = 0;
  std::unordered_map<uint32_t, std::unique_ptr<TVKNTXNode>> nodes_;
};
