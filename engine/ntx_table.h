// TNtxTable: the table dataset with NTX indexes; the class every window uses.
//
// `Indexes` holds the index objects (at most one active); while one is active the records
// come in its order. Every open index follows posts, appends and rebuilds of the table.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/dbf_table.h"
#include "engine/ntx_index.h"

class TNtxTable;

// The dataset's index list; knows the active index.
class TIndexes {
 public:
  explicit TIndexes(TNtxTable& owner) : owner_(owner) {}
  TNTXIndex& Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TNTXIndex& operator[](int i) const { return *items_[static_cast<size_t>(i)]; }
  TNTXIndex* ActiveIndex() const;
  // Closes and removes every index (and the bags of DBFIndexDefs they added themselves).
  void Clear();
  void Remove(TNTXIndex* index);
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  TNtxTable& owner_;
  std::vector<std::unique_ptr<TNTXIndex>> items_;
};

class TNtxTable : public TDbfTable {
 public:
  TNtxTable();
  ~TNtxTable() override;

  TIndexes Indexes{*this};
  // Index files and their orders; an index is opened for every bag that has none when the
  // table opens.
  TDBFIndexDefs DBFIndexDefs;
  // Remembered name of the order to activate when the table opens.
  std::string IndexName;

  void SetOrder(int n);
  void SetOrder(const std::string& name);
  void Reindex();
  void ReindexWithOutActivated();
  bool FindKey(const std::vector<TValue>& values);
  // The key buffer: SetKey empties it and puts the dataset in dsSetKey, where field
  // assignments fill it; EditKey returns to it as it is. GotoKey leaves the state and
  // searches the active index with the key buffer's values of the key's fields (FindKey);
  // GotoNearest does the same with a soft search. CancelKey leaves the state.
  void SetKey();
  void EditKey();
  bool GotoKey();
  bool GotoNearest();
  void CancelKey();
  void SetRange(const std::string& fields, const std::vector<TValue>& lo,
                const std::vector<TValue>& hi);
  void SetRange(const std::string& fields, const std::vector<TValue>& values) {
    SetRange(fields, values, values);
  }
  void ClearRange();
  // Makes `index` the active order (deactivating the others) or deactivates it.
  void ActivateIndex(TNTXIndex* index, bool on);

  // Expressions evaluated on many records in a row: one record buffer, one state switch.
  class TKeyScope {
   public:
    explicit TKeyScope(TNtxTable& ds);
    ~TKeyScope();
    TKeyScope(const TKeyScope&) = delete;
    TKeyScope& operator=(const TKeyScope&) = delete;
    void Load(const uint8_t* record, uint32_t recno);

   private:
    TNtxTable& ds_;
    std::unique_ptr<TRecordBuffer> buffer_;
    std::unique_ptr<TDataSet::TTempState> state_;
    bool trim_;
  };
  // Hears how far a scan of the whole file (an index build) has come, after each chunk
  // read: records done and records in all (a window shows progress with it).
  std::function<void(uint32_t done, uint32_t total)> OnScanProgress;
  // Visits every record of the file in physical order (deleted ones included) with the
  // record loaded as the current record of expressions.
  void ScanRecords(const std::function<void(const uint8_t* record, uint32_t recno)>& visit);

 protected:
  uint32_t IndexedLocate(const std::string& fields, const std::vector<TValue>& values,
                         TLocateOptions options) override;
  bool OrderActive() const override;
  uint32_t OrderFirst() override;
  uint32_t OrderLast() override;
  uint32_t OrderNext(uint32_t recno, const uint8_t* record) override;
  uint32_t OrderPrior(uint32_t recno, const uint8_t* record) override;
  bool HasIndexes() const override;
  void IndexesBeginRebuild() override;
  void IndexesEndRebuild() override;
  void OpenIndexes() override;
  void CreateDefinedIndexes() override;
  void CloseIndexes() override;
  void FlushIndexes() override;
  void IndexesBeforeEdit(const uint8_t* record, uint32_t recno) override;
  void IndexesAfterPost(const uint8_t* record, uint32_t recno) override;
  void IndexesAfterAppend(const uint8_t* record, uint32_t recno) override;

 private:
  friend class TNTXIndex;
  friend class TIndexes;
  // Runs one change of an index, locked and bracketed by StartUpdate/Flush in shared mode.
  void UpdateIndex(TNTXIndex& index, const std::function<void()>& change, const char* lock_message);
  struct TEditKey {
    TNTXIndex* index;
    std::string key;
    bool in;
  };
  std::vector<TEditKey> edit_keys_;
  uint32_t edit_recno_ = 0;
  std::unique_ptr<TRecordBuffer> key_buffer_;
  std::unique_ptr<TDataSet::TTempState> key_state_;
  std::vector<TValue> KeyBufferValues(std::string& fields);
  bool SearchKeyBuffer(bool soft);
  TNTXIndex* active_ = nullptr;
  bool indexes_suspended_ = false;  // the table is open to create its defined indexes
};
