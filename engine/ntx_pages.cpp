// TVKNTXBuffers: reading, checking, caching and writing back index pages.
#include "engine/ntx_pages.h"

#include <algorithm>
#include <vector>

#include "platform/exception.h"

void TVKNTXBuffers::Attach(TProxyStream* stream, const std::string& file_name, int max_item,
                           int item_size) {
  nodes_.clear();
  stream_ = stream;
  file_name_ = file_name;
  max_item_ = max_item;
  item_size_ = item_size;
}

void TVKNTXBuffers::Damaged(uint32_t offset, const std::string& what) const {
  throw Exception("TVKNTXIndex: Index file \"" + file_name_ + "\" is damaged: " + what +
                  " (page at " + std::to_string(offset) + ")");
}

TVKNTXNode& TVKNTXBuffers::Get(uint32_t offset) {
  auto it = nodes_.find(offset);
  if (it != nodes_.end()) {
    it->second->stamp = ++clock_;
    return *it->second;
  }
  if (offset < ntx::kHeaderSize || offset % ntx::kPageSize != 0 ||
      static_cast<uint64_t>(offset) + ntx::kPageSize > file_end_)
    Damaged(offset, "page offset outside the file");
  auto node = std::make_unique<TVKNTXNode>();
  node->offset = offset;
  if (stream_->ReadAt(offset, node->data, ntx::kPageSize) != ntx::kPageSize)
    Damaged(offset, "short page");
  ntx::NtxPage page(node->data, max_item_, item_size_);
  if (const char* fault = page.Fault()) Damaged(offset, fault);
  node->stamp = ++clock_;
  TVKNTXNode& ref = *node;
  nodes_[offset] = std::move(node);
  return ref;
}

TVKNTXNode& TVKNTXBuffers::Fresh(uint32_t offset) {
  auto& slot = nodes_[offset];
  if (!slot) slot = std::make_unique<TVKNTXNode>();
  slot->offset = offset;
  std::memset(slot->data, 0, sizeof slot->data);
  ntx::NtxPage(slot->data, max_item_, item_size_).Init();
  slot->changed = true;
  slot->stamp = ++clock_;
  return *slot;
}

void TVKNTXBuffers::WriteChanged() {
  std::vector<TVKNTXNode*> changed;
  for (auto& [offset, node] : nodes_)
    if (node->changed) changed.push_back(node.get());
  if (changed.empty()) return;
  std::sort(changed.begin(), changed.end(),
            [](const TVKNTXNode* a, const TVKNTXNode* b) { return a->offset < b->offset; });
  std::vector<uint8_t> span;
  size_t i = 0;
  while (i < changed.size()) {
    size_t j = i + 1;
    while (j < changed.size() && changed[j]->offset == changed[j - 1]->offset + ntx::kPageSize &&
           j - i < 256)
      ++j;
    if (j == i + 1) {
      stream_->WriteAt(changed[i]->offset, changed[i]->data, ntx::kPageSize);
    } else {
      span.resize((j - i) * ntx::kPageSize);
      for (size_t k = i; k < j; ++k)
        std::memcpy(span.data() + (k - i) * ntx::kPageSize, changed[k]->data, ntx::kPageSize);
      stream_->WriteAt(changed[i]->offset, span.data(), span.size());
    }
    for (size_t k = i; k < j; ++k) changed[k]->changed = false;
    i = j;
  }
}

void TVKNTXBuffers::Trim(size_t limit) {
  if (nodes_.size() <= limit) return;
  WriteChanged();
  std::vector<std::pair<uint64_t, uint32_t>> by_age;
  by_age.reserve(nodes_.size());
  for (auto& [offset, node] : nodes_) by_age.emplace_back(node->stamp, offset);
  const size_t drop = nodes_.size() - limit / 2;
  std::nth_element(by_age.begin(), by_age.begin() + static_cast<std::ptrdiff_t>(drop),
                   by_age.end());
  for (size_t k = 0; k < drop; ++k) nodes_.erase(by_age[k].second);
}
