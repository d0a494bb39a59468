// TDbfTable: the table dataset over one DBF file.
//
// Records are read through a read window of BufferSize bytes (whole records). The record
// count always comes from the file size. Lock policy: with ShareExclusive or ShareDenyWrite
// every lock is granted at once; otherwise the regions of LockProtocol are locked with up to
// WaitBusyRes attempts about 1 ms apart. Each kind of lock operation is serialised by a
// mutex of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "engine/dbf_field_def.h"
#include "engine/dbf_format.h"
#include "engine/expr_parser.h"
#include "engine/field_codec.h"
#include "engine/memo_file.h"
#include "engine/proxy_stream.h"
#include "platform/codepage.h"

enum LockProtocolType { lpNone, lpDB4Lock, lpClipperLock, lpFoxLock, lpClipperForFoxLob };

enum TCryptMethod { cmNone, cmXOR, cmGost, cmGost1, cmCustomer };

class TDbfTable;

enum class TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

// The value of one memo field held in memory. Writing, resizing or clearing marks it
// changed; Save() stores a changed value through the dataset's SaveToDBT.
class TDBTStream : public TMemoryStream {
 public:
  TDBTStream(TDbfTable& dataset, TField& field) : dataset_(dataset), field_(field) {}
  void WriteAt(uint64_t offset, const void* buffer, size_t n) override {
    TMemoryStream::WriteAt(offset, buffer, n);
    Changed = true;
  }
  void SetSize(uint64_t size) override {
    TMemoryStream::SetSize(size);
    Changed = true;
  }
  std::string Text() const { return std::string(Data().begin(), Data().end()); }
  void Save();
  bool Changed = false;
  TField& Field() const { return field_; }

 private:
  TDbfTable& dataset_;
  TField& field_;
};

// The record cipher hook: records pass Encrypt before they are written and Decrypt after
// they are read, with the record number as context.
class TDBFCrypt {
 public:
  using TCryptEvent = std::function<void(TDbfTable&, uint32_t context, uint8_t* buff, int size)>;
  bool Active() const { return active_; }
  void SetActive(bool on);
  TCryptMethod CryptMethod = cmNone;
  std::string Password;
  TCryptEvent OnEncrypt, OnDecrypt;
  std::function<void(TDbfTable&)> OnCryptActivate, OnCryptDeActivate;

  void Encrypt(uint32_t context, uint8_t* buff, int size);
  void Decrypt(uint32_t context, uint8_t* buff, int size);

 private:
  friend class TDbfTable;
  TDbfTable* owner_ = nullptr;
  bool active_ = false;
};

class TDbfTable : public TDataSet {
 public:
  TDbfTable();
  ~TDbfTable() override;

  // ---- properties (take effect at the next open unless said otherwise) ----
  std::string DBFFileName;
  xBaseVersion DbfVersion() const { return dbf_version_; }
  void SetDbfVersion(xBaseVersion v);
  // The record bytes the fields read now (decrypted; a temporary state's buffer during
  // DBEval or a filter test); empty when there is none.
  std::string_view CurrentRecordBytes() const;
  TAccessMode AccessMode{16};
  TProxyStreamType StorageType = pstFile;
  TStream* OuterStream = nullptr;  // for pstOuterStream
  bool OEM() const { return oem_; }
  void SetOEM(bool on);
  bool SetDeleted() const { return set_deleted_; }
  void SetSetDeleted(bool on);
  bool FastPostRecord = false;
  bool TrimInLocate = false;
  bool TrimCType = false;
  TFilterOptions FilterOptions = 0;
  TLocateOptions LookupOptions = 0;
  int BufferSize = 4096;
  int WaitBusyRes = 3000;
  int LobBlockSize() const { return lob_block_size_; }
  void SetLobBlockSize(int size) { lob_block_size_ = size / 128 * 128; }
  LockProtocolType LockProtocol() const { return lock_protocol_; }
  void SetLockProtocol(LockProtocolType p);
  LockProtocolType LobLockProtocol() const { return lob_lock_protocol_; }
  void SetLobLockProtocol(LockProtocolType p);
  uint8_t FoxTableFlag = 0;
  TDBFCrypt Crypt;
  TDBFFieldDefs DBFFieldDefs;
  // The ANSI/OEM pair used when OEM is on; chosen from the code page byte at open.
  TCodePagePair CodePages;

