/*
 * Buffers export output in memory, spills it to a temporary file in the target's folder and moves
 * that file over the target on Commit. Until Commit closes it, file_ marks the temporary file as
 * pending, and the destructor deletes a pending file. Standard output bypasses the temporary file
 * and is only flushed. A separate check refuses a target that is the table or one of its memo
 * files.
 */
#include "export/export_output.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/exception.h"
#include "platform/files.h"

namespace {
// A bare file name has no parent path; "." keeps the temporary file in the same folder as the
// target.
std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}
[[noreturn]] void Fail(const std::string& path) {
  throw Exception("Cannot write file " + path + ": " + std::strerror(errno));
}
}  // namespace

void CheckExportTarget(const std::string& target, const std::string& table_path) {
  if (target == "-") return;
  std::vector<std::string> own = {table_path};
  for (const char* ext : {".dbt", ".fpt"})
    if (auto memo = FindCompanionFile(table_path, ext)) own.push_back(*memo);
  for (const std::string& file : own) {
    std::error_code ec;
    // Compares the files on disk, not the spelling, so relative paths and links are caught too. A
    // target that does not exist yet sets ec and counts as different.
    if (std::filesystem::equivalent(target, file, ec))
      throw Exception("The export file " + target + " is the table's own file " + file);
  }
}

TExportOutput::TExportOutput(const std::string& path) : path_(path) {
  buffer_.reserve(kFlushBytes + 4096);
  if (path == "-") {
    to_stdout_ = true;
    file_ = stdout;
    return;
  }
  const std::string name = std::filesystem::path(path).filename().string();
  temp_ = MakeTempFile(FolderOf(path), name + ".~ex", ".tmp");
  file_ = std::fopen(temp_.c_str(), "wb");
  if (!file_) {
    // The destructor does not run when a constructor throws, so the temporary file is deleted
    // here. errno is saved because the deletion may overwrite the reason that Fail reports.
    const int err = errno;
    DeleteFileIfExists(temp_);
    errno = err;
    Fail(path);
  }
}

TExportOutput::~TExportOutput() {
  if (to_stdout_ || !file_) return;
  std::fclose(file_);
  std::remove(temp_.c_str());
}

void TExportOutput::Flush() {
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
    Fail(path_);
  buffer_.clear();
}

void TExportOutput::Commit() {
  Flush();
  if (std::fflush(file_) != 0) Fail(path_);
  if (to_stdout_) return;
  std::FILE* f = file_;
  // Cleared before fclose, since the handle is invalid afterwards even on failure and the
  // destructor must not close it again.
  file_ = nullptr;
  if (std::fclose(f) != 0) {
    const int err = errno;
    std::remove(temp_.c_str());
    errno = err;
    Fail(path_);
  }
  CopyPermissions(path_, temp_);
  try {
    RenameOver(temp_, path_);
  } catch (...) {
    std::remove(temp_.c_str());
    throw;
  }
}
