// libFuzzer target: arbitrary bytes opened as a DBF table.
#include <cstddef>
#include <cstdint>

#include "fuzz/open_table_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzOpenTable(data, size);
  return 0;
}
