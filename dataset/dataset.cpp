// The dataset base: state machine, navigation over the derived cursor, editing, events.
#include "dataset/dataset.h"

#include <algorithm>
#include <cstring>

#include "dataset/data_source.h"

// Runs a dataset over a cursor that derived classes supply through GetRecord and the Internal
// calls. state_ decides what is allowed, active_ holds the current record, and bof_, eof_ and
// has_record_ describe the position. Moves, bookmark jumps and filter changes first go through
// CheckBrowseMode, which posts or cancels a pending edit. Field access uses active_, or the buffer
// that TTempState sets while a calculation or filter handler runs. Changes reach the sources
// through DataEvent, which DisableControls holds back during searches.
std::vector<std::string> TDataSet::SplitFieldList(const std::string& list) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : list) {
    if (c == ';') {
      out.push_back(cur);
      cur.clear();
    } else if (c != ' ' || !cur.empty()) {
      cur += c;
    }
  }
  // The last name has no ';' after it and is added here: "A; B" gives "A" and "B", "A;" gives "A"
  // and an empty name, and an empty list gives one empty name.
  out.push_back(cur);
  for (auto& s : out)
    while (!s.empty() && s.back() == ' ') s.pop_back();
  return out;
}

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
  // Each source detaches itself from sources_.
  while (!sources_.empty()) sources_.back()->SetDataSet(nullptr);
}

// ---- opening and closing ---------------------------------------------------------

void TDataSet::Open() {
  if (Active()) return;
  DoNotify(BeforeOpen);
  state_ = TDataSetState::dsOpening;
  try {
    InternalOpen();
    // Set only once InternalOpen has returned, so the catch block calls InternalClose just for a
    // cursor that did open.
    cursor_open_ = true;
    CreateFields();
    active_ = AllocRecordBuffer();
    scratch_ = AllocRecordBuffer();
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    // InternalFirst has to leave the cursor before the first record, because gmNext then fetches
    // it. If nothing is found, bof_ and eof_ are both true.
    InternalFirst();
    has_record_ = GetRecord(*active_, TGetMode::gmNext) == TGetResult::grOK;
    bof_ = true;
    eof_ = !has_record_;
    if (has_record_) CalculateFields(*active_);
  } catch (...) {
    if (cursor_open_) {
      try {
        InternalClose();
      } catch (const Exception&) {
        // The open failure is the one to report.
      }
    }
    cursor_open_ = false;
    ClearFields();
    active_.reset();
    scratch_.reset();
    state_ = TDataSetState::dsInactive;
    throw;
  }
  // Sent after the fields and first record are in place, since links may read values as soon as
  // they hear of the opening.
  DataEvent(TDataEvent::deUpdateState);
  DataEvent(TDataEvent::deLayoutChange);
  DoNotify(AfterOpen);
}

void TDataSet::Close() {
  if (!Active()) return;
  DoNotify(BeforeClose);
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
    state_ = TDataSetState::dsBrowse;  // a pending edit is dropped, as on cancel
    InternalCancel();
  }
  state_ = TDataSetState::dsInactive;
  has_record_ = false;
  bof_ = eof_ = true;
  // A failure of InternalClose is kept until the fields and buffers are freed and the links told,
  // so the dataset ends up closed either way. It is then thrown on, and AfterClose does not run.
  std::exception_ptr failure;
  try {
    InternalClose();
  } catch (...) {
    failure = std::current_exception();
  }
  cursor_open_ = false;
  ClearFields();
  active_.reset();
  scratch_.reset();
  before_edit_.reset();
  DataEvent(TDataEvent::deUpdateState);
  DataEvent(TDataEvent::deLayoutChange);
  if (failure) std::rethrow_exception(failure);
  DoNotify(AfterClose);
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

// ---- fields ----------------------------------------------------------------------

TField* TDataSet::MakeFieldObject(const TFieldDef& def, TFieldKind kind) {
  auto f = std::make_unique<TField>(this, def, kind);
  f->index_ = static_cast<int>(fields_.size());
  fields_.push_back(std::move(f));
  return fields_.back().get();
}