  // ---- events ----
  std::function<void(TDbfTable&, uint32_t nRecNo, int& ExitCode)> OnDBEval;
  TProxyStream::TLockHandler OnOuterStreamLock, OnOuterStreamUnlock;

  // ---- state of the open table ----
  const dbf::DBF_HEAD& Header() const { return header_; }
  int RecordLength() const { return record_length_; }
  int HeaderLength() const { return header_length_; }
  int MemoKind() const { return memo_kind_; }
  // Gathered record writes go out first, so that readers of the file see them.
  TProxyStream& Handle() {
    FlushBulkWrites();
    return handle_;
  }

  // ---- navigation ----
  int RecNo() const override;
  void SetRecNo(int value) override;
  int RecordCount() override;
  bool BookmarkValid(const TBookmark& bookmark) override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;
  static TBookmark RecNoBookmark(uint32_t recno);
  static uint32_t BookmarkRecNo(const TBookmark& bookmark);

  // ---- records ----
  bool GetDeleted() const;
  void SetDeletedFlag(bool deleted);
  void DeleteRecord() { DeleteRecallRecord(true); }
  void RecallRecord() { DeleteRecallRecord(false); }
  virtual void DeleteRecallRecord(bool deleted);
  void BeginAddBuffered(int count);
  void EndAddBuffered();
  // Between these two, writes of existing records in place (posts, deletions, recalls)
  // gather while they follow each other in the file and go out in one write at the end,
  // at a record that does not follow, when a reader needs the file, or before a memo
  // block is freed. Each gathered record keeps its lock until its write; readers through
  // this dataset see the gathered values. The scopes nest; the outermost end writes.
  void BeginBulkUpdate();
  void EndBulkUpdate();
  void DBEval();
  // Calls visit(recno) for each record that passes the filter and the deleted-record
  // switch, in physical order, reading the file in chunks without moving the cursor;
  // stops when visit returns false. `chunk_done` hears the number of records read so far
  // after each chunk (for progress).
  void ForEachVisibleRecord(const std::function<bool(uint32_t recno)>& visit,
                            const std::function<void(uint32_t done)>& chunk_done = nullptr);
  // Whether record `recno` passes the filter and the deleted-record switch, read straight
  // from the file without moving the cursor; false for a record that does not exist.
  bool RecordShown(uint32_t recno);
  bool Locate(const std::string& key_fields, const std::vector<TValue>& values,
              TLocateOptions options) override;
  std::vector<TValue> Lookup(const std::string& key_fields, const std::vector<TValue>& values,
                             const std::string& result_fields) override;

  // ---- autoincrement counters (by field name or 0-based number) ----
  bool SetAutoInc(const std::string& field, uint32_t value);
  int64_t GetCurrentAutoInc(const std::string& field);
  int64_t GetNextAutoInc(const std::string& field);
  bool SetStepAutoInc(const std::string& field, uint8_t step);
  bool SetNativeAutoInc(const std::string& field, uint32_t value);
  int64_t GetCurrentNativeAutoInc(const std::string& field);
  int64_t GetNextNativeAutoInc(const std::string& field);
  bool SetNativeStepAutoInc(const std::string& field, uint8_t step);
  int64_t GetNativeStepAutoInc(const std::string& field);

  // ---- locks ----
  bool RLock();
  bool RLock(uint32_t recno);
  bool RUnLock();
  bool RUnLock(uint32_t recno);
  bool IsRLock(uint32_t recno);
  bool FLock();
  bool UnLock();
  bool LockHeader();
  bool UnlockHeader();
  bool LockLobHeader();
  bool UnlockLobHeader();
  bool UnlockAllRecords();
  bool HeaderLocked() const { return header_locked_; }
  bool TableLocked() const { return table_locked_; }
  const std::set<uint32_t>& LockedRecords() const { return locked_; }

  // The record number of a record buffer handed out by this dataset.
  uint32_t BufferRecNo() const;
  // The number of the record the fields read now (a filter or key evaluation's record,
  // else the active one); 0 for a record being appended or none.
  uint32_t CurrentRecNo() const;

