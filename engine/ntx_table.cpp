// TNtxTable: the index list, the active order, and keeping open indexes up to date.
#include "engine/ntx_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/dbf_record_buffer.h"
#include "platform/exception.h"

namespace {

// Keeps a table's NTX indexes in step with its records and lets the active one decide the order in
// which records are visited. The active index is recorded twice, in the table's active_ pointer
// and in the flag of each index, and the two have to agree. An edit is handled in two halves: keys
// taken before it are compared with those after the post, and changed entries are rewritten
// through UpdateIndex, which takes the lock. Key searches turn the fields of the active key
// expression into values, get a record number back and move the dataset by bookmark.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

// ---- TIndexes -----------------------------------------------------------------------

TNTXIndex& TIndexes::Add() {
  items_.push_back(std::make_unique<TNTXIndex>(owner_));
  return *items_.back();
}

TNTXIndex* TIndexes::ActiveIndex() const {
  return owner_.active_;
}

// The active order is dropped first, so nothing reaches an index through active_ while the list is
// being emptied. Each index is closed in its own try block; the first exception is kept and
// rethrown once the list is empty, so a failed close does not leave indexes behind.
void TIndexes::Clear() {
  owner_.active_ = nullptr;
  std::exception_ptr failure;
  for (auto& index : items_) {
    try {
      index->Close();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  // The bags are looked up by index pointer, so this has to run before items_.clear() destroys the
  // objects.
  for (const auto& index : items_) owner_.DBFIndexDefs.RemoveAddedBy(index.get());
  items_.clear();
  if (failure) std::rethrow_exception(failure);
}

// Erasing the unique_ptr destroys the index, so the caller's pointer is dead afterwards.
// CloseIndexes therefore closes a temporary index first and removes it last.
void TIndexes::Remove(TNTXIndex* index) {
  if (owner_.active_ == index) owner_.active_ = nullptr;
  owner_.DBFIndexDefs.RemoveAddedBy(index);
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [index](const auto& p) { return p.get() == index; }),
               items_.end());
}

// ---- TNtxTable ----------------------------------------------------------------------

TNtxTable::TNtxTable() {
  SetLockProtocol(lpClipperLock);
  SetLobLockProtocol(lpClipperLock);
}

TNtxTable::~TNtxTable() {
  try {
    // Closing has to happen in this destructor: once it has finished, the base class no longer
    // reaches overrides such as CloseIndexes, and Indexes is destroyed.
    Close();
  } catch (const std::exception&) {
    // A destructor cannot report; Close() reports when called directly.
  }
}

// The scope's own buffer becomes the current record in dsFilter state, and trimming is switched
// off because keys are built from untrimmed values. The caller's TrimCType is remembered, so
// scopes can be nested.
TNtxTable::TKeyScope::TKeyScope(TNtxTable& ds) : ds_(ds), buffer_(ds.AllocRecordBuffer()) {
  state_ = std::make_unique<TDataSet::TTempState>(ds, TDataSetState::dsFilter, buffer_.get());
  trim_ = ds.TrimCType;
  ds.TrimCType = false;
}

TNtxTable::TKeyScope::~TKeyScope() {
  ds_.TrimCType = trim_;
  // The state holds a raw pointer to buffer_ and must end before the buffer is freed.
  state_.reset();
}

// The size of the buffer decides how much is copied, so `record` must have at least that many
// bytes.
void TNtxTable::TKeyScope::Load(const uint8_t* record, uint32_t recno) {
  auto& b = Buf(*buffer_);
  std::memcpy(b.data.data(), record, b.data.size());
  b.recno = recno;
}

void TNtxTable::ScanRecords(const std::function<void(const uint8_t*, uint32_t)>& visit) {
  const int length = RecordLength();
  // A read takes whole records, about 256 KiB of them unless BufferSize is larger. With a record
  // length of 100 and a BufferSize of 4096, the larger of 40 and 2621 records is used.
  const int per_read = std::max(BufferSize / length, (1 << 18) / length);
  std::vector<uint8_t> chunk(static_cast<size_t>(per_read) * static_cast<size_t>(length));
  // The count is taken once, so records appended during the scan are not visited.
  const uint32_t count = PhysicalRecordCount();
  TKeyScope scope(*this);
  for (uint32_t first = 1; first <= count;) {
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(per_read), count - first + 1);
    // Record numbers start at 1, so record 1 lies directly after the header. The product is
    // computed in 64 bits, since it can exceed 32 bits in a large file.
    const uint64_t at = static_cast<uint64_t>(HeaderLength()) +
                        static_cast<uint64_t>(first - 1) * static_cast<uint64_t>(length);
    const size_t got = Handle().ReadAt(at, chunk.data(), static_cast<size_t>(n) * length);
    // A short read may end inside a record. Just the whole records count, and the next pass reads
    // the cut one again from its start; a read without one whole record ends the scan, which could
    // not advance otherwise.
    const uint32_t whole = static_cast<uint32_t>(got / static_cast<size_t>(length));
    if (whole == 0) break;
    for (uint32_t i = 0; i < whole; ++i) {
      uint8_t* rec = chunk.data() + static_cast<size_t>(i) * length;
      // Decryption works in place and depends on the record number; it comes before Load so that
      // expressions and the visitor see the same plain bytes.
      if (Crypt.Active()) Crypt.Decrypt(first + i, rec, length);
      scope.Load(rec, first + i);
      visit(rec, first + i);
    }
    first += whole;
    // After the step forward, first - 1 is the number of records done: a first chunk of 2621
    // records makes `first` 2622 and reports 2621.
    if (OnScanProgress) OnScanProgress(first - 1, count);
  }
}

