// "Save as": the edited table (and memo) move to a new name and the opened files are put
// back as they were at open, from their snapshots.
#pragma once

#include <string>

#include "varnel/snapshots.h"

// Moves `old_path` (edited, closed) and its memo file to `new_path` (the memo keeps its
// extension) and copies the snapshots back over the old names. Every step keeps the data
// reachable: a file without a snapshot is copied rather than moved (the old name keeps the
// edits), a rename across file systems falls back to a copy, and saving under the table's
// own name keeps the edits and changes nothing. Failures throw Exception.
void SaveTableAs(const std::string& old_path, const std::string& new_path,
                 const TSnapshots::TCopies& copies);
