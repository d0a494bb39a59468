// Commands that rewrite a whole table: ALTER TABLE (the records copied into the new
// structure), PACK, and SELECT ... INTO TABLE (a result written as a new table). Each
// writes complete files under temporary names first (see ReplaceFoxTable).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/dbf_table.h"
#include "provider/fox_statement.h"
#include "sql/result_set.h"

// Progress of the whole-table rewrites (ALTER TABLE) this thread runs while the scope
// lives: records written and the total. False stops the rewrite with EAbort, leaving the
// table as it was. Scopes nest; the innermost one hears.
using TFoxProgress = std::function<bool(uint32_t done, uint32_t total)>;
class TFoxProgressScope {
 public:
  explicit TFoxProgressScope(TFoxProgress progress);
  ~TFoxProgressScope();
  TFoxProgressScope(const TFoxProgressScope&) = delete;
  TFoxProgressScope& operator=(const TFoxProgressScope&) = delete;
  // Tells the innermost scope (if any); throws EAbort when it says stop.
  static void Report(uint32_t done, uint32_t total);

 private:
  TFoxProgress progress_;
  TFoxProgressScope* outer_;
};

// The structure ALTER TABLE's actions make of `old_defs` (the user fields, without
// _NullFlags): the new fields in order and, for each, the old field it takes its values
// from (-1 for an added field). Raises EFoxError for an action that does not apply.
struct TFoxAlterPlan {
  std::vector<TDBFFieldDef> defs;
  std::vector<int> from;
};
TFoxAlterPlan PlanFoxAlter(const std::vector<TDBFFieldDef>& old_defs,
                           const std::vector<TFoxAlterAction>& actions);

// Rewrites the table in its new structure: every record, deleted ones still deleted, with
// the values carried by field; a value a retyped field cannot hold is left empty. The code
// page byte and the memo values stay.
void AlterFoxTable(const std::string& path, const std::vector<TFoxAlterAction>& actions);
void PackFoxTable(const std::string& path);

// Writes a query result as a new Visual FoxPro table at `path`. A column that shows one
// field of a source table keeps that field's definition; other columns take a type that
// holds their values. With `keep_deleted`, rows of deleted records of `base` are written
// deleted (deletion marks never become live records).
void WriteResultTable(const std::string& path, const TResultSet& rs,
                      const std::vector<TDbfTable*>& sources, TDbfTable* base, bool keep_deleted);