// Data fields come before calculated ones, and GetFieldValue and SetFieldValue rely on it: a
// calculated field's index minus FieldDefs.Count() is its slot in the buffer's calc. With 5 data
// fields, index 6 is slot 1.
void TDataSet::CreateFields() {
  fields_.clear();
  for (const auto& def : FieldDefs) MakeFieldObject(def, TFieldKind::fkData);
  for (const auto& def : calc_defs_) MakeFieldObject(def, TFieldKind::fkCalculated);
}

// Destroys the field objects, so a pointer from FindField or FieldByName must not be kept across
// Close.
void TDataSet::ClearFields() {
  fields_.clear();
}

TField* TDataSet::FindField(const std::string& name) const {
  for (const auto& f : fields_)
    if (SameNameNoCase(f->FieldName(), name)) return f.get();
  return nullptr;
}

TField* TDataSet::FieldByName(const std::string& name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError("Field '" + name + "' not found");
  return f;
}

// Allowed only while closed, because CreateFields builds the field objects during Open. Close does
// not drop the definitions, so they serve the next Open as well.
void TDataSet::AddCalcField(const std::string& name, TFieldType type, int size) {
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
  TFieldDef def;
  def.Name = name;
  def.DataType = type;
  def.Size = size;
  calc_defs_.push_back(def);
}

TValue TDataSet::GetFieldValue(const TField& field) const {
  // The temporary buffer wins, so a calculation or filter handler sees the record being worked on
  // and not the current one.
  const TRecordBuffer* buf = temp_buffer_ ? temp_buffer_ : active_.get();
  // Without a current record, fields read as null. dsInsert is the exception: active_ then holds
  // the new record, although has_record_ is still false when the dataset was empty.
  if (!buf || (!temp_buffer_ && !has_record_ && state_ != TDataSetState::dsInsert))
    return TValue::Null();
  if (field.Calculated()) {
    const size_t slot = static_cast<size_t>(field.Index() - FieldDefs.Count());
    return slot < buf->calc.size() ? buf->calc[slot] : TValue::Null();
  }
  TValue v;
  if (!GetFieldData(field, *buf, v)) return TValue::Null();
  return v;
}

// In edit and insert, ReadOnly stops writes to data fields but not to calculated ones. The
// set-key, filter and calculation states accept a write without looking at ReadOnly.
void TDataSet::CheckCanWrite(const TField& field) const {
  switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
      if (field.ReadOnly && !field.Calculated())
        throw EDatabaseError("Field '" + field.FieldName() + "' cannot be modified");
      return;
    case TDataSetState::dsSetKey:
    case TDataSetState::dsFilter:
    case TDataSetState::dsCalcFields:
      return;
    default:
      throw EDatabaseError("Dataset not in edit or insert mode");
  }
}

void TDataSet::SetFieldValue(TField& field, const TValue& value) {
  CheckCanWrite(field);
  TRecordBuffer* buf = temp_buffer_ ? temp_buffer_ : active_.get();
  // A calculated value is stored without setting modified_ or telling the links, so it alone does
  // not make a record worth posting.
  if (field.Calculated()) {
    const size_t slot = static_cast<size_t>(field.Index() - FieldDefs.Count());
    if (buf->calc.size() <= slot) buf->calc.resize(slot + 1);
    buf->calc[slot] = value;
    return;
  }
  SetFieldData(field, *buf, value);
  // Calculated fields follow the record being edited.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) CalculateFields(*buf);
  // CalculateFields has restored state_ by now, so a write in edit or insert goes on to mark the
  // record and notify. A write made inside a calculation handler finds dsCalcFields, which also
  // keeps it from starting another calculation.
  if (state_ != TDataSetState::dsCalcFields && state_ != TDataSetState::dsFilter) {
    modified_ = true;
    FieldValueChanged(field);
    DataEvent(TDataEvent::deFieldChange, &field);
  }
}

void TDataSet::CalculateFields(TRecordBuffer& buffer) {
  if (calc_defs_.empty()) return;
  // Reset to null for each run, so a value the handler leaves unset does not linger from the
  // previous record.
  buffer.calc.assign(calc_defs_.size(), TValue::Null());
  if (!OnCalcFields) return;
  TTempState temp(*this, TDataSetState::dsCalcFields, &buffer);
  OnCalcFields(*this);
}

