// TNTXBuffers: reading, checking, caching and writing back index pages in buffers.
#include "engine/ntx_pages.h"

#include <algorithm>

#include "platform/exception.h"

// Keeps index pages in memory in buffers of consecutive pages, loading them on demand and writing
// changed ones back. Get and Fresh both go through Buffer, which looks the page up with Find and,
// on a miss, fills a new buffer or takes over the least recently used idle one. MarkChanged only
// sets a flag; the bytes reach the file in Flash, run by WriteChanged or when a changed buffer is
// taken over. Attach drops cached pages unwritten, and Get refuses pages beyond the end given to
// SetFileEnd, so both calls come before any reading.
void TNTXBuffers::Attach(TProxyStream* stream, const std::string& file_name, int max_item,
                         int item_size) {
  Clear();
  stream_ = stream;
  file_name_ = file_name;
  max_item_ = max_item;
  item_size_ = item_size;
}

// Changed pages are written before the cache is emptied, because Clear discards their bytes and a
// new buffer size regroups the pages. A negative limit becomes 0, meaning no limit.
void TNTXBuffers::SetLimits(int limit_buffers, int pages_per_buffer) {
  if (stream_) WriteChanged();
  Clear();
  limit_ = std::max(limit_buffers, 0);
  per_buffer_ = std::clamp(pages_per_buffer, 1, kMaxPagesPerBuffer);
}

void TNTXBuffers::Damaged(uint32_t offset, const std::string& what) const {
  throw Exception("TNTXIndex: Index file \"" + file_name_ + "\" is damaged: " + what +
                  " (page at " + std::to_string(offset) + ")");
}

size_t TNTXBuffers::Find(uint32_t offset, bool& found) const {
  // With 4 pages per buffer, offset 9216 rounds down to 8192, the start of the buffer covering
  // 8192 to 12287. The search relies on buffers_ staying sorted by offset.
  const uint32_t start = offset - offset % BufferBytes();
  size_t lo = 0, hi = buffers_.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (buffers_[mid]->offset < start)
      lo = mid + 1;
    else
      hi = mid;
  }
  found = lo < buffers_.size() && buffers_[lo]->offset == start;
  return lo;
}

bool TNTXBuffers::Holds(uint32_t offset) const {
  bool found;
  Find(offset, found);
  return found;
}

// Use stamps: the accessed buffer takes the next counter value; near the top the counter
// restarts low, keeping the order of the five most recent buffers.
void TNTXBuffers::Touch(TBuffer& buffer) {
  if (counter_ == 0xFFFFFFFEu) {
    // Stamps 0xFFFFFFFA to 0xFFFFFFFE become 1 to 5 and older ones 0, so the buffer in use now,
    // stamped 6, is the newest. Without the restart the counter would wrap to 0 and fresh use
    // would look oldest.
    for (auto& b : buffers_)
      b->stamp = b->stamp >= 0xFFFFFFFAu && b->stamp <= 0xFFFFFFFEu ? b->stamp - 0xFFFFFFF9u : 0;
    counter_ = 6;
    buffer.stamp = 6;
    return;
  }
  buffer.stamp = ++counter_;
}

void TNTXBuffers::Flash(TBuffer& buffer) {
  int first = -1, last = -1;
  for (int i = 0; i < per_buffer_; ++i)
    if (buffer.changed[static_cast<size_t>(i)]) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) throw Exception("TNTXBuffers.Flash: Internal Error!");
  // With pages 1 and 3 changed, one write of 3072 bytes starts 1024 bytes into the buffer; page 2
  // between them goes out with its cached bytes.
  const size_t from = static_cast<size_t>(first) * ntx::kPageSize;
  stream_->WriteAt(buffer.offset + from, buffer.data.data() + from,
                   static_cast<size_t>(last - first + 1) * ntx::kPageSize);
  // Cleared only after the write, so a write that throws leaves the pages marked as changed.
  std::fill(buffer.changed.begin(), buffer.changed.end(), false);
}

