// Backup copies of the backup toggle: the table file copied to T.bak and its memo file to
// T.dbt.bak (T.fpt.bak for FoxPro tables). They outlive the program until the toggle is
// released.
//
// A file of a backup's name that this program did not make (the user's own T.bak) is
// never overwritten or deleted: our backup then takes the first free name T~1.bak,
// T~2.bak, ... instead. Backups we make are marked with the extended attribute
// user.varnel.backup-of (the table's file name), so a later run still knows them; on a
// file system without extended attributes only the backups of this run are known.
#pragma once

#include <set>
#include <string>

class TBackups {
 public:
  struct TNames {
    std::string table;  // "" when there is none
    std::string memo;   // "" when the table has no memo file or no backup of it
  };

  // The memo file a backup copies: T.dbt, or T.fpt for FoxPro dialects ("" when absent).
  static std::string MemoOf(const std::string& table_path, bool fox_memo);

  // Our existing backups of a table (empty names when none).
  TNames Existing(const std::string& table_path, bool fox_memo) const;
  bool Exists(const std::string& table_path) const {
    return !Existing(table_path, false).table.empty();
  }
  // Copies the (closed) table and its memo file to their backups, replacing ours.
  // Failures throw Exception.
  TNames Make(const std::string& table_path, bool fox_memo);
  // Deletes our backups of a table (memo backups of either kind); files of those names we
  // did not make stay.
  void Remove(const std::string& table_path, bool fox_memo);

  // For backups another operation puts in place (a structure rebuild): the names Make
  // would give them (memo "" when `memo_path` is ""), the mark a copy gets before it takes
  // its name, and the names remembered once the copies are in place.
  TNames NamesFor(const std::string& table_path, const std::string& memo_path) const;
  static void Mark(const std::string& file, const std::string& table_path);
  void Adopt(const TNames& names);

 private:
  bool Ours(const std::string& path, const std::string& table_path) const;
  std::string FindOurs(const std::string& wanted, const std::string& table_path) const;
  std::string NameFor(const std::string& wanted, const std::string& table_path) const;
  void CopyAndMark(const std::string& from, const std::string& to, const std::string& table_path);

  std::set<std::string> made_;
};
