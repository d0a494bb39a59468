// The dataset base: a cursor over records with states, navigation, bookmarks,
// edit/insert/post/cancel/delete, before/after events, field objects and data links.
//
// Derived datasets implement a cursor through the protected Internal* hooks and GetRecord;
// the base keeps one active record buffer (the record the cursor shows, or the record
// being edited) and enforces the state rules:
//   inactive -> browse on Open; browse -> edit/insert and back on Post/Cancel;
//   field writes only in edit/insert (and in the set-key/filter/calc states);
//   Bof/Eof as the framework defines them (Next on the last record sets Eof and keeps
//   the record).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataset/field.h"
#include "dataset/value.h"
#include "platform/exception.h"

class TDataSource;

// Failures of the dataset framework (state errors, unknown fields, ...).
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// A stored value that cannot be read (a damaged memo value): the record's other values and
// the other records still read, so callers that show many values report it per value.
class EUnreadableValue : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};
// What grids and dumps show in the cell of such a value.
inline constexpr char kUnreadableValueText[] = "<memo error>";

enum class TDataSetState {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsOpening
};

enum class TGetMode { gmCurrent, gmNext, gmPrior };
enum class TGetResult { grOK, grBOF, grEOF, grError };
enum class TBookmarkFlag { bfCurrent, bfBOF, bfEOF, bfInserted };
enum class TDataAction { daFail, daAbort, daRetry };

enum class TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
  deCheckBrowseMode
};

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;

using TBookmark = std::vector<uint8_t>;

// One record as the dataset holds it; derived datasets add their storage.
class TRecordBuffer {
 public:
  virtual ~TRecordBuffer() = default;
  virtual std::unique_ptr<TRecordBuffer> Clone() const = 0;
  std::vector<TValue> calc;  // values of calculated fields
};

class TDataSet {
 public:
  using TNotify = std::function<void(TDataSet&)>;

  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  std::string Name;

  // Opening and closing.
  void Open();
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  void SetActive(bool on) { on ? Open() : Close(); }
  TDataSetState State() const { return state_; }

