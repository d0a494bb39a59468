// Key collection, external sort and bottom-up page filling of an NTX build.
#include "engine/ntx_build.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/exception.h"
#include "platform/file_stream.h"
#include "platform/files.h"

// Sort prefixes are built with byte swaps of little-endian loads.
static_assert(std::endian::native == std::endian::little);

namespace {

// memcmp's sign for short keys, a word at a time: most keys differ in their first words,
// and this stays inline where memcmp is a call.
inline int CompareBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
  }
  return i < n ? std::memcmp(a + i, b + i, n - i) : 0;
}

}  // namespace

// One sorted run in the spill file, read back through a buffer.
struct TNtxKeyCollector::TRun {
  FileStream* file = nullptr;
  uint64_t base = 0;  // where the run starts in the file
  uint64_t size = 0;
  uint64_t read_at = 0;
  std::vector<uint8_t> buffer;
  size_t filled = 0;
  size_t pos = 0;
  size_t entry_size = 0;

  void Rewind() {
    read_at = 0;
    filled = pos = 0;
  }
  // The current entry, or nullptr at the end of the run.
  const uint8_t* Current() {
    if (pos + entry_size > filled) {
      if (read_at >= size) return nullptr;
      const size_t want = buffer.size() / entry_size * entry_size;
      filled = file->ReadAt(base + read_at, buffer.data(),
                            static_cast<size_t>(std::min<uint64_t>(want, size - read_at)));
      read_at += filled;
      pos = 0;
      if (filled < entry_size) return nullptr;
    }
    return buffer.data() + pos;
  }
  void Advance() { pos += entry_size; }
};

TNtxKeyCollector::TNtxKeyCollector(int key_size, bool desc, bool unique, size_t run_bytes,
                                   std::string temp_folder)
    : key_size_(key_size),
      entry_size_(static_cast<size_t>(key_size) + 4),
      desc_(desc),
      unique_(unique),
      run_bytes_(std::max<size_t>(run_bytes, 1 << 16)),
      temp_folder_(std::move(temp_folder)),
      last_key_(static_cast<size_t>(key_size)) {}

TNtxKeyCollector::~TNtxKeyCollector() {
  runs_.clear();
  spill_file_.reset();
  if (!spill_path_.empty()) DeleteFileIfExists(spill_path_);
}

void TNtxKeyCollector::SetCompare(std::function<int(const uint8_t*, const uint8_t*)> compare) {
  compare_ = std::move(compare);
  use_prefix_ = !compare_;
}