TNTXBuffers::TBuffer& TNTXBuffers::Buffer(uint32_t offset, bool fresh) {
  bool found;
  size_t at = Find(offset, found);
  if (found) {
    Touch(*buffers_[at]);
    return *buffers_[at];
  }
  const uint32_t start = offset - offset % BufferBytes();
  std::unique_ptr<TBuffer> buffer;
  // At the limit a buffer is reused: of stamps 7, 3 and 5 with the 3 busy, the one stamped 5 goes.
  // Equal stamps give way in offset order.
  if (limit_ > 0 && buffers_.size() >= static_cast<size_t>(limit_)) {
    size_t victim = buffers_.size();
    for (size_t i = 0; i < buffers_.size(); ++i)
      if (buffers_[i]->busy == 0 &&
          (victim == buffers_.size() || buffers_[i]->stamp < buffers_[victim]->stamp))
        victim = i;
    if (victim == buffers_.size())
      throw Exception(
          "TNTXBuffers.GetNTXBuffer: There is no enough free NTX page buffers! Increase "
          "LimitPages property.");
    if (std::find(buffers_[victim]->changed.begin(), buffers_[victim]->changed.end(), true) !=
        buffers_[victim]->changed.end())
      Flash(*buffers_[victim]);
    buffer = std::move(buffers_[victim]);
    buffers_.erase(buffers_.begin() + static_cast<std::ptrdiff_t>(victim));
    // Erasing the victim may have shifted the insertion point, so it is searched again.
    at = Find(offset, found);
  } else {
    buffer = std::make_unique<TBuffer>();
    buffer->data.resize(BufferBytes());
    buffer->nodes.resize(static_cast<size_t>(per_buffer_));
    buffer->changed.resize(static_cast<size_t>(per_buffer_));
  }
  buffer->offset = start;
  buffer->busy = 0;
  std::fill(buffer->changed.begin(), buffer->changed.end(), false);
  for (int i = 0; i < per_buffer_; ++i) {
    TNTXNode& node = buffer->nodes[static_cast<size_t>(i)];
    node.offset = start + static_cast<uint32_t>(i) * ntx::kPageSize;
    node.data = buffer->data.data() + static_cast<size_t>(i) * ntx::kPageSize;
    node.checked = false;
  }
  // The whole buffer as far as the file goes; a fresh page at the end is not read.
  uint64_t want = std::min<uint64_t>(BufferBytes(), file_end_ > start ? file_end_ - start : 0);
  if (fresh) want = std::min<uint64_t>(want, offset - start);
  const size_t got = want ? stream_->ReadAt(start, buffer->data.data(), want) : 0;
  // A reused buffer still holds the victim's bytes; whatever the read did not cover is zeroed.
  std::fill(buffer->data.begin() + static_cast<std::ptrdiff_t>(got), buffer->data.end(), 0);
  buffer->valid = got;
  Touch(*buffer);
  TBuffer& ref = *buffer;
  // The list holds pointers, so moving its elements leaves references to other buffers intact.
  buffers_.insert(buffers_.begin() + static_cast<std::ptrdiff_t>(at), std::move(buffer));
  return ref;
}

TNTXNode& TNTXBuffers::Get(uint32_t offset) {
  // The sum is taken in 64 bits, as an offset near 4 GB would wrap in 32 and pass the test.
  if (offset < ntx::kHeaderSize || offset % ntx::kPageSize != 0 ||
      static_cast<uint64_t>(offset) + ntx::kPageSize > file_end_)
    Damaged(offset, "page offset outside the file");
  TBuffer& buffer = Buffer(offset, false);
  TNTXNode& node = buffer.nodes[(offset - buffer.offset) / ntx::kPageSize];
  // Loading a buffer brings in neighbouring pages unchecked; each is tested when first asked for,
  // so a damaged neighbour raises no error until it is used.
  if (!node.checked) {
    if (static_cast<size_t>(offset - buffer.offset) + ntx::kPageSize > buffer.valid)
      Damaged(offset, "short page");
    ntx::NtxPage page(node.data, max_item_, item_size_);
    if (const char* fault = page.Fault()) Damaged(offset, fault);
    node.checked = true;
  }
  return node;
}

TNTXNode& TNTXBuffers::Fresh(uint32_t offset) {
  ++generation_;
  TBuffer& buffer = Buffer(offset, true);
  const size_t i = (offset - buffer.offset) / ntx::kPageSize;
  TNTXNode& node = buffer.nodes[i];
  std::memset(node.data, 0, ntx::kPageSize);
  ntx::NtxPage(node.data, max_item_, item_size_).Init();
  // Marking the page checked also lets Get skip its short-page test, which would fail here because
  // valid counts only bytes read from the file.
  node.checked = true;
  buffer.changed[i] = true;
  return node;
}

void TNTXBuffers::MarkChanged(TNTXNode& node) {
  ++generation_;
  bool found;
  const size_t at = Find(node.offset, found);
  if (!found) Damaged(node.offset, "a page left the cache while in use");
  buffers_[at]->changed[(node.offset - buffers_[at]->offset) / ntx::kPageSize] = true;
}

void TNTXBuffers::WriteChanged() {
  // Leaves the generation alone: the tree is the same after writing, so saved positions still
  // hold.
  for (auto& b : buffers_)
    if (std::find(b->changed.begin(), b->changed.end(), true) != b->changed.end()) Flash(*b);
}

TNTXBuffers::TPin::TPin(TNTXBuffers& cache, uint32_t offset) : cache_(cache), offset_(offset) {
  // Get loads the page and may throw; the busy count is raised only afterwards, so a failed pin
  // leaves nothing to undo. Pins on one buffer add up.
  cache_.Get(offset);
  bool found;
  ++cache_.buffers_[cache_.Find(offset, found)]->busy;
}

TNTXBuffers::TPin::~TPin() {
  bool found;
  const size_t at = cache_.Find(offset_, found);
  // The cache may have been emptied while the pin lived, so the buffer can be gone, or loaded anew
  // with a busy count of 0.
  if (found && cache_.buffers_[at]->busy > 0) --cache_.buffers_[at]->busy;
}
