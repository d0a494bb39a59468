// Changing the structure of a table: a new table under the edited fields, with the data
// of the old one carried over by the fields' former numbers, moved in over the old table
// and its memo only once it is complete.
#pragma once

#include <string>
#include <vector>

#include "varnel/structure_checks.h"

// Rebuilds the closed table at `path` in `dialect` with the fields of `rows` in ascending
// order of N. A row's DATA names the old field (1-based) whose values it takes; 0 starts
// it empty. Records with the deletion mark are left out. The new table and memo are
// written under a dated temporary name beside the table and renamed over the old pair
// under the engine's journal; the memo of the old dialect goes once the new pair is in.
// A value that does not fit its new field throws Exception naming the record and field;
// any failure leaves the old files as they were.
void RebuildTableStructure(const std::string& path, xBaseVersion dialect,
                           std::vector<TStructureRow> rows);
