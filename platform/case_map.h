// Locale case conversion of 8-bit text in a Windows code page (what ANSIUPPER and
// case-insensitive comparisons of table text need): tables of 256 bytes per code page,
// built once from the Unicode case mappings.
#pragma once

#include <string>

void AnsiUpperInPlace(std::string& bytes, int codepage);
void AnsiLowerInPlace(std::string& bytes, int codepage);
