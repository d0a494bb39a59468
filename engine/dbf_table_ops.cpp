// TDbfTable: locks, autoincrement counters, DBEval, Locate and Lookup.
#include "engine/dbf_table.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/dbf_record_buffer.h"
#include "platform/exception.h"

// ---- lock regions ----------------------------------------------------------------

bool TDbfTable::RecordRegion(uint32_t r, uint64_t& offset, uint64_t& length) const {
  // One byte stands for a record, at a position computed from its number and not where its data
  // lies. Under lpDB4Lock record 1 is 0xEFFFFFFD and later records go downwards; under
  // lpClipperLock record 5 is 1,000,000,005. Programs sharing the table must agree on these
  // numbers, or their locks do not exclude each other.
  length = 1;
  switch (lock_protocol_) {
    case lpNone:
      return false;
    case lpDB4Lock:
      offset = 0xEFFFFFFEull - r;
      return true;
    case lpClipperLock:
      offset = 1'000'000'000ull + r;
      return true;
    case lpFoxLock:
      offset = 0x7FFFFFFEull - r;
      return true;
    case lpClipperForFoxLob:
      offset = r;
      return true;
  }
  return false;
}

bool TDbfTable::HeaderRegion(LockProtocolType p, uint64_t& offset, uint64_t& length) const {
  // The header byte sits where record 0 would be under the Clipper, Fox and ClipperForFoxLob
  // rules, and one above that for DB4. Record numbers start at 1, so the two kinds of lock do not
  // collide.
  length = 1;
  switch (p) {
    case lpNone:
      return false;
    case lpDB4Lock:
      offset = 0xEFFFFFFFull;
      return true;
    case lpClipperLock:
      offset = 1'000'000'000ull;
      return true;
    case lpFoxLock:
      offset = 0x7FFFFFFEull;
      return true;
    case lpClipperForFoxLob:
      offset = 0;
      return true;
  }
  return false;
}

// These offsets apply to the memo file's own stream. Fox locking uses a separate position there;
// the other protocols reuse the table header's byte number.
bool TDbfTable::LobHeaderRegion(uint64_t& offset, uint64_t& length) const {
  if (lob_lock_protocol_ == lpFoxLock) {
    offset = 0x40000000ull;
    length = 1;
    return true;
  }
  return HeaderRegion(lob_lock_protocol_, offset, length);
}

bool TDbfTable::TableRegion(uint64_t& offset, uint64_t& length) const {
  // The range spans the record bytes of RecordRegion, so a table lock excludes record locks of
  // other users. For DB4 it ends at 0x40000000 + 0xB0000000 - 1 = 0xEFFFFFFF and for Fox at
  // 0x79435E67 + 0x06BCA198 - 1 = 0x7FFFFFFE, which takes in the header byte. The two Clipper
  // ranges start one past the header byte.
  switch (lock_protocol_) {
    case lpNone:
      return false;
    case lpDB4Lock:
      offset = 0x40000000ull;
      length = 0xB0000000ull;
      return true;
    case lpClipperLock:
      offset = 1'000'000'001ull;
      length = 1'000'000'000ull;
      return true;
    case lpFoxLock:
      offset = 0x79435E67ull;
      length = 0x06BCA198ull;
      return true;
    case lpClipperForFoxLob:
      offset = 1;
      length = 0xEFFFFFFFull;
      return true;
  }
  return false;
}