// Saves the state and buffer for the destructor to put back, also when a handler throws, and uses
// can nest. It sets state_ directly and not through SetState, so links hear nothing of the
// temporary state.
TDataSet::TTempState::TTempState(TDataSet& ds, TDataSetState state, TRecordBuffer* buffer)
    : ds_(ds), saved_state_(ds.state_), saved_buffer_(ds.temp_buffer_) {
  ds.state_ = state;
  ds.temp_buffer_ = buffer;
}

TDataSet::TTempState::~TTempState() {
  ds_.state_ = saved_state_;
  ds_.temp_buffer_ = saved_buffer_;
}

void TDataSet::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  DataEvent(TDataEvent::deUpdateState);
}

// ---- navigation ------------------------------------------------------------------

void TDataSet::First() {
  CheckBrowseMode();
  DoNotify(BeforeScroll);
  InternalFirst();
  has_record_ = GetRecord(*active_, TGetMode::gmNext) == TGetResult::grOK;
  bof_ = true;
  eof_ = !has_record_;
  if (has_record_) CalculateFields(*active_);
  DataEvent(TDataEvent::deDataSetChange);
  DoNotify(AfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoNotify(BeforeScroll);
  InternalLast();
  // The mirror of First: InternalLast has to leave the cursor past the last record for gmPrior to
  // fetch it.
  has_record_ = GetRecord(*active_, TGetMode::gmPrior) == TGetResult::grOK;
  eof_ = true;
  bof_ = !has_record_;
  if (has_record_) CalculateFields(*active_);
  DataEvent(TDataEvent::deDataSetChange);
  DoNotify(AfterScroll);
}

void TDataSet::Next() {
  MoveBy(1);
}
void TDataSet::Prior() {
  MoveBy(-1);
}

// Returns how far it really moved, negative when going back: MoveBy(-5) from the third record
// reads two records, fails on the next, sets bof_ and returns -2.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  if (distance == 0 || !has_record_) {
    if (!has_record_) bof_ = eof_ = true;
    return 0;
  }
  if ((distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
  DoNotify(BeforeScroll);
  int moved = 0;
  const TGetMode mode = distance > 0 ? TGetMode::gmNext : TGetMode::gmPrior;
  int steps = distance > 0 ? distance : -distance;
  // Moving away from an end leaves it: Bof and Eof together mean an empty dataset.
  if (mode == TGetMode::gmNext)
    bof_ = false;
  else
    eof_ = false;
  // Steps count from the record in active_, so the cursor is put on it first.
  InternalSetToRecord(*active_);
  while (steps-- > 0) {
    if (GetRecord(*scratch_, mode) == TGetResult::grOK) {
      // Swapped only after a successful fetch, so active_ keeps the last good record when a step
      // fails.
      std::swap(active_, scratch_);
      ++moved;
      // Landing on the last record does not set eof_; only a further step that finds nothing does.
      // A loop on !Eof() therefore still handles that record.
      bof_ = eof_ = false;
    } else {
      if (mode == TGetMode::gmNext)
        eof_ = true;
      else
        bof_ = true;
      InternalSetToRecord(*active_);
      break;
    }
  }
  if (moved > 0) CalculateFields(*active_);
  DataEvent(TDataEvent::deDataSetScroll);
  DoNotify(AfterScroll);
  return distance > 0 ? moved : -moved;
}

// Tries the same record, then the next, then the previous one. If the current record is gone and
// none follows, it ends on the one before; if all three fail, the dataset counts as empty.
void TDataSet::Resync() {
  InternalSetToRecord(*active_);
  if (GetRecord(*active_, TGetMode::gmCurrent) == TGetResult::grOK) {
    has_record_ = true;
  } else if (GetRecord(*active_, TGetMode::gmNext) == TGetResult::grOK) {
    has_record_ = true;
  } else if (GetRecord(*active_, TGetMode::gmPrior) == TGetResult::grOK) {
    has_record_ = true;
  } else {
    has_record_ = false;
  }
  bof_ = eof_ = !has_record_;
  if (has_record_) CalculateFields(*active_);
}

// Expects the cursor to have been placed by the caller. A target that cannot be fetched falls back
// to the search around active_.
void TDataSet::FetchAfterJump() {
  if (GetRecord(*active_, TGetMode::gmCurrent) == TGetResult::grOK) {
    has_record_ = true;
    bof_ = eof_ = false;
    CalculateFields(*active_);
  } else {
    Resync();
  }
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  DoNotify(BeforeRefresh);
  InternalRefresh();
  // Without a record, active_ gives no place to return to, so reading starts again at the first
  // one.
  if (has_record_)
    Resync();
  else
    First();
  DataEvent(TDataEvent::deDataSetChange);
  DoNotify(AfterRefresh);
}

// ---- bookmarks -------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const {
  // An unposted insert has no place in the table yet, so it yields an empty bookmark, as a closed
  // or empty dataset does. GotoBookmark ignores an empty one.
  if (!Active() || !has_record_ || state_ == TDataSetState::dsInsert) return {};
  return GetBookmarkData(*active_);
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  if (bookmark.empty()) return;
  CheckBrowseMode();
  DoNotify(BeforeScroll);
  InternalGotoBookmark(bookmark);
  FetchAfterJump();
  DataEvent(TDataEvent::deDataSetChange);
  DoNotify(AfterScroll);
}

