// COPY text of a value taken straight from its stored bytes, for the forms whose stored
// text already is what the decoded value prints (plain ASCII text, canonical numbers,
// valid dates, T/F logicals). Anything else is left to the decoding path, so both give
// the same bytes.
#pragma once

#include <string>
#include <string_view>

struct TDBFFieldDef;

// Whether the field's stored form can ever take the shortcut.
bool StoredCopyEligible(const TDBFFieldDef& def);
// Appends the COPY text of the value in `record` and returns true, or returns false and
// appends nothing.
bool AppendStoredCopyCell(std::string& out, const TDBFFieldDef& def, std::string_view record);
