// TTextSet: the set of byte strings seen so far in a walk over many records (the duplicate
// search). Open addressing over 64-bit hashes with the texts one after another in one
// block: a lookup touches one slot, and a stored text only when the hashes agree, where a
// set of strings would chase a bucket, a node and the string's own memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TTextSet {
 public:
  // Adds `text`; false when it was there already.
  bool Insert(std::string_view text) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const uint64_t hash = std::hash<std::string_view>{}(text);
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
      TSlot& slot = slots_[i];
      if (!slot.used) {
        slot = {hash, texts_.size(), text.size(), true};
        texts_.append(text);
        ++count_;
        return true;
      }
      if (slot.hash == hash && std::string_view(texts_).substr(slot.at, slot.size) == text)
        return false;
    }
  }
  size_t Size() const { return count_; }

 private:
  struct TSlot {
    uint64_t hash = 0;
    size_t at = 0;  // of the text in texts_
    size_t size = 0;
    bool used = false;
  };

  void Grow() {
    std::vector<TSlot> old;
    old.swap(slots_);
    slots_.resize(old.empty() ? 1024 : old.size() * 2);
    const size_t mask = slots_.size() - 1;
    for (const TSlot& s : old) {
      if (!s.used) continue;
      size_t i = static_cast<size_t>(s.hash) & mask;
      while (slots_[i].used) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<TSlot> slots_;  // a power of two of them, at most half used
  std::string texts_;
  size_t count_ = 0;
};
