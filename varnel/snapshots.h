// Snapshot copies: when a table is opened, its file and memo file are copied beside it
// (T.tmp, T.dbt.tmp or T.fpt.tmp) so that "Save as" can put the opened file back as it
// was; the copies are deleted when the program ends.
//
// A file of a snapshot's name that this program did not make (the user's own T.tmp) is
// never overwritten or deleted: the snapshot then takes a free name beside it instead
// (T~1.tmp, T~2.tmp, ...). Every name handed out is remembered per table.
#pragma once

#include <map>
#include <string>
#include <vector>

// The memo file beside a table: T.dbt when it exists, else T.fpt when it exists, else "".
std::string MemoFileName(const std::string& table_path);
// The extension of a path in lower case, with its dot (".dbf"); "" without one.
std::string LowerExtension(const std::string& path);

class TSnapshots {
 public:
  struct TCopies {
    std::string table;  // snapshot of the table file
    std::string memo;   // snapshot of the memo file, "" when the table has none
  };

  // Takes the snapshots of a table about to be opened (nothing for a ".tmp" path); a later
  // call for the same table replaces its copies. Copy failures throw Exception.
  void Take(const std::string& table_path);
  // The copies taken for a table; empty names when none.
  TCopies CopiesOf(const std::string& table_path) const;
  // Deletes every snapshot file this object made (those still present).
  void DeleteAll();
  // The snapshot list: every file made, each once.
  const std::vector<std::string>& Files() const { return files_; }

 private:
  std::string NameFor(const std::string& wanted);
  bool Ours(const std::string& path) const;
  void Remember(const std::string& path);

  std::vector<std::string> files_;
  std::map<std::string, TCopies> by_table_;
};
