// The code page commands' work on table files: writing the code page byte, converting the
// text of a whole table between two code pages into a new table, and turning UTF-8 values
// of an open table into its ANSI code page.
//
// Only text is converted: character fields, varchar fields and text memo values (fields
// without the binary flag). Numbers, dates, logicals, binary and blob fields, memo
// pointers and the null flags keep their bytes. Each text byte goes through one 256-entry
// map built from the platform's code page conversion (source -> Unicode -> target), so a
// value keeps its length and a memo value can be written over itself.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDbfTable;

// Writes the byte of list entry `index` at offset 29; an index outside 0..25 writes 0x00.
// Throws std::runtime_error when the file cannot be written.
void WriteCodePageByte(const QString& file, int index);
// The code page number of list entry `index` ("866 Russian MS-DOS" -> 866); 0 for
// "<Unknown>" and indexes outside the list.
int CodePageNumberOfEntry(int index);
// The code page the table's text is stored in, read from its byte 29; for a byte the list
// does not name, the system's OEM page when `direction` is "Windows" (the file is taken as
// a DOS file) and its ANSI page otherwise.
int SourceCodePage(const QString& file, const QString& direction);

// Byte map from `from` to `to` (a character the target lacks becomes '?'; ASCII stays).
// Throws Exception for a code page the platform cannot convert.
std::array<uint8_t, 256> CodePageByteMap(int from, int to);

// Called every few thousand records with the records done; false stops the run.
using TConvertStep = std::function<bool(uint32_t done)>;

// Writes `target` (and its memo file beside it) as a copy of `source` whose text is
// translated from `from_cp` to `to_cp` and whose code page byte is that of list entry
// `target_index`. The files are written under temporary names and moved in when complete,
// so a stopped or failed run leaves no target (and an earlier file of that name as it was).
// Returns false when `step` stopped the run. Throws std::exception on failures.
bool ConvertRecords(const QString& source, const QString& target, int from_cp, int to_cp,
                    int target_index, const TConvertStep& step);

// A value that is not UTF-8 text: left as it was.
struct TUtf8Failure {
  uint32_t recno = 0;
  std::string field;
};
// Converts every text value of the open table that holds UTF-8 (other than plain ASCII)
// into `codepage`, record by record from the first, posting each changed record.
// `step` is called after every record (false stops; records done so far stay converted).
std::vector<TUtf8Failure> ConvertUtf8Values(TDbfTable& table, int codepage,
                                            const std::function<bool()>& step);
