// The file an export writes. A named file is written under a temporary name beside it and
// renamed over the target when complete, so a failed export leaves the earlier file (or
// none) instead of a partial one. "-" writes to standard output.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Throws when `target` is the table file itself or one of its memo files (an export must
// never replace the data it was made from).
void CheckExportTarget(const std::string& target, const std::string& table_path);

class TExportOutput {
 public:
  explicit TExportOutput(const std::string& path);
  ~TExportOutput();  // an uncommitted file is removed
  TExportOutput(const TExportOutput&) = delete;
  TExportOutput& operator=(const TExportOutput&) = delete;

  void Write(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushBytes) Flush();
  }
  TExportOutput& operator<<(std::string_view bytes) {
    Write(bytes);
    return *this;
  }
  // Writes what is buffered and puts the file in place; throws when that fails.
  void Commit();

 private:
  static constexpr size_t kFlushBytes = 1 << 20;
  void Flush();
  std::string path_, temp_;
  std::FILE* file_ = nullptr;
  bool to_stdout_ = false;
  std::string buffer_;
};
