// Opening arbitrary bytes as a table: the shared body of the table fuzzer and of the test
// that replays the kept inputs.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the bytes as an in-memory table, reads the header, walks every record reading each
// field's value, runs DBEval and appends a blank record. Errors the engine reports
// (Exception) are expected; anything else is a fault.
void FuzzOpenTable(const uint8_t* data, size_t size);
