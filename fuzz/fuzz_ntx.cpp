// libFuzzer target: arbitrary bytes read as an NTX index.
#include <cstddef>
#include <cstdint>

#include "fuzz/ntx_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzNtx(data, size);
  return 0;
}
