// Replacing whole files of a table (pack, zap, a table created over another, an index
// build) so that a crash at any moment leaves the old files or the new ones.
//
// New files are written complete under temporary names beside the files they replace,
// named after the table (or the index built alone) so that they are known as ours and as
// that table's:
//     "<file name>.~rw" + 8 letters or digits + ".tmp"      (e.g. "t.dbf.~rwQ2x9Lk0a.tmp")
// then renamed over their targets. A single file is one atomic rename. Several files (a
// table and its memo) move under a journal "<table>.pack-journal", written once all of
// them are complete:
//     line 1: the temporary table (empty when the table itself is not replaced)
//     then pairs of lines: a temporary file, the file it replaces
//     last line: "end"
// The others are renamed first, the table last. The next open for writing finishes a
// complete journal, drops an incomplete one (nothing was moved yet) and deletes the
// table's temporary files that nobody holds (see RecoverFileRewrites).
#pragma once

#include <string>
#include <vector>

class TFileRewrite {
 public:
  // `table` is the file the journal belongs to (the table, or the index built alone).
  explicit TFileRewrite(std::string table);
  // Deletes the temporary files of a rewrite that was not committed.
  ~TFileRewrite();
  TFileRewrite(const TFileRewrite&) = delete;
  TFileRewrite& operator=(const TFileRewrite&) = delete;

  // A new empty temporary file beside `target` (which lies in the table's folder), to be
  // renamed over it by Commit.
  std::string TempFor(const std::string& target);
  // Renames every temporary file over its target (under a journal when there are several)
  // and syncs the folder. Called once every temporary file is complete and closed or
  // flushed. Throws Exception when the journal cannot be written (nothing moved then).
  void Commit();

 private:
  struct TItem {
    std::string temp, target;
  };
  std::string table_;
  std::vector<TItem> items_;
  bool committed_ = false;
};

// The journal of a table's rewrites.
std::string RewriteJournalPath(const std::string& table);
// Whether `name` (no folder) is a temporary file of the file named `owner_name`.
bool IsRewriteTempName(const std::string& name, const std::string& owner_name);
// Finishes a complete journal of the table and drops an incomplete one, then deletes the
// table's temporary files. A journal or temporary file another process holds open is left:
// its rewrite is still running.
void RecoverFileRewrites(const std::string& table);
// Deletes the temporary files of `path` that nobody holds (an index's interrupted builds).
void DeleteStrayRewriteTemps(const std::string& path);
