// TMemoryStream: a stream over a byte vector, used for in-memory tables, memos and indexes.
// Reads past the end come back short; writes past the end grow the vector, and any gap
// left before the written bytes is zero-filled, as a file would be.
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#include "platform/exception.h"
#include "platform/stream.h"

namespace {

// Checks that [offset, offset + n) is addressable in memory and returns its end.
size_t RegionEnd(uint64_t offset, uint64_t n, const std::vector<uint8_t>& data) {
  if (offset > data.max_size() || n > data.max_size() - offset) {
    throw Exception("TMemoryStream: stream size too large");
  }
  return static_cast<size_t>(offset + n);
}

void Resize(std::vector<uint8_t>& data, size_t size) {
  try {
    data.resize(size);
  } catch (const std::bad_alloc&) {
    throw Exception("TMemoryStream: out of memory");
  } catch (const std::length_error&) {
    throw Exception("TMemoryStream: stream size too large");
  }
}

}  // namespace

size_t TMemoryStream::ReadAt(uint64_t offset, void* buffer, size_t n) {
  if (offset >= data_.size() || n == 0) return 0;
  size_t count = std::min<uint64_t>(n, data_.size() - offset);
  std::memcpy(buffer, data_.data() + offset, count);
  return count;
}

void TMemoryStream::WriteAt(uint64_t offset, const void* buffer, size_t n) {
  if (n == 0) return;
  size_t end = RegionEnd(offset, n, data_);
  if (end > data_.size()) {
    // Growing may move the vector; keep a copy when the source lies inside it.
    const uint8_t* src = static_cast<const uint8_t*>(buffer);
    std::less<const uint8_t*> before;
    if (!data_.empty() && !before(src, data_.data()) && before(src, data_.data() + data_.size())) {
      std::vector<uint8_t> copy(src, src + n);
      Resize(data_, end);
      std::memcpy(data_.data() + offset, copy.data(), n);
      return;
    }
    Resize(data_, end);
  }
  std::memmove(data_.data() + offset, buffer, n);
}

void TMemoryStream::SetSize(uint64_t size) {
  Resize(data_, RegionEnd(size, 0, data_));
}
