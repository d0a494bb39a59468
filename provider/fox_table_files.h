// Tables the command layer writes: Visual FoxPro field definitions from field clauses,
// new tables, and the replacement of a table (and its memo file) by complete files
// written beside it under temporary names.
#pragma once

#include <string>
#include <vector>

#include "engine/dbf_field_def.h"
#include "provider/fox_statement.h"

// The descriptor of a field clause; raises EFoxError naming the field when the type's
// width or decimals are out of range.
TDBFFieldDef FoxFieldDef(const TFoxFieldClause& clause);

// Creates an empty Visual FoxPro table (and its memo file when a field needs one) at
// `path`, replacing what is there. `code_page` is its code page (language driver) byte; a
// new table of CREATE TABLE has none (0), a table written from another keeps that one's.
void CreateFoxTable(const std::string& path, std::vector<TDBFFieldDef> defs, uint8_t code_page = 0);

// Writes the autoincrement flag, next value and step of every autoincrement field of
// `defs` (the table's fields in descriptor order) into the table's descriptors.
void WriteFoxAutoIncrements(const std::string& path, const std::vector<TDBFFieldDef>& defs);

// A free name for a temporary table beside `path`, ending in ".dbf" so that its memo file
// has a name of its own.
std::string FoxTempTablePath(const std::string& path);

// The memo file a Visual FoxPro table at `path` has or would have.
std::string FoxMemoPath(const std::string& path);

// Moves a complete temporary table (and its memo, when it has one) over `path` as the
// engine's rewrites do (TFileRewrite): the memo file moves first under a journal that the
// next open for writing completes, so a stop in between leaves the old pair or the new
// pair, never a mix; a memo file the new table no longer needs is removed.
void ReplaceFoxTable(const std::string& path, const std::string& tmp_table);
