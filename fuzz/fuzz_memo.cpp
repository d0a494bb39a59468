// libFuzzer target: arbitrary bytes read as a memo file of each layout.
#include <cstddef>
#include <cstdint>

#include "fuzz/memo_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMemo(data, size);
  return 0;
}
