// TDbfTable: opening a table, the read window, field access and record writes.
#include "engine/dbf_table.h"

#include <algorithm>
#include <cstring>

#include "dataset/date_time.h"
#include "engine/dbf_record_buffer.h"
#include "engine/file_rewrite.h"
#include "platform/exception.h"
#include "platform/files.h"

namespace {

// Implements the table dataset over one DBF file. InternalOpen parses the header into
// DBFFieldDefs, and later record access rests on the header length, record length and field
// offsets found there. Records are numbered from 1; cursor_ is 0 before the first and lies beyond
// the last one at the end. GetRecord serves physical order from a window of consecutive records
// and index order through OrderedGet, and both ask RecordVisible what to skip. Posting and
// appending take locks, write the record and then update the indexes. cached_count_ may lag behind
// the file, so walks recount when they reach it.
std::string Quoted(const std::string& name) {
  return "\"" + name + "\"";
}

}  // namespace

// ---- crypt hook ------------------------------------------------------------------

void TDBFCrypt::SetActive(bool on) {
  // Setting the same state again fires no event. InternalOpen relies on this by switching off and
  // on again when it wants the activation handler to run.
  if (on == active_) return;
  if (on && (CryptMethod == cmGost || CryptMethod == cmGost1))
    throw Exception("TDBFCrypt: the GOST record ciphers are not available");
  active_ = on;
  if (owner_) {
    if (on && OnCryptActivate) OnCryptActivate(*owner_);
    if (!on && OnCryptDeActivate) OnCryptDeActivate(*owner_);
  }
}

// Works in place and keeps the length. The table code passes the record number as context, and it
// shifts the starting point in the password: with 3 characters and record 5, byte 0 uses character
// (0 + 5) % 3 = 2. A record therefore has to be decrypted with the number it was encrypted under.
// The test for an empty password also keeps the modulo from dividing by zero.
void TDBFCrypt::Encrypt(uint32_t context, uint8_t* buff, int size) {
  if (!active_) return;
  if (CryptMethod == cmCustomer) {
    if (OnEncrypt && owner_) OnEncrypt(*owner_, context, buff, size);
  } else if (CryptMethod == cmXOR && !Password.empty()) {
    for (int i = 0; i < size; ++i)
      buff[i] ^=
          static_cast<uint8_t>(Password[(static_cast<size_t>(i) + context) % Password.size()]);
  }
}

void TDBFCrypt::Decrypt(uint32_t context, uint8_t* buff, int size) {
  if (!active_) return;
  if (CryptMethod == cmCustomer) {
    if (OnDecrypt && owner_) OnDecrypt(*owner_, context, buff, size);
  } else if (CryptMethod == cmXOR) {
    // XOR undoes itself, so a second pass with the same context restores the bytes.
    Encrypt(context, buff, size);
  }
}

// ---- construction and properties -------------------------------------------------

TDbfTable::TDbfTable() {
  // The handlers receive the table through this pointer; while it is null, none of them is called.
  Crypt.owner_ = this;
}

TDbfTable::~TDbfTable() {
  try {
    // Closing has to happen here, because once this destructor has finished, a virtual call from
    // the base class no longer reaches this class's InternalClose.
    Close();
  } catch (const Exception&) {
    // Nothing can be reported from a destructor; Close already released what it could.
  }
}

void TDbfTable::SetDbfVersion(xBaseVersion v) {
  dbf_version_ = v;
  // The definitions carry their own copy of the dialect, so a change must go through this setter
  // to keep the two equal.
  DBFFieldDefs.Dialect = v;
}

void TDbfTable::SetOEM(bool on) {
  if (oem_ == on) return;
  oem_ = on;
  if (Active()) DataEvent(TDataEvent::deDataSetChange);
}

void TDbfTable::SetSetDeleted(bool on) {
  if (set_deleted_ == on) return;
  // Called while the old visibility rule still applies; only then does the flag change, and
  // Refresh rereads the records under the new rule.
  if (Active()) CheckBrowseMode();
  set_deleted_ = on;
  if (Active()) Refresh();
}

void TDbfTable::SetLockProtocol(LockProtocolType p) {
  if (Active())
    throw Exception(
        "TDbfTable.SetLockProtocol: Can't change lock protocol while dataset is active!");
  lock_protocol_ = p;
}

void TDbfTable::SetLobLockProtocol(LockProtocolType p) {
  if (Active())
    throw Exception(
        "TDbfTable.SetLobLockProtocol: Can't change lock protocol while dataset is active!");
  lob_lock_protocol_ = p;
}

// Built afresh from the current properties for each field access, so a change to oem_, CodePages
// or TrimCType takes effect at once. A null_flags_offset of -1 means that the table has no
// null-flag field.
TCodecContext TDbfTable::Codec() const {
  TCodecContext c;
  c.dialect = dbf_version_;
  c.oem = oem_;
  c.pair = CodePages;
  c.trim_c = TrimCType;
  c.null_flags_offset = null_flags_offset_;
  c.null_flags_length = null_flags_length_;
  return c;
}

// ---- opening ---------------------------------------------------------------------

void TDbfTable::ReadHeader() {
  dbf::DBF_HEAD h;
  // Reads into a local copy first, so a short read leaves header_ as it was.
  if (handle_.ReadAt(0, h.raw.data(), dbf::kHeaderSize) == dbf::kHeaderSize) header_ = h;
}

void TDbfTable::WriteHeader() {
  try {
    handle_.WriteAt(0, header_.raw.data(), dbf::kHeaderSize);
  } catch (const Exception&) {
    RaiseWriteError();
  }
}

void TDbfTable::RepairRecordCount() {
  // Appends write the record and the end-of-file byte before the count, so a count behind
  // the file is an append cut short; one past it, a file cut short. Readers that trust the
  // header then see the records we see.
  const uint32_t records = PhysicalRecordCount();
  // Comparing first avoids taking a lock in the usual case. Failing to get the lock is no error:
  // opening goes on, since the engine counts records from the file size anyway.
  if (header_.RecordCount() == records || !LockHeader()) return;
  if (header_.RecordCount() != records) {
    header_.SetRecordCount(records);
    WriteHeader();
  }
  UnlockHeader();
}

void TDbfTable::RaiseWriteError() const {
  throw Exception("TDbfTable: " + LastSystemErrorMessage());
}