  // ---- memo values ----
  TLobHandler* GetLobHandler() const { return lob_ && lob_->IsOpen() ? lob_.get() : nullptr; }
  std::unique_ptr<TDBTStream> CreateBlobStream(TField& field, TBlobStreamMode mode);
  void SaveToDBT(TDBTStream& stream, TField& field);
  void SaveOnTheSamePlaceToDBT(TDBTStream& stream, TField& field);
  // Text memo (converted under OEM) or binary value.
  bool IsTextMemo(const TDBFFieldDef& def) const;

  // ---- creation and maintenance ----
  // Creates the table files described by DBFFileName, DbfVersion, DBFFieldDefs, FoxTableFlag
  // and LobBlockSize. The dataset must be closed and stays closed.
  void CreateTable();
  // Setting it true creates the table at once (the property form of CreateTable).
  bool CreateNow() const { return false; }
  void SetCreateNow(bool on) {
    if (on) CreateTable();
  }
  // Removes deleted records and compacts the memo file. The packed table and memo are
  // written to temporary files beside the originals and replace them only when complete.
  void Pack(bool temp_in_table_folder = true);
  // Removes every record and empties the memo file. On disk the emptied table and memo are
  // written under temporary names and replace the originals together, as a pack does.
  void Truncate();
  void Zap() { Truncate(); }
  // Rebuilds every open index from the records, deleted ones included.
  void ReindexAll();
  // Completes a pack, zap or creation that was interrupted after its files were complete,
  // and deletes the temporary files of interrupted ones (called at an open for writing).
  static void RecoverInterruptedRewrite(const std::string& table_path);
  // Failure injection for tests: called before each write of Pack with its ordinal.
  std::function<void(int write_number)> OnPackWrite;

  // How this table's records decode and encode: dialect, OEM text, _NullFlags.
  TCodecContext Codec() const;

