// Compiling arbitrary text as a table expression (filters and index keys): the shared
// body of the expression fuzzer and of the test that replays the kept inputs.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte picks the options (case-insensitive, partial compare, key or filter);
// the rest is the text, compiled against the fuzzers' small table and evaluated on each
// of its records (as a key too). Errors the parser reports (Exception) are expected;
// anything else is a fault.
void FuzzTableExpr(const uint8_t* data, size_t size);