// Orders empty bookmarks first, then by bytes, and on a common prefix the shorter before the
// longer: bytes 1 2 come before 1 2 0.
int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  if (a.empty() && b.empty()) return 0;
  if (a.empty()) return -1;
  if (b.empty()) return 1;
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// ---- editing ---------------------------------------------------------------------

void TDataSet::Edit() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  CheckActive();
  if (read_only_) throw EDatabaseError("Cannot modify a read-only dataset");
  // With nothing to edit, the call becomes an insert, so the caller may find itself in dsInsert.
  if (!has_record_) {
    Insert();
    return;
  }
  DoNotify(BeforeEdit);
  InternalSetToRecord(*active_);
  InternalEdit();
  // Cancel moves this copy back into active_, so it has to be taken before any field is written.
  before_edit_ = active_->Clone();
  modified_ = false;
  SetState(TDataSetState::dsEdit);
  DataEvent(TDataEvent::deRecordChange);
  DoNotify(AfterEdit);
}

void TDataSet::Insert() {
  appending_ = false;
  BeginInsert();
}

void TDataSet::Append() {
  appending_ = true;
  BeginInsert();
}

void TDataSet::BeginInsert() {
  CheckActive();
  if (read_only_) throw EDatabaseError("Cannot modify a read-only dataset");
  CheckBrowseMode();
  DoNotify(BeforeInsert);
  DoNotify(BeforeScroll);
  // Taken before InternalInitRecord overwrites active_, which GetBookmark reads. It is empty if
  // there was no record, and Cancel then goes to the first one.
  insert_return_ = GetBookmark();
  InternalInitRecord(*active_);
  CalculateFields(*active_);
  InternalInsert();
  // The state has to change before OnNewRecord runs, or CheckCanWrite would refuse the default
  // values the handler sets.
  SetState(TDataSetState::dsInsert);
  if (OnNewRecord) {
    OnNewRecord(*this);
  }
  // Defaults alone do not make the record worth posting when the user moves away.
  modified_ = false;
  DataEvent(TDataEvent::deDataSetChange);
  DoNotify(AfterInsert);
  DoNotify(AfterScroll);
}

void TDataSet::UpdateRecord() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
    throw EDatabaseError("Dataset not in edit or insert mode");
  DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::Post() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) {
    // Outside an edit, Post does nothing on an open dataset and throws on a closed one.
    CheckActive();
    return;
  }
  // Links write their pending input into the fields first, so BeforePost and InternalPost see the
  // final values.
  UpdateRecord();
  DoNotify(BeforePost);
  // Repeats for as long as OnPostError answers daRetry. Otherwise the exception goes to the caller
  // with the state still dsEdit or dsInsert, so the input is kept and can be corrected or
  // cancelled.
  for (;;) {
    try {
      InternalPost();
      break;
    } catch (const Exception& e) {
      TDataAction action = TDataAction::daFail;
      if (OnPostError) OnPostError(*this, e, action);
      if (action == TDataAction::daRetry) continue;
      throw;
    }
  }
  before_edit_.reset();
  SetState(TDataSetState::dsBrowse);
  modified_ = false;
  has_record_ = true;
  // If the posted record can no longer be fetched, this settles on a neighbour and may clear
  // has_record_ again.
  Resync();
  InternalAfterPost();
  DataEvent(TDataEvent::deDataSetChange);
  DoNotify(AfterPost);
}

