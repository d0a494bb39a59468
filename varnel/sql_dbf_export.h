// The SQL window's "Export to dbf": a dBase IV table (dBase V when a column holds binary
// or picture memos) with one field per result column.
// Integers and floats become N(16,8), large integers F(16,8), Booleans L, dates D, blobs B,
// memos M, pictures G; every other column a C field as wide as its longest text (at least
// its size, at most 254), so date-times, times, currency and small integers keep their
// values. The table is built under a temporary name beside the target and renamed over it
// only when complete.
#pragma once

#include <string>

#include "engine/dbf_field_def.h"

class TDataSet;
class TField;

// The field definition of a result column; `text_width` is the longest text it holds.
TDBFFieldDef DbfFieldOfResult(const TField& field, int text_width);

// Writes every record of `source` (an open dataset) to the table `path`.
void ExportResultToDbf(TDataSet& source, const std::string& path);
