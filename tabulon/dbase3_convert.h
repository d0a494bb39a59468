// ConvertToDBase3: a table rewritten as a dBase III plus table (version byte 0x03, or 0x83
// with a ".dbt" memo file), the form the format switch of the structure editor and the
// permanent sort of a dBase III table go back to. The new pair is written complete under
// temporary names and moved over the table under the engine's rewrite journal, so a
// failure or a cancel leaves the table as it was. No Qt here: the caller gives the progress.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// A field the dBase III plus format has no type for; what() names it.
class EConvertRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Called after every block of records with the records done and the record count; false
// stops the conversion (nothing is changed then).
using TConvertProgress = std::function<bool(uint32_t done, uint32_t total)>;

// Character, Numeric, Date, Logical and Memo fields keep their definitions; Float becomes
// Numeric of the same width, Integer N(11,0) and Currency N(20,4). A field of another type
// (Double, DateTime, General, binary fields...) refuses the conversion with
// EConvertRefused before anything is written. Null values become blank; deletion marks and
// the code page byte are kept; memo texts move into the ".dbt" file and the old ".fpt" goes.
// True when converted, false when the progress stopped it. Other failures throw Exception.
bool ConvertToDBase3(const std::string& file, const TConvertProgress& progress = nullptr);
