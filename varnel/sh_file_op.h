// ShFileOp: one file operation without confirmation or progress, for the commands that
// move table files around (copy, move, rename, delete). It never throws: the answer says
// whether the operation succeeded, and callers go on either way.
#pragma once

#include <string>

enum TShFileOperation { foCopy = 0, foMove = 1, foRename = 2, foDelete = 3 };

// `files_only` refuses to act on a folder. A copy, move or rename replaces an existing
// target file; a delete ignores `target`.
bool ShFileOp(const std::string& source, const std::string& target, bool files_only, int operation);