 protected:
  std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalFirst() override;
  void InternalLast() override;
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) override;
  void InternalSetToRecord(const TRecordBuffer& buffer) override;
  TBookmark GetBookmarkData(const TRecordBuffer& buffer) const override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  TBookmarkFlag GetBookmarkFlag(const TRecordBuffer& buffer) const override;
  void InternalInitRecord(TRecordBuffer& buffer) override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalRefresh() override;
  bool GetFieldData(const TField& field, const TRecordBuffer& buffer, TValue& value) const override;
  void SetFieldData(TField& field, TRecordBuffer& buffer, const TValue& value) override;
  void CreateFields() override;
  void FilterChanged() override;

  // Memo file.
  virtual void OpenMemoFile();
  virtual void CloseMemoFile();
  virtual bool GetMemoValue(const TDBFFieldDef& def, const uint8_t* record, TValue& value) const;
  virtual void SetMemoValue(const TDBFFieldDef& def, uint8_t* record, const TValue& value);
  void InternalCancel() override { pending_frees_.clear(); }
  void ApplyPendingFrees();
  // Record order of the active index (the index layer overrides these). Next and prior get
  // the current record's number and bytes; 0 means there is no record in that direction.
  virtual bool OrderActive() const { return false; }
  virtual uint32_t OrderFirst() { return 0; }
  virtual uint32_t OrderLast() { return 0; }
  virtual uint32_t OrderNext(uint32_t /*recno*/, const uint8_t* /*record*/) { return 0; }
  virtual uint32_t OrderPrior(uint32_t /*recno*/, const uint8_t* /*record*/) { return 0; }
  // Evaluates an expression with `record` as the current record.
  TValue EvaluateOn(TDBFExprParser& expr, const uint8_t* record, uint32_t recno);
  std::string EvaluateKeyOn(TDBFExprParser& expr, const uint8_t* record, uint32_t recno);
  // A record an index finds for Locate/Lookup (0: none found, or no index covers the
  // fields); the dataset checks it and scans when it does not match.
  virtual uint32_t IndexedLocate(const std::string& /*fields*/,
                                 const std::vector<TValue>& /*values*/,
                                 TLocateOptions /*options*/) {
    return 0;
  }
  // Hooks for the index layer.
  virtual bool HasIndexes() const { return false; }
  virtual void IndexesBeginRebuild() {}
  virtual void IndexesEndRebuild() {}
  virtual void OpenIndexes() {}
  // Called by CreateTable once the new file is in place (index definitions to create).
  virtual void CreateDefinedIndexes() {}
  virtual void CloseIndexes() {}
  virtual void FlushIndexes() {}
  // Called around posts and appends so that indexes can follow key changes.
  virtual void IndexesBeforeEdit(const uint8_t* /*record*/, uint32_t /*recno*/) {}
  virtual void IndexesAfterPost(const uint8_t* /*record*/, uint32_t /*recno*/) {}
  virtual void IndexesAfterAppend(const uint8_t* /*record*/, uint32_t /*recno*/) {}
  // Filter expression test of the record in the filter buffer (the dataset is in the
  // filter state while it runs). A derived table with a filter language of its own
  // overrides both.
  virtual bool HasFilterExpression() const { return filter_expr_ != nullptr; }
  virtual bool FilterExpressionAccepts();

  // Reads the records from the first in whole-record chunks of `per_read` records and calls
  // visit(chunk, number of its first record, records in it) until it returns false.
  void ForEachChunk(
      int per_read,
      const std::function<bool(uint8_t* chunk, uint32_t first, uint32_t count)>& visit);
  // Expressions see C fields untrimmed: TrimCType is suspended for the scope.
  class TUntrimmedScope {
   public:
    explicit TUntrimmedScope(TDbfTable& ds) : ds_(ds), saved_(ds.TrimCType) {
      ds.TrimCType = false;
    }
    ~TUntrimmedScope() { ds_.TrimCType = saved_; }
    TUntrimmedScope(const TUntrimmedScope&) = delete;
    TUntrimmedScope& operator=(const TUntrimmedScope&) = delete;

   private:
    TDbfTable& ds_;
    bool saved_;
  };

  // Visibility of a record: OnFilterRecord, the filter expression and SetDeleted.
  bool RecordVisible(const uint8_t* record, uint32_t recno);
  // Reads a record into `out` (record length bytes); false when it does not exist.
  bool ReadRecord(uint32_t recno, uint8_t* out);
  void WriteRecord(uint32_t recno, const uint8_t* record);
  void WriteHeader();
  void ReadHeader();
  uint32_t PhysicalRecordCount();
  bool LocksSkipped() const { return AccessMode.LocksSkipped(); }
  [[noreturn]] void RaiseWriteError() const;

 private:
  struct TWindow;
  void ReadStructure();
  // Opens the table and memo files again after they were replaced; after a failed
  // replacement the journal is finished first.
  void ReopenAfterRewrite(int memo_kind, bool after_failure);
  // Truncate of a table on disk: the emptied pair replaces the files.
  void TruncateFiles();
  // Sets the header's record count to the records the file holds when they disagree (an
  // append or zap interrupted between its writes).
  void RepairRecordCount();
  void CheckTypesForDialect();
  TGetResult OrderedGet(TRecordBuffer& buffer, bool forward);
  void LoadWindowAt(uint32_t first, bool from_back);
  void LoadWindowCentred(uint32_t recno);
  const uint8_t* WindowRecord(uint32_t recno);
  void RefreshWindow();
  void InternalAddRecord();
  // Writes a new last record followed by the end-of-file byte, in one write.
  void WriteAppendedRecord(uint32_t recno, const uint8_t* record);
  void FlushAddBuffer();
  // In place: gathered inside a bulk update, else written at once. The record's lock (taken
  // for this write when `had_lock` is false) is released once the record is on disk.
  void WriteRecordInPlace(uint32_t recno, const uint8_t* record);
  void ReleaseWriteLock(uint32_t recno, bool had_lock);
  void FlushBulkWrites();
  // Whether `recno` may join the run (after it, within its size), taking the records in
  // between when that is safe.
  bool BridgeBulkGap(uint32_t recno, uint32_t capacity);
  bool BulkHolds(uint32_t recno) const {
    return recno >= bulk_first_ && recno - bulk_first_ < bulk_count_;
  }
  // Copies the gathered records among `count` records from `first` over `records`.
  void OverlayBulk(uint32_t first, uint32_t count, uint8_t* records);
  void AssignAutoIncrements(uint8_t* record);
  bool LockRegion(TProxyStream& stream, uint64_t offset, uint64_t length);
  bool UnlockRegion(TProxyStream& stream, uint64_t offset, uint64_t length);
  bool RecordRegion(uint32_t recno, uint64_t& offset, uint64_t& length) const;
  bool HeaderRegion(LockProtocolType p, uint64_t& offset, uint64_t& length) const;
  bool TableRegion(uint64_t& offset, uint64_t& length) const;
  bool LobHeaderRegion(uint64_t& offset, uint64_t& length) const;
  bool LockRecordNoReload(uint32_t recno);
  // Reads or writes the descriptor of a field from/to the file under the header lock.
  TDBFFieldDef* AutoIncField(const std::string& field);
  void ReloadDescriptor(TDBFFieldDef& def);
  void SaveDescriptor(const TDBFFieldDef& def);
  bool RecordMatches(uint32_t recno, const std::vector<TField*>& keys,
                     const std::vector<TValue>& values, TLocateOptions options);
  bool ScanForMatch(const std::vector<TField*>& keys, const std::vector<TValue>& values,
                    TLocateOptions options, uint32_t& found);

  void CheckCreateDefinitions();
  void WriteMemoValueRaw(const TDBFFieldDef& def, uint8_t* record, std::string bytes,
                         bool in_place);
  std::string ReadMemoBytes(uint32_t block) const;

  std::unique_ptr<TDBFExprParser> filter_expr_;
  std::unique_ptr<TLobHandler> lob_;
  std::vector<uint32_t> pending_frees_;
  xBaseVersion dbf_version_ = xBaseIII;
  bool oem_ = false;
  bool set_deleted_ = false;
  int lob_block_size_ = 512;
  LockProtocolType lock_protocol_ = lpNone;
  LockProtocolType lob_lock_protocol_ = lpNone;

  TProxyStream handle_;
  dbf::DBF_HEAD header_;
  int header_length_ = 0;
  int record_length_ = 0;
  int memo_kind_ = 0;
  int null_flags_offset_ = -1;
  int null_flags_length_ = 0;
  bool has_autoinc_ = false;

  // Read window.
  std::vector<uint8_t> window_;
  std::vector<uint32_t> window_recnos_;
  int window_capacity_ = 0;
  int window_filled_ = 0;
  // Current record; 0 before the first, count + 1 (kAfterLast in index order) after the last.
  uint32_t cursor_ = 0;
  static constexpr uint32_t kAfterLast = UINT32_MAX;
  std::vector<uint8_t> order_record_;
  uint32_t cached_count_ = 0;

  std::vector<uint8_t> scan_record_;
  std::vector<uint8_t> filter_record_;
  std::vector<uint8_t> append_record_;  // an appended record and the end-of-file byte
  std::unique_ptr<TRecordBuffer> filter_buffer_;
  std::unique_ptr<TRecordBuffer> eval_buffer_;  // the record of EvaluateOn/EvaluateKeyOn
  template <class Evaluate>
  auto WithRecord(const uint8_t* record, uint32_t recno, Evaluate evaluate);

  // Buffered append.
  bool add_buffered_ = false;
  int add_capacity_ = 0;
  std::vector<uint8_t> add_buffer_;
  int add_count_ = 0;

  // Bulk update: records bulk_first_ ... + bulk_count_ - 1 waiting for their write, as
  // stored (enciphered), and the record locks to release after it.
  int bulk_depth_ = 0;
  uint32_t bulk_first_ = 0;
  uint32_t bulk_count_ = 0;
  std::vector<uint8_t> bulk_bytes_;
  std::vector<uint32_t> bulk_locks_;

  // Locks.
  std::set<uint32_t> locked_;
  bool header_locked_ = false;
  bool table_locked_ = false;
  bool lob_header_locked_ = false;
  std::mutex record_lock_mutex_, record_unlock_mutex_, table_lock_mutex_, table_unlock_mutex_,
      header_lock_mutex_, header_unlock_mutex_, lob_lock_mutex_, lob_unlock_mutex_;
};

// The class every window uses, the table dataset with its NTX indexes.
#include "engine/ntx_table.h"