bool TDbfTable::LockRegion(TProxyStream& stream, uint64_t offset, uint64_t length) {
  // At least one attempt is made even if WaitBusyRes is 0 or negative. With 3 there are three
  // attempts and two pauses, as no pause follows the last failure.
  const int attempts = std::max(WaitBusyRes, 1);
  for (int i = 0; i < attempts; ++i) {
    if (stream.Lock(offset, length)) return true;
    if (i + 1 < attempts) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

bool TDbfTable::UnlockRegion(TProxyStream& stream, uint64_t offset, uint64_t length) {
  return stream.Unlock(offset, length);
}

// ---- record locks ----------------------------------------------------------------

bool TDbfTable::LockRecordNoReload(uint32_t r) {
  std::lock_guard<std::mutex> guard(record_lock_mutex_);
  // A record covered by the table lock is not entered in locked_, so a later RUnLock for it leaves
  // the table lock alone.
  if (LocksSkipped() || table_locked_ || locked_.count(r)) return true;
  uint64_t off, len;
  // Without a lock region there is nothing to lock, and the call succeeds without an entry in
  // locked_.
  if (!RecordRegion(r, off, len)) return true;
  if (!LockRegion(handle_, off, len)) return false;
  // Entered after the region lock succeeded, so locked_ names the regions that are held and have
  // to be released.
  locked_.insert(r);
  return true;
}

bool TDbfTable::RLock() {
  if (!Active() || IsEmpty()) return false;
  return RLock(BufferRecNo());
}

// Takes the lock and then brings the cached copy up to date. The result is about the lock: if the
// record cannot be read, the call still returns true and the lock stays held.
bool TDbfTable::RLock(uint32_t recno) {
  if (!LockRecordNoReload(recno)) return false;
  // The record may have changed while it was not locked.
  std::vector<uint8_t> fresh(static_cast<size_t>(record_length_));
  if (ReadRecord(recno, fresh.data())) {
    // A record outside the window has no slot there, and nothing needs patching.
    if (uint8_t* slot = const_cast<uint8_t*>(WindowRecord(recno)))
      std::memcpy(slot, fresh.data(), fresh.size());
    // The refresh is confined to browse state; in edit or insert it would disturb the values being
    // entered.
    if (State() == TDataSetState::dsBrowse && BufferRecNo() == recno) {
      Refresh();
    }
  }
  return true;
}

bool TDbfTable::RUnLock() {
  if (!Active() || IsEmpty()) return false;
  return RUnLock(BufferRecNo());
}

// A record that is not in locked_ counts as unlocked and gives true. After a failed unlock the
// entry stays, so the call can be repeated.
bool TDbfTable::RUnLock(uint32_t recno) {
  if (BulkHolds(recno)) FlushBulkWrites();  // written while still locked
  std::lock_guard<std::mutex> guard(record_unlock_mutex_);
  if (!locked_.count(recno)) return true;
  uint64_t off, len;
  bool ok = true;
  if (RecordRegion(recno, off, len)) ok = UnlockRegion(handle_, off, len);
  if (ok) locked_.erase(recno);
  return ok;
}

bool TDbfTable::UnlockAllRecords() {
  // A copy is walked because RUnLock erases from locked_, which would invalidate the iterator of a
  // loop over the set itself.
  const std::vector<uint32_t> held(locked_.begin(), locked_.end());
  bool ok = true;
  // RUnLock stands left of &&, so the remaining records are still released after one has failed.
  for (uint32_t r : held) ok = RUnLock(r) && ok;
  return ok;
}

// Tells whether someone else holds the record, by trying to lock it and letting go again. Records
// locked through this table object give false.
bool TDbfTable::IsRLock(uint32_t recno) {
  if (LocksSkipped() || locked_.count(recno) || table_locked_) return false;
  uint64_t off, len;
  if (!RecordRegion(recno, off, len)) return false;
  // Asks the stream directly and not through LockRegion: a busy record is the answer here, so
  // waiting and retrying would be pointless.
  if (!handle_.Lock(off, len)) return true;
  // If the probe could not be undone, the region would stay locked with no entry in locked_, so
  // this is raised as an error.
  if (!handle_.Unlock(off, len))
    throw Exception("TDbfTable.IsRLock: Can not Unlock checked lock record #" +
                    std::to_string(recno));
  return false;
}

// ---- table and header locks ------------------------------------------------------

bool TDbfTable::FLock() {
  std::lock_guard<std::mutex> guard(table_lock_mutex_);
  if (table_locked_) return true;
  // The table range covers the bytes of our own record locks, so these are given up first. If the
  // table lock then fails, they are gone.
  if (!UnlockAllRecords()) return false;
  uint64_t off, len;
  if (!LocksSkipped() && TableRegion(off, len) && !LockRegion(handle_, off, len)) return false;
  table_locked_ = true;
  // Others could append or change records until the lock was obtained, so the count and the window
  // are read again under it.
  cached_count_ = PhysicalRecordCount();
  RefreshWindow();
  return true;
}

bool TDbfTable::UnLock() {
  FlushBulkWrites();  // gathered under the table lock: written before it goes
  std::lock_guard<std::mutex> guard(table_unlock_mutex_);
  // Record locks taken before or beside the table lock go as well, so after this call the table
  // object holds neither kind unless a release failed.
  bool ok = UnlockAllRecords();
  if (table_locked_) {
    uint64_t off, len;
    if (!LocksSkipped() && TableRegion(off, len)) ok = UnlockRegion(handle_, off, len) && ok;
    // Cleared even if the region could not be released; the return value carries the failure.
    table_locked_ = false;
  }
  return ok;
}

bool TDbfTable::LockHeader() {
  std::lock_guard<std::mutex> guard(header_lock_mutex_);
  // The lock is a flag, not a counter. A nested LockHeader succeeds at once without rereading the
  // header, and a single UnlockHeader ends the lock for both callers.
  if (header_locked_) return true;
  uint64_t off, len;
  if (!LocksSkipped() && HeaderRegion(lock_protocol_, off, len) && !LockRegion(handle_, off, len))
    return false;
  header_locked_ = true;
  // Read under the lock, so decisions made from header_ do not rest on values another user has
  // since replaced.
  ReadHeader();
  return true;
}

bool TDbfTable::UnlockHeader() {
  std::lock_guard<std::mutex> guard(header_unlock_mutex_);
  if (!header_locked_) return true;
  uint64_t off, len;
  bool ok = true;
  if (!LocksSkipped() && HeaderRegion(lock_protocol_, off, len))
    ok = UnlockRegion(handle_, off, len);
  // The flag drops whatever the unlock returned, so the next LockHeader takes the region anew and
  // rereads the header.
  header_locked_ = false;
  return ok;
}

bool TDbfTable::LockLobHeader() {
  std::lock_guard<std::mutex> guard(lob_lock_mutex_);
  // A flag like that of the table header: nested calls succeed, and the first UnlockLobHeader
  // releases the region.
  if (lob_header_locked_) return true;
  uint64_t off, len;
  // With no open memo file, or with locks skipped, just the flag is set and the call succeeds.
  if (lob_ && lob_->IsOpen() && !LocksSkipped() && LobHeaderRegion(off, len) &&
      !LockRegion(lob_->Stream(), off, len))
    return false;
  lob_header_locked_ = true;
  return true;
}

bool TDbfTable::UnlockLobHeader() {
  std::lock_guard<std::mutex> guard(lob_unlock_mutex_);
  if (!lob_header_locked_) return true;
  lob_header_locked_ = false;
  uint64_t off, len;
  if (lob_ && lob_->IsOpen() && !LocksSkipped() && LobHeaderRegion(off, len))
    return UnlockRegion(lob_->Stream(), off, len);
  return true;
}

// ---- autoincrement ---------------------------------------------------------------

TDBFFieldDef* TDbfTable::AutoIncField(const std::string& field) {
  // A field name wins over a number. Otherwise a text of digits is a zero-based index, so "2"
  // means the third field. The empty text is excluded explicitly because all_of is true for an
  // empty range. Unknown names and indexes past the last field give nullptr.
  int i = DBFFieldDefs.IndexOf(field);
  if (i < 0 && !field.empty() && std::all_of(field.begin(), field.end(), ::isdigit)) {
    const int n = std::atoi(field.c_str());
    if (n < DBFFieldDefs.Count()) i = n;
  }
  return i < 0 ? nullptr : &DBFFieldDefs[i];
}

// Refreshes the counters from the descriptor on disk, since another user may have advanced them.
// Call it under the header lock, or the values can be outdated before they are used.
void TDbfTable::ReloadDescriptor(TDBFFieldDef& def) {
  const bool long_form = dbf_version_ == xBaseV || dbf_version_ == xBaseVII;
  uint8_t d[dbf::kLongDescriptorSize];
  const size_t n = long_form ? dbf::kLongDescriptorSize : dbf::kShortDescriptorSize;
  // A short read leaves def as it was.
  if (handle_.ReadAt(def.OffsetHD, d, n) != n) return;
  if (long_form) {
    def.NextAutoInc = dbf::GetU32(d + dbf::longdesc::kNextAutoInc);
    def.NativeNextAutoInc = dbf::GetU32(d + dbf::longdesc::kNativeNext);
  } else {
    // The short form stores a step beside the counters; the long form has none here, and callers
    // use 1 in its place.
    def.NativeNextAutoInc = dbf::GetU32(d + dbf::shortdesc::kNativeNext);
    def.NativeStepAutoInc = d[dbf::shortdesc::kNativeStep];
    def.NextAutoInc = dbf::GetU32(d + dbf::shortdesc::kNextAutoInc);
  }
}

void TDbfTable::SaveDescriptor(const TDBFFieldDef& def) {
  const bool long_form = dbf_version_ == xBaseV || dbf_version_ == xBaseVII;
  uint8_t d[dbf::kLongDescriptorSize];
  const size_t n = long_form ? dbf::kLongDescriptorSize : dbf::kShortDescriptorSize;
  // The descriptor is read first so that just the counter bytes change and the rest goes back as
  // it was. That is a read followed by a write, so it depends on the header lock.
  if (handle_.ReadAt(def.OffsetHD, d, n) != n) return;
  if (long_form) {
    dbf::PutU32(d + dbf::longdesc::kNextAutoInc, def.NextAutoInc);
    dbf::PutU32(d + dbf::longdesc::kNativeNext, def.NativeNextAutoInc);
  } else {
    dbf::PutU32(d + dbf::shortdesc::kNativeNext, def.NativeNextAutoInc);
    d[dbf::shortdesc::kNativeStep] = def.NativeStepAutoInc;
    dbf::PutU32(d + dbf::shortdesc::kNextAutoInc, def.NextAutoInc);
  }
  try {
    handle_.WriteAt(def.OffsetHD, d, n);
  } catch (const Exception&) {
    RaiseWriteError();
  }
}

namespace {
// Runs `body` on the field's fresh descriptor under the header lock.
template <class Body>
auto WithDescriptor(TDbfTable& ds, const char* op, bool ok, Body body) {
  // LockHeader() is evaluated as the argument ok, so the lock is already held when this function
  // starts and must be released on each way out from here on.
  if (!ok) throw Exception(std::string("TDbfTable.") + op + ": Can not lock DBF header.");
  try {
    // The result is kept in a local so that the body has finished with the descriptor before the
    // header is unlocked.
    auto r = body();
    ds.UnlockHeader();
    return r;
  } catch (...) {
    ds.UnlockHeader();
    throw;
  }
}
}  // namespace

// Returns false for an unknown field and throws if the header cannot be locked; the other setters
// below follow the same pattern.
bool TDbfTable::SetAutoInc(const std::string& field, uint32_t value) {
  TDBFFieldDef* def = AutoIncField(field);
  if (!def) return false;
  return WithDescriptor(*this, "SetAutoInc", LockHeader(), [&] {
    // SaveDescriptor writes the native counter too, so without this reload an outdated copy of it
    // would overwrite the value on disk.
    ReloadDescriptor(*def);
    def->NextAutoInc = value;
    SaveDescriptor(*def);
    return true;
  });
}

int64_t TDbfTable::GetCurrentAutoInc(const std::string& field) {
  TDBFFieldDef* def = AutoIncField(field);
  // -1 means the field is unknown. The counter is an unsigned 32-bit number, so in the 64-bit
  // result it cannot be mistaken for a value.
  if (!def) return -1;
  return WithDescriptor(*this, "GetCurrentAutoInc", LockHeader(), [&] {
    ReloadDescriptor(*def);
    return static_cast<int64_t>(def->NextAutoInc);
  });
}

int64_t TDbfTable::GetNextAutoInc(const std::string& field) {
  TDBFFieldDef* def = AutoIncField(field);
  if (!def) return -1;
  return WithDescriptor(*this, "GetNextAutoInc", LockHeader(), [&] {
    ReloadDescriptor(*def);
    const int64_t v = def->NextAutoInc;
    // The value before the increment is handed out: with 7 stored, the caller gets 7 and 8 is
    // saved. Reading and writing happen under one header lock, which keeps two users from getting
    // the same number. After 4294967295 the counter wraps to 0.
    def->NextAutoInc = static_cast<uint32_t>(v + 1);
    SaveDescriptor(*def);
    return v;
  });
}

// There is a step for the native counter alone; GetNextAutoInc advances by 1.
bool TDbfTable::SetStepAutoInc(const std::string& field, uint8_t step) {
  return SetNativeStepAutoInc(field, step);
}

bool TDbfTable::SetNativeAutoInc(const std::string& field, uint32_t value) {
  TDBFFieldDef* def = AutoIncField(field);
  if (!def) return false;
  return WithDescriptor(*this, "SetAutoInc", LockHeader(), [&] {
    ReloadDescriptor(*def);
    def->NativeNextAutoInc = value;
    SaveDescriptor(*def);
    return true;
  });
}

int64_t TDbfTable::GetCurrentNativeAutoInc(const std::string& field) {
  TDBFFieldDef* def = AutoIncField(field);
  if (!def) return -1;
  return WithDescriptor(*this, "GetCurrentAutoInc", LockHeader(), [&] {
    ReloadDescriptor(*def);
    return static_cast<int64_t>(def->NativeNextAutoInc);
  });
}

int64_t TDbfTable::GetNextNativeAutoInc(const std::string& field) {
  TDBFFieldDef* def = AutoIncField(field);
  if (!def) return -1;
  return WithDescriptor(*this, "GetNextAutoInc", LockHeader(), [&] {
    ReloadDescriptor(*def);
    const int64_t v = def->NativeNextAutoInc;
    const bool long_form = dbf_version_ == xBaseV || dbf_version_ == xBaseVII;
    // With 10 stored and a step of 5, the short form returns 10 and saves 15, while the long form
    // saves 11. A step of 0 repeats the same number.
    def->NativeNextAutoInc = static_cast<uint32_t>(v + (long_form ? 1 : def->NativeStepAutoInc));
    SaveDescriptor(*def);
    return v;
  });
}

bool TDbfTable::SetNativeStepAutoInc(const std::string& field, uint8_t step) {
  TDBFFieldDef* def = AutoIncField(field);
  if (!def) return false;
  return WithDescriptor(*this, "SetAutoInc", LockHeader(), [&] {
    ReloadDescriptor(*def);
    // For the long form SaveDescriptor writes no step, so this changes just the field definition
    // in memory, and GetNativeStepAutoInc still answers 1.
    def->NativeStepAutoInc = step;
    SaveDescriptor(*def);
    return true;
  });
}

int64_t TDbfTable::GetNativeStepAutoInc(const std::string& field) {
  TDBFFieldDef* def = AutoIncField(field);
  if (!def) return -1;
  return WithDescriptor(*this, "GetCurrentAutoInc", LockHeader(), [&] {
    ReloadDescriptor(*def);
    const bool long_form = dbf_version_ == xBaseV || dbf_version_ == xBaseVII;
    return static_cast<int64_t>(long_form ? 1 : def->NativeStepAutoInc);
  });
}

// ---- DBEval ----------------------------------------------------------------------

void TDbfTable::DBEval() {
  CheckBrowseMode();
  // The header is locked before the table. If the second lock fails, the first is released before
  // the exception leaves.
  if (!LockHeader()) throw Exception("TDbfTable.DBEval: Can not lock DBF header.");
  if (!FLock()) {
    UnlockHeader();
    throw Exception("TDbfTable.DBEval: Can not lock DBF table.");
  }
  const bool saved_fast = FastPostRecord;
  FastPostRecord = true;
  // An exception from the scan or the callback is parked here, so that the fast-post setting and
  // both locks are restored before it goes on to the caller.
  std::exception_ptr failure;
  try {
    // The number of records that fit into BufferSize. Zero means a single record is larger than
    // the buffer, and the scan is refused.
    const int k = BufferSize / record_length_;
    if (k <= 0) throw Exception("TDbfTable.DBEval: Record size too large");
    TDbfBuffer scan;
    scan.data.resize(static_cast<size_t>(record_length_));
    // While temp lives, the fields read from scan. It is local to the try block, so the earlier
    // state is back before the locks are released and Refresh runs.
    TTempState temp(*this, State(), &scan);
    // Larger reads than the window: the scan touches each byte once.
    ForEachChunk(std::max(k, (1 << 18) / record_length_),
                 [&](uint8_t* chunk, uint32_t first, uint32_t count) {
                   for (uint32_t i = 0; i < count; ++i) {
                     // The callback works on a copy, so decrypting a record leaves the chunk as it
                     // was read.
                     std::memcpy(scan.data.data(), chunk + static_cast<size_t>(i) * record_length_,
                                 static_cast<size_t>(record_length_));
                     scan.recno = first + i;
                     if (Crypt.Active())
                       Crypt.Decrypt(scan.recno, scan.data.data(), record_length_);
                     int exit_code = 0;
                     if (OnDBEval) OnDBEval(*this, scan.recno, exit_code);
                     // Exit code 1 ends the scan after the current record; other codes continue.
                     // Records are passed on without a RecordVisible test, unlike in ScanForMatch.
                     if (exit_code == 1) return false;
                   }
                   return true;
                 });
  } catch (...) {
    failure = std::current_exception();
  }
  FastPostRecord = saved_fast;
  UnLock();
  UnlockHeader();
  if (failure) std::rethrow_exception(failure);
  Refresh();
}

// ---- Locate and Lookup -----------------------------------------------------------

bool TDbfTable::ScanForMatch(const std::vector<TField*>& keys, const std::vector<TValue>& values,
                             TLocateOptions options, uint32_t& found) {
  // Ensures that the division below gives at least one record per chunk.
  if (record_length_ > BufferSize) throw Exception("TDbfTable.LocateRecord: Record size too large");
  TDbfBuffer scan;
  scan.data.resize(static_cast<size_t>(record_length_));
  // Lets the key fields take their values from scan while the dataset's current record stays where
  // it is.
  TTempState temp(*this, State(), &scan);
  bool matched = false;
  ForEachChunk(BufferSize / record_length_, [&](uint8_t* chunk, uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      std::memcpy(scan.data.data(), chunk + static_cast<size_t>(i) * record_length_,
                  static_cast<size_t>(record_length_));
      // The record number is the cipher context, so it has to be the number in the table and not
      // the index within the chunk.
      const uint32_t r = first + i;
      if (Crypt.Active()) Crypt.Decrypt(r, scan.data.data(), record_length_);
      if (!RecordVisible(scan.data.data(), r)) continue;
      bool match = true;
      // The keys are joined by AND, and the loop ends at the first one that differs.
      for (size_t f = 0; f < keys.size() && match; ++f)
        match = FieldValueMatches(*keys[f], values[f], options, TrimInLocate);
      if (match) {
        found = r;
        matched = true;
        // Returning false stops ForEachChunk, so found is the first match in the order of the
        // scan.
        return false;
      }
    }
    return true;
  });
  return matched;
}

// Checks an index hit against the record itself. The hit may be hidden from view or fail the
// comparison under the given options, and then the callers fall back to a scan.
bool TDbfTable::RecordMatches(uint32_t recno, const std::vector<TField*>& keys,
                              const std::vector<TValue>& values, TLocateOptions options) {
  TDbfBuffer scan;
  scan.data.resize(static_cast<size_t>(record_length_));
  if (!ReadRecord(recno, scan.data.data()) || !RecordVisible(scan.data.data(), recno)) return false;
  scan.recno = recno;
  TTempState temp(*this, State(), &scan);
  for (size_t f = 0; f < keys.size(); ++f)
    if (!FieldValueMatches(*keys[f], values[f], options, TrimInLocate)) return false;
  return true;
}

bool TDbfTable::Locate(const std::string& key_fields, const std::vector<TValue>& values,
                       TLocateOptions options) {
  CheckBrowseMode();
  const auto names = SplitFieldList(key_fields);
  if (names.size() != values.size())
    throw EDatabaseError("Locate: the number of values does not match the key fields");
  // The names are resolved before the search, so keys and values run in parallel by position; the
  // size check above guarantees a value for each key.
  std::vector<TField*> keys;
  for (const auto& n : names) keys.push_back(FieldByName(n));
  uint32_t found = IndexedLocate(key_fields, values, options);
  // Record 0 stands for no hit. A rejected hit is set to 0 and not reported as a failure, because
  // another record may still match in the full scan.
  if (found && !RecordMatches(found, keys, values, options)) found = 0;
  if (!found && !ScanForMatch(keys, values, options, found)) return false;
  // The cursor moves just on success; after an unsuccessful search the current record is
  // unchanged.
  GotoBookmark(RecNoBookmark(found));
  return true;
}

std::vector<TValue> TDbfTable::Lookup(const std::string& key_fields,
                                      const std::vector<TValue>& values,
                                      const std::string& result_fields) {
  CheckBrowseMode();
  const auto names = SplitFieldList(key_fields);
  if (names.size() != values.size())
    throw EDatabaseError("Lookup: the number of values does not match the key fields");
  std::vector<TField*> keys;
  for (const auto& n : names) keys.push_back(FieldByName(n));
  // Searches as Locate does, but with LookupOptions and without moving the cursor. An empty vector
  // means that nothing was found.
  uint32_t found = IndexedLocate(key_fields, values, LookupOptions);
  if (found && !RecordMatches(found, keys, values, LookupOptions)) found = 0;
  if (!found && !ScanForMatch(keys, values, LookupOptions, found)) return {};
  TDbfBuffer scan;
  scan.data.resize(static_cast<size_t>(record_length_));
  // The search used buffers of its own, so the record is read again for the result fields.
  if (!ReadRecord(found, scan.data.data())) return {};
  scan.recno = found;
  // Calculated fields are filled in before the results are read, since the result list may name
  // them.
  CalculateFields(scan);
  TTempState temp(*this, State(), &scan);
  std::vector<TValue> out;
  for (const auto& n : SplitFieldList(result_fields)) out.push_back(FieldByName(n)->Value());
  return out;
}

bool TDbfTable::RecordShown(uint32_t recno) {
  CheckActive();
  if (recno == 0 || record_length_ <= 0) return false;
  std::vector<uint8_t> record(static_cast<size_t>(record_length_));
  // An unreadable record counts as not shown.
  return ReadRecord(recno, record.data()) && RecordVisible(record.data(), recno);
}

void TDbfTable::ForEachVisibleRecord(const std::function<bool(uint32_t recno)>& visit,
                                     const std::function<void(uint32_t done)>& chunk_done) {
  CheckActive();
  const int length = record_length_;
  if (length <= 0) return;
  // About 256 KB per read: 262144 / 100 = 2621 records of 100 bytes. A record longer than that
  // gives 0, which is raised to 1.
  ForEachChunk(std::max(1, (1 << 18) / length),
               [&](uint8_t* chunk, uint32_t first, uint32_t count) {
                 for (uint32_t i = 0; i < count; ++i) {
                   uint8_t* rec = chunk + static_cast<size_t>(i) * static_cast<size_t>(length);
                   // Decrypted within the chunk itself, since the bytes serve just the visibility
                   // test and the callback receives a number.
                   if (Crypt.Active()) Crypt.Decrypt(first + i, rec, length);
                   if (RecordVisible(rec, first + i) && !visit(first + i)) return false;
                 }
                 // Gets the last record number of the chunk: first 2622 and count 2621 give 5242.
                 // Hidden records are included in it, and a chunk that visit broke off is not
                 // reported.
                 if (chunk_done) chunk_done(first + count - 1);
                 return true;
               });
}
