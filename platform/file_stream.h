// An operating-system file with byte-range locks.
//
// Locks are Linux open-file-description locks (F_OFD_SETLK): they belong to this open
// file, so closing some other descriptor of the same file never drops them, and two
// FileStreams of one process on one file exclude each other like two processes do.
// Lock requests never block; callers retry (the table engine's retry policy).
//
// Within one stream, locks keep the Windows rules the engine was written for: a request
// overlapping a region this stream already holds fails (so a probe such as IsRLock never
// merges with and then drops a lock of our own), and Unlock releases only a region locked
// before with exactly the same offset and length (false otherwise). The kernel grants
// write locks only on descriptors open for writing, so a read-only stream takes read
// locks: they exclude writers' locks and are excluded by them, but not by each other.
// A zero-length region is refused.
//
// I/O failures throw Exception(LastSystemErrorMessage()) with the bare system text; the
// engine puts its own prefix ("TDbfTable: ") in front.
//
// Share modes stand in for the Windows sharing flags with advisory flock(2) locks on the
// whole file: ShareExclusive takes an exclusive flock, ShareDenyWrite a shared one,
// ShareDenyNone none. Another opener whose flock conflicts fails to open.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/stream.h"

enum class TFileShare { Exclusive, DenyWrite, DenyNone };

class FileStream : public TStream {
 public:
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Open an existing file; nullptr when it cannot be opened (missing, no rights, share
  // conflict). errno is left as the system set it.
  static std::unique_ptr<FileStream> Open(const std::string& path, bool writable, TFileShare share);
  // Create (or truncate) a file for reading and writing; throws Exception on failure.
  static std::unique_ptr<FileStream> Create(const std::string& path,
                                            TFileShare share = TFileShare::Exclusive);

  size_t ReadAt(uint64_t offset, void* buffer, size_t n) override;
  void WriteAt(uint64_t offset, const void* buffer, size_t n) override;
  uint64_t Size() override;
  void SetSize(uint64_t size) override;
  void Flush() override;  // fsync
  bool Lock(uint64_t offset, uint64_t length) override;
  bool Unlock(uint64_t offset, uint64_t length) override;

  const std::string& Path() const { return path_; }
  bool Writable() const { return writable_; }

 private:
  FileStream(int fd, std::string path, bool writable);
  int fd_;
  std::string path_;
  bool writable_;
  std::mutex locks_mutex_;
  std::vector<std::pair<uint64_t, uint64_t>> locks_;  // (offset, length) held by this stream
};

// The system's text for the last error (errno), as shown after "TDbfTable: ".
std::string LastSystemErrorMessage();
