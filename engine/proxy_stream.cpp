// TProxyStream over files, memory and outer streams.
#include "engine/proxy_stream.h"

#include <vector>

#include "platform/exception.h"

// Tests the loosest sharing first, so a value carrying several share flags gets the most
// permissive one: 0x60 gives DenyNone, 0x22 DenyWrite. With neither flag set the file is opened
// exclusively.
TFileShare TAccessMode::Share() const {
  if (Has(ShareDenyNone)) return TFileShare::DenyNone;
  if (Has(ShareDenyWrite)) return TFileShare::DenyWrite;
  return TFileShare::Exclusive;
}

// Closes first, so a failed open leaves the stream closed, and a successful one starts at position
// 0.
bool TProxyStream::Open() {
  Close();
  switch (StreamType) {
    case pstFile: {
      auto f = FileStream::Open(FileName, AccessMode.Writable(), AccessMode.Share());
      if (!f) return false;
      owned_ = std::move(f);
      stream_ = owned_.get();
      break;
    }
    case pstInnerStream:
      // Created on the first open only. Close keeps the memory stream, so a later open finds the
      // earlier content again.
      if (!owned_) owned_ = std::make_unique<TMemoryStream>();
      stream_ = owned_.get();
      break;
    case pstOuterStream:
      if (!OuterStream) return false;
      stream_ = OuterStream;
      break;
  }
  position_ = 0;
  return true;
}

// Unlike Open, this discards existing content: the memory stream is replaced by a new one and an
// outer stream is cut to zero length.
void TProxyStream::CreateProxyStream() {
  Close();
  switch (StreamType) {
    case pstFile:
      owned_ = FileStream::Create(FileName, AccessMode.Share());
      stream_ = owned_.get();
      break;
    case pstInnerStream:
      owned_ = std::make_unique<TMemoryStream>();
      stream_ = owned_.get();
      break;
    case pstOuterStream:
      if (!OuterStream) throw Exception("TProxyStream: no outer stream");
      stream_ = OuterStream;
      stream_->SetSize(0);
      break;
  }
  position_ = 0;
}

void TProxyStream::Close() {
  // An in-memory stream keeps its content across close/open, as a file does.
  if (StreamType == pstFile) owned_.reset();
  stream_ = nullptr;
  position_ = 0;
}

// Turns use of a closed stream into an Exception instead of a null dereference; the data and size
// calls go through it.
static TStream& Require(TStream* s) {
  if (!s) throw Exception("TProxyStream: stream is not open");
  return *s;
}

size_t TProxyStream::ReadAt(uint64_t offset, void* buffer, size_t n) {
  return Require(stream_).ReadAt(offset, buffer, n);
}

void TProxyStream::WriteAt(uint64_t offset, const void* buffer, size_t n) {
  Require(stream_).WriteAt(offset, buffer, n);
}

// Advances by the bytes actually read, so a short read leaves the position just behind the last
// byte delivered. ReadAt itself does not move it.
size_t TProxyStream::Read(void* buffer, size_t n) {
  const size_t got = ReadAt(position_, buffer, n);
  position_ += got;
  return got;
}

void TProxyStream::Write(const void* buffer, size_t n) {
  WriteAt(position_, buffer, n);
  position_ += n;
}

// A target before the start is clamped to 0. With a size of 100 and origin 2, offset -20 gives 80
// and offset -150 gives 0. Any origin other than 1 or 2 counts from the beginning.
uint64_t TProxyStream::Seek(int64_t offset, int origin) {
  int64_t base = 0;
  if (origin == 1) base = static_cast<int64_t>(position_);
  if (origin == 2) base = static_cast<int64_t>(Size());
  const int64_t p = base + offset;
  position_ = p < 0 ? 0 : static_cast<uint64_t>(p);
  return position_;
}

uint64_t TProxyStream::Size() {
  return Require(stream_).Size();
}
void TProxyStream::SetEndOfFile() {
  Require(stream_).SetSize(position_);
}
void TProxyStream::SetSize(uint64_t size) {
  Require(stream_).SetSize(size);
}
void TProxyStream::Flush() {
  Require(stream_).Flush();
}

// Only a file takes a real byte-range lock. Memory succeeds at once, and for an outer stream the
// handler decides through ok, which stays true when no handler is set.
bool TProxyStream::Lock(uint64_t offset, uint64_t length) {
  switch (StreamType) {
    case pstFile:
      return Require(stream_).Lock(offset, length);
    case pstInnerStream:
      return true;
    case pstOuterStream: {
      bool ok = true;
      if (OnOuterStreamLock) OnOuterStreamLock(*this, StreamType, ok, stream_);
      return ok;
    }
  }
  return true;
}

bool TProxyStream::Unlock(uint64_t offset, uint64_t length) {
  switch (StreamType) {
    case pstFile:
      return Require(stream_).Unlock(offset, length);
    case pstInnerStream:
      return true;
    case pstOuterStream: {
      bool ok = true;
      if (OnOuterStreamUnlock) OnOuterStreamUnlock(*this, StreamType, ok, stream_);
      return ok;
    }
  }
  return true;
}

// The source is opened and the target checked before the target is emptied, so a missing file
// leaves the old content in place.
void TProxyStream::LoadFromFile(const std::string& path) {
  auto src = FileStream::Open(path, false, TFileShare::DenyNone);
  if (!src) throw Exception("Cannot open file \"" + path + "\"");
  TStream& dst = Require(stream_);
  dst.SetSize(0);
  std::vector<uint8_t> chunk(61440);
  uint64_t at = 0;
  // Runs until a read returns nothing, so short reads do no harm. 100,000 bytes arrive as 61,440,
  // then 38,560, then 0.
  for (;;) {
    const size_t got = src->ReadAt(at, chunk.data(), chunk.size());
    if (got == 0) break;
    dst.WriteAt(at, chunk.data(), got);
    at += got;
  }
  position_ = 0;
}
