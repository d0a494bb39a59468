// A small in-memory table that the index and expression fuzzers run against: NAME C(10),
// ID N(5), PRICE N(8,2), BORN D, FLAG L, with a few records.
#pragma once

class TDbfTable;

// Fills the table's in-memory stream with the image and opens it read-write.
void OpenSmallTable(TDbfTable& table);