// ---- the active order ---------------------------------------------------------------

void TNtxTable::ActivateIndex(TNTXIndex* index, bool on) {
  if (!index) return;
  const bool open = Active() && IsCursorOpen();
  if (open) CheckBrowseMode();
  // Zero means there is no record to return to, because the table is closed or empty.
  const uint32_t current = open && !IsEmpty() ? BufferRecNo() : 0;
  if (on) {
    for (const auto& other : Indexes) other->active_ = other.get() == index;
    active_ = index;
  } else {
    // Switching off an index that is not the active one clears its flag and leaves order and
    // position alone.
    if (active_ != index) {
      index->active_ = false;
      return;
    }
    index->active_ = false;
    active_ = nullptr;
  }
  // On a closed table the choice is just recorded; there is no cursor to place.
  if (!open) return;
  uint32_t target = 0;
  if (current != 0) {
    if (!on || !index->IsOpen()) {
      target = current;
    } else {
      // The record's own entry, else the first one after where its key stands.
      std::vector<uint8_t> rec(static_cast<size_t>(RecordLength()));
      if (ReadRecord(current, rec.data())) {
        const std::string key = index->EvaluteKeyExpr(rec.data(), current);
        target =
            index->HasEntry(key, current) ? current : index->FindKey(key, false, current, true);
      }
    }
  }
  // The target is still zero for an empty table, a record that could not be read, or a key with no
  // entry at or after it; the cursor then goes to the first record.
  if (target != 0)
    GotoBookmark(RecNoBookmark(target));
  else
    First();
}

// Orders are numbered from 1, and zero or less returns to physical order. With three indexes, 3
// activates Indexes[2], while 4 is ignored and the current order stays.
void TNtxTable::SetOrder(int n) {
  if (n <= 0) {
    if (active_) ActivateIndex(active_, false);
    return;
  }
  if (n > Indexes.Count()) return;
  ActivateIndex(&Indexes[n - 1], true);
}

// The name is kept even when no index matches, so that OpenIndexes can activate it later; the
// current order then stays. If several indexes share the name, the last in the list ends up
// active.
void TNtxTable::SetOrder(const std::string& name) {
  IndexName = name;
  for (const auto& index : Indexes)
    if (SameText(index->Name, name)) ActivateIndex(index.get(), true);
}

void TNtxTable::Reindex() {
  for (const auto& index : Indexes) index->Reindex(true);
}

void TNtxTable::ReindexWithOutActivated() {
  for (const auto& index : Indexes) index->Reindex(false);
}

// The fields of the key expression are joined as in "A;B", and `values` has to follow that order.
// A miss returns false without moving the cursor.
bool TNtxTable::FindKey(const std::vector<TValue>& values) {
  if (!active_ || !active_->IsOpen()) throw Exception("TDbfTable: There is no suitable index!");
  std::string fields;
  for (const auto& f : active_->KeyExpr().GetFieldList()) fields += (fields.empty() ? "" : ";") + f;
  const uint32_t r = active_->FindKeyFields(fields, values, false, false);
  if (r == 0) return false;
  GotoBookmark(RecNoBookmark(r));
  return true;
}

