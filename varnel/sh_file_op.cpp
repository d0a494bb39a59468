// ShFileOp over std::filesystem.
#include "varnel/sh_file_op.h"

#include <filesystem>

namespace fs = std::filesystem;

bool ShFileOp(const std::string& source, const std::string& target, bool files_only,
              int operation) {
  std::error_code ec;
  const fs::file_status st = fs::status(source, ec);
  // A missing source is a failure for every operation, delete included.
  if (ec || !fs::exists(st)) return false;
  const bool folder = fs::is_directory(st);
  if (files_only && folder) return false;
  switch (operation) {
    case foCopy:
      if (folder)
        fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing,
                 ec);
      else
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
      return !ec;
    case foMove:
    case foRename:
      fs::rename(source, target, ec);
      // Only the move of a single file falls back to copying; a rename, or the move of a folder,
      // reports the failed fs::rename as it is.
      if (ec && operation == foMove && !folder) {
        // Another file system: copy, then remove the source.
        ec.clear();
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
        // The source goes only after the copy succeeded. If its removal fails, the answer is false
        // although the target is already complete.
        if (!ec) fs::remove(source, ec);
      }
      return !ec;
    case foDelete:
      if (folder)
        fs::remove_all(source, ec);
      else
        fs::remove(source, ec);
      return !ec;
    default:
      return false;
  }
}