// Fills header_, the length members and DBFFieldDefs from the file, and throws at the first
// inconsistency. Members may be half filled by then, so the caller has to close the handle, as
// InternalOpen does.
void TDbfTable::ReadStructure() {
  const std::string& name = DBFFileName;
  auto damaged = [&name](const std::string& why) {
    return Exception("TDbfTable.InternalOpen: File " + Quoted(name) + " is damaged: " + why);
  };
  const uint64_t file_size = handle_.Size();
  dbf::DBF_HEAD h;
  if (handle_.ReadAt(0, h.raw.data(), dbf::kHeaderSize) != dbf::kHeaderSize)
    throw Exception("TDbfTable.InternalOpen: File " + Quoted(name) + " is not DBF file");
  xBaseVersion dialect;
  int memo_kind;
  if (!dbf::DialectOfVersionByte(h.Version(), h.TableFlags(), dialect, memo_kind))
    throw Exception("TDbfTable.InternalOpen: File " + Quoted(name) + " is not DBF file");
  header_ = h;
  SetDbfVersion(dialect);
  memo_kind_ = memo_kind;
  header_length_ = h.HeaderLength();
  record_length_ = h.RecordLength();
  if (record_length_ == 0) throw damaged("the record length is 0");
  // The smallest header that can pass is 33 bytes, the fixed part plus the field list terminator.
  if (header_length_ < static_cast<int>(dbf::kHeaderSize) + 1)
    throw damaged("the header length is too small");
  if (file_size < static_cast<uint64_t>(header_length_))
    throw damaged("the header length is past the end of the file");

  // The dialect fixes where descriptors start and how long they are: from byte 68 in steps of 48
  // for the long form, from byte 32 in steps of 32 for the short one.
  const bool long_form = dialect == xBaseV || dialect == xBaseVII;
  const size_t desc_size = long_form ? dbf::kLongDescriptorSize : dbf::kShortDescriptorSize;
  uint64_t pos = long_form ? dbf::kHeaderSize + dbf::kHeaderExtensionSize : dbf::kHeaderSize;

  DBFFieldDefs.Clear();
  null_flags_offset_ = -1;
  null_flags_length_ = 0;
  has_autoinc_ = false;
  // Byte 0 of a record is the deletion mark, so fields start at 1. Widths 10 and 4 give offsets 1
  // and 11 and leave offset at 15, the least record length accepted below.
  int offset = 1;
  uint8_t desc[dbf::kLongDescriptorSize];
  for (;;) {
    uint8_t first = 0;
    if (pos >= static_cast<uint64_t>(header_length_) || handle_.ReadAt(pos, &first, 1) != 1)
      throw damaged("the field list has no terminator");
    // The terminator is a single byte, so it is tested before a whole descriptor is required to
    // fit; otherwise a header that ends right after it would be refused.
    if (first == dbf::kDescriptorEnd) break;
    if (pos + desc_size > static_cast<uint64_t>(header_length_))
      throw damaged("the field list has no terminator");
    if (handle_.ReadAt(pos, desc, desc_size) != desc_size)
      throw damaged("the field list has no terminator");
    TDBFFieldDef& def = DBFFieldDefs.Add();
    const size_t name_size = long_form ? dbf::longdesc::kNameSize : dbf::shortdesc::kNameSize;
    const size_t max_name = long_form ? dbf::longdesc::kMaxName : dbf::shortdesc::kMaxName;
    std::string fname(reinterpret_cast<const char*>(desc), std::min(name_size, max_name + 1));
    const size_t nul = fname.find('\0');
    if (nul != std::string::npos) fname.resize(nul);
    // Uses the code page byte of the header just read, because CodePages is not set until
    // InternalOpen has this structure. Conversion comes before the upper-casing below, which
    // touches only the letters a to z and leaves national characters alone.
    if (oem_) OemToAnsi(CodePagePairForLanguageDriver(h.CodePage()), fname);
    while (!fname.empty() && fname.back() == ' ') fname.pop_back();
    while (!fname.empty() && fname.front() == ' ') fname.erase(0, 1);
    for (auto& c : fname)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    def.Name = fname;
    if (long_form) {
      def.field_type = static_cast<char>(desc[dbf::longdesc::kType]);
      def.len = desc[dbf::longdesc::kLen];
      def.dec = desc[dbf::longdesc::kDec];
      // Only type 'E' carries an extended type; its top bit is masked off, so 0x85 is kept as
      // 0x05.
      def.extend_type =
          def.field_type == 'E' ? desc[dbf::longdesc::kExtType] & 0x7F : dbftUndefined;
      def.FieldFlag = desc[dbf::longdesc::kFlags];
      def.NextAutoInc = dbf::GetU32(desc + dbf::longdesc::kNextAutoInc);
      def.NativeNextAutoInc = dbf::GetU32(desc + dbf::longdesc::kNativeNext);
      // The long descriptor has no step field among its offsets, so the step is fixed at 1, as
      // AssignAutoIncrements also assumes for these dialects.
      def.NativeStepAutoInc = 1;
    } else {
      def.field_type = static_cast<char>(desc[dbf::shortdesc::kType]);
      def.len = desc[dbf::shortdesc::kLen];
      def.dec = desc[dbf::shortdesc::kDec];
      def.extend_type =
          def.field_type == 'E' ? desc[dbf::shortdesc::kExtType] & 0x7F : dbftUndefined;
      def.FieldFlag = desc[dbf::shortdesc::kFlags];
      def.NativeNextAutoInc = dbf::GetU32(desc + dbf::shortdesc::kNativeNext);
      def.NativeStepAutoInc = desc[dbf::shortdesc::kNativeStep];
      def.NextAutoInc = dbf::GetU32(desc + dbf::shortdesc::kNextAutoInc);
    }
    // OffsetHD is the descriptor's position in the file, while Offset counts from the start of a
    // record.
    def.OffsetHD = pos;
    def.Offset = offset;
    def.Width = FieldWidth(def, dialect);
    offset += def.Width;
    if (def.field_type == '+' ||
        (dialect == xVisualFoxPro && def.field_type == 'I' && def.AutoIncrement()))
      has_autoinc_ = true;
    pos += desc_size;
    if (DBFFieldDefs.Count() > 65535) throw damaged("too many fields");
  }
  if (DBFFieldDefs.Count() == 0) throw damaged("it has no fields");
  if (static_cast<uint64_t>(header_length_) < pos + 1)
    throw damaged("the header length is smaller than its field list");
  // Only a record too short for its fields is refused. A longer one is accepted, and
  // record_length_, not the sum of the widths, is the distance between records.
  if (offset > record_length_)
    throw damaged("the record length " + std::to_string(record_length_) +
                  " is smaller than its fields (" + std::to_string(offset) + ")");
  CheckTypesForDialect();
  if (dialect != xVisualFoxPro) return;
  for (auto& def : DBFFieldDefs) {
    if (def.field_type == '0' && SameNameNoCase(def.Name, dbf::kNullFlagsName)) {
      null_flags_offset_ = def.Offset;
      null_flags_length_ = def.Width;
    }
  }
  // Needs null_flags_length_ from the loop above. A one-byte flag field holds bits 0 to 7, so bit
  // 8 gives 8 / 8 = 1, which is not below the length 1: a varlength bit there makes the table
  // unreadable, whereas a null bit is just dropped.
  const int bits = AssignNullFlagBits(DBFFieldDefs);
  for (auto& def : DBFFieldDefs) {
    // Without its varlength bit a V/Q value's length cannot be told from its bytes.
    if (def.VarLengthBit >= 0 && def.VarLengthBit / 8 >= null_flags_length_)
      throw damaged("its _NullFlags field holds " + std::to_string(8 * null_flags_length_) +
                    " bits, its fields need " + std::to_string(bits));
    // Nullable fields without a null-flag byte of their own cannot be NULL.
    if (def.NullBit >= 0 && def.NullBit / 8 >= null_flags_length_) def.NullBit = -1;
  }
}

