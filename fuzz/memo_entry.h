// Reading arbitrary bytes as a memo file: the shared body of the memo fuzzer and of the
// test that replays the kept inputs.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte picks the memo layout (dBase III, dBase IV or FoxPro); the rest is the
// file. Reads the values at every block the file could hold and at the block numbers its
// header and first blocks name, then stores, rewrites and frees a value. Errors the memo
// reader reports (Exception) are expected; anything else is a fault.
void FuzzMemo(const uint8_t* data, size_t size);
