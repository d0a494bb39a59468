// The deterministic benchmark table: a dBase III file of n records
// (ID N(10), NAME C(30), CITY C(20), AMOUNT N(12,2), BORN D, ACTIVE L), every 17th record
// deleted. The same n always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>

void WriteBenchTable(const std::string& path, uint32_t records);
// The path of the cached 1,000,000-record table (written on first use) in the build tree.
std::string BenchTablePath(uint32_t records = 1'000'000);
