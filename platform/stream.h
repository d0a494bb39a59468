// Byte streams with positional I/O: files and memory share this interface so that the
// table engine can keep a table, memo or index either on disk or in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to n bytes at offset; returns the count read (short only at the end).
  virtual size_t ReadAt(uint64_t offset, void* buffer, size_t n) = 0;
  // Writes n bytes at offset, growing the stream when needed; throws Exception on failure.
  virtual void WriteAt(uint64_t offset, const void* buffer, size_t n) = 0;
  virtual uint64_t Size() = 0;
  // Cuts or extends (with zeros) the stream to the given size.
  virtual void SetSize(uint64_t size) = 0;
  virtual void Flush() {}
  // Byte-range locks. Streams without locks grant every request.
  virtual bool Lock(uint64_t /*offset*/, uint64_t /*length*/) { return true; }
  virtual bool Unlock(uint64_t /*offset*/, uint64_t /*length*/) { return true; }
};

// A stream held in memory.
class TMemoryStream : public TStream {
 public:
  size_t ReadAt(uint64_t offset, void* buffer, size_t n) override;
  void WriteAt(uint64_t offset, const void* buffer, size_t n) override;
  uint64_t Size() override { return data_.size(); }
  void SetSize(uint64_t size) override;
  std::vector<uint8_t>& Data() { return data_; }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};
