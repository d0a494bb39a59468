// TProxyStream: the file behind a table, memo or index, kept on disk (pstFile), in memory
// owned by the wrapper (pstInnerStream) or in a stream supplied by the owner
// (pstOuterStream). It adds a position for sequential use and routes byte-range locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/file_stream.h"
#include "platform/stream.h"

enum TProxyStreamType { pstFile, pstInnerStream, pstOuterStream };

// Open and share flags with their packed value (the open mode of the file).
struct TAccessMode {
  static constexpr uint32_t OpenRead = 0x00;
  static constexpr uint32_t OpenWrite = 0x01;
  static constexpr uint32_t OpenReadWrite = 0x02;
  static constexpr uint32_t ShareExclusive = 0x10;
  static constexpr uint32_t ShareDenyWrite = 0x20;
  static constexpr uint32_t ShareDenyNone = 0x40;

  uint32_t AccessModeValue = OpenRead | ShareExclusive;

  TAccessMode() = default;
  explicit TAccessMode(uint32_t packed) { SetAccessModeValue(packed); }
  void SetAccessModeValue(uint32_t packed) {
    AccessModeValue =
        packed & (OpenWrite | OpenReadWrite | ShareExclusive | ShareDenyWrite | ShareDenyNone);
  }
  bool Has(uint32_t flag) const { return (AccessModeValue & flag) == flag; }
  bool Writable() const { return Has(OpenWrite) || Has(OpenReadWrite); }
  // Locks are skipped when nobody else can write the file.
  bool LocksSkipped() const { return Has(ShareExclusive) || Has(ShareDenyWrite); }
  TFileShare Share() const;
};

class TProxyStream {
 public:
  using TLockHandler =
      std::function<void(TProxyStream& sender, TProxyStreamType type, bool& success, TStream*)>;

  std::string FileName;
  TAccessMode AccessMode;
  TProxyStreamType StreamType = pstFile;
  TStream* OuterStream = nullptr;  // for pstOuterStream, owned by the caller
  TLockHandler OnOuterStreamLock;
  TLockHandler OnOuterStreamUnlock;

  // false when the file cannot be opened.
  bool Open();
  // Creates an empty stream (truncating a file); throws Exception on failure.
  void CreateProxyStream();
  void Close();
  bool IsOpen() const { return stream_ != nullptr; }

  size_t ReadAt(uint64_t offset, void* buffer, size_t n);
  void WriteAt(uint64_t offset, const void* buffer, size_t n);
  size_t Read(void* buffer, size_t n);
  void Write(const void* buffer, size_t n);
  uint64_t Seek(int64_t offset, int origin);  // origin 0 begin, 1 current, 2 end
  uint64_t Position() const { return position_; }
  uint64_t Size();
  void SetEndOfFile();  // cuts at the position
  void SetSize(uint64_t size);
  void Flush();
  bool Lock(uint64_t offset, uint64_t length);
  bool Unlock(uint64_t offset, uint64_t length);
  // Replaces the content by a file's content (chunks of 61 440 bytes).
  void LoadFromFile(const std::string& path);
  TStream* Stream() const { return stream_; }

 private:
  std::unique_ptr<TStream> owned_;
  TStream* stream_ = nullptr;
  uint64_t position_ = 0;
};