void TNtxTable::SetKey() {
  CheckBrowseMode();
  // The old state points to the old buffer, so it must end before the next line replaces that
  // buffer.
  key_state_.reset();
  key_buffer_ = AllocRecordBuffer();
  // Blanks are how a DBF record stores an empty field, so a field that is never assigned is read
  // as empty.
  std::fill(Buf(*key_buffer_).data.begin(), Buf(*key_buffer_).data.end(), ' ');
  key_state_ =
      std::make_unique<TDataSet::TTempState>(*this, TDataSetState::dsSetKey, key_buffer_.get());
}

// The buffer outlives CancelKey and the searches, which end just the state, so earlier values can
// be refined here. CloseIndexes discards it.
void TNtxTable::EditKey() {
  if (!key_buffer_) return SetKey();
  CheckBrowseMode();
  // make_unique runs before the assignment drops the old object; without this reset the new state
  // would be entered from inside the old one and the two would end in the wrong order.
  key_state_.reset();
  key_state_ =
      std::make_unique<TDataSet::TTempState>(*this, TDataSetState::dsSetKey, key_buffer_.get());
}

void TNtxTable::CancelKey() {
  key_state_.reset();
}

// Names are appended to `fields`, so the caller passes an empty string.
std::vector<TValue> TNtxTable::KeyBufferValues(std::string& fields) {
  if (!active_ || !active_->IsOpen()) throw Exception("TDbfTable: There is no suitable index!");
  if (!key_buffer_) SetKey();
  std::vector<TValue> values;
  // The key buffer is read in its own state, untrimmed as keys are.
  TDataSet::TTempState state(*this, TDataSetState::dsSetKey, key_buffer_.get());
  TUntrimmedScope untrimmed(*this);
  for (const auto& f : active_->KeyExpr().GetFieldList()) {
    fields += (fields.empty() ? "" : ";") + f;
    TField* field = FindField(f);
    // A name that is no field of the table yields a null, which keeps the values aligned with the
    // names in `fields`.
    values.push_back(field ? field->Value() : TValue::Null());
  }
  return values;
}

// KeyBufferValues throws when there is no open active index, so active_ needs no check of its own
// after that call.
bool TNtxTable::SearchKeyBuffer(bool soft) {
  key_state_.reset();
  std::string fields;
  const std::vector<TValue> values = KeyBufferValues(fields);
  const uint32_t r = active_->FindKeyFields(fields, values, false, soft);
  if (r == 0) return false;
  GotoBookmark(RecNoBookmark(r));
  return true;
}

bool TNtxTable::GotoKey() {
  return SearchKeyBuffer(false);
}

bool TNtxTable::GotoNearest() {
  return SearchKeyBuffer(true);
}

// The open index that serves the largest number of the fields is chosen, and it must serve them
// all. For two fields and counts of 1, 2 and 2 the second index wins, because a tie keeps the
// earlier one.
void TNtxTable::SetRange(const std::string& fields, const std::vector<TValue>& lo,
                         const std::vector<TValue>& hi) {
  const int wanted = static_cast<int>(SplitFieldList(fields).size());
  TNTXIndex* best = nullptr;
  int best_count = 0;
  for (const auto& index : Indexes) {
    if (!index->IsOpen()) continue;
    int count = 0;
    index->SuiteFieldList(fields, count);
    if (count > best_count) {
      best = index.get();
      best_count = count;
    }
  }
  if (!best || best_count < wanted) throw Exception("TDbfTable: There is no suitable index!");
  best->SetRangeFields(fields, lo, hi);
}

// The range of the active index alone is switched off. An open table then goes to its first
// record.
void TNtxTable::ClearRange() {
  if (!active_) return;
  active_->NTXRange.Active = false;
  if (Active()) First();
}

// ---- hooks of the dataset -----------------------------------------------------------

bool TNtxTable::OrderActive() const {
  // An index under construction has no complete order to follow. OrderFirst, OrderLast, OrderNext
  // and OrderPrior use active_ unchecked, so they may be called only while this returns true.
  return active_ && active_->IsOpen() && !active_->Creating();
}

uint32_t TNtxTable::OrderFirst() {
  return active_->FirstRecord();
}

uint32_t TNtxTable::OrderLast() {
  return active_->LastRecord();
}

// The order moves from the index entry it stands on: the record's own key may differ when
// the index is out of date, and stepping by it could then go round in circles.
uint32_t TNtxTable::OrderNext(uint32_t recno, const uint8_t* record) {
  if (active_->CursorRecNo() == recno) {
    // The key is copied because the step may move the cursor it is read from.
    const std::string key = active_->CursorKey();
    return active_->NextRecord(key, recno);
  }
  // The cursor stands elsewhere, so the key computed from the given record is the starting point.
  return active_->NextRecord(active_->EvaluteKeyExpr(record, recno), recno);
}