void TDataSet::Cancel() {
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  DoNotify(BeforeCancel);
  const bool inserting = state_ == TDataSetState::dsInsert;
  InternalCancel();
  SetState(TDataSetState::dsBrowse);
  modified_ = false;
  // An insert overwrote active_, so the old record has to be fetched again through insert_return_.
  // An edit only needs the saved copy back.
  if (inserting) {
    if (!insert_return_.empty()) {
      InternalGotoBookmark(insert_return_);
      FetchAfterJump();
    } else {
      InternalFirst();
      has_record_ = GetRecord(*active_, TGetMode::gmNext) == TGetResult::grOK;
      bof_ = true;
      eof_ = !has_record_;
    }
  } else if (before_edit_) {
    active_ = std::move(before_edit_);
  }
  before_edit_.reset();
  DataEvent(TDataEvent::deDataSetChange);
  DoNotify(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  // A record not yet posted is not in the table, so deleting it means cancelling the insert.
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (!has_record_) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  if (read_only_) throw EDatabaseError("Cannot modify a read-only dataset");
  // Sent directly, because CheckBrowseMode would also post the changes of a record that is about
  // to be deleted.
  DataEvent(TDataEvent::deCheckBrowseMode);
  DoNotify(BeforeDelete);
  DoNotify(BeforeScroll);
  for (;;) {
    try {
      // Inside the loop, so that a retry starts from the record again.
      InternalSetToRecord(*active_);
      InternalDelete();
      break;
    } catch (const Exception& e) {
      TDataAction action = TDataAction::daFail;
      if (OnDeleteError) OnDeleteError(*this, e, action);
      if (action == TDataAction::daRetry) continue;
      throw;
    }
  }
  before_edit_.reset();
  SetState(TDataSetState::dsBrowse);
  Resync();
  DataEvent(TDataEvent::deDataSetChange);
  DoNotify(AfterDelete);
  DoNotify(AfterScroll);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(TDataEvent::deCheckBrowseMode);
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
    // Comes before the test of modified_, because links may only now write their input and so set
    // it. An untouched record is cancelled, not written. If Post throws, the caller's move does
    // not take place.
    UpdateRecord();
    if (modified_)
      Post();
    else
      Cancel();
  }
}

// ---- filtering -------------------------------------------------------------------

void TDataSet::SetFiltered(bool on) {
  if (filtered_ == on) return;
  if (Active()) CheckBrowseMode();
  filtered_ = on;
  try {
    FilterChanged();
  } catch (...) {
    filtered_ = !on;  // a filter that does not compile leaves the previous state
    FilterChanged();
    throw;
  }
  // The current record may not pass the changed filter, so reading starts again from the first
  // one.
  if (Active()) First();
}

void TDataSet::SetFilterText(const std::string& text) {
  if (Active()) CheckBrowseMode();
  const std::string previous = Filter;
  Filter = text;
  try {
    FilterChanged();
  } catch (...) {
    // Restoring the text is not enough: FilterChanged has to run again so that derived classes
    // return to the old filter too.
    Filter = previous;
    FilterChanged();
    throw;
  }
  // A new text moves the cursor only while filtering is on.
  if (Active() && filtered_) First();
}

bool TDataSet::PassesFilterEvent(TRecordBuffer& buffer) {
  if (!filtered_ || !OnFilterRecord) return true;
  // Field reads in the handler now come from the record under test. accept starts true, so a
  // handler that leaves it alone keeps the record.
  TTempState temp(*this, TDataSetState::dsFilter, &buffer);
  bool accept = true;
  OnFilterRecord(*this, accept);
  return accept;
}

// ---- search ----------------------------------------------------------------------

