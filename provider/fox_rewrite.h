// Commands that rewrite a whole table: ALTER TABLE (the records copied into the new
// structure), PACK, and SELECT ... INTO TABLE (a result written as a new table). Each
// writes complete files under temporary names first (see ReplaceFoxTable).
#pragma once

#include <string>
#include <vector>

#include "engine/dbf_table.h"
#include "provider/fox_statement.h"
#include "sql/result_set.h"

void AlterFoxTable(const std::string& path, const std::vector<TFoxAlterAction>& actions);
void PackFoxTable(const std::string& path);

// Writes a query result as a new Visual FoxPro table at `path`. A column that shows one
// field of a source table keeps that field's definition; other columns take a type that
// holds their values. With `keep_deleted`, rows of deleted records of `base` are written
// deleted (deletion marks never become live records).
void WriteResultTable(const std::string& path, const TResultSet& rs,
                      const std::vector<TDbfTable*>& sources, TDbfTable* base, bool keep_deleted);
