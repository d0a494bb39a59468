// Snapshot copies of opened tables; see snapshots.h for the naming rule.
#include "varnel/snapshots.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/files.h"

namespace fs = std::filesystem;

std::string LowerExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

std::string MemoFileName(const std::string& table_path) {
  if (auto dbt = FindCompanionFile(table_path, ".dbt")) return *dbt;
  if (auto fpt = FindCompanionFile(table_path, ".fpt")) return *fpt;
  return std::string();
}

bool TSnapshots::Ours(const std::string& path) const {
  return std::find(files_.begin(), files_.end(), path) != files_.end();
}

void TSnapshots::Remember(const std::string& path) {
  if (!Ours(path)) files_.push_back(path);
}

// `wanted` ends in ".tmp". Ours or free: use it. Someone else's: the first free
// "<stem>~N.tmp".
std::string TSnapshots::NameFor(const std::string& wanted) {
  if (Ours(wanted) || !FileExists(wanted)) return wanted;
  const std::string stem = wanted.substr(0, wanted.size() - 4);
  for (int n = 1;; ++n) {
    const std::string candidate = stem + "~" + std::to_string(n) + ".tmp";
    if (Ours(candidate) || !FileExists(candidate)) return candidate;
  }
}

void TSnapshots::Take(const std::string& table_path) {
  if (LowerExtension(table_path) == ".tmp") return;
  TCopies copies;
  const auto previous = by_table_.find(table_path);
  // The same table opened again reuses its names, so the list does not grow.
  copies.table = previous != by_table_.end() ? previous->second.table
                                             : NameFor(ReplaceExtension(table_path, ".tmp"));
  DeleteFileIfExists(copies.table);
  CopyFileOver(table_path, copies.table);
  Remember(copies.table);
  const std::string memo = MemoFileName(table_path);
  if (!memo.empty()) {
    copies.memo = previous != by_table_.end() && !previous->second.memo.empty()
                      ? previous->second.memo
                      : NameFor(memo + ".tmp");
    DeleteFileIfExists(copies.memo);
    CopyFileOver(memo, copies.memo);
    Remember(copies.memo);
  }
  by_table_[table_path] = copies;
}

TSnapshots::TCopies TSnapshots::CopiesOf(const std::string& table_path) const {
  const auto it = by_table_.find(table_path);
  return it == by_table_.end() ? TCopies{} : it->second;
}

void TSnapshots::DeleteAll() {
  for (const std::string& f : files_) {
    std::error_code ignored;
    fs::remove(f, ignored);  // at exit: a copy that cannot be removed stays, nothing else to do
  }
  files_.clear();
  by_table_.clear();
}
