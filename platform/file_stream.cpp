// FileStream: positional I/O on a file descriptor, with open-file-description byte-range
// locks (F_OFD_SETLK) and flock(2) share modes.
//
// Every descriptor is opened O_CLOEXEC: a started program inheriting it would keep the open
// file description, and with it our locks, alive after we close the stream.
#include "platform/file_stream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>

#include "platform/exception.h"
#include "platform/file_change_hook.h"

namespace {

// Bounds checks subtract from this limit instead of adding to an offset, so their unsigned
// arithmetic cannot wrap around.
constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

// The text comes from errno, so call this directly after the failing system call, or set errno
// first as WriteAt does with EFBIG.
[[noreturn]] void ThrowSystemError() {
  throw Exception(LastSystemErrorMessage());
}

// Takes the flock the share mode asks for; false (errno set) when another opener conflicts.
bool TakeShareLock(int fd, TFileShare share) {
  int operation;
  switch (share) {
    case TFileShare::Exclusive:
      operation = LOCK_EX;
      break;
    case TFileShare::DenyWrite:
      operation = LOCK_SH;
      break;
    // DenyNone takes no flock at all, so it neither refuses other openers nor is refused by them.
    default:
      return true;
  }
  // LOCK_NB makes a conflict fail at once with EWOULDBLOCK, which Create reports as a file in use;
  // only an interrupting signal is retried.
  while (flock(fd, operation | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// close may overwrite errno, which callers of Open read after getting nullptr.
void CloseKeepingErrno(int fd) {
  int saved = errno;
  close(fd);
  errno = saved;
}

// The casts to off_t keep their value because Lock checks the range first and Unlock passes only
// ranges found in locks_.
bool SetOfdLock(int fd, short type, uint64_t offset, uint64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required by F_OFD_SETLK
  while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// To fcntl a length of 0 means "up to the end of the file, however far it grows", so it must not
// get through as an empty region.
bool ValidRegion(uint64_t offset, uint64_t length) {
  return length > 0 && offset <= kMaxOffset && length <= kMaxOffset - offset;
}

}  // namespace

std::string LastSystemErrorMessage() {
  return std::generic_category().message(errno);
}

// The stream takes over fd and closes it in the destructor; Open and Create get here only after
// the share mode is applied.
FileStream::FileStream(int fd, std::string path, bool writable)
    : fd_(fd), path_(std::move(path)), writable_(writable) {}

FileStream::~FileStream() {
  // Closing the only descriptor of the open file description releases its locks.
  close(fd_);
}

std::unique_ptr<FileStream> FileStream::Open(const std::string& path, bool writable,
                                             TFileShare share) {
  int fd;
  do {
    fd = open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    CloseKeepingErrno(fd);
    return nullptr;
  }
  // A read-only open of a folder succeeds, so it is turned into the EISDIR that a writable open
  // gives.
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    errno = EISDIR;
    return nullptr;
  }
  if (!TakeShareLock(fd, share)) {
    CloseKeepingErrno(fd);
    return nullptr;
  }
  return std::unique_ptr<FileStream>(new FileStream(fd, path, writable));
}

std::unique_ptr<FileStream> FileStream::Create(const std::string& path, TFileShare share) {
  // Truncate only after the share lock is ours, so that a file another program holds
  // exclusively is left intact.
  BeforeFileChange();
  int fd;
  do {
    // Without O_TRUNC an existing file keeps its contents here; the mode 0644 matters only for a
    // new file.
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    throw Exception("Can not create file \"" + path + "\": " + LastSystemErrorMessage());
  }
  if (!TakeShareLock(fd, share)) {
    // The reason is built before close, which could change errno.
    std::string reason =
        errno == EWOULDBLOCK ? std::string("the file is in use") : LastSystemErrorMessage();
    close(fd);
    throw Exception("Can not create file \"" + path + "\": " + reason);
  }
  int rc;
  do {
    rc = ftruncate(fd, 0);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    std::string reason = LastSystemErrorMessage();
    close(fd);
    throw Exception("Can not create file \"" + path + "\": " + reason);
  }
  return std::unique_ptr<FileStream>(new FileStream(fd, path, true));
}

// A short pread is continued, so fewer than n bytes means the file or the offset range ended: 100
// bytes asked at offset 950 of a 1000-byte file return 50, after a second pread gives 0.
size_t FileStream::ReadAt(uint64_t offset, void* buffer, size_t n) {
  size_t done = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (done < n && offset <= kMaxOffset - done) {
    size_t chunk = std::min<size_t>(n - done, std::numeric_limits<ssize_t>::max());
    ssize_t r = pread(fd_, out + done, chunk, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      ThrowSystemError();
    }
    if (r == 0) break;  // end of file
    done += static_cast<size_t>(r);
  }
  return done;
}

void FileStream::WriteAt(uint64_t offset, const void* buffer, size_t n) {
  // Checked before the hook and the first pwrite, so a request reaching past the limit changes
  // nothing.
  if (offset > kMaxOffset || n > kMaxOffset - offset) {
    errno = EFBIG;
    ThrowSystemError();
  }
  BeforeFileChange();
  size_t done = 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (done < n) {
    size_t chunk = std::min<size_t>(n - done, std::numeric_limits<ssize_t>::max());
    ssize_t r = pwrite(fd_, in + done, chunk, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      ThrowSystemError();
    }
    // Without progress the loop would never end, so a zero result is reported as a full disk.
    if (r == 0) {
      errno = ENOSPC;
      ThrowSystemError();
    }
    done += static_cast<size_t>(r);
  }
}

uint64_t FileStream::Size() {
  struct stat st {};
  if (fstat(fd_, &st) != 0) ThrowSystemError();
  return static_cast<uint64_t>(st.st_size);
}

// Works both ways: a smaller size cuts the file, a larger one extends it with bytes that read as
// zero.
void FileStream::SetSize(uint64_t size) {
  if (size > kMaxOffset) {
    errno = EFBIG;
    ThrowSystemError();
  }
  BeforeFileChange();
  while (ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) ThrowSystemError();
  }
}

void FileStream::Flush() {
  while (fsync(fd_) != 0) {
    if (errno != EINTR) ThrowSystemError();
  }
}

bool FileStream::Lock(uint64_t offset, uint64_t length) {
  if (!ValidRegion(offset, length)) return false;
  std::lock_guard guard(locks_mutex_);
  for (const auto& [start, len] : locks_) {
    // Regions are half-open: with (100, 10) held, (109, 1) is refused and (110, 5) passes. The
    // kernel would not refuse the overlap itself, since both requests come from the same open file
    // description.
    if (offset < start + len && start < offset + length) return false;
  }
  if (!SetOfdLock(fd_, writable_ ? F_WRLCK : F_RDLCK, offset, length)) return false;
  // Recorded only once the kernel has granted it, so a refused request leaves no entry to block
  // later ones.
  locks_.emplace_back(offset, length);
  return true;
}

bool FileStream::Unlock(uint64_t offset, uint64_t length) {
  std::lock_guard guard(locks_mutex_);
  auto held = std::find(locks_.begin(), locks_.end(), std::make_pair(offset, length));
  if (held == locks_.end()) return false;
  // If the kernel call fails the entry stays, and the region still counts as held.
  if (!SetOfdLock(fd_, F_UNLCK, offset, length)) return false;
  locks_.erase(held);
  return true;
}
