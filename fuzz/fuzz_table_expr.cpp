// libFuzzer target: arbitrary text compiled and evaluated as a table expression.
#include <cstddef>
#include <cstdint>

#include "fuzz/table_expr_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzTableExpr(data, size);
  return 0;
}
