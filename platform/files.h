// File-system helpers: temporary names, companion files, copy/rename/delete.
// Failures throw Exception with a text naming the file.
#pragma once

#include <optional>
#include <string>

// A new, unique, empty file in the folder (created, so the name stays reserved), named
// prefix + random part + suffix.
std::string MakeTempFile(const std::string& folder, const std::string& prefix,
                         const std::string& suffix);
// A path beside `path` that does not exist yet: path + ".tmp", ".tmp1", ...
std::string FreeSiblingName(const std::string& path, const std::string& suffix);

// The name of a table's companion file (".dbt", ".fpt"): the extension replaced as
// ReplaceExtension does, except that a table extension of "dbf" with a suffix keeps the
// suffix ("T.dbf~" -> "T.fpt~"), so a table written beside another under such a name never
// shares that table's memo file.
std::string CompanionPath(const std::string& table_path, const std::string& extension);
// The companion file of a table with the given extension (".dbt", ".fpt", ".ntx"), named as
// CompanionPath names it and looked up without regard to case in the table's folder
// ("T.DBF" finds "t.dbt"). The exact name wins when several match. nullopt when none
// exists.
std::optional<std::string> FindCompanionFile(const std::string& table_path,
                                             const std::string& extension);
// The path with its extension replaced (".dbf" -> ".dbt"), keeping the case style of the
// original extension (upper case stays upper).
std::string ReplaceExtension(const std::string& path, const std::string& extension);

bool FileExists(const std::string& path);
void CopyFileOver(const std::string& from, const std::string& to);
// Gives `to` the permission bits of `from` (a replacement keeps the original's); nothing
// when `from` does not exist.
void CopyPermissions(const std::string& from, const std::string& to);
// Atomic rename over an existing file (same file system).
void RenameOver(const std::string& from, const std::string& to);
// Deletes when present; false when it did not exist.
bool DeleteFileIfExists(const std::string& path);
// Writes the folder's entry changes to disk (after a rename that replaced a table).
void SyncFolderOf(const std::string& path);
