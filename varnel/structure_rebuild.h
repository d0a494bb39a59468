// Changing the structure of a table: a new table under the edited fields, with the data
// of the old one carried over by the fields' former numbers, moved in over the old table
// and its memo only once it is complete.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "varnel/structure_checks.h"

// The steps of a rebuild, in order.
enum class TRebuildStep {
  CreateTemp,   // the dated temporary table made
  CopyRecords,  // the records carried over into it
  KeepBackups,  // the old pair copied to its backup names
  MoveIn,       // the new pair (and the backups) renamed into place under the journal
};

struct TRebuildOptions {
  // Where the old table and its memo go as backups ("" : not kept), and how a copy is
  // marked as the program's own before it takes that name.
  std::string backup_table, backup_memo;
  std::function<void(const std::string& copy)> mark_backup;
  // Called before each step; an exception thrown there stops the rebuild as a failure of
  // that step would (the tests inject failures so).
  std::function<void(TRebuildStep)> before_step;
};

// Rebuilds the closed table at `path` in `dialect` with the fields of `rows` in ascending
// order of N. A row's DATA names the old field (1-based) whose values it takes; 0 starts
// it empty. Records with the deletion mark are left out. The new table and memo are
// written under a dated temporary name beside the table and renamed over the old pair
// under the engine's journal, together with the backups when they are asked for; the memo
// of the old dialect goes once the new pair is in. A value that does not fit its new
// field throws Exception naming the record and field; any failure leaves the old files
// (and earlier backups) as they were.
void RebuildTableStructure(const std::string& path, xBaseVersion dialect,
                           std::vector<TStructureRow> rows, const TRebuildOptions& options = {});
// The memo file a table at `path` of `dialect` has ("" when there is none).
std::string ExistingMemoOf(const std::string& path, xBaseVersion dialect);
