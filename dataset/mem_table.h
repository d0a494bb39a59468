// An in-memory table: rows of values under field definitions. It carries small work tables
// (a table's structure, copies of query results for export).
//
// Rows keep a stable id (the bookmark) for their whole life; Insert puts the new row before
// the current one, Append at the end; Delete removes the row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dataset/dataset.h"

class TMemTable : public TDataSet {
 public:
  std::string TableName;

  // Opens an empty table with the current FieldDefs (rows from an earlier open are kept
  // until EmptyTable).
  void CreateTable();
  void EmptyTable();

  int RecNo() const override;
  void SetRecNo(int value) override;
  int RecordCount() override { return static_cast<int>(rows_.size()); }
  bool BookmarkValid(const TBookmark& bookmark) override;

 protected:
  std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
  void InternalOpen() override;
  void InternalClose() override {}
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = static_cast<int>(rows_.size()); }
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) override;
  void InternalSetToRecord(const TRecordBuffer& buffer) override;
  TBookmark GetBookmarkData(const TRecordBuffer& buffer) const override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  void InternalInitRecord(TRecordBuffer& buffer) override;
  void InternalPost() override;
  void InternalDelete() override;
  bool GetFieldData(const TField& field, const TRecordBuffer& buffer, TValue& value) const override;
  void SetFieldData(TField& field, TRecordBuffer& buffer, const TValue& value) override;

 private:
  struct Row {
    uint64_t id;
    std::vector<TValue> values;
  };
  int IndexOfId(uint64_t id) const;
  bool Visible(int index);
  void Fill(TRecordBuffer& buffer, int index) const;

  std::vector<Row> rows_;
  int cursor_ = -1;
  uint64_t next_id_ = 1;
  uint64_t insert_before_id_ = 0;
};
