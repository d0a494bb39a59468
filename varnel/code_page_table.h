// The code page table: the language driver byte of a table header (byte 29) and the
// name shown for it, with the lookups in both directions. Names are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "0" for byte 0; "26 - 866 Russian OEM" for a byte the table knows (two upper-case hex
// digits); the bare upper-case hex of the byte otherwise ("5", "A2").
std::string CodePageCaption(uint8_t byte);
// The byte of the first row whose name equals `name` exactly; 0 for the empty name and for
// a name the table lacks.
uint8_t CodePageByte(const std::string& name);
// The names in the order the code page dialog lists them: the empty entry, then every
// row's name sorted by its leading number and then by text, "Current ANSI CP ANSI" last.
// Names that occur twice in the table occur twice here.
std::vector<std::string> CodePageDialogNames();
// The name to preselect for a header byte: what follows "XX - " in its caption, or empty.
std::string CodePagePreselectName(uint8_t byte);
