// Reading and writing values of the three memo file layouts.
#include "engine/memo_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dataset/dataset.h"
#include "engine/dbf_format.h"
#include "platform/exception.h"

namespace {

// Shifts rather than a cast, so neither alignment nor host byte order matters: bytes 00 00 02 00
// give 512.
uint32_t GetU32BE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
void PutU32BE(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

bool IsDb4(int kind) {
  return kind == 3 || kind == 5;
}
bool IsFox(int kind) {
  return kind == 6 || kind == 7;
}

// Values may not exceed what a 32-bit length can describe.
constexpr uint64_t kMaxValue = 0xFFFFFFFFull - 8;

}  // namespace

void TLobHandler::ReadError() {
  throw EUnreadableValue("TDbfTable: Lob stream read block error!");
}

// The kind is stored before the header is read because it decides which header bytes count. False
// means the stream did not open; an unusable header throws instead, and the stream is closed first
// so that no handle stays behind.
bool TLobHandler::Open(const std::string& path, int memo_kind, const TAccessMode& mode,
                       TProxyStreamType type) {
  stream_.FileName = path;
  stream_.AccessMode = mode;
  stream_.StreamType = type;
  kind_ = memo_kind;
  if (!stream_.Open()) return false;
  try {
    ReadHeaderFields();
  } catch (...) {
    stream_.Close();
    throw;
  }
  return true;
}

void TLobHandler::ReadHeaderFields() {
  block_size_ = 512;
  if (kind_ == 2) return;  // fixed blocks; the header is never read
  // Zero-filled because a file of 8 to 23 bytes is accepted: its missing dBase IV size bytes then
  // read as 0 and end in the block size error below.
  uint8_t h[24] = {};
  if (stream_.ReadAt(0, h, sizeof h) < 8)
    throw Exception("TDbfTable: memo file \"" + stream_.FileName + "\" has no header");
  if (IsDb4(kind_)) block_size_ = dbf::GetU16(h + 20);
  // Only the low 16 bits count: 00 00 00 40 gives 64, while 00 01 00 00 gives 0 and is refused.
  if (IsFox(kind_)) block_size_ = static_cast<int>(GetU32BE(h + 4) & 0xFFFF);
  if (block_size_ == 0)
    throw Exception("TDbfTable: memo file \"" + stream_.FileName +
                    "\" is damaged: its block size is 0");
}

void TLobHandler::Create(const std::string& path, int memo_kind, int block_size,
                         const TAccessMode& mode, TProxyStreamType type) {
  stream_.FileName = path;
  stream_.AccessMode = mode;
  stream_.StreamType = type;
  kind_ = memo_kind;
  stream_.CreateProxyStream();
  FillLobHeader(memo_kind, block_size, stream_);
  // Reading the header back sets block_size_ to what was really written, such as 512 when the
  // caller passed 0.
  ReadHeaderFields();
}

void TLobHandler::FillLobHeader(int memo_kind, int block_size, TProxyStream& stream) {
  if (memo_kind == 2) {
    std::vector<uint8_t> h(kHeaderSize, 0);
    dbf::PutU32(&h[0], 1);  // the next free block: the first past the header
    h[kDb3VersionAt] = kDb3Version;
    stream.SetSize(0);
    stream.WriteAt(0, h.data(), h.size());
    return;
  }
  if (block_size <= 0 || block_size > 0xFFFF) block_size = 512;
  // The first value goes past the 512 header bytes, whatever the block size.
  const uint32_t first_free = static_cast<uint32_t>((kHeaderSize + block_size - 1) / block_size);
  std::vector<uint8_t> h(kHeaderSize, 0);
  if (IsDb4(memo_kind)) {
    // 64-byte blocks give (512 + 63) / 64 = 8, 1024-byte blocks give 1. This equals the end block
    // AllocateDb4 computes for a header-only file, so the first value takes its append branch.
    dbf::PutU32(&h[0], first_free);
    dbf::PutU16(&h[20], static_cast<uint16_t>(block_size));
  } else {
    PutU32BE(&h[0], first_free);
    PutU32BE(&h[4], static_cast<uint32_t>(block_size));
  }
  stream.SetSize(0);
  stream.WriteAt(0, h.data(), h.size());
}

// Keeps the block size in use, so a truncated file goes on with the same layout.
void TLobHandler::Reset() {
  FillLobHeader(kind_, block_size_, stream_);
  ReadHeaderFields();
}

// Rounds up: with 512-byte blocks, 512 bytes need 1 block and 513 need 2.
uint32_t TLobHandler::BlocksFor(uint64_t bytes) const {
  const uint64_t bs = static_cast<uint64_t>(block_size_);
  return static_cast<uint32_t>((bytes + bs - 1) / bs);
}

std::string TLobHandler::Read(uint32_t block) {
  // Block 0 is the header, so it can't hold a value.
  if (block == 0) ReadError();
  const uint64_t size = stream_.Size();
  const uint64_t at = BlockOffset(block);
  if (at >= size) ReadError();
  if (kind_ == 2) {
    // This layout stores no length: the value ends at the first 0x1A, or at the end of the file
    // when there is none.
    std::string out;
    std::vector<char> chunk(512);
    for (uint64_t pos = at; pos < size;) {
      const size_t got = stream_.ReadAt(pos, chunk.data(), chunk.size());
      if (got == 0) break;
      const void* end = std::memchr(chunk.data(), dbf::kEofMarker, got);
      if (end) {
        out.append(chunk.data(), static_cast<size_t>(static_cast<const char*>(end) - chunk.data()));
        return out;
      }
      out.append(chunk.data(), got);
      pos += got;
    }
    return out;
  }
  uint8_t h[8];
  if (stream_.ReadAt(at, h, 8) != 8) ReadError();
  uint64_t length;
  if (IsDb4(kind_)) {
    if (!(h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00)) ReadError();
    const uint32_t total = dbf::GetU32(h + 4);
    // The stored total counts its own 8 header bytes; a smaller one would wrap in the unsigned
    // subtraction.
    if (total < 8) ReadError();
    length = total - 8;
  } else {
    const uint32_t type = GetU32BE(h);
    if (type != 0 && type != 1) ReadError();
    length = GetU32BE(h + 4);
  }
  // Checked before the string is allocated, so a damaged length can't request gigabytes.
  if (length > size - at - 8) ReadError();
  std::string out(static_cast<size_t>(length), '\0');
  if (length && stream_.ReadAt(at + 8, out.data(), out.size()) != out.size()) ReadError();
  return out;
}

// Takes the first free run that is large enough and relinks the list around it. The list is
// changed here, before the caller writes the value.
uint32_t TLobHandler::AllocateDb4(uint32_t needed) {
  uint8_t head[8];
  if (stream_.ReadAt(0, head, 8) != 8) ReadError();
  const uint64_t size = stream_.Size();
  const uint32_t end_block = BlocksFor(size);
  // The list head lies at byte 0 and a free run's link in its first 4 bytes, so one 4-byte write
  // at `prev` updates either.
  uint64_t prev = 0;  // byte offset of the link that points at `cur`
  uint32_t cur = dbf::GetU32(head);
  // Each run is visited once at most; a longer walk means a cycle in a damaged file.
  for (uint64_t steps = 0; steps <= end_block + 1u; ++steps) {
    if (cur == 0 || cur > end_block) break;  // a link past the end is damage
    if (cur == end_block) {                  // the end of the data: append there
      uint8_t link[4];
      // The last link must name the new end: with the end at block 10 and 3 blocks needed it
      // becomes 13, which matches the file size once the padded value is written.
      dbf::PutU32(link, cur + needed);
      stream_.WriteAt(prev, link, 4);
      return cur;
    }
    uint8_t entry[8];
    if (stream_.ReadAt(BlockOffset(cur), entry, 8) != 8) break;
    const uint32_t next = dbf::GetU32(entry), run = dbf::GetU32(entry + 4);
    // The value takes the front of the run. For 2 blocks out of a run of 5 at block 20, block 22
    // becomes a run of 3 and 20 is returned. The remainder is written before the link that leads
    // to it.
    if (run > needed) {
      uint8_t rest[8];
      dbf::PutU32(rest, next);
      dbf::PutU32(rest + 4, run - needed);
      stream_.WriteAt(BlockOffset(cur + needed), rest, 8);
      uint8_t link[4];
      dbf::PutU32(link, cur + needed);
      stream_.WriteAt(prev, link, 4);
      return cur;
    }
    if (run == needed) {
      uint8_t link[4];
      dbf::PutU32(link, next);
      stream_.WriteAt(prev, link, 4);
      return cur;
    }
    prev = BlockOffset(cur);
    cur = next;
  }
  // A damaged list: leave it and append past the end of the file.
  uint8_t link[4];
  // The head now points past the new value, so the old runs are no longer reachable; their space
  // is given up rather than risk overwriting a live value.
  dbf::PutU32(link, end_block + needed);
  stream_.WriteAt(0, link, 4);
  return end_block;
}

void TLobHandler::KeepDb3NextFree(uint32_t block, size_t bytes) {
  // A 600-byte value at block 5 takes 2 blocks, so the next free one is 7.
  const uint64_t end = block + (bytes + 511) / 512;
  uint8_t start[kDb3VersionAt + 1] = {};
  stream_.ReadAt(0, start, sizeof start);
  // Files of earlier versions of this program begin with the 12-byte text "This is Lob!"
  // where the next free block belongs: they get the standard header.
  if (std::memcmp(start, "This is Lob!", 12) == 0) {
    std::vector<uint8_t> h(kHeaderSize, 0);
    h[kDb3VersionAt] = kDb3Version;
    dbf::PutU32(&h[0], static_cast<uint32_t>(end));
    stream_.WriteAt(0, h.data(), h.size());
    return;
  }
  // The pointer is only ever raised: rewriting an earlier value must not move it back over later
  // ones.
  if (dbf::GetU32(start) >= end) return;
  uint8_t head[4];
  dbf::PutU32(head, static_cast<uint32_t>(end));
  stream_.WriteAt(0, head, 4);
}

uint32_t TLobHandler::Append(const std::string& value, bool text) {
  if (value.size() > kMaxValue) throw Exception("TDbfTable: Lob stream save error!");
  if (kind_ == 2) {
    // Values go to the end; the header's next free block follows them, so that other
    // programs append after them too.
    const uint64_t size = std::max<uint64_t>(stream_.Size(), kHeaderSize);
    // Rounds up to a block boundary: a file of 1000 bytes gets its next value at block 2, byte
    // 1024.
    const uint64_t block = (size + 511) / 512;
    std::string data = value;
    data += static_cast<char>(dbf::kEofMarker);
    // `data` already includes the end marker, so a 512-byte value counts as two blocks. The check
    // comes before any write.
    if (block + (data.size() + 511) / 512 > UINT32_MAX)
      throw Exception("TDbfTable: Lob stream save error!");
    stream_.WriteAt(block * 512, data.data(), data.size());
    KeepDb3NextFree(static_cast<uint32_t>(block), data.size());
    return static_cast<uint32_t>(block);
  }
  // The 8 bytes are the value's own header: with 512-byte blocks, 504 bytes fit in one block and
  // 505 need two.
  const uint32_t blocks = BlocksFor(value.size() + 8);
  uint32_t block;
  if (IsDb4(kind_)) {
    block = AllocateDb4(blocks);
  } else {
    uint8_t head[4];
    if (stream_.ReadAt(0, head, 4) != 4) ReadError();
    block = GetU32BE(head);
    // A next-free pointer inside the header or far past the end is repaired.
    const uint32_t first = BlocksFor(kHeaderSize), end = BlocksFor(stream_.Size());
    if (block < first || block > end) block = std::max(first, end);
    if (static_cast<uint64_t>(block) + blocks > UINT32_MAX)
      throw Exception("TDbfTable: Lob stream save error!");
    PutU32BE(head, block + blocks);
    // The pointer moves before the value is written, so a failed write leaves a gap instead of
    // space that the next append would reuse.
    stream_.WriteAt(0, head, 4);
  }
  WriteInPlace(block, value, text);
  return block;
}

// Nothing here checks how many blocks the old value held: the caller must know that the new one
// fits, or it runs into the following blocks.
void TLobHandler::WriteInPlace(uint32_t block, const std::string& value, bool text) {
  if (value.size() > kMaxValue) throw Exception("TDbfTable: Lob stream save error!");
  std::string data;
  if (kind_ == 2) {
    data = value;
    data += static_cast<char>(dbf::kEofMarker);
  } else {
    data.assign(8, '\0');
    uint8_t* h = reinterpret_cast<uint8_t*>(data.data());
    if (IsDb4(kind_)) {
      h[0] = 0xFF;
      h[1] = 0xFF;
      h[2] = 0x08;
      h[3] = 0x00;
      // This length includes the header, the FoxPro one below doesn't: 100 bytes are stored as 108
      // here and as 100 there. kMaxValue keeps the sum within 32 bits.
      dbf::PutU32(h + 4, static_cast<uint32_t>(value.size() + 8));
    } else {
      PutU32BE(h, text ? 1 : 0);
      PutU32BE(h + 4, static_cast<uint32_t>(value.size()));
    }
    data += value;
    // Pad the last block so the next value starts on a block boundary in any reader.
    const size_t bs = static_cast<size_t>(block_size_);
    if (data.size() % bs) data.append(bs - data.size() % bs, '\0');
  }
  stream_.WriteAt(BlockOffset(block), data.data(), data.size());
  if (kind_ == 2) KeepDb3NextFree(block, data.size());
}

// Pushes the run onto the front of the list without merging neighbours. Anything that doesn't look
// like a stored value is silently ignored.
void TLobHandler::Free(uint32_t block) {
  if (!IsDb4(kind_) || block == 0) return;
  const uint64_t size = stream_.Size();
  if (BlockOffset(block) + 8 > size) return;
  uint8_t h[8];
  if (stream_.ReadAt(BlockOffset(block), h, 8) != 8) return;
  // Freeing overwrites this signature with a link, so a second Free of the same block normally
  // stops here instead of listing the run twice.
  if (!(h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00)) return;
  const uint32_t run = BlocksFor(dbf::GetU32(h + 4));
  uint8_t head[4];
  if (stream_.ReadAt(0, head, 4) != 4) return;
  uint8_t entry[8];
  std::memcpy(entry, head, 4);
  dbf::PutU32(entry + 4, run);
  // The entry, holding the old head, is written before the head points to it, so the rest of the
  // list stays reachable.
  stream_.WriteAt(BlockOffset(block), entry, 8);
  dbf::PutU32(head, block);
  stream_.WriteAt(0, head, 4);
}