void TDbfTable::CheckTypesForDialect() {
  // The comparisons below follow the numeric order of xBaseVersion, in which xFoxPro ranks above
  // xBaseVII. That is why the integer and timestamp types name their two dialects instead of using
  // a lower limit, which would let xFoxPro through. Reordering the enum would change what is
  // accepted.
  const xBaseVersion v = dbf_version_;
  for (const auto& def : DBFFieldDefs) {
    const char t = def.field_type;
    if ((t == 'I' || t == '+' || t == 'O' || t == '@') && v != xBaseVII && v != xVisualFoxPro)
      throw Exception(
          "TDbfTable.HiddenInitFieldDefs: DBF Version must be greater then xBaseV for field "
          "type \"+\", \"I\", \"O\" and \"@\"!");
    if ((t == 'B' || t == 'G') && v < xBaseIV)
      throw Exception(
          "TDbfTable.HiddenInitFieldDefs: DBF Version must be greater then xBaseIII for field "
          "type \"B\" and \"G\"!");
    if (t == 'P' && v < xFoxPro)
      throw Exception(
          "TDbfTable.HiddenInitFieldDefs: DBF Version must be xFoxPro or greater for field "
          "type \"P\"!");
    if (t == 'T' && v < xVisualFoxPro)
      throw Exception(
          "TDbfTable.HiddenInitFieldDefs: DBF Version must be xVisualFoxPro or greater for "
          "field type \"T\"!");
    if (t == 'Y' && v < xVisualFoxPro)
      throw Exception(
          "TDbfTable.HiddenInitFieldDefs: DBF Version must be xVisualFoxPro or greater for "
          "field type \"Y\"!");
    if ((t == 'V' || t == 'Q' || t == 'W') && v != xVisualFoxPro)
      throw Exception(
          "TDbfTable.HiddenInitFieldDefs: DBF Version must be xVisualFoxPro for field types "
          "\"V\", \"Q\" and \"W\"!");
  }
  // Runs as a second pass so that a type belonging to another dialect gets its specific message
  // above before the general one. Refusing width 0 also means that a record has at least two
  // bytes, which PhysicalRecordCount depends on.
  for (const auto& def : DBFFieldDefs)
    if (def.Width == 0 || FieldKindOf(def, v).type == TFieldType::ftUnknown)
      throw EDatabaseError("Field '" + def.Name + "' is of an unknown type");
}

void TDbfTable::InternalOpen() {
  locked_.clear();
  header_locked_ = table_locked_ = lob_header_locked_ = false;
  CloseMemoFile();
  if (StorageType == pstFile) {
    // Recovery comes before the handle is opened, so the structure is read from the recovered
    // file. It needs write access, so a read-only open is refused while a journal exists.
    if (AccessMode.Writable())
      RecoverInterruptedRewrite(DBFFileName);
    else if (FileExists(RewriteJournalPath(DBFFileName)))
      throw Exception("TDbfTable.InternalOpen: File \"" + DBFFileName +
                      "\" has an unfinished pack or rewrite; open it for writing to complete it");
  }
  handle_.FileName = DBFFileName;
  handle_.AccessMode = AccessMode;
  handle_.StreamType = StorageType;
  handle_.OuterStream = OuterStream;
  handle_.OnOuterStreamLock = OnOuterStreamLock;
  handle_.OnOuterStreamUnlock = OnOuterStreamUnlock;
  if (!handle_.Open()) throw Exception("TDbfTable.InternalOpen: Open error " + Quoted(DBFFileName));
  try {
    ReadStructure();
    // The window holds whole records only: a BufferSize of 4096 and records of 100 bytes give 40.
    // A buffer smaller than one record gives 0 and is refused.
    window_capacity_ = BufferSize > 0 ? BufferSize / record_length_ : 0;
    if (window_capacity_ == 0) throw Exception("TDbfTable.InternalOpen: BufferSize too small!");
    window_.assign(static_cast<size_t>(BufferSize) + 10, 0);
    window_recnos_.assign(static_cast<size_t>(window_capacity_), 0);
    window_filled_ = 0;
    scan_record_.assign(static_cast<size_t>(record_length_), 0);
    filter_record_.assign(static_cast<size_t>(record_length_), 0);
    // The extra byte lets WriteAppendedRecord send the record and the end-of-file marker in a
    // single write.
    append_record_.assign(static_cast<size_t>(record_length_) + 1, dbf::kEofMarker);
    // AllocRecordBuffer sizes the buffer from record_length_, so this has to follow ReadStructure.
    filter_buffer_ = AllocRecordBuffer();
    CodePages = CodePagePairForLanguageDriver(header_.CodePage());
    OpenMemoFile();
    FieldDefs.Clear();
    for (const auto& def : DBFFieldDefs) {
      // From here on, positions in FieldDefs and DBFFieldDefs can differ. CreateFields skips the
      // same type to keep its pairing right.
      if (def.field_type == '0') continue;  // _NULLFLAGS stays internal
      const TFieldKindInfo k = FieldKindOf(def, dbf_version_);
      TFieldDef& fd = FieldDefs.Add(def.Name, k.type, k.size);
      fd.Precision = k.precision;
      fd.Currency = k.currency;
    }
    if (Crypt.Active()) {
      // A cipher switched on before the open is turned off and on again so that the activation
      // handler runs for this table, now that its structure is known and before any record is
      // decrypted.
      Crypt.SetActive(false);
      Crypt.SetActive(true);
    }
    if (AccessMode.Writable()) RepairRecordCount();
    OpenIndexes();
    cached_count_ = PhysicalRecordCount();
    cursor_ = 0;
    filter_expr_.reset();
  } catch (...) {
    // Whatever step failed, indexes, memo file and handle are closed before the error goes on, so
    // a failed open leaves no file held.
    CloseIndexes();
    CloseMemoFile();
    handle_.Close();
    throw;
  }
}

void TDbfTable::CreateFields() {
  TDataSet::CreateFields();
  int fi = 0;
  for (auto& def : DBFFieldDefs) {
    if (def.field_type == '0') continue;
    TField* f = Fields(fi++);
    // Tag ties the field object to its definition, and GetFieldData and SetFieldData cast it back.
    // The definitions must therefore stay in place as long as the fields exist. fi advances only
    // for visible fields, matching the order in which InternalOpen added them.
    f->Tag = &def;
    // The value comes from AssignAutoIncrements when the record is appended.
    if (def.field_type == '+') f->ReadOnly = true;
  }
  // The filter expression refers to the field objects just made.
  FilterChanged();
}

