// TSortIndex: the temporary NTX index that orders the open table for title sorting and
// the sort dialog. It is the table path with the extension ".ntx"; a file of that name the
// program did not make (the user's own index kept beside the table) is never overwritten
// or deleted: the sort index then takes a free name beside it (T~1.ntx, T~2.ntx, ...).
// Only the file this object made is ever deleted.
#pragma once

#include <string>

class TNtxTable;

class TSortIndex {
 public:
  TSortIndex() = default;
  TSortIndex(const TSortIndex&) = delete;
  TSortIndex& operator=(const TSortIndex&) = delete;
  ~TSortIndex();

  // Builds the sort index by `expression` as the active order (descending with `desc`),
  // then drops the previous sort index and its file. A failure (or a cancel) deletes what
  // was made, leaves the previous sort index active and throws.
  void Build(TNtxTable& dataset, const std::string& table_path, const std::string& expression,
             bool desc);
  // Deletes the sort index file this object made (the dataset must no longer use it).
  void DeleteFile();
  // The file made, "" when none.
  const std::string& FileName() const { return made_; }
  // The name a sort index of `table_path` takes now, other than `busy`.
  std::string NameFor(const std::string& table_path, const std::string& busy = {}) const;

 private:
  std::string made_;
};
