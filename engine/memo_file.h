// Memo files: the values of memo, binary, general and picture fields, outside the record.
//
//   dBase III ".dbt" (kind 2): 512-byte blocks; a value is its bytes followed by 0x1A; new
//     values always go to the end. Header: next free block (LE u32 at 0), kept past the
//     last value on every append, and version 3 at byte 16; we never read it (files of
//     earlier versions of this program carry the text "This is Lob!" there instead).
//   dBase IV ".dbt" (kinds 3, 5): header LOB_HEAD = first free block (LE u32), a second
//     word, block size (LE u16 at 20); a value starts with FF FF 08 00 + total length (LE
//     u32, value + 8). Freed runs form a list: next free run (LE u32), run length in
//     blocks (LE u32); the last entry's "next" is the block past the end of the data.
//   FoxPro ".fpt" (kinds 6, 7): header = next free block (BE u32), block size (BE u32);
//     a value starts with its type (BE u32: 1 text, 0 binary) and length (BE u32); new
//     values always go to the next free block.
//
// Block b starts at byte b * block size. Every pointer, length and list link read from the
// file is checked against the file size before use; a bad one raises the read error.
#pragma once

#include <cstdint>
#include <string>

#include "engine/proxy_stream.h"

class TDbfTable;

class TLobHandler {
 public:
  static constexpr size_t kHeaderSize = 512;
  static constexpr size_t kDb3VersionAt = 16;
  static constexpr uint8_t kDb3Version = 3;

  // Opens the memo file of a memo kind; false when it cannot be opened. Throws Exception
  // when its header is unusable (block size 0).
  bool Open(const std::string& path, int memo_kind, const TAccessMode& mode, TProxyStreamType type);
  // Creates a new memo file with its new-file header.
  void Create(const std::string& path, int memo_kind, int block_size, const TAccessMode& mode,
              TProxyStreamType type);
  void Close() { stream_.Close(); }
  bool IsOpen() const { return stream_.IsOpen(); }
  int MemoKind() const { return kind_; }
  int BlockSize() const { return block_size_; }
  TProxyStream& Stream() { return stream_; }
  const std::string& FileName() const { return stream_.FileName; }

  // Reads the value at a block (raw stored bytes, before any character conversion).
  // Throws EUnreadableValue "TDbfTable: Lob stream read block error!" on a bad block.
  std::string Read(uint32_t block);
  // Stores a value in new space and returns its first block. `text` picks the FoxPro block
  // type. The caller holds the memo header lock.
  uint32_t Append(const std::string& value, bool text);
  // Writes a value over the block a field already points to (no allocation).
  void WriteInPlace(uint32_t block, const std::string& value, bool text);
  // Returns a value's run to the free list (dBase IV); the other layouts never reuse space.
  void Free(uint32_t block);
  // Writes the new-file header of a memo kind and cuts the stream after it.
  static void FillLobHeader(int memo_kind, int block_size, TProxyStream& stream);
  // Empties the file to a new header (Truncate).
  void Reset();
  // Byte offset of a block (the context of the record cipher for memo values).
  uint64_t BlockOffset(uint32_t block) const {
    return static_cast<uint64_t>(block) * static_cast<uint64_t>(block_size_);
  }

 private:
  void ReadHeaderFields();
  // Raises the dBase III header's next free block past a value written at `block`.
  void KeepDb3NextFree(uint32_t block, size_t bytes);
  uint32_t AllocateDb4(uint32_t blocks);
  uint32_t BlocksFor(uint64_t bytes) const;
  [[noreturn]] static void ReadError();

  TProxyStream stream_;
  int kind_ = 0;
  int block_size_ = 512;
};