// Follows the same rule as OrderNext: the cursor's entry is preferred to the key of the record.
uint32_t TNtxTable::OrderPrior(uint32_t recno, const uint8_t* record) {
  if (active_->CursorRecNo() == recno) {
    const std::string key = active_->CursorKey();
    return active_->PriorRecord(key, recno);
  }
  return active_->PriorRecord(active_->EvaluteKeyExpr(record, recno), recno);
}

bool TNtxTable::HasIndexes() const {
  for (const auto& index : Indexes)
    if (index->IsOpen()) return true;
  return false;
}

void TNtxTable::IndexesBeginRebuild() {
  for (const auto& index : Indexes)
    if (index->IsOpen()) index->BeginCreateIndexProcess();
}

// One failing index does not keep the others from ending their rebuild; the first exception is
// rethrown after the loop.
void TNtxTable::IndexesEndRebuild() {
  std::exception_ptr failure;
  for (const auto& index : Indexes) {
    try {
      if (index->IsOpen()) index->EndCreateIndexProcess();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void TNtxTable::CreateDefinedIndexes() {
  bool any = false;
  for (const auto& bag : DBFIndexDefs) any = any || !bag->IndexFileName.empty();
  if (!any) return;
  // OpenIndexes returns at once while this is set; otherwise Open() would try to open the files
  // that are about to be built.
  indexes_suspended_ = true;
  std::exception_ptr failure;
  try {
    Open();
    for (const auto& bag : DBFIndexDefs) {
      if (bag->IndexFileName.empty()) continue;
      // An NTX file holds one order; a bag defined without one gets none built.
      for (const TNTXOrder& order : std::vector<TNTXOrder>(bag->Orders)) {
        // The index is a local object outside Indexes, so the table does not keep it. The loop
        // runs over a copy of the orders, so `order` stays valid if the bag's list changes during
        // the build.
        TNTXIndex index(*this);
        index.SetNTXFileName(bag->IndexFileName);
        index.BagName = bag->Name;
        index.SetKeyExpresion(order.KeyExpresion);
        index.SetForExpresion(order.ForExpresion);
        index.SetUnique(order.Unique);
        index.SetDesc(order.Desc);
        index.LimitPages = order.LimitPages;
        index.CreateIndex(false);
        index.Close();
        break;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Close() has its own try block so that the flag is reset below in either case. An exception
  // from the build takes precedence over one from closing.
  try {
    Close();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  indexes_suspended_ = false;
  if (failure) std::rethrow_exception(failure);
}

// Works in three passes: add an index for each bag that lacks one, open those with a file name,
// then activate the one remembered in IndexName.
void TNtxTable::OpenIndexes() {
  if (indexes_suspended_) return;
  for (const auto& bag : DBFIndexDefs) {
    if (bag->IndexFileName.empty()) continue;
    const std::string name = bag->EffectiveName();
    // Bags and indexes are matched by bag name, or by index name if that is empty, ignoring case.
    // This keeps a reopened table from adding a second index for the same bag.
    const bool covered = std::any_of(Indexes.begin(), Indexes.end(), [&](const auto& index) {
      return SameText(index->BagName.empty() ? index->Name : index->BagName, name);
    });
    if (covered) continue;
    TNTXIndex& index = Indexes.Add();
    index.SetNTXFileName(bag->IndexFileName);
    if (!bag->Name.empty()) index.BagName = bag->Name;
    if (const TNTXOrder* order = bag->FindOrder(index.Name)) index.LimitPages = order->LimitPages;
  }
  for (const auto& index : Indexes)
    if (!index->NTXFileName().empty()) index->Open();
  if (!IndexName.empty())
    for (const auto& index : Indexes)
      if (SameText(index->Name, IndexName)) {
        // Flags and pointer are set directly, since ActivateIndex may also move the cursor.
        for (const auto& other : Indexes) other->active_ = other.get() == index.get();
        active_ = index.get();
      }
}

void TNtxTable::CloseIndexes() {
  if (key_state_) {
    // Leaving the key state must not bring back the state the dataset is closing from.
    const TDataSetState now = State();
    key_state_.reset();
    SetState(now);
  }
  key_buffer_.reset();
  std::exception_ptr failure;
  // Temporary indexes are gathered here and removed after the loop, because Remove erases from the
  // list being walked.
  std::vector<TNTXIndex*> temps;
  for (const auto& index : Indexes) {
    try {
      index->Close();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    if (index->Temp) temps.push_back(index.get());
  }
  for (TNTXIndex* t : temps) {
    // The file is gone: its bag must not bring the index back at the next open.
    if (const TNTXBag* bag = DBFIndexDefs.Find(t->BagName.empty() ? t->Name : t->BagName))
      DBFIndexDefs.Remove(bag);
    Indexes.Remove(t);
  }
  // The remembered keys hold raw index pointers, which may refer to indexes just removed.
  edit_keys_.clear();
  if (failure) std::rethrow_exception(failure);
}

void TNtxTable::FlushIndexes() {
  for (const auto& index : Indexes)
    if (index->IsOpen()) index->Flush();
}

void TNtxTable::UpdateIndex(TNTXIndex& index, const std::function<void()>& change,
                            const char* lock_message) {
  // A change inside a running update or creation is made directly; locking and flushing are left
  // to the outer operation.
  if (index.updating_ || index.creating_) {
    change();
    return;
  }
  if (!index.FLock()) throw Exception(lock_message);
  try {
    index.StartUpdate();
    change();
    // The flush comes before the unlock, so the next holder of the lock does not miss pages that
    // are still in memory.
    index.Flush();
  } catch (...) {
    index.FUnLock();
    throw;
  }
  index.FUnLock();
}

// Once the record is changed its old key can no longer be computed, yet DeleteKey needs it. So the
// key and the result of the condition are stored for each open index.
void TNtxTable::IndexesBeforeEdit(const uint8_t* record, uint32_t recno) {
  edit_keys_.clear();
  edit_recno_ = recno;
  for (const auto& index : Indexes) {
    if (!index->IsOpen()) continue;
    edit_keys_.push_back(
        {index.get(), index->EvaluteKeyExpr(record, recno), index->EvaluteForExpr(record, recno)});
  }
}

void TNtxTable::IndexesAfterPost(const uint8_t* record, uint32_t recno) {
  // The stored keys belong to one record, so a post of another one must not use them.
  if (edit_recno_ != recno) return;
  for (const TEditKey& old : edit_keys_) {
    TNTXIndex& index = *old.index;
    if (!index.IsOpen()) continue;
    const std::string key = index.EvaluteKeyExpr(record, recno);
    const bool in = index.EvaluteForExpr(record, recno);
    if (key == old.key && in == old.in) continue;
    // OrderNext and OrderPrior step from the cursor's entry; left on the old key, they would start
    // from an entry that is about to be deleted.
    if (index.CursorRecNo() == recno) index.SetCursor(key, recno);  // the record moves
    UpdateIndex(
        index,
        [&] {
          // The old and new conditions decide separately: a key going from "A10" to "B20" is
          // deleted and added, while a record that stops meeting the condition is just deleted.
          if (old.in) index.DeleteKey(old.key, recno);
          if (in) index.AddKey(key, recno);
        },
        "TDBFDataSet.InternalPost: Can not Delete/add key to index file (FLock is false).");
  }
  edit_keys_.clear();
  edit_recno_ = 0;
}

void TNtxTable::IndexesAfterAppend(const uint8_t* record, uint32_t recno) {
  for (const auto& index : Indexes) {
    if (!index->IsOpen()) continue;
    // An index with a collector takes the record through EvaluteAndAddKey, without the lock and
    // flush of UpdateIndex.
    if (index->collector_) {
      index->EvaluteAndAddKey(record, recno);
      continue;
    }
    // A new record has no old entry to delete, so the condition alone decides whether a key is
    // added.
    if (!index->EvaluteForExpr(record, recno)) continue;
    const std::string key = index->EvaluteKeyExpr(record, recno);
    UpdateIndex(
        *index, [&] { index->AddKey(key, recno); },
        "TDbfTable.InternalAddRecord: Can not add key to index file (FLock is false).");
  }
}

// Zero is returned both when no index can serve the search and when the chosen one has no match.
// The first suitable index gives the answer, and later ones are not tried.
uint32_t TNtxTable::IndexedLocate(const std::string& fields, const std::vector<TValue>& values,
                                  TLocateOptions options) {
  // Index keys compare bytes of untrimmed values: other searches scan the table.
  if ((options & loCaseInsensitive) || TrimInLocate) return 0;
  const int wanted = static_cast<int>(SplitFieldList(fields).size());
  for (const auto& index : Indexes) {
    if (!index->IsOpen() || index->Temp || index->NTXRange.Active) continue;
    int count = 0;
    index->SuiteFieldList(fields, count);
    if (count < wanted) continue;
    return index->FindKeyFields(fields, values, (options & loPartialKey) != 0, false);
  }
  return 0;
}
