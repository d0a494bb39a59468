#include "sql/distinct_set.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "sql/expression.h"

namespace {

// A free image slot: a NaN that is hardly ever a value (when it is, empty_image_seen_ holds it).
constexpr uint64_t kEmpty = 0x7ff8dead0000beefull;
constexpr size_t kFirstSlots = 16;
// Images that Add keeps in the hash table (half its slots: 512 KB, within the caches) before
// it collects them; collected images are compacted when they reach this many, or twice as
// many as the last compaction left, so they take at most about twice the different values.
constexpr size_t kSmallImages = size_t{1} << 15;
constexpr size_t kCompactAt = size_t{1} << 20;
constexpr size_t kBlockBytes = size_t{1} << 20;

uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

uint64_t FloatImage(double d) {
  if (d == 0) d = 0;  // -0 counts as 0
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

uint64_t IntegerImage(int32_t i) {
  return static_cast<uint32_t>(i);
}

std::string_view StoredText(const char* at) {
  size_t n;
  std::memcpy(&n, at, sizeof n);
  return {at + sizeof n, n};
}

}  // namespace

void TDistinctSet::Add(TExpression& e) {
  switch (e.GetExprType()) {
    case ttString:
      InsertText(e.GetAsString());
      break;
    case ttFloat:
      AddImage(FloatImage(e.GetAsFloat()));
      break;
    case ttInteger:
      AddImage(IntegerImage(e.GetAsInteger()));
      break;
    case ttBoolean:
      AddImage(e.GetAsBoolean() ? 1 : 0);
      break;
  }
}

void TDistinctSet::AddImage(uint64_t image) {
  if (!collecting_) {
    InsertImage(image);
    if (count_ <= kSmallImages) return;
    // Past the small table: its images start the collection.
    collecting_ = true;
    for (uint64_t i : images_)
      if (i != kEmpty) collected_.push_back(i);
    if (empty_image_seen_) collected_.push_back(kEmpty);
    std::vector<uint64_t>().swap(images_);
    compacted_ = collected_.size();
    return;
  }
  if (collected_.back() == image) return;  // a run of one value costs one entry
  collected_.push_back(image);
  if (collected_.size() >= std::max(kCompactAt, 2 * compacted_)) CompactCollected();
}

void TDistinctSet::CompactCollected() {
  std::sort(collected_.begin(), collected_.end());
  collected_.erase(std::unique(collected_.begin(), collected_.end()), collected_.end());
  compacted_ = collected_.size();
}

size_t TDistinctSet::Count() {
  if (!collecting_) return count_;
  if (collected_.size() != compacted_) CompactCollected();
  return collected_.size();
}

bool TDistinctSet::Insert(const TExprValue& v) {
  switch (v.Type) {
    case ttString:
      return InsertText(v.AsString);
    case ttFloat:
      return InsertImage(FloatImage(v.AsFloat));
    case ttInteger:
      return InsertImage(IntegerImage(v.AsInteger));
    case ttBoolean:
      return InsertImage(v.AsBoolean ? 1 : 0);
  }
  return false;
}

bool TDistinctSet::InsertImage(uint64_t image) {
  if (image == kEmpty) {
    if (empty_image_seen_) return false;
    empty_image_seen_ = true;
    ++count_;
    return true;
  }
  // Grown at half full, so a probe ends soon and always finds a free slot.
  if (2 * (count_ + 1) > images_.size()) GrowImages();
  const size_t mask = images_.size() - 1;
  for (size_t i = Mix(image) & mask;; i = (i + 1) & mask) {
    if (images_[i] == image) return false;
    if (images_[i] == kEmpty) {
      images_[i] = image;
      ++count_;
      return true;
    }
  }
}

void TDistinctSet::GrowImages() {
  std::vector<uint64_t> old(images_.empty() ? kFirstSlots : images_.size() * 2, kEmpty);
  old.swap(images_);
  const size_t mask = images_.size() - 1;
  for (uint64_t image : old) {
    if (image == kEmpty) continue;
    size_t i = Mix(image) & mask;
    while (images_[i] != kEmpty) i = (i + 1) & mask;
    images_[i] = image;
  }
}

bool TDistinctSet::InsertText(std::string_view text) {
  if (2 * (count_ + 1) > texts_.size()) GrowTexts();
  const uint64_t hash = std::hash<std::string_view>()(text);
  const size_t mask = texts_.size() - 1;
  for (size_t i = Mix(hash) & mask;; i = (i + 1) & mask) {
    TTextSlot& slot = texts_[i];
    if (!slot.at) {
      slot.hash = hash;
      slot.at = Store(text);
      ++count_;
      return true;
    }
    if (slot.hash == hash && StoredText(slot.at) == text) return false;
  }
}

void TDistinctSet::GrowTexts() {
  std::vector<TTextSlot> old(texts_.empty() ? kFirstSlots : texts_.size() * 2);
  old.swap(texts_);
  const size_t mask = texts_.size() - 1;
  for (const TTextSlot& slot : old) {
    if (!slot.at) continue;
    size_t i = Mix(slot.hash) & mask;
    while (texts_[i].at) i = (i + 1) & mask;
    texts_[i] = slot;
  }
}

// The text with its length in front, in the arena's current block; blocks grow from a few
// hundred bytes (sets of small groups stay small) to a megabyte.
const char* TDistinctSet::Store(std::string_view text) {
  const size_t need = sizeof(size_t) + text.size();
  if (need > block_left_) {
    const size_t bytes = std::max(next_block_, need);
    next_block_ = std::min(next_block_ * 2, kBlockBytes);
    blocks_.push_back(std::unique_ptr<char[]>(new char[bytes]));  // not zeroed
    block_at_ = blocks_.back().get();
    block_left_ = bytes;
  }
  char* at = block_at_;
  const size_t n = text.size();
  std::memcpy(at, &n, sizeof n);
  if (n) std::memcpy(at + sizeof n, text.data(), n);
  block_at_ += need;
  block_left_ -= need;
  return at;
}
