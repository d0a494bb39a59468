// Backup copies of the backup toggle; see backups.h for the naming rule.
#include "varnel/backups.h"

#include <sys/xattr.h>

#include <filesystem>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// Decides which backup files belong to a table, and copies, finds or deletes them. A file counts
// as ours when its path is in made_ or its extended attribute holds the table's file name;
// FindOurs applies that test, and NameFor builds on it to choose where a copy goes. Make copies
// and marks in one go, whereas a caller that does its own copying uses NamesFor, then Mark, then
// Adopt.
constexpr const char* kMarkName = "user.varnel.backup-of";

std::string FileNamePart(const std::string& path) {
  return fs::path(path).filename().string();
}

// "T.bak" -> "T~n.bak"; "T.dbt.bak" -> "T.dbt~n.bak".
std::string Numbered(const std::string& wanted, int n) {
  // The four characters cut off are ".bak", so `wanted` must end with it.
  return wanted.substr(0, wanted.size() - 4) + "~" + std::to_string(n) + ".bak";
}

}  // namespace

std::string TBackups::MemoOf(const std::string& table_path, bool fox_memo) {
  const auto memo = FindCompanionFile(table_path, fox_memo ? ".fpt" : ".dbt");
  return memo ? *memo : std::string();
}

bool TBackups::Ours(const std::string& path, const std::string& table_path) const {
  if (made_.count(path)) return true;
  char value[512];
  // A missing attribute, or a value longer than the buffer, gives -1, and the file then counts as
  // not ours.
  const ssize_t n = getxattr(path.c_str(), kMarkName, value, sizeof value);
  return n > 0 && std::string(value, static_cast<size_t>(n)) == FileNamePart(table_path);
}

std::string TBackups::FindOurs(const std::string& wanted, const std::string& table_path) const {
  if (FileExists(wanted)) {
    if (Ours(wanted, table_path)) return wanted;
    // Ours stands among the numbered names, which are taken in order.
    for (int n = 1; FileExists(Numbered(wanted, n)); ++n)
      if (Ours(Numbered(wanted, n), table_path)) return Numbered(wanted, n);
  }
  return std::string();
}

// With a foreign T.bak and our own T~1.bak the result is T~1.bak, so repeated backups reuse one
// file. If T~1.bak is foreign too and T~2.bak is free, the result is T~2.bak.
std::string TBackups::NameFor(const std::string& wanted, const std::string& table_path) const {
  if (const std::string ours = FindOurs(wanted, table_path); !ours.empty()) return ours;
  if (!FileExists(wanted)) return wanted;
  int n = 1;
  while (FileExists(Numbered(wanted, n))) ++n;
  return Numbered(wanted, n);
}

void TBackups::Mark(const std::string& file, const std::string& table_path) {
  const std::string mark = FileNamePart(table_path);
  // Without extended attributes the backup is still ours for this run.
  (void)setxattr(file.c_str(), kMarkName, mark.data(), mark.size(), 0);
}

void TBackups::CopyAndMark(const std::string& from, const std::string& to,
                           const std::string& table_path) {
  // The copy comes first: if it throws, the target is neither remembered nor marked.
  CopyFileOver(from, to);
  made_.insert(to);
  Mark(to, table_path);
}

TBackups::TNames TBackups::NamesFor(const std::string& table_path,
                                    const std::string& memo_path) const {
  TNames names;
  names.table = NameFor(ReplaceExtension(table_path, ".bak"), table_path);
  if (!memo_path.empty()) names.memo = NameFor(memo_path + ".bak", table_path);
  return names;
}

void TBackups::Adopt(const TNames& names) {
  // Being in made_ keeps these files ours for this run even where Mark could not store the
  // attribute.
  for (const std::string& f : {names.table, names.memo})
    if (!f.empty()) made_.insert(f);
}

TBackups::TNames TBackups::Existing(const std::string& table_path, bool fox_memo) const {
  TNames names;
  names.table = FindOurs(ReplaceExtension(table_path, ".bak"), table_path);
  const std::string memo = MemoOf(table_path, fox_memo);
  if (!memo.empty()) names.memo = FindOurs(memo + ".bak", table_path);
  return names;
}

TBackups::TNames TBackups::Make(const std::string& table_path, bool fox_memo) {
  TNames names;
  names.table = NameFor(ReplaceExtension(table_path, ".bak"), table_path);
  CopyAndMark(table_path, names.table, table_path);
  const std::string memo = MemoOf(table_path, fox_memo);
  if (!memo.empty()) {
    names.memo = NameFor(memo + ".bak", table_path);
    // The memo backup is marked with the table's name, not the memo's, so Ours can test both files
    // against table_path.
    CopyAndMark(memo, names.memo, table_path);
  }
  return names;
}

void TBackups::Remove(const std::string& table_path, bool fox_memo) {
  const TNames names = Existing(table_path, fox_memo);
  // A change of dialect leaves the old kind's memo backup beside the table.
  const std::string other =
      FindOurs(CompanionPath(table_path, fox_memo ? ".dbt" : ".fpt") + ".bak", table_path);
  for (const std::string& f : {names.table, names.memo, other}) {
    if (f.empty()) continue;
    DeleteFileIfExists(f);
    // Forgetting the path keeps a file that someone else later puts there from being taken for
    // ours.
    made_.erase(f);
  }
}
