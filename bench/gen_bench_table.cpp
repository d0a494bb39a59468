// bench-gen PATH [RECORDS]: writes the deterministic benchmark table.
#include <cstdio>
#include <cstdlib>

#include "bench/bench_table.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-gen PATH [RECORDS]\n");
    return 2;
  }
  const unsigned long n = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000ul;
  WriteBenchTable(argv[1], static_cast<uint32_t>(n));
  return 0;
}