  // Navigation.
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return !has_record_ && state_ != TDataSetState::dsInsert; }
  virtual int RecNo() const { return -1; }
  virtual void SetRecNo(int /*value*/) {}
  virtual int RecordCount() { return 0; }
  void Refresh();

  // Bookmarks.
  TBookmark GetBookmark() const;
  void GotoBookmark(const TBookmark& bookmark);
  void FreeBookmark(TBookmark& bookmark) { bookmark.clear(); }
  virtual bool BookmarkValid(const TBookmark& bookmark) { return !bookmark.empty(); }
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

  // Editing.
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  void CheckBrowseMode();  // posts a pending edit (after controls pushed their data)
  void UpdateRecord();     // asks the controls to write their pending edits
  bool Modified() const { return modified_; }
  bool CanModify() const { return !read_only_; }

  // Fields.
  TFieldDefs FieldDefs;
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  TField* Fields(int i) const { return fields_.at(static_cast<size_t>(i)).get(); }
  TField* FindField(const std::string& name) const;    // case-insensitive, nullptr if absent
  TField* FieldByName(const std::string& name) const;  // throws when absent
  // A calculated field kept across open/close; its value comes from OnCalcFields.
  void AddCalcField(const std::string& name, TFieldType type, int size = 0);

  // Filtering: the visible records are those OnFilterRecord accepts (derived datasets add
  // their own tests, such as a filter expression).
  std::string Filter;
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool on);
  void SetFilterText(const std::string& text);

  // Search. The base implementation scans visible records from the first.
  virtual bool Locate(const std::string& key_fields, const std::vector<TValue>& values,
                      TLocateOptions options);
  virtual std::vector<TValue> Lookup(const std::string& key_fields,
                                     const std::vector<TValue>& values,
                                     const std::string& result_fields);

  // Splits a ";"-separated field list, trimming blanks.
  static std::vector<std::string> SplitFieldList(const std::string& list);

  // Data links.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ > 0; }
  void AttachSource(TDataSource* source);
  void DetachSource(TDataSource* source);

  // Field access used by TField.
  TValue GetFieldValue(const TField& field) const;
  void SetFieldValue(TField& field, const TValue& value);

  // Events.
  TNotify BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TNotify BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TNotify BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TNotify BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TNotify OnNewRecord, OnCalcFields, BeforeRefresh, AfterRefresh;
  std::function<void(TDataSet&, bool& accept)> OnFilterRecord;
  std::function<void(TDataSet&, const Exception&, TDataAction&)> OnPostError;
  std::function<void(TDataSet&, const Exception&, TDataAction&)> OnDeleteError;
  std::function<void(TDataSet&, const Exception&, TDataAction&)> OnEditError;

  // Sends a data event to every attached data source (skipped while controls are
  // disabled, except state changes which are remembered).
  void DataEvent(TDataEvent event, const TField* field = nullptr);

 protected:
  // Cursor hooks.
  virtual std::unique_ptr<TRecordBuffer> AllocRecordBuffer() = 0;
  virtual void InternalOpen() = 0;  // opens storage and fills FieldDefs
  virtual void InternalClose() = 0;
  virtual void InternalFirst() = 0;  // cursor before the first record
  virtual void InternalLast() = 0;   // cursor after the last record
  virtual TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) = 0;
  virtual void InternalSetToRecord(const TRecordBuffer& buffer) = 0;
  virtual TBookmark GetBookmarkData(const TRecordBuffer& buffer) const = 0;
  virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(const TRecordBuffer&) const {
    return TBookmarkFlag::bfCurrent;
  }
  virtual void InternalInitRecord(TRecordBuffer& buffer) = 0;
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalPost() = 0;  // writes ActiveBuffer() (State() tells edit or insert)
  virtual void InternalCancel() {}
  virtual void InternalDelete() = 0;  // the cursor is on the active record
  virtual void InternalRefresh() {}
  virtual void InternalAfterPost() {}
  // Value of a data field in a buffer; false for NULL.
  virtual bool GetFieldData(const TField& field, const TRecordBuffer& buffer,
                            TValue& value) const = 0;
  virtual void SetFieldData(TField& field, TRecordBuffer& buffer, const TValue& value) = 0;
  // Creates the field objects from FieldDefs (override to bind engine data to fields).
  virtual void CreateFields();
  virtual void FieldValueChanged(TField&) {}

  // Visibility test of the framework part (OnFilterRecord under Filtered).
  bool PassesFilterEvent(TRecordBuffer& buffer);
  virtual void FilterChanged() {}

  // Does the field's value in the active buffer match a searched value (Locate rules)?
  static bool FieldValueMatches(const TField& field, const TValue& wanted, TLocateOptions options,
                                bool trim);

  TRecordBuffer& ActiveBuffer() const { return *active_; }
  // The buffer fields read now: a temporary state's buffer, else the active record
  // (nullptr when there is none).
  const TRecordBuffer* CurrentBuffer() const {
    if (temp_buffer_) return temp_buffer_;
    return has_record_ || state_ == TDataSetState::dsInsert ? active_.get() : nullptr;
  }
  bool HasRecord() const { return has_record_; }
  void SetState(TDataSetState state);
  // Makes `buffer` the active buffer for the scope of a temporary state (filter checks,
  // calculated fields, key buffers).
  class TTempState {
   public:
    TTempState(TDataSet& ds, TDataSetState state, TRecordBuffer* buffer);
    ~TTempState();
    TTempState(const TTempState&) = delete;
    TTempState& operator=(const TTempState&) = delete;

   private:
    TDataSet& ds_;
    TDataSetState saved_state_;
    TRecordBuffer* saved_buffer_;
  };
  // Re-reads the active record after an external change: the current record when still
  // visible, else the next visible one, else the prior one, else the dataset is empty.
  void Resync();
  void CalculateFields(TRecordBuffer& buffer);
  void SetModified(bool on) { modified_ = on; }
  void SetReadOnly(bool on) { read_only_ = on; }
  bool IsCursorOpen() const { return cursor_open_; }
  // True while the record being inserted was started by Append (goes to the end).
  bool Appending() const { return appending_; }
  void CheckActive() const;
  void ClearFields();
  std::vector<std::unique_ptr<TField>>& FieldList() { return fields_; }
  TField* MakeFieldObject(const TFieldDef& def, TFieldKind kind);

 private:
  void DoNotify(const TNotify& event) {
    if (event) event(*this);
  }
  void FetchAfterJump();
  void BeginInsert();
  void CheckCanWrite(const TField& field) const;

  TDataSetState state_ = TDataSetState::dsInactive;
  std::unique_ptr<TRecordBuffer> active_;
  std::unique_ptr<TRecordBuffer> scratch_;
  std::unique_ptr<TRecordBuffer> before_edit_;
  TRecordBuffer* temp_buffer_ = nullptr;  // active buffer of a temporary state
  TBookmark insert_return_;
  bool has_record_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;
  bool read_only_ = false;
  bool cursor_open_ = false;
  bool filtered_ = false;
  bool appending_ = false;
  int disable_count_ = 0;
  bool state_changed_while_disabled_ = false;
  std::vector<std::unique_ptr<TField>> fields_;
  std::vector<TFieldDef> calc_defs_;
  std::vector<TDataSource*> sources_;
};
