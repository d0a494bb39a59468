// Memo file fuzzing body (see memo_entry.h).
#include "fuzz/memo_entry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/memo_file.h"
#include "platform/exception.h"

namespace {

constexpr int kKinds[] = {2, 3, 5, 6, 7};
// Bounds the work per input: a file of small blocks would otherwise be read block by block
// for a long time.
constexpr uint32_t kMaxBlocksRead = 512;

uint32_t Word(const uint8_t* p, size_t size, size_t at) {
  if (at + 4 > size) return 0;
  uint32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}

void TryRead(TLobHandler& memo, uint32_t block) {
  try {
    (void)memo.Read(block);
  } catch (const Exception&) {
  }
}

}  // namespace

void FuzzMemo(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const int kind = kKinds[data[0] % std::size(kKinds)];
  const uint8_t* file = data + 1;
  const size_t file_size = size - 1;
  TLobHandler memo;
  TProxyStream& s = memo.Stream();
  s.StreamType = pstInnerStream;
  s.AccessMode = TAccessMode(18);
  if (!s.Open()) return;
  if (file_size) s.WriteAt(0, file, file_size);
  s.Close();  // an in-memory stream keeps its bytes across close and open
  try {
    if (!memo.Open("fuzz.memo", kind, TAccessMode(18), pstInnerStream)) return;
  } catch (const Exception&) {
    return;
  }
  const uint32_t bs = static_cast<uint32_t>(std::max(memo.BlockSize(), 1));
  const uint32_t blocks =
      static_cast<uint32_t>(std::min<uint64_t>(file_size / bs + 2, kMaxBlocksRead));
  for (uint32_t b = 0; b < blocks; ++b) TryRead(memo, b);
  // Block numbers the file itself names: header words and the first words of blocks.
  for (size_t at = 0; at < std::min<size_t>(file_size, 64); at += 4)
    TryRead(memo, Word(file, file_size, at));
  TryRead(memo, UINT32_MAX);
  try {
    const std::string value(static_cast<size_t>(file_size % 1500), 'v');
    const uint32_t block = memo.Append(value, true);
    if (memo.Read(block) != value) __builtin_trap();  // a value must read back as stored
    memo.WriteInPlace(block, "w", false);
    memo.Free(block);
    memo.Free(Word(file, file_size, 0));
    (void)memo.Append("after free", true);
  } catch (const Exception&) {
  }
}
