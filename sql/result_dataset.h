// TResultDataSet: a read-only dataset over a query result set. Its field definitions come
// from the result columns: names from the captions (made unique), types from the source
// field, the cast or the expression type, string sizes wide enough for every value.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dataset/dataset.h"
#include "sql/result_set.h"

// The dataset field type and size a result column is shown with.
void ResultColumnType(const TResultSet& rs, int col, TFieldType& type, int& size);

class TResultDataSet : public TDataSet {
 public:
  TResultDataSet();
  // The rows to show from the next Open on.
  void SetResult(std::shared_ptr<TResultSet> result) { result_ = std::move(result); }
  const TResultSet* Result() const { return result_.get(); }

  // Renames a result field before it is defined (FieldIndex from 0).
  std::function<void(int field_index, std::string& field_name)> OnQueryFieldName;
  bool UseDisplayLabel = false;

  int RecNo() const override;
  void SetRecNo(int value) override;
  int RecordCount() override { return result_ ? result_->RowCount() : 0; }

 protected:
  std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = RecordCount(); }
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) override;
  void InternalSetToRecord(const TRecordBuffer& buffer) override;
  TBookmark GetBookmarkData(const TRecordBuffer& buffer) const override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  void InternalInitRecord(TRecordBuffer& buffer) override;
  void InternalPost() override;
  void InternalDelete() override;
  bool GetFieldData(const TField& field, const TRecordBuffer& buffer, TValue& value) const override;
  void SetFieldData(TField& field, TRecordBuffer& buffer, const TValue& value) override;
  void CreateFields() override;

  std::shared_ptr<TResultSet> result_;

 private:
  bool Visible(int row);
  int cursor_ = -1;
};