void TDbfTable::InternalClose() {
  std::exception_ptr failure;
  // Each step runs even if an earlier one threw. The first exception is kept and rethrown only
  // after the handle is closed and the state reset, so a failed flush cannot leave the table half
  // open.
  auto attempt = [&failure](auto&& step) {
    try {
      step();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  };
  bulk_depth_ = 0;
  attempt([this] { FlushBulkWrites(); });
  // Buffered appends go out before the indexes are flushed, because writing them adds index keys,
  // and while the header can still be locked and the file written.
  attempt([this] { EndAddBuffered(); });
  attempt([this] { FlushIndexes(); });
  attempt([this] { UnLock(); });
  attempt([this] { UnlockHeader(); });
  attempt([this] { CloseIndexes(); });
  attempt([this] { CloseMemoFile(); });
  if (handle_.IsOpen() && AccessMode.Writable()) {
    attempt([this] {
      const uint64_t size = handle_.Size();
      uint8_t last = 0;
      // The marker is added only if the last byte is not already one, so repeated opening and
      // closing does not make the file grow.
      if (size == 0 || handle_.ReadAt(size - 1, &last, 1) != 1 || last != dbf::kEofMarker) {
        const uint8_t eof = dbf::kEofMarker;
        handle_.WriteAt(size, &eof, 1);
      }
    });
  }
  handle_.Close();
  window_.clear();
  window_recnos_.clear();
  window_filled_ = 0;
  filter_buffer_.reset();
  eval_buffer_.reset();
  locked_.clear();
  header_locked_ = table_locked_ = lob_header_locked_ = false;
  if (failure) std::rethrow_exception(failure);
}

// ---- read window -----------------------------------------------------------------

uint32_t TDbfTable::PhysicalRecordCount() {
  // Counts whole records behind the header. With a header of 97 bytes, records of 20 and a file of
  // 138, (138 - 97) / 20 gives 2, and the remaining byte is the end-of-file marker. A record cut
  // short at the end is dropped in the same way.
  const uint64_t size = handle_.Size();
  if (size <= static_cast<uint64_t>(header_length_) || record_length_ == 0) return 0;
  const uint64_t n =
      (size - static_cast<uint64_t>(header_length_)) / static_cast<uint64_t>(record_length_);
  return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

int TDbfTable::RecordCount() {
  if (!IsCursorOpen()) return 0;
  const uint32_t n = PhysicalRecordCount();
  // Only the header in memory is updated; nothing is written to the file here.
  header_.SetRecordCount(n);
  cached_count_ = n;
  return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

// Replaces the window with consecutive records that start at first or, with from_back, end there.
// With room for 40 records, going back from 100 loads 61 to 100, and going back from 10 loads 1 to
// 40, as far as they exist. The count is taken anew each time. If nothing can be loaded, the
// window stays empty and WindowRecord returns null.
void TDbfTable::LoadWindowAt(uint32_t first, bool from_back) {
  window_filled_ = 0;
  const uint32_t count = cached_count_ = PhysicalRecordCount();
  if (count == 0) return;
  const uint32_t cap = static_cast<uint32_t>(window_capacity_);
  if (from_back) {
    // `first` is the last record wanted.
    const uint32_t last = std::min(first, count);
    first = last >= cap ? last - cap + 1 : 1;
  }
  if (first < 1 || first > count) return;
  const uint32_t n = std::min(cap, count - first + 1);
  const uint64_t at = static_cast<uint64_t>(header_length_) +
                      static_cast<uint64_t>(first - 1) * static_cast<uint64_t>(record_length_);
  const size_t want = static_cast<size_t>(n) * static_cast<size_t>(record_length_);
  const size_t got = handle_.ReadAt(at, window_.data(), want);
  // The file may have become shorter since it was counted, so only records that were read
  // completely enter the window.
  const uint32_t whole = static_cast<uint32_t>(got / static_cast<size_t>(record_length_));
  for (uint32_t i = 0; i < whole; ++i) {
    window_recnos_[i] = first + i;
    if (Crypt.Active())
      Crypt.Decrypt(first + i, window_.data() + static_cast<size_t>(i) * record_length_,
                    record_length_);
  }
  // Records held back by bulk writing replace what the file has for them. This follows decryption
  // because the held bytes are plain, as ReadRecord also takes them.
  OverlayBulk(first, whole, window_.data());
  window_filled_ = static_cast<int>(whole);
}

void TDbfTable::LoadWindowCentred(uint32_t recno) {
  // With room for 40 records, record 100 loads 80 to 119, so short moves either way need no
  // further read. A window of one record gives half 0 and loads the record itself.
  const uint32_t half = static_cast<uint32_t>(window_capacity_ / 2);
  LoadWindowAt(recno > half ? recno - half : 1, false);
}

// Finds the record by plain arithmetic, which works only because the window has no gaps in its
// numbers. The pointer goes into window_ and is good only until the next load.
const uint8_t* TDbfTable::WindowRecord(uint32_t recno) {
  if (window_filled_ == 0 || recno < window_recnos_[0] ||
      recno > window_recnos_[static_cast<size_t>(window_filled_ - 1)])
    return nullptr;
  return window_.data() + static_cast<size_t>(recno - window_recnos_[0]) * record_length_;
}

void TDbfTable::RefreshWindow() {
  // One past the count is allowed for a cursor standing just after the last record. Any other
  // position without a record empties the window, and the next read loads it again.
  if (cursor_ >= 1 && cursor_ <= cached_count_ + 1)
    LoadWindowCentred(cursor_);
  else
    window_filled_ = 0;
}

// Reads one record past the window, in plain form, from the held bulk writes or from the file. It
// returns false for record 0 and for a record that is missing or incomplete; out may then be
// partly overwritten.
bool TDbfTable::ReadRecord(uint32_t recno, uint8_t* out) {
  if (recno == 0) return false;
  if (BulkHolds(recno)) {
    OverlayBulk(recno, 1, out);
    return true;
  }
  const uint64_t at = static_cast<uint64_t>(header_length_) +
                      static_cast<uint64_t>(recno - 1) * static_cast<uint64_t>(record_length_);
  if (handle_.ReadAt(at, out, static_cast<size_t>(record_length_)) !=
      static_cast<size_t>(record_length_))
    return false;
  if (Crypt.Active()) Crypt.Decrypt(recno, out, record_length_);
  return true;
}

void TDbfTable::WriteRecord(uint32_t recno, const uint8_t* record) {
  const uint64_t at = static_cast<uint64_t>(header_length_) +
                      static_cast<uint64_t>(recno - 1) * static_cast<uint64_t>(record_length_);
  try {
    if (Crypt.Active()) {
      // Encrypts a copy, because the caller's bytes are usually the active buffer, which must stay
      // readable, and the window below takes the plain form too.
      std::vector<uint8_t> copy(record, record + record_length_);
      Crypt.Encrypt(recno, copy.data(), record_length_);
      handle_.WriteAt(at, copy.data(), copy.size());
    } else {
      handle_.WriteAt(at, record, static_cast<size_t>(record_length_));
    }
  } catch (const Exception&) {
    RaiseWriteError();
  }
  // Keep the window's copy in step.
  if (uint8_t* slot = const_cast<uint8_t*>(WindowRecord(recno)))
    std::memcpy(slot, record, static_cast<size_t>(record_length_));
}

void TDbfTable::WriteAppendedRecord(uint32_t recno, const uint8_t* record) {
  const uint64_t at = static_cast<uint64_t>(header_length_) +
                      static_cast<uint64_t>(recno - 1) * static_cast<uint64_t>(record_length_);
  const size_t rl = static_cast<size_t>(record_length_);
  std::memcpy(append_record_.data(), record, rl);
  append_record_[rl] = dbf::kEofMarker;
  // Only the record is encrypted. The marker after it stays plain, so InternalClose and other
  // readers can recognize it.
  if (Crypt.Active()) Crypt.Encrypt(recno, append_record_.data(), record_length_);
  try {
    handle_.WriteAt(at, append_record_.data(), rl + 1);
  } catch (const Exception&) {
    RaiseWriteError();
  }
  if (uint8_t* slot = const_cast<uint8_t*>(WindowRecord(recno))) std::memcpy(slot, record, rl);
}

// Tests in rising order of cost: deletion mark, filter event, filter expression; a record has to
// pass all that apply. The event and the expression read fields through a record buffer, so the
// raw bytes are first copied into filter_buffer_.
bool TDbfTable::RecordVisible(const uint8_t* record, uint32_t recno) {
  if (set_deleted_ && record[0] == dbf::kDeletedMark) return false;
  if (!Filtered() || (!OnFilterRecord && !HasFilterExpression())) return true;
  auto& fb = Buf(*filter_buffer_);
  std::memcpy(fb.data.data(), record, static_cast<size_t>(record_length_));
  fb.recno = recno;
  if (OnFilterRecord && !PassesFilterEvent(fb)) return false;
  if (!HasFilterExpression()) return true;
  TTempState temp(*this, TDataSetState::dsFilter, filter_buffer_.get());
  return FilterExpressionAccepts();
}

bool TDbfTable::FilterExpressionAccepts() {
  if (!filter_expr_) return true;
  TUntrimmedScope untrimmed(*this);
  return filter_expr_->ExecuteBoolean();
}

void TDbfTable::FilterChanged() {
  if (!Filtered() || Filter.find_first_not_of(' ') == std::string::npos || !IsCursorOpen()) {
    filter_expr_.reset();
    return;
  }
  // The new expression is built aside and takes over only after parsing, the type check and the
  // trial run. If one of them throws, the previous expression stays in force. A filter of blanks
  // or a closed table simply drops the expression.
  auto expr = std::make_unique<TDBFExprParser>(*this);
  expr->SetExprParams1(Filter, FilterOptions);
  if (expr->ResultType() != TExprData::edBoolean)
    throw EDatabaseError("Incorrectly formed filter expression");
  // Checked once on the current record, so a filter that cannot be evaluated is refused
  // before it hides every record.
  if (Active() && State() == TDataSetState::dsBrowse && !IsEmpty()) {
    TUntrimmedScope untrimmed(*this);
    expr->Execute();
  }
  filter_expr_ = std::move(expr);
}

// ---- cursor hooks ----------------------------------------------------------------

std::unique_ptr<TRecordBuffer> TDbfTable::AllocRecordBuffer() {
  auto b = std::make_unique<TDbfBuffer>();
  // At least one byte is allocated even while no table is open, so the deletion mark at index 0
  // exists.
  b->data.assign(static_cast<size_t>(std::max(record_length_, 1)), ' ');
  return b;
}

void TDbfTable::InternalFirst() {
  // Position 0 lies before the first record, so the next gmNext starts looking at record 1.
  cursor_ = 0;
  LoadWindowAt(1, false);
}

void TDbfTable::InternalLast() {
  cached_count_ = PhysicalRecordCount();
  if (OrderActive()) {
    // In index order the last record is not the one with the highest number, so a marker value is
    // stored and OrderedGet asks OrderLast for it. Without an order the cursor goes one past the
    // count, and the window is loaded to end at the last record, ready for walking back.
    cursor_ = kAfterLast;
    return;
  }
  cursor_ = cached_count_ + 1;
  LoadWindowAt(cached_count_, true);
}

// Copies the record at, after or before cursor_ into the buffer. gmCurrent leaves the cursor where
// it is and reports an error if that record is hidden or gone. The other modes pass over hidden
// records and move the cursor to the record found or to the end they ran into.
TGetResult TDbfTable::GetRecord(TRecordBuffer& buffer, TGetMode mode) {
  auto fill = [&](const uint8_t* p, uint32_t r) {
    auto& b = Buf(buffer);
    b.data.assign(p, p + record_length_);
    b.recno = r;
    b.flag = TBookmarkFlag::bfCurrent;
  };
  switch (mode) {
    case TGetMode::gmCurrent: {
      const uint32_t r = cursor_;
      if (r < 1) return TGetResult::grError;
      if (r > cached_count_) cached_count_ = PhysicalRecordCount();
      if (r > cached_count_) return TGetResult::grError;
      const uint8_t* p = WindowRecord(r);
      if (!p) {
        LoadWindowCentred(r);
        p = WindowRecord(r);
      }
      if (!p || !RecordVisible(p, r)) return TGetResult::grError;
      fill(p, r);
      return TGetResult::grOK;
    }
    case TGetMode::gmNext: {
      if (OrderActive()) return OrderedGet(buffer, true);
      if (cursor_ > cached_count_) cached_count_ = PhysicalRecordCount();
      if (cursor_ > cached_count_) {
        cursor_ = cached_count_ + 1;
        return TGetResult::grEOF;
      }
      uint32_t r = cursor_ + 1;
      for (;;) {
        // The file size is asked for again only when the walk reaches the known end. Records
        // appended meanwhile are thus found without a size query for each step.
        if (r > cached_count_) cached_count_ = PhysicalRecordCount();
        if (r > cached_count_) {
          cursor_ = cached_count_ + 1;
          return TGetResult::grEOF;
        }
        const uint8_t* p = WindowRecord(r);
        if (!p) {
          // Going forward, the new window starts at r, and going back it ends at r. A scan in
          // either direction then costs about one read per window instead of one per record.
          LoadWindowAt(r, false);
          p = WindowRecord(r);
          if (!p) {
            cursor_ = cached_count_ + 1;
            return TGetResult::grEOF;
          }
        }
        if (RecordVisible(p, r)) {
          cursor_ = r;
          fill(p, r);
          return TGetResult::grOK;
        }
        ++r;
      }
    }
    case TGetMode::gmPrior: {
      if (OrderActive()) return OrderedGet(buffer, false);
      // A cursor farther out, such as kAfterLast left from an index order, is brought back to one
      // past the last record. The step below then starts at the last record.
      if (cursor_ > cached_count_ + 1) cursor_ = cached_count_ + 1;
      uint32_t r = cursor_ == 0 ? 0 : cursor_ - 1;
      // r is unsigned, so the loop must end at 0 before another decrement would wrap around.
      while (r >= 1) {
        const uint8_t* p = WindowRecord(r);
        if (!p) {
          LoadWindowAt(r, true);
          p = WindowRecord(r);
          if (!p) break;
        }
        if (RecordVisible(p, r)) {
          cursor_ = r;
          fill(p, r);
          return TGetResult::grOK;
        }
        --r;
      }
      cursor_ = 0;
      return TGetResult::grBOF;
    }
  }
  return TGetResult::grError;
}

TGetResult TDbfTable::OrderedGet(TRecordBuffer& buffer, bool forward) {
  auto& b = Buf(buffer);
  std::vector<uint8_t>& rec = order_record_;
  rec.resize(static_cast<size_t>(record_length_));
  cached_count_ = PhysicalRecordCount();
  uint32_t r;
  if (forward) {
    if (cursor_ == kAfterLast) return TGetResult::grEOF;
    // OrderNext gets the bytes of the current record as well as its number, so they are read
    // first. If that record can no longer be read, r becomes 0 and the walk ends.
    r = cursor_ == 0 ? OrderFirst()
                     : (ReadRecord(cursor_, rec.data()) ? OrderNext(cursor_, rec.data()) : 0);
  } else {
    if (cursor_ == 0) return TGetResult::grBOF;
    r = cursor_ == kAfterLast
            ? OrderLast()
            : (ReadRecord(cursor_, rec.data()) ? OrderPrior(cursor_, rec.data()) : 0);
  }
  // Each step visits a new index entry, so the walk ends after at most count + 1 steps.
  for (uint64_t steps = 0; r != 0 && steps <= static_cast<uint64_t>(cached_count_) + 1; ++steps) {
    if (r <= cached_count_ && ReadRecord(r, rec.data()) && RecordVisible(rec.data(), r)) {
      cursor_ = r;
      b.data.assign(rec.begin(), rec.end());
      b.recno = r;
      b.flag = TBookmarkFlag::bfCurrent;
      return TGetResult::grOK;
    }
    // Stepping on from a hidden record needs its bytes in rec. An index entry that points past the
    // end of the file stops the walk here.
    if (r > cached_count_ || !ReadRecord(r, rec.data())) break;
    r = forward ? OrderNext(r, rec.data()) : OrderPrior(r, rec.data());
  }
  // The cursor is parked at the end it reached, so a call in the opposite direction starts from
  // the last or first index entry.
  cursor_ = forward ? kAfterLast : 0;
  return forward ? TGetResult::grEOF : TGetResult::grBOF;
}

// Runs evaluate as if the given record were the current one. It has a buffer of its own, so
// working out an index key does not overwrite the record in filter_buffer_. The buffer is made on
// first use and dropped by InternalClose, because the next table may have another record length.
template <class Evaluate>
auto TDbfTable::WithRecord(const uint8_t* record, uint32_t recno, Evaluate evaluate) {
  if (!eval_buffer_) eval_buffer_ = AllocRecordBuffer();
  auto& b = Buf(*eval_buffer_);
  b.data.assign(record, record + record_length_);
  b.recno = recno;
  TTempState temp(*this, TDataSetState::dsFilter, eval_buffer_.get());
  TUntrimmedScope untrimmed(*this);
  return evaluate();
}

TValue TDbfTable::EvaluateOn(TDBFExprParser& expr, const uint8_t* record, uint32_t recno) {
  return WithRecord(record, recno, [&] { return expr.Execute(); });
}

std::string TDbfTable::EvaluateKeyOn(TDBFExprParser& expr, const uint8_t* record, uint32_t recno) {
  return WithRecord(record, recno, [&] { return expr.EvaluteKey(); });
}

void TDbfTable::ForEachChunk(int per_read,
                             const std::function<bool(uint8_t*, uint32_t, uint32_t)>& visit) {
  // The loop reads straight from the file, so held writes have to be there first. Visitors get the
  // bytes as stored, still encrypted, with the number of the first record and the count, and they
  // may change the chunk. Returning false ends the loop.
  FlushBulkWrites();
  std::vector<uint8_t> chunk(static_cast<size_t>(per_read) * record_length_);
  const uint32_t count = PhysicalRecordCount();
  for (uint32_t first = 1; first <= count;) {
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(per_read), count - first + 1);
    const uint64_t at = static_cast<uint64_t>(header_length_) +
                        static_cast<uint64_t>(first - 1) * static_cast<uint64_t>(record_length_);
    const size_t got = handle_.ReadAt(at, chunk.data(), static_cast<size_t>(n) * record_length_);
    const uint32_t whole = static_cast<uint32_t>(got / static_cast<size_t>(record_length_));
    // Without the test for 0, a file that became shorter would keep first from advancing and the
    // loop would not end.
    if (whole == 0 || !visit(chunk.data(), first, whole)) break;
    first += whole;
  }
}

void TDbfTable::ReindexAll() {
  CheckBrowseMode();
  // Appending takes the same header lock, so no record should be added by another user between
  // counting the records and finishing the index.
  if (!LockHeader()) throw Exception("TDbfTable.ReindexAll: Can not lock DBF header.");
  try {
    const int k = BufferSize / record_length_;
    if (k <= 0) throw Exception("TDbfTable.ReindexAll: Record size too large");
    IndexesBeginRebuild();
    // Reads at least about 256 KB at a time: with records of 100 bytes and a BufferSize of 4096
    // the choice is between 40 and 262144 / 100 = 2621 records, and 2621 wins.
    ForEachChunk(std::max(k, (1 << 18) / record_length_),
                 [this](uint8_t* chunk, uint32_t first, uint32_t count) {
                   for (uint32_t i = 0; i < count; ++i) {
                     uint8_t* rec = chunk + static_cast<size_t>(i) * record_length_;
                     if (Crypt.Active()) Crypt.Decrypt(first + i, rec, record_length_);
                     IndexesAfterAppend(rec, first + i);
                   }
                   return true;
                 });
    IndexesEndRebuild();
  } catch (...) {
    UnlockHeader();
    throw;
  }
  UnlockHeader();
  First();
}

void TDbfTable::InternalSetToRecord(const TRecordBuffer& buffer) {
  const auto& b = Buf(buffer);
  // A newly inserted record has number 0 and no place in the file, so the cursor stays at the
  // record it had.
  if (b.flag != TBookmarkFlag::bfInserted && b.recno != 0) cursor_ = b.recno;
}

TBookmark TDbfTable::RecNoBookmark(uint32_t recno) {
  TBookmark b(4);
  // A bookmark is the record number in four bytes, low byte first: 258 is stored as 2, 1, 0, 0.
  // BookmarkRecNo answers 0 for any other size, and since numbers start at 1, callers take 0 as no
  // record.
  dbf::PutU32(b.data(), recno);
  return b;
}

uint32_t TDbfTable::BookmarkRecNo(const TBookmark& bookmark) {
  return bookmark.size() == 4 ? dbf::GetU32(bookmark.data()) : 0;
}

TBookmark TDbfTable::GetBookmarkData(const TRecordBuffer& buffer) const {
  return RecNoBookmark(Buf(buffer).recno);
}

TBookmarkFlag TDbfTable::GetBookmarkFlag(const TRecordBuffer& buffer) const {
  return Buf(buffer).flag;
}

void TDbfTable::InternalGotoBookmark(const TBookmark& bookmark) {
  const uint32_t r = BookmarkRecNo(bookmark);
  // Only a malformed or zero bookmark is refused here. A number past the end is accepted, and
  // GetRecord then reports the error.
  if (r == 0) throw EDatabaseError("Record not found");
  cursor_ = r;
  if (!WindowRecord(r)) LoadWindowCentred(r);
}

bool TDbfTable::BookmarkValid(const TBookmark& bookmark) {
  const uint32_t r = BookmarkRecNo(bookmark);
  // Only the range is checked; a deleted or filtered record still has a valid bookmark.
  return r != 0 && IsCursorOpen() && r <= PhysicalRecordCount();
}

int TDbfTable::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
  // Bookmarks of the wrong size count as equal to each other and sort before real ones. The rest
  // compare by record number, not by index order.
  const bool ma = a.size() != 4, mb = b.size() != 4;
  if (ma && mb) return 0;
  if (ma) return -1;
  if (mb) return 1;
  const uint32_t ra = BookmarkRecNo(a), rb = BookmarkRecNo(b);
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

uint32_t TDbfTable::BufferRecNo() const {
  if (!Active() || !IsCursorOpen()) return 0;
  return Buf(ActiveBuffer()).recno;
}

uint32_t TDbfTable::CurrentRecNo() const {
  if (!Active()) return 0;
  const TRecordBuffer* cur = CurrentBuffer();
  return cur ? Buf(*cur).recno : 0;
}

int TDbfTable::RecNo() const {
  if (!Active() || IsEmpty()) return -1;
  // A record being inserted has no number until it has been written.
  if (State() == TDataSetState::dsInsert) return -1;
  const uint32_t r = Buf(ActiveBuffer()).recno;
  return r == 0 ? -1 : static_cast<int>(r);
}

void TDbfTable::SetRecNo(int value) {
  if (!Active() || value < 1) return;
  const uint32_t r = static_cast<uint32_t>(value);
  if (r > PhysicalRecordCount()) return;
  std::vector<uint8_t> probe(static_cast<size_t>(record_length_));
  // Requests that cannot be met are ignored without an error. The record is read and tested first,
  // because moving to a hidden one would make gmCurrent fail.
  if (!ReadRecord(r, probe.data()) || !RecordVisible(probe.data(), r)) return;
  GotoBookmark(RecNoBookmark(r));
}

void TDbfTable::InternalRefresh() {
  cached_count_ = PhysicalRecordCount();
  // The window is only emptied; the next read loads fresh records from the file.
  window_filled_ = 0;
}

// ---- field access ----------------------------------------------------------------

bool TDbfTable::GetFieldData(const TField& field, const TRecordBuffer& buffer,
                             TValue& value) const {
  const auto* def = static_cast<const TDBFFieldDef*>(field.Tag);
  if (!def) return false;
  const auto& b = Buf(buffer);
  // Protects against a buffer shorter than the current record layout, such as one allocated before
  // the table was opened. The field then simply has no value.
  if (def->Offset + def->Width > static_cast<int>(b.data.size())) return false;
  if (IsMemoPointerField(*def, dbf_version_)) {
    // The null bit is looked at before the memo pointer is followed, so a NULL field does not
    // touch the memo file.
    if (dbf_version_ == xVisualFoxPro && def->CanStoreNull() &&
        IsNullBitSet(*def, b.data.data(), Codec()))
      return false;
    return GetMemoValue(*def, b.data.data(), value);
  }
  return DecodeField(*def, b.data.data(), Codec(), value);
}

std::string_view TDbfTable::CurrentRecordBytes() const {
  const TRecordBuffer* buffer = Active() ? CurrentBuffer() : nullptr;
  if (!buffer) return {};
  const auto& b = Buf(*buffer);
  // This is a view into the buffer, not a copy, so it must not be kept once the record changes or
  // the buffer goes away.
  return {reinterpret_cast<const char*>(b.data.data()), b.data.size()};
}

void TDbfTable::SetFieldData(TField& field, TRecordBuffer& buffer, const TValue& value) {
  auto* def = static_cast<TDBFFieldDef*>(field.Tag);
  if (!def) return;
  auto& b = Buf(buffer);
  if (def->Offset + def->Width > static_cast<int>(b.data.size())) return;
  if (IsMemoPointerField(*def, dbf_version_)) {
    SetMemoValue(*def, b.data.data(), value);
    return;
  }
  EncodeField(*def, b.data.data(), Codec(), value);
}

// ---- editing ---------------------------------------------------------------------

void TDbfTable::InternalInitRecord(TRecordBuffer& buffer) {
  auto& b = Buf(buffer);
  b.data.assign(static_cast<size_t>(record_length_), ' ');
  InitBlankRecord(DBFFieldDefs, b.data.data(), record_length_, dbf_version_);
  // Number 0 together with bfInserted marks a record that is not in the file yet;
  // InternalAddRecord sets both when it is stored.
  b.recno = 0;
  b.flag = TBookmarkFlag::bfInserted;
}

void TDbfTable::InternalEdit() {
  const auto& b = Buf(ActiveBuffer());
  // Hands the indexes the old bytes before any field changes. After the write, InternalPost gives
  // IndexesAfterPost the new ones.
  IndexesBeforeEdit(b.data.data(), b.recno);
}

void TDbfTable::InternalPost() {
  if (State() == TDataSetState::dsInsert) {
    InternalAddRecord();
    return;
  }
  auto& b = Buf(ActiveBuffer());
  const uint32_t r = b.recno;
  // Remembers whether the record was locked before the post, so that ReleaseWriteLock can tell the
  // caller's lock from one taken only for this write.
  const bool had_lock = locked_.count(r) > 0;
  if (!LockRecordNoReload(r)) throw Exception("TDbfTable.InternalPost: Can not lock DBF record.");
  try {
    WriteRecordInPlace(r, b.data.data());
    // Freed memo blocks may be taken again at once: the record that no longer points to
    // them must be on disk first.
    if (!pending_frees_.empty()) FlushBulkWrites();
    ApplyPendingFrees();
    // Index keys follow only after the record itself has been written, so a failed write does not
    // leave a key for values the table lacks.
    IndexesAfterPost(b.data.data(), r);
    cursor_ = r;
    if (!FastPostRecord) RefreshWindow();
  } catch (...) {
    ReleaseWriteLock(r, had_lock);
    throw;
  }
  ReleaseWriteLock(r, had_lock);
}

void TDbfTable::AssignAutoIncrements(uint8_t* record) {
  for (auto& def : DBFFieldDefs) {
    const bool autoinc = def.field_type == '+' || (dbf_version_ == xVisualFoxPro &&
                                                   def.field_type == 'I' && def.AutoIncrement());
    if (!autoinc) continue;
    // The next value is reloaded, used and saved again while the caller holds the header lock, so
    // that two users do not draw the same number. With next value 7 and step 2 the record gets 7
    // and the descriptor 9. Because the descriptor is saved before the record, an append that
    // fails later leaves a gap in the numbers rather than a duplicate.
    ReloadDescriptor(def);
    const int64_t v = def.NativeNextAutoInc;
    const int step = dbf_version_ == xBaseV || dbf_version_ == xBaseVII ? 1 : def.NativeStepAutoInc;
    def.NativeNextAutoInc = static_cast<uint32_t>(v + step);
    SaveDescriptor(def);
    EncodeIntegerBytes(def, record, dbf_version_, v);
  }
}

void TDbfTable::InternalAddRecord() {
  if (!LockHeader()) throw Exception("TDbfTable.InternalAddRecord: Can not lock DBF header.");
  auto& b = Buf(ActiveBuffer());
  try {
    if (has_autoinc_) AssignAutoIncrements(b.data.data());
    if (add_buffered_) {
      // A full buffer is written out first, which sets add_count_ back to 0 and makes room for
      // this record.
      if (add_count_ >= add_capacity_) FlushAddBuffer();
      std::memcpy(add_buffer_.data() + static_cast<size_t>(add_count_) * record_length_,
                  b.data.data(), static_cast<size_t>(record_length_));
      ++add_count_;
      // The number is worked out in advance: with 100 records in the file, the third buffered one
      // becomes 103. Its index keys are added only when FlushAddBuffer writes it.
      b.recno = PhysicalRecordCount() + static_cast<uint32_t>(add_count_);
      b.flag = TBookmarkFlag::bfCurrent;
      UnlockHeader();
      return;
    }
    const uint32_t count = PhysicalRecordCount();
    // One more record would make the 32-bit number wrap to 0, which means no record everywhere
    // else.
    if (count == UINT32_MAX) throw Exception("TDbfTable.InternalAddRecord: the table is full");
    const uint32_t r = count + 1;
    const bool had_lock = locked_.count(r) > 0;
    if (!LockRecordNoReload(r))
      throw Exception("TDbfTable.InternalAddRecord: Can not lock DBF record.");
    try {
      // The record and the end-of-file byte go before the count that covers them, so a
      // crash between the writes leaves a count that the next open for writing repairs.
      WriteAppendedRecord(r, b.data.data());
      ApplyPendingFrees();
      header_.SetRecordCount(r);
      WriteHeader();
      cached_count_ = r;
      b.recno = r;
      b.flag = TBookmarkFlag::bfCurrent;
      cursor_ = r;
      IndexesAfterAppend(b.data.data(), r);
      if (!FastPostRecord) LoadWindowCentred(r);
    } catch (...) {
      // A lock the caller already held on this number is kept. The outer handler then releases the
      // header lock, so locks are given up in the reverse of the order in which they were taken.
      if (!had_lock) RUnLock(r);
      throw;
    }
    if (!had_lock) RUnLock(r);
  } catch (...) {
    UnlockHeader();
    throw;
  }
  UnlockHeader();
}

void TDbfTable::BeginAddBuffered(int count) {
  if (add_buffered_) return;
  add_buffered_ = true;
  // A count below 1 is treated as 1, so there is always room for a record after a flush.
  add_capacity_ = std::max(count, 1);
  // One byte more for the end-of-file byte written with the records.
  add_buffer_.assign(static_cast<size_t>(add_capacity_) * static_cast<size_t>(record_length_) + 1,
                     0);
  add_count_ = 0;
}

void TDbfTable::EndAddBuffered() {
  if (!add_buffered_) return;
  if (add_count_ > 0) FlushAddBuffer();
  add_buffered_ = false;
  add_buffer_.clear();
  add_buffer_.shrink_to_fit();
}

void TDbfTable::FlushAddBuffer() {
  if (add_count_ == 0) return;
  if (!LockHeader()) throw Exception("TDbfTable.FlushAddBuffer: Can not lock DBF header.");
  try {
    // Counted under the header lock, so the records land directly behind those now in the file,
    // over the old end-of-file marker. With 100 records there and 3 in the buffer, they become 101
    // to 103.
    const uint32_t count = PhysicalRecordCount();
    const uint64_t at = static_cast<uint64_t>(header_length_) +
                        static_cast<uint64_t>(count) * static_cast<uint64_t>(record_length_);
    const size_t bytes = static_cast<size_t>(add_count_) * static_cast<size_t>(record_length_);
    if (Crypt.Active())
      for (int i = 0; i < add_count_; ++i)
        Crypt.Encrypt(count + 1 + static_cast<uint32_t>(i),
                      add_buffer_.data() + static_cast<size_t>(i) * record_length_, record_length_);
    // The records and the end-of-file byte before the count that covers them.
    add_buffer_[bytes] = dbf::kEofMarker;
    try {
      handle_.WriteAt(at, add_buffer_.data(), bytes + 1);
    } catch (const Exception&) {
      RaiseWriteError();
    }
    header_.SetRecordCount(count + static_cast<uint32_t>(add_count_));
    WriteHeader();
    cached_count_ = count + static_cast<uint32_t>(add_count_);
    const int n = add_count_;
    // Reset as soon as the records are in the file. If adding an index key below throws, the next
    // flush does not write the same records a second time.
    add_count_ = 0;
    for (int i = 0; i < n; ++i) {
      uint8_t* rec = add_buffer_.data() + static_cast<size_t>(i) * record_length_;
      // The buffer was encrypted in place for the write, so each record is turned back, under the
      // same number, before index keys are taken from it.
      if (Crypt.Active()) Crypt.Decrypt(count + 1 + static_cast<uint32_t>(i), rec, record_length_);
      IndexesAfterAppend(rec, count + 1 + static_cast<uint32_t>(i));
    }
  } catch (...) {
    UnlockHeader();
    throw;
  }
  UnlockHeader();
}

// ---- deletion --------------------------------------------------------------------

bool TDbfTable::GetDeleted() const {
  if (!Active()) return false;
  const TRecordBuffer* cur = CurrentBuffer();
  if (!cur) return false;
  const auto& b = Buf(*cur);
  return !b.data.empty() && b.data[0] == dbf::kDeletedMark;
}

void TDbfTable::SetDeletedFlag(bool deleted) {
  // Changes only the active buffer, and the mark reaches the file when the record is posted.
  // DeleteRecallRecord, by contrast, writes it at once. A table already in edit or insert state
  // stays in it.
  if (State() == TDataSetState::dsBrowse) Edit();
  auto& b = Buf(ActiveBuffer());
  b.data[0] = deleted ? dbf::kDeletedMark : dbf::kLiveMark;
  SetModified(true);
  DataEvent(TDataEvent::deRecordChange);
}

void TDbfTable::DeleteRecallRecord(bool deleted) {
  CheckActive();
  if (IsEmpty()) throw EDatabaseError("Cannot perform this operation on an empty dataset");
  // Has to come before the buffer is taken, since leaving an edit can change which record is
  // active.
  CheckBrowseMode();
  auto& b = Buf(ActiveBuffer());
  const uint32_t r = b.recno;
  const bool had_lock = locked_.count(r) > 0;
  if (!LockRecordNoReload(r)) throw Exception("TDbfTable.InternalPost: Can not lock DBF record.");
  try {
    // Only the deletion byte changes. The record keeps its number and field values, so it can be
    // recalled later, and no index update is made here.
    b.data[0] = deleted ? dbf::kDeletedMark : dbf::kLiveMark;
    WriteRecordInPlace(r, b.data.data());
  } catch (...) {
    ReleaseWriteLock(r, had_lock);
    throw;
  }
  ReleaseWriteLock(r, had_lock);
  // With FastPostRecord set, the window reload, the resync and the change event are all skipped,
  // so the caller has to refresh the display.
  if (!FastPostRecord) {
    cursor_ = r;
    RefreshWindow();
    Resync();
    SetModified(true);
    DataEvent(TDataEvent::deDataSetChange);
  }
}

void TDbfTable::InternalDelete() {
  auto& b = Buf(ActiveBuffer());
  const uint32_t r = b.recno;
  const bool had_lock = locked_.count(r) > 0;
  if (!LockRecordNoReload(r)) throw Exception("TDbfTable.InternalPost: Can not lock DBF record.");
  try {
    // Deleting only marks the record; its bytes stay in the file and other records keep their
    // numbers. It disappears from view through RecordVisible, and only while set_deleted_ is on.
    b.data[0] = dbf::kDeletedMark;
    WriteRecordInPlace(r, b.data.data());
    cursor_ = r;
    if (!FastPostRecord) RefreshWindow();
  } catch (...) {
    ReleaseWriteLock(r, had_lock);
    throw;
  }
  ReleaseWriteLock(r, had_lock);
}