int TNtxKeyCollector::Compare(const uint8_t* a, const uint8_t* b) const {
  int c;
  if (compare_) {
    c = compare_(a, b);
  } else {
    c = CompareBytes(a, b, static_cast<size_t>(key_size_));
    if (desc_) c = -c;
  }
  if (c != 0) return c;
  uint32_t ra, rb;
  std::memcpy(&ra, a + key_size_, 4);
  std::memcpy(&rb, b + key_size_, 4);
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

void TNtxKeyCollector::Reserve(uint64_t entries) {
  const uint64_t fit = run_bytes_ / (sizeof(TSortItem) + static_cast<size_t>(key_size_)) + 1;
  const size_t n = static_cast<size_t>(std::min(entries, fit));
  items_.reserve(n);
  keys_.reserve(n * static_cast<size_t>(key_size_));
}

void TNtxKeyCollector::Add(const uint8_t* key, uint32_t recno) {
  const size_t ks = static_cast<size_t>(key_size_);
  TSortItem it{};
  if (use_prefix_) {
    uint8_t padded[kPrefix] = {};
    std::memcpy(padded, key, std::min(ks, kPrefix));
    for (size_t w = 0; w < 2; ++w) {
      uint64_t v;
      std::memcpy(&v, padded + 8 * w, 8);
      v = __builtin_bswap64(v);
      it.w[w] = desc_ ? ~v : v;
    }
  }
  it.recno = recno;
  it.idx = static_cast<uint32_t>(items_.size());
  items_.push_back(it);
  keys_.insert(keys_.end(), key, key + ks);
  if (items_.size() * sizeof(TSortItem) + keys_.size() >= run_bytes_) SpillRun();
}

void TNtxKeyCollector::SortMemory() {
  const size_t ks = static_cast<size_t>(key_size_);
  const uint8_t* k = keys_.data();
  if (!use_prefix_) {
    std::sort(items_.begin(), items_.end(), [&](const TSortItem& x, const TSortItem& y) {
      const int c = compare_(k + x.idx * ks, k + y.idx * ks);
      return c != 0 ? c < 0 : x.recno < y.recno;
    });
    return;
  }
  // Past the prefix the keys are compared in place (a tie of 16 bytes is rare unless the
  // keys are equal).
  const size_t rest = ks > kPrefix ? ks - kPrefix : 0;
  const bool desc = desc_;
  std::sort(items_.begin(), items_.end(), [=](const TSortItem& x, const TSortItem& y) {
    if (x.w[0] != y.w[0]) return x.w[0] < y.w[0];
    if (x.w[1] != y.w[1]) return x.w[1] < y.w[1];
    if (rest) {
      int c = CompareBytes(k + x.idx * ks + kPrefix, k + y.idx * ks + kPrefix, rest);
      if (desc) c = -c;
      if (c != 0) return c < 0;
    }
    return x.recno < y.recno;
  });
}

void TNtxKeyCollector::SpillRun() {
  SortMemory();
  // All runs go one after another into one temporary file: one file to create and delete.
  if (!spill_file_) {
    spill_path_ = MakeTempFile(temp_folder_, "NTX", ".tmp");
    spill_file_ = FileStream::Create(spill_path_);
  }
  auto run = std::make_unique<TRun>();
  run->file = spill_file_.get();
  run->base = spill_end_;
  run->entry_size = entry_size_;
  const size_t ks = static_cast<size_t>(key_size_);
  const size_t per_write = std::max<size_t>(1, (size_t{1} << 20) / entry_size_);
  spill_.resize(per_write * entry_size_);
  uint64_t at = 0;
  for (size_t first = 0; first < items_.size(); first += per_write) {
    const size_t n = std::min(per_write, items_.size() - first);
    uint8_t* e = spill_.data();
    for (size_t i = first; i < first + n; ++i, e += entry_size_) {
      std::memcpy(e, KeyOf(items_[i].idx), ks);
      ntx::PutU32(e + ks, items_[i].recno);
    }
    run->file->WriteAt(run->base + at, spill_.data(), n * entry_size_);
    at += n * entry_size_;
  }
  run->size = at;
  spill_end_ += at;
  runs_.push_back(std::move(run));
  items_.clear();
  keys_.clear();
}

void TNtxKeyCollector::Finish() {
  if (!runs_.empty() && !items_.empty()) SpillRun();
  if (runs_.empty()) {
    SortMemory();
  } else {
    // The merge reads the runs through buffers that share about one run's memory.
    items_ = {};
    keys_ = {};
    spill_ = {};
    const size_t share = run_bytes_ / 2 / runs_.size();
    const size_t bytes = std::clamp<size_t>(share, size_t{16} << 10, size_t{1} << 20);
    for (auto& run : runs_)
      run->buffer.resize(std::max(entry_size_, bytes / entry_size_ * entry_size_));
  }
  Rewind();
  if (!unique_) {
    count_ = 0;
    if (runs_.empty())
      count_ = items_.size();
    else
      for (const auto& run : runs_) count_ += run->size / entry_size_;
    return;
  }
  uint64_t n = 0;
  const uint8_t* key;
  uint32_t recno;
  while (Next(key, recno)) ++n;
  count_ = n;
  Rewind();
}

void TNtxKeyCollector::Rewind() {
  memory_pos_ = 0;
  have_last_ = false;
  heap_.clear();
  if (runs_.empty()) return;
  for (auto& run : runs_) run->Rewind();
  auto greater = [this](int a, int b) {
    return Compare(runs_[static_cast<size_t>(a)]->Current(),
                   runs_[static_cast<size_t>(b)]->Current()) > 0;
  };
  for (size_t i = 0; i < runs_.size(); ++i)
    if (runs_[i]->Current()) heap_.push_back(static_cast<int>(i));
  std::make_heap(heap_.begin(), heap_.end(), greater);
}

bool TNtxKeyCollector::RawNext(const uint8_t*& key, uint32_t& recno) {
  if (runs_.empty()) {
    if (memory_pos_ >= items_.size()) return false;
    const TSortItem& it = items_[memory_pos_++];
    recno = it.recno;
    key = KeyOf(it.idx);
    return true;
  }
  if (heap_.empty()) return false;
  auto greater = [this](int a, int b) {
    return Compare(runs_[static_cast<size_t>(a)]->Current(),
                   runs_[static_cast<size_t>(b)]->Current()) > 0;
  };
  std::pop_heap(heap_.begin(), heap_.end(), greater);
  TRun& run = *runs_[static_cast<size_t>(heap_.back())];
  // The entry is copied out before the run moves on (its buffer may be refilled).
  std::memcpy(last_key_.data(), run.Current(), static_cast<size_t>(key_size_));
  recno = ntx::GetU32(run.Current() + key_size_);
  run.Advance();
  if (run.Current())
    std::push_heap(heap_.begin(), heap_.end(), greater);
  else
    heap_.pop_back();
  key = last_key_.data();
  return true;
}

bool TNtxKeyCollector::Next(const uint8_t*& key, uint32_t& recno) {
  for (;;) {
    if (!RawNext(key, recno)) return false;
    if (!unique_) return true;
    if (have_last_ && unique_key_.size() == static_cast<size_t>(key_size_) &&
        (compare_ ? compare_(unique_key_.data(), key)
                  : std::memcmp(unique_key_.data(), key, static_cast<size_t>(key_size_))) == 0)
      continue;
    unique_key_.assign(key, key + key_size_);
    have_last_ = true;
    return true;
  }
}

// ---- page writing ------------------------------------------------------------------

namespace {

constexpr uint64_t kHuge = uint64_t{1} << 62;

// Pages are numbered in preorder (a page before its subtrees) but finished in postorder.
// Leaves, and inner pages finished while the range they lie in is still held, are laid
// out in one output buffer over consecutive pages that goes out in one write when full;
// an inner page is built in a page of its own level and written where it lies (into the
// buffer, or by itself once the buffer has moved past it, over the bytes left there).
class TTreeWriter {
 public:
  TTreeWriter(TProxyStream& stream, const ntx::NTX_HEADER& header, TNtxKeyCollector& collector,
              const std::function<void(uint8_t*)>& stored)
      : stream_(stream), h_(header), collector_(collector), stored_(stored) {
    cap_.push_back(0);
    cap_.push_back(h_.max_item);
    while (cap_.back() < kHuge / (h_.max_item + 2))
      cap_.push_back(h_.max_item + (h_.max_item + 1) * cap_.back());
    cap_.push_back(kHuge);
  }

  uint64_t Write() {
    const uint64_t n = collector_.Count();
    size_t height = 1;
    while (cap_[height] < n) ++height;
    levels_.assign(height + 1, std::vector<uint8_t>(ntx::kPageSize));
    const uint64_t pages = n / std::max<uint64_t>(1, h_.half_page) + height + 1;
    out_.assign(static_cast<size_t>(std::min<uint64_t>(pages, kOutPages)) * ntx::kPageSize, 0);
    Build(n, height, true);
    FlushOut();
    return next_;
  }

 private:
  static constexpr uint64_t kOutPages = 256;

  uint32_t Build(uint64_t n, size_t height, bool root) {
    const uint32_t offset = static_cast<uint32_t>(next_);
    next_ += ntx::kPageSize;
    if (next_ > UINT32_MAX) throw Exception("TNTXIndex.CreateIndex: the index is too large");
    if (next_ - out_at_ > out_.size()) {
      FlushOut();
      out_at_ = offset;
    }
    if (height == 1) {
      ntx::NtxPage p(out_.data() + (offset - out_at_), h_.max_item, h_.item_size);
      p.Init();
      for (uint64_t i = 0; i < n; ++i) Put(p, static_cast<int>(i), 0);
      p.SetCount(static_cast<int>(n));
      return offset;
    }
    // Its place in the buffer stays blank until it is finished.
    std::memset(out_.data() + (offset - out_at_), 0, ntx::kPageSize);
    // Each level has one inner page under construction at a time.
    std::vector<uint8_t>& page = levels_[height];
    ntx::NtxPage p(page.data(), h_.max_item, h_.item_size);
    p.Init();
    uint64_t c = (n + 1 + cap_[height - 1]) / (cap_[height - 1] + 1);
    if (!root) c = std::max<uint64_t>(c, static_cast<uint64_t>(h_.half_page) + 1);
    c = std::min<uint64_t>(std::max<uint64_t>(c, 2), static_cast<uint64_t>(h_.max_item) + 1);
    c = std::min<uint64_t>(c, n + 1);
    const uint64_t total = n - (c - 1);
    for (uint64_t i = 0; i < c; ++i) {
      const uint64_t share = total / c + (i < total % c ? 1 : 0);
      const uint32_t child = Build(share, height - 1, false);
      if (i + 1 < c)
        Put(p, static_cast<int>(i), child);
      else
        p.SetChild(static_cast<int>(i), child);
    }
    p.SetCount(static_cast<int>(c - 1));
    if (offset >= out_at_)
      std::memcpy(out_.data() + (offset - out_at_), page.data(), ntx::kPageSize);
    else
      stream_.WriteAt(offset, page.data(), ntx::kPageSize);
    return offset;
  }

  void Put(ntx::NtxPage& p, int i, uint32_t child) {
    const uint8_t* key;
    uint32_t recno;
    if (!collector_.Next(key, recno)) throw Exception("TNTXIndex.CreateIndex: Internal Error!");
    uint8_t* it = p.Item(i);
    ntx::PutU32(it + ntx::kItemChildAt, child);
    ntx::PutU32(it + ntx::kItemRecnoAt, recno);
    std::memcpy(it + ntx::kItemKeyAt, key, h_.key_size);
    if (stored_) stored_(it + ntx::kItemKeyAt);
  }

  void FlushOut() {
    if (next_ > out_at_) {
      const uint64_t end = std::min<uint64_t>(next_, out_at_ + out_.size());
      stream_.WriteAt(out_at_, out_.data(), static_cast<size_t>(end - out_at_));
    }
  }

  TProxyStream& stream_;
  const ntx::NTX_HEADER& h_;
  TNtxKeyCollector& collector_;
  const std::function<void(uint8_t*)>& stored_;
  std::vector<uint64_t> cap_;
  uint64_t next_ = ntx::kHeaderSize;
  std::vector<std::vector<uint8_t>> levels_;  // the inner page being built, per height
  std::vector<uint8_t> out_;
  uint64_t out_at_ = ntx::kHeaderSize;  // file offset of out_'s first byte
};

}  // namespace

uint64_t WriteNtxTree(TProxyStream& stream, const ntx::NTX_HEADER& header,
                      TNtxKeyCollector& collector,
                      const std::function<void(uint8_t* key)>& stored) {
  collector.Rewind();
  return TTreeWriter(stream, header, collector, stored).Write();
}
