// SaveTableAs: move the edited files, restore the opened ones from their snapshots.
#include "varnel/save_as.h"

#include <filesystem>

#include "platform/exception.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// Moves (or copies) `edited` to `target`, then puts `snapshot` back at `edited`.
void SaveOne(const std::string& edited, const std::string& target, const std::string& snapshot) {
  if (snapshot.empty() || !FileExists(snapshot)) {
    CopyFileOver(edited, target);  // nothing to restore from: the old name keeps the edits
    return;
  }
  try {
    RenameOver(edited, target);
  } catch (const Exception&) {
    CopyFileOver(edited, target);  // another file system
  }
  CopyFileOver(snapshot, edited);
}

}  // namespace

void SaveTableAs(const std::string& old_path, const std::string& new_path,
                 const TSnapshots::TCopies& copies) {
  if (SameFile(old_path, new_path)) return;
  const std::string memo = MemoFileName(old_path);
  SaveOne(old_path, new_path, copies.table);
  if (!memo.empty()) {
    const std::string new_memo =
        fs::path(new_path).replace_extension(fs::path(memo).extension()).string();
    if (!SameFile(memo, new_memo)) SaveOne(memo, new_memo, copies.memo);
  }
}
