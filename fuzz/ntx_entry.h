// Reading arbitrary bytes as an NTX index of a small table: the shared body of the index
// fuzzer and of the test that replays the kept inputs.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the bytes as an index over the fuzzers' small table (the key expression is the
// file's own), checks the tree, walks the pages, steps the order both ways, seeks, and
// adds and deletes a key. Errors the index code reports (Exception) are expected;
// anything else is a fault.
void FuzzNtx(const uint8_t* data, size_t size);