bool TDataSet::FieldValueMatches(const TField& field, const TValue& wanted, TLocateOptions options,
                                 bool trim) {
  const TValue have = field.Value();
  // Null matches only null, not an empty string or zero.
  if (wanted.IsNull() || have.IsNull()) return wanted.IsNull() && have.IsNull();
  if (IsStringType(field.DataType()) || field.DataType() == TFieldType::ftMemo) {
    std::string a = have.AsString(), b = wanted.AsString();
    if (trim) {
      auto t = [](std::string& x) {
        const size_t f = x.find_first_not_of(' ');
        x = f == std::string::npos ? std::string() : x.substr(f, x.find_last_not_of(' ') - f + 1);
      };
      t(a);
      t(b);
    }
    if (options & loCaseInsensitive) {
      for (auto& c : a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (auto& c : b) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // The wanted text is the prefix: "Smith" finds "Smithson" but not the reverse, and an empty
    // text matches any string that is not null.
    if (options & loPartialKey) return a.compare(0, b.size(), b) == 0;
    return a == b;
  }
  if (have.IsDateLike()) return have.AsDateTime() == wanted.AsDateTime();  // ISO text too
  // Compared as floating point, so an integer field holding 5 matches a wanted 5.0.
  if (have.IsNumeric() || have.Kind() == TValueKind::Boolean)
    return have.AsFloat() == wanted.AsFloat();
  return have.AsString() == wanted.AsString();
}

bool TDataSet::Locate(const std::string& key_fields, const std::vector<TValue>& values,
                      TLocateOptions options) {
  CheckBrowseMode();
  const auto names = SplitFieldList(key_fields);
  if (names.size() != values.size())
    throw EDatabaseError("Locate: the number of values does not match the key fields");
  std::vector<TField*> keys;
  // Names are resolved before the scan, so an unknown one throws without starting it.
  for (const auto& n : names) keys.push_back(FieldByName(n));
  const TBookmark start = GetBookmark();
  // Keeps links from following each step of the scan; EnableControls sends one change at the end.
  DisableControls();
  bool found = false;
  try {
    // Scans from the first record, not from the current one, and stops at the first where all keys
    // match.
    for (First(); !Eof(); Next()) {
      found = true;
      for (size_t i = 0; i < keys.size() && found; ++i)
        found = FieldValueMatches(*keys[i], values[i], options, false);
      if (found) break;
    }
    if (!found && !start.empty()) GotoBookmark(start);
  } catch (...) {
    // A value that cannot be compared stops the search where it started.
    EnableControls();
    if (!start.empty()) GotoBookmark(start);
    throw;
  }
  EnableControls();
  return found;
}

std::vector<TValue> TDataSet::Lookup(const std::string& key_fields,
                                     const std::vector<TValue>& values,
                                     const std::string& result_fields) {
  std::vector<TField*> results;  // resolved first: an unknown name must not move the cursor
  for (const auto& n : SplitFieldList(result_fields)) results.push_back(FieldByName(n));
  const TBookmark start = GetBookmark();
  std::vector<TValue> out;
  // Locate disables the controls again inside this pair. The counter makes only the outermost
  // EnableControls notify, when the cursor is already back.
  DisableControls();
  try {
    if (Locate(key_fields, values, 0)) {
      // Values are taken before the cursor goes back, as Value() reads the current record. If
      // nothing matches, the result stays empty.
      for (TField* f : results) out.push_back(f->Value());
    }
    if (!start.empty()) GotoBookmark(start);
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  return out;
}

// ---- data links ------------------------------------------------------------------

void TDataSet::DisableControls() {
  // Cleared only by the outermost call, so a nested one does not forget a state change already
  // noted.
  if (disable_count_++ == 0) state_changed_while_disabled_ = false;
}

void TDataSet::EnableControls() {
  // A surplus call is ignored, so the count cannot drop below zero.
  if (disable_count_ == 0) return;
  if (--disable_count_ == 0) {
    // The state goes first, so links know whether the dataset is active before they reload. The
    // single change event stands in for the data events held back.
    if (state_changed_while_disabled_) DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
  }
}

void TDataSet::AttachSource(TDataSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
    sources_.push_back(source);
}

void TDataSet::DetachSource(TDataSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void TDataSet::DataEvent(TDataEvent event, const TField* field) {
  if (disable_count_ > 0) {
    if (event == TDataEvent::deUpdateState) state_changed_while_disabled_ = true;
    // These two pass even while controls are disabled, because they concern input still held by
    // links. Without deUpdateRecord, Post would save the record without it.
    if (event != TDataEvent::deUpdateRecord && event != TDataEvent::deCheckBrowseMode) return;
  }
  // A copy, because a handler may attach or detach a source during the loop.
  const auto copy = sources_;
  for (auto* s : copy) s->NotifyDataEvent(event, field);
}
