// TNTXIndex: opening and checking a file, key order, searches, the cursor steps of the
// dataset's order, insertion with page splits and deletion with rebalancing.
#include "engine/ntx_index.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/file_rewrite.h"
#include "engine/ntx_build.h"
#include "engine/ntx_table.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"

namespace {

// The loop variable is unsigned, so bytes from 128 up are not taken for control characters; as a
// signed char they would be negative and fall below 32.
bool HasControl(const std::string& s) {
  for (unsigned char c : s)
    if (c < 32) return true;
  return false;
}

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Unsigned bytes up to len, ending after the first NUL of the second key.
int CompareBytes(const uint8_t* a, const uint8_t* b, size_t len) {
  const int c = std::memcmp(a, b, len);
  // memcmp alone decides when the bytes agree or b has no NUL. Otherwise the bytes behind b's NUL
  // must not count: "AB\0x" against "AB\0y" differs for memcmp, but the loop reaches the shared
  // NUL at i = 2 and returns 0.
  if (c == 0 || std::memchr(b, 0, len) == nullptr) return c;
  for (size_t i = 0; i < len; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (b[i] == 0) return 0;
  }
  return 0;
}

}  // namespace

TNTXIndex::TNTXIndex(TNtxTable& owner) : owner_(owner) {}

TNTXIndex::~TNTXIndex() {
  try {
    Close();
  } catch (const std::exception&) {
    // A destructor cannot report; Close() reports when called directly.
  }
}

// ---- properties ----------------------------------------------------------------------

void TNTXIndex::SetNTXFileName(const std::string& path) {
  file_name_ = path;
  Name = NtxBaseName(path);
}

void TNTXIndex::SetKeyExpresion(const std::string& text) {
  // A text with a control character is dropped whole, which leaves an empty expression rather than
  // a shortened one.
  key_expresion_ = HasControl(text) ? std::string() : text;
}

void TNTXIndex::SetForExpresion(const std::string& text) {
  for_expresion_ = HasControl(text) ? std::string() : text;
}

void TNTXIndex::SetUnique(bool on) {
  unique_ = on;
  if (open_) header_.unique = on;
}

void TNTXIndex::SetDesc(bool on) {
  // Comparisons read desc_, so the new direction counts from the next search on. The pages are not
  // rearranged here.
  desc_ = on;
  if (open_) header_.descend = on;
}

std::string TNTXIndex::Order() const {
  return order_.empty() || HasControl(order_) ? Name : order_;
}

void TNTXIndex::SetOrder(const std::string& name) {
  order_ = HasControl(name) ? std::string() : name.substr(0, 8);
  if (open_) header_.order = order_;
}

void TNTXIndex::SetActive(bool on) {
  owner_.ActivateIndex(this, on);
}

// ---- keys ----------------------------------------------------------------------------

std::string TNTXIndex::StoredForm(std::string key) const {
  // Keys are handled as ANSI in memory and converted for the file only if both KeyTranslate and
  // the table's OEM flag are set. AnsiForm tests the same pair, so the two stay each other's
  // counterpart.
  if (KeyTranslate && owner_.OEM()) AnsiToOem(owner_.CodePages, key);
  return key;
}

std::string TNTXIndex::AnsiForm(std::string key) const {
  if (KeyTranslate && owner_.OEM()) OemToAnsi(owner_.CodePages, key);
  return key;
}

// Both keys are ANSI here. The handler goes first, then the collation weights, then plain bytes.
// desc_ turns the result of all three, so a handler gives the ascending order and leaves the
// direction to this method.
int TNTXIndex::CompareAnsi(const uint8_t* a, const uint8_t* b, size_t len) const {
  int c = 0;
  if (OnCompareKeys) {
    OnCompareKeys(const_cast<TNTXIndex&>(*this), reinterpret_cast<const char*>(a),
                  reinterpret_cast<const char*>(b), static_cast<unsigned>(len), c);
  } else if (collating_) {
    std::string x(reinterpret_cast<const char*>(a), len), y(reinterpret_cast<const char*>(b), len);
    // In an OEM table the weights are indexed by OEM byte, so both keys are converted before the
    // lookup.
    if (owner_.OEM()) {
      AnsiToOem(owner_.CodePages, x);
      AnsiToOem(owner_.CodePages, y);
    }
    for (size_t i = 0; i < len && c == 0; ++i) {
      const int wx = weights_[static_cast<unsigned char>(x[i])];
      const int wy = weights_[static_cast<unsigned char>(y[i])];
      c = wx < wy ? -1 : (wx > wy ? 1 : 0);
    }
  } else {
    c = CompareBytes(a, b, len);
  }
  return desc_ ? -c : c;
}

std::string TCollation::IdentitySequence() {
  std::string s;
  // The form is "0;1;...;255;", with a semicolon after the last number too, because ApplyCollation
  // requires one behind each number.
  for (int i = 0; i < 256; ++i) s += std::to_string(i) + ";";
  return s;
}

void TNTXIndex::ApplyCollation() {
  collating_ = Collation.CollationType != cltNone;
  weights_.assign(256, 0);
  // Identity weights are the starting point, and they stay for a collation type other than
  // cltCustom. Such a type then orders by byte value, in OEM tables by the OEM byte, and does not
  // stop at a NUL as CompareBytes does.
  for (int i = 0; i < 256; ++i) weights_[static_cast<size_t>(i)] = i;
  if (Collation.CollationType != cltCustom) return;
  const std::string& text = Collation.CustomCollatingSequence;
  size_t at = 0;
  for (int i = 0; i < 256; ++i) {
    size_t end = text.find(';', at);
    // A missing semicolon gives an empty number and so the exception below, which also keeps npos
    // out of the step to the next number. The limit of 9 digits keeps std::stoi in range, as
    // 999999999 fits an int of 32 bits. Text behind the 256th number is ignored.
    const std::string number = end == std::string::npos ? std::string() : text.substr(at, end - at);
    if (number.empty() || number.size() > 9 ||
        number.find_first_not_of("0123456789") != std::string::npos)
      throw Exception(
          "TNTXIndex: CustomCollatingSequence must hold 256 numbers, each followed "
          "by \";\"");
    weights_[static_cast<size_t>(i)] = std::stoi(number);
    at = end + 1;
  }
}

// The search key is ANSI and the stored key is in the form of the file, so only the stored one is
// converted. The arguments cannot be swapped: a positive result means that the search key stands
// behind the stored one in index order.
int TNTXIndex::CompareKeys(const uint8_t* search, const uint8_t* stored, size_t len) const {
  if (KeyTranslate && owner_.OEM()) {
    std::string ansi(reinterpret_cast<const char*>(stored), len);
    OemToAnsi(owner_.CodePages, ansi);
    return CompareAnsi(search, reinterpret_cast<const uint8_t*>(ansi.data()), len);
  }
  return CompareAnsi(search, stored, len);
}

TDBFExprParser& TNTXIndex::KeyExpr() {
  if (!compiled_) CompileExpressions();
  // The pointer can be null even after compiling: CompileExpressions makes no parser when a
  // handler supplies the key and the expression is blank.
  if (!key_expr_) throw Exception("TNTXIndex: The key has no expression");
  return *key_expr_;
}

bool TNTXIndex::KeyByHandler() const {
  return static_cast<bool>(OnEvaluteKey);
}

void TNTXIndex::WithRecord(const uint8_t* record, uint32_t recno,
                           const std::function<void()>& handler) {
  TNtxTable::TKeyScope scope(owner_);
  scope.Load(record, recno);
  handler();
}

std::string TNTXIndex::EvaluteKeyExpr(const uint8_t* record, uint32_t recno) {
  std::string key;
  if (OnEvaluteKey)
    WithRecord(record, recno, [&] { OnEvaluteKey(*this, key); });
  else
    key = owner_.EvaluateKeyOn(KeyExpr(), record, recno);
  // Each key gets exactly the length in the header, whether it came from the handler or the
  // expression. With a key size of 10, "ABC" gains seven blanks and a key of 12 bytes loses its
  // last two. The result is still ANSI; StoredForm makes the file's form.
  key.resize(header_.key_size, ' ');
  return key;
}

bool TNTXIndex::EvaluteForExpr(const uint8_t* record, uint32_t recno) {
  if (OnEvaluteFor) {
    // A handler that leaves the value alone accepts the record.
    bool value = true;
    WithRecord(record, recno, [&] { OnEvaluteFor(*this, value); });
    return value;
  }
  if (!compiled_) CompileExpressions();
  if (!for_expr_) return true;
  const TValue v = owner_.EvaluateOn(*for_expr_, record, recno);
  // A null condition counts as false, so the record stays out of the index. Without a condition
  // the line above has already accepted it.
  return !v.IsNull() && v.AsBoolean();
}

void TNTXIndex::CompileExpressions() {
  key_expr_.reset();
  for_expr_.reset();
  // The flag is set again only at the end. If a parser throws, compiled_ stays false and the next
  // use compiles anew instead of working with half the expressions.
  compiled_ = false;
  // A key supplied by OnEvaluteKey needs no expression.
  if (!KeyByHandler() || key_expresion_.find_first_not_of(' ') != std::string::npos) {
    key_expr_ = std::make_unique<TDBFExprParser>(owner_);
    key_expr_->SetExprParams1(key_expresion_, 0);
  }
  if (for_expresion_.find_first_not_of(' ') != std::string::npos) {
    for_expr_ = std::make_unique<TDBFExprParser>(owner_);
    for_expr_->SetExprParams1(for_expresion_, 0);
  }
  compiled_ = true;
}

// ---- opening and closing -------------------------------------------------------------

TNTXBag& TNTXIndex::DefineBag() {
  const std::string name = BagName.empty() ? NtxBaseName(file_name_) : BagName;
  if (TNTXBag* bag = owner_.DBFIndexDefs.Find(name)) {
    // A bag that already names a file keeps that name; only an empty one is filled in. Open()
    // calls this method twice, and the second call finds the bag that the first one added.
    if (bag->IndexFileName.empty()) bag->IndexFileName = file_name_;
    return *bag;
  }
  TNTXBag& bag = owner_.DBFIndexDefs.Add();
  bag.Name = name;
  bag.IndexFileName = file_name_;
  bag.AddedBy = this;
  return bag;
}

// Checks the header before its numbers are used to address pages. Open() runs it on a new file,
// RefreshIfChanged() after another writer's change.
void TNTXIndex::CheckHeader() {
  const ntx::NTX_HEADER& h = header_;
  const uint64_t size = stream_.Size();
  auto damaged = [this](const std::string& what) {
    if (!open_) stream_.Close();  // a file being opened is released; an open one stays
    throw Exception("TNTXIndex.Open: File " + Quoted(file_name_) + " is damaged: " + what);
  };
  if (h.key_size == 0 || h.key_size > ntx::kMaxKeySize) damaged("bad key size");
  // Each item holds a child page offset and a record number, 4 bytes each, in front of the key. A
  // key of 10 bytes thus makes an item of 18.
  if (h.item_size != h.key_size + 8) damaged("bad item size");
  // A page needs 2 bytes for the count and room for max_item + 1 offsets of 2 bytes and as many
  // items. With 1024-byte pages and items of 18 bytes, max_item may be 50 (100 + 4 + 918 = 1022)
  // but not 51. A maximum of at least two halves is needed as well.
  if (h.half_page == 0 || h.max_item < 2 * h.half_page ||
      2 * h.max_item + 4 + (h.max_item + 1) * h.item_size > static_cast<int>(ntx::kPageSize))
    damaged("bad page geometry");
  auto page_ok = [size](uint32_t off) {
    return off >= ntx::kHeaderSize && off % ntx::kPageSize == 0 &&
           static_cast<uint64_t>(off) + ntx::kPageSize <= size;
  };
  if (!page_ok(h.root)) damaged("root page outside the file");
  // Zero means that there is no free page, while the root has to exist.
  if (h.next_page != 0 && !page_ok(h.next_page)) damaged("free page outside the file");
}

bool TNTXIndex::Open() {
  if (open_) return true;
  {
    const TNTXBag& bag = DefineBag();
    if (bag.StorageType == pstOuterStream && !bag.OuterStream)
      throw Exception("TNTXBag.Open: StorageType = pstOuterStream but OuterStream = nil!");
    stream_.StreamType = bag.StorageType;
    stream_.OuterStream = bag.OuterStream;
  }
  stream_.FileName = file_name_;
  stream_.AccessMode = owner_.AccessMode;
  // Builds that were cut short leave their temporary files; the next writer removes them.
  if (stream_.StreamType == pstFile && owner_.AccessMode.Writable())
    DeleteStrayRewriteTemps(file_name_);
  if (!stream_.Open()) throw Exception("TNTXBag.Open: Open error " + Quoted(file_name_));
  if (stream_.ReadAt(0, header_.raw, ntx::kHeaderSize) != ntx::kHeaderSize) {
    stream_.Close();
    throw Exception("TNTXIndex.Open: File " + Quoted(file_name_) + " is not NTX file");
  }
  header_.Load();
  if (header_.sign != ntx::kSignature50x && header_.sign != ntx::kSignature52x) {
    stream_.Close();
    throw Exception("TNTXIndex.Open: File " + Quoted(file_name_) + " is not NTX file");
  }
  CheckHeader();
  TNTXBag& bag = DefineBag();
  bag.ReadOrder(header_.raw);
  // ReadOrder has just filled the bag from the header. An order that cannot be found under this
  // index's name ends the opening, with the stream released first.
  if (!bag.FindOrder(Name)) {
    stream_.Close();
    throw Exception("TNTXIndex.DefineBagAndOrder: FNTXOrder not defined!");
  }
  // The page cache takes its item count and item size from the header, so it is attached only
  // after CheckHeader has accepted them.
  pages_.Attach(&stream_, file_name_, header_.max_item, header_.item_size);
  pages_.SetFileEnd(stream_.Size());
  ApplyLimits();
  ApplyCollation();
  // From here on the settings in the file replace those assigned before opening. The parsers are
  // dropped below because the expressions may now be different.
  unique_ = header_.unique;
  desc_ = header_.descend;
  order_ = header_.order;
  SetKeyExpresion(header_.key_expr);
  SetForExpresion(header_.for_expr);
  key_expr_.reset();
  for_expr_.reset();
  compiled_ = false;
  cursor_recno_ = 0;
  // Set late on purpose: while it is false, CheckHeader closes the stream on damage.
  open_ = true;
  // If the table skips locks, the index starts out as if an update were running. RefreshIfChanged
  // then returns at once until Flush ends that state.
  updating_ = owner_.LocksSkipped();
  return true;
}

void TNTXIndex::Close() {
  if (!open_) return;
  // The first failure is kept and thrown again at the end, so that the cache, the stream and the
  // flags are released even when writing fails.
  std::exception_ptr failure;
  try {
    // The order matters: a build is finished first, then changed pages are written while the lock
    // is still held, and the lock goes last.
    if (collector_) EndCreateIndexProcess();
    if (updating_) Flush();
    if (locked_) FUnLock();
  } catch (...) {
    failure = std::current_exception();
  }
  pages_.Clear();
  stream_.Close();
  open_ = false;
  updating_ = false;
  key_expr_.reset();
  for_expr_.reset();
  compiled_ = false;
  // The file can be deleted only after the stream is closed. Other storage types have no file of
  // their own to remove.
  if (Temp && stream_.StreamType == pstFile) DeleteFileIfExists(file_name_);
  if (failure) std::rethrow_exception(failure);
}

void TNTXIndex::WriteHeader() {
  header_.unique = unique_;
  header_.descend = desc_;
  header_.order = order_;
  header_.Store();
  stream_.WriteAt(0, header_.raw, ntx::kHeaderSize);
}

void TNTXIndex::WriteVolatileHeader() {
  // Only the first kVolatileHeaderSize bytes are written, the same part that RefreshIfChanged
  // reads back. The rest of the header needs WriteHeader.
  header_.StoreVolatile();
  stream_.WriteAt(0, header_.raw, ntx::kVolatileHeaderSize);
}

void TNTXIndex::RefreshIfChanged() {
  // During an update or a build the newest state is in memory, and reading the file would throw it
  // away.
  if (updating_ || creating_) return;
  uint8_t raw[ntx::kVolatileHeaderSize];
  if (stream_.ReadAt(0, raw, sizeof raw) != sizeof raw) return;
  // An equal version means that no other writer has finished an update, so the cached pages still
  // hold. Otherwise all of them are dropped, because the version does not tell which pages
  // changed.
  if (ntx::GetU16(raw + ntx::kVersionAt) == header_.version) return;
  std::memcpy(header_.raw, raw, sizeof raw);
  header_.LoadVolatile();
  pages_.Clear();
  pages_.SetFileEnd(stream_.Size());
  // The new root and free page are checked against the size just read. As open_ is true, damage
  // throws here without closing the stream.
  CheckHeader();
}

void TNTXIndex::ApplyLimits() {
  int limit = 0;
  switch (LimitPages.LimitPagesType) {
    case lbtAuto: {
      // 3 buffers per level of a tree over the records (and some to come).
      const double levels = std::log(static_cast<double>(owner_.PhysicalRecordCount()) + 100000.0) /
                            std::log(static_cast<double>(header_.half_page) + 1.0);
      // For an empty table with half_page = 25, log(100000) / log(26) is about 3.53, which rounds
      // to 4 levels and 12 buffers. CheckHeader has refused half_page = 0, which would make the
      // divisor zero. The result is also stored in LimitPages, where it can be read.
      limit = 3 * static_cast<int>(std::nearbyint(levels));
      LimitPages.LimitBuffers = limit;
      break;
    }
    case lbtLimited:
      limit = std::max(LimitPages.LimitBuffers, 1);
      break;
    case lbtUnlimited:
      // Zero stands for no limit, which is why lbtLimited allows no value below 1.
      limit = 0;
      break;
  }
  pages_.SetLimits(limit, LimitPages.PagesPerBuffer);
}

// ---- updates and locks ---------------------------------------------------------------

uint64_t TNTXIndex::LockOffset(bool& skip) const {
  // The caller must look at skip and not at the offset, since 0 is a real lock position for
  // lpClipperForFoxLob but a mere filler for lpNone. FLock and FUnLock both ask here, so they
  // address the same byte as long as the protocol stays the same.
  skip = owner_.LocksSkipped();
  switch (owner_.LockProtocol()) {
    case lpNone:
      skip = true;
      return 0;
    case lpDB4Lock:
      return 0xEFFFFFFFu;
    case lpClipperLock:
      return 1000000000u;
    case lpFoxLock:
      return 0x7FFFFFFEu;
    case lpClipperForFoxLob:
      return 0;
  }
  return 0;
}

bool TNTXIndex::FLock() {
  bool skip;
  const uint64_t at = LockOffset(skip);
  // True means that the caller may go on, not that a lock is held; locked_ tells that.
  if (skip || locked_) return true;
  // At least one attempt is made even if WaitBusyRes is 0. Each failure sleeps a millisecond, so a
  // value of 500 waits for half a second or more.
  for (int attempt = 0; attempt < std::max(owner_.WaitBusyRes, 1); ++attempt) {
    if (stream_.Lock(at, 1)) {
      locked_ = true;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

bool TNTXIndex::FUnLock() {
  bool skip;
  const uint64_t at = LockOffset(skip);
  if (skip || !locked_) return true;
  // Cleared before the call, so an unlock that fails is reported once and not tried again by
  // Close().
  locked_ = false;
  return stream_.Unlock(at, 1);
}

void TNTXIndex::StartUpdate(bool unlock_after) {
  if (updating_) return;
  const bool had_lock = locked_;
  if (!had_lock && !FLock()) throw Exception("TNTXIndex.StartUpdate: Can not lock index file.");
  // The file end is read under the lock even if the version turns out unchanged, because
  // RefreshIfChanged sets it only after a change.
  pages_.SetFileEnd(stream_.Size());
  RefreshIfChanged();
  // This must follow RefreshIfChanged, which does nothing once updating_ is set; the update would
  // then start from stale pages.
  updating_ = true;
  // Only a lock taken by this call is given back; one that the caller already held stays.
  if (unlock_after && !had_lock) FUnLock();
}

void TNTXIndex::WriteChanges() {
  if (!open_) return;
  // Unlike Flush, this neither raises the version nor ends the update.
  pages_.WriteChanged();
  WriteVolatileHeader();
}

void TNTXIndex::Flush() {
  if (!updating_ || !open_) return;
  // Pages go out before the version is raised. A reader that sees the new version drops its cache
  // and must then find the new pages in the file.
  pages_.WriteChanged();
  if (!creating_ && changed_) {
    // Readers only test the version for being different, so starting again at 0 does no harm to
    // the comparison.
    header_.version =
        header_.version >= ntx::kVersionWrapAfter ? 0 : static_cast<uint16_t>(header_.version + 1);
    WriteVolatileHeader();
  }
  changed_ = false;
  updating_ = false;
}

// ---- searching -----------------------------------------------------------------------

void TNTXIndex::CheckDepth(size_t depth, uint32_t page) const {
  // A child offset that leads back to an upper page would otherwise keep the descent going and the
  // path growing without end.
  if (depth >= static_cast<size_t>(kMaxDepth)) pages_.Damaged(page, "tree too deep (a cycle?)");
}

bool TNTXIndex::Before(const ntx::NtxPage& page, int i, const TTarget& t) const {
  // A target of length 0 equals every key, so the record number and the after flag alone decide.
  // FirstRecord and LastRecord use this to reach the two ends.
  const int c = t.len ? CompareKeys(t.key, page.Key(i), t.len) : 0;
  if (c > 0) return true;
  if (c < 0) return false;
  // With record number 0 the gap lies behind all equal keys if after is set, and in front of them
  // if not. For entries A#3 and A#7, the target A#7 stops in front of A#7 without after and behind
  // it with after.
  if (t.after) return t.recno == 0 || page.Recno(i) <= t.recno;
  return t.recno != 0 && page.Recno(i) < t.recno;
}

int TNTXIndex::Position(const ntx::NtxPage& page, const TTarget& t) const {
  // Halving works because the items before the target form an unbroken run at the start of the
  // page. The result runs from 0 to Count(), and Count() selects the last child.
  int lo = 0, hi = page.Count();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (Before(page, mid, t))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

TNTXIndex::TPath TNTXIndex::SeekGap(const TTarget& t) {
  TPath path;
  uint32_t off = header_.root;
  for (;;) {
    CheckDepth(path.size(), off);
    ntx::NtxPage page = PageOf(pages_.Get(off));
    const int p = Position(page, t);
    path.push_back({off, p});
    // The descent goes on to a leaf even if an item on this page has an equal key, because the
    // child in front of that item may hold earlier equal ones. NextFromGap climbs back to the item
    // if it does not.
    const uint32_t child = page.Child(p);
    if (child == 0) return path;
    off = child;
  }
}

bool TNTXIndex::NextFromGap(TPath& path) {
  while (!path.empty()) {
    ntx::NtxPage page = PageOf(pages_.Get(path.back().page));
    // A position in an upper page names both the child that was entered and the item that follows
    // that child. Once the lower page is used up, popping it is enough to reach the next entry. An
    // empty path means the end of the index.
    if (path.back().pos < page.Count()) return true;
    path.pop_back();
  }
  return false;
}

bool TNTXIndex::PriorFromGap(TPath& path) {
  while (!path.empty()) {
    // The entry before a gap is the item one to the left. At position 0 it has to be sought in the
    // page above, where the same rule holds.
    if (path.back().pos > 0) {
      --path.back().pos;
      return true;
    }
    path.pop_back();
  }
  return false;
}

void TNTXIndex::DescendLeftmost(TPath& path) {
  for (;;) {
    ntx::NtxPage page = PageOf(pages_.Get(path.back().page));
    const uint32_t child = page.Child(path.back().pos);
    if (child == 0) return;
    CheckDepth(path.size(), child);
    path.push_back({child, 0});
  }
}

void TNTXIndex::DescendRightmost(TPath& path) {
  for (;;) {
    ntx::NtxPage page = PageOf(pages_.Get(path.back().page));
    const uint32_t child = page.Child(path.back().pos);
    if (child == 0) return;
    CheckDepth(path.size(), child);
    ntx::NtxPage below = PageOf(pages_.Get(child));
    // The position is the gap behind the last item, not an entry. The last child is entered from
    // there, and PriorFromGap then steps back onto an item.
    path.push_back({child, below.Count()});
  }
}

bool TNTXIndex::StepNext(TPath& path) {
  // The entries between item i and item i + 1 stand under child i + 1, so the position moves first
  // and the descent follows. In a leaf there is no child and the move alone does it.
  ++path.back().pos;
  DescendLeftmost(path);
  return NextFromGap(path);
}

bool TNTXIndex::StepPrior(TPath& path) {
  // The child at an item's own position holds the entries just before it, so nothing is subtracted
  // before the descent.
  DescendRightmost(path);
  return PriorFromGap(path);
}

// The path must stand on an entry, not on the gap behind the last item. The key is copied, so the
// result does not depend on the page staying in the cache.
TNTXIndex::TItemCopy TNTXIndex::EntryAt(const TPath& path) {
  ntx::NtxPage page = PageOf(pages_.Get(path.back().page));
  const int i = path.back().pos;
  TItemCopy e;
  e.child = page.Child(i);
  e.recno = page.Recno(i);
  e.key.assign(reinterpret_cast<const char*>(page.Key(i)), header_.key_size);
  return e;
}

bool TNTXIndex::InRange(const std::string& key) const {
  const TNTXRange& r = NTXRange;
  // An empty high key leaves nothing in range, while an empty low key just means no lower bound.
  if (r.HiKey.empty()) return false;
  const size_t ks = header_.key_size;
  auto cmp = [this](const std::string& a, const std::string& b, size_t len) {
    return CompareAnsi(reinterpret_cast<const uint8_t*>(a.data()),
                       reinterpret_cast<const uint8_t*>(b.data()), len);
  };
  // Only as many bytes as the bound has are compared, so a high key "AB" still admits "ABC".
  // CompareAnsi follows desc_, which makes low and high mean first and last in index order.
  const size_t hl = std::min({r.HiKey.size(), ks, key.size()});
  if (cmp(key, r.HiKey, hl) > 0) return false;
  if (!r.LoKey.empty()) {
    const size_t ll = std::min({r.LoKey.size(), ks, key.size()});
    if (cmp(key, r.LoKey, ll) < 0) return false;
  }
  return true;
}

bool TNTXIndex::Accepts(uint32_t recno) {
  std::vector<uint8_t> rec(static_cast<size_t>(owner_.RecordLength()));
  if (!owner_.ReadRecord(recno, rec.data())) return false;
  return owner_.RecordVisible(rec.data(), recno);
}

uint32_t TNTXIndex::AcceptFrom(TPath path, const TTarget& t, bool exact) {
  if (!NextFromGap(path)) return 0;
  // A sound index holds at most one entry per record; a damaged one that leads to the
  // same pages again is not walked for ever.
  for (uint64_t steps = static_cast<uint64_t>(owner_.PhysicalRecordCount()) + 1; steps > 0;
       --steps) {
    const TItemCopy e = EntryAt(path);
    const std::string ansi = AnsiForm(e.key);
    if (exact) {
      // The path starts at the first entry not before the target, so the first key that differs
      // proves that no further match follows.
      if (CompareKeys(t.key, reinterpret_cast<const uint8_t*>(e.key.data()), t.len) != 0) return 0;
      if (t.recno != 0 && e.recno != t.recno) return 0;
    }
    // The first entry outside the range ends the search, on whichever side it lies. A record that
    // is merely not visible is passed over below.
    if (NTXRange.Active && !InRange(ansi)) return 0;
    if (Accepts(e.recno)) {
      cursor_key_ = ansi;
      cursor_recno_ = e.recno;
      return e.recno;
    }
    if (!StepNext(path)) return 0;
  }
  return 0;
}

uint32_t TNTXIndex::FindKey(const std::string& key, bool partial, uint32_t recno, bool soft) {
  if (!open_) return 0;
  const size_t ks = header_.key_size;
  // An exact search needs a key of full length; a shorter one is accepted only with partial or
  // soft. A longer key is cut to the key size in the target.
  if (!partial && !soft && key.size() < ks) return 0;
  RefreshIfChanged();
  const TTarget t{reinterpret_cast<const uint8_t*>(key.data()), std::min(key.size(), ks), recno,
                  false};
  // With soft the match is not checked, and the first acceptable entry at or behind the key is
  // returned.
  const uint32_t r = AcceptFrom(SeekGap(t), t, !soft);
  return r;
}

bool TNTXIndex::Seek(const std::string& key, bool soft) {
  return SeekFirst(key, soft, false);
}

bool TNTXIndex::SeekFirst(const std::string& key, bool soft, bool partial) {
  const uint32_t r = FindKey(key, partial, 0, soft);
  if (r == 0) return false;
  owner_.GotoBookmark(TDbfTable::RecNoBookmark(r));
  return true;
}

uint32_t TNTXIndex::SeekFirstRecord(const std::string& key, bool soft, bool partial) {
  return FindKey(key, partial, 0, soft);
}

int TNTXIndex::SuiteFieldList(const std::string& fields, int& count) {
  count = 0;
  if (Temp || !open_) return 0;
  if (!compiled_) CompileExpressions();
  if (!key_expr_) return 0;
  count =
      KeyExpr().SuiteFieldList(fields, static_cast<int>(TDataSet::SplitFieldList(fields).size()));
  return count;
}

std::string TNTXIndex::KeyFromValues(const std::string& fields, const std::vector<TValue>& values,
                                     bool partial) {
  // Fields of the expression that are not given take two different stand-ins; the part
  // of the key the two evaluations share is what the given values decide.
  std::vector<std::string> names = TDataSet::SplitFieldList(fields);
  // Names without a value are cut off here and come back in the loop below as missing fields, if
  // the expression uses them.
  names.resize(std::min(names.size(), values.size()));
  std::vector<TValue> a(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(names.size()));
  std::vector<TValue> b = a;
  bool missing = false;
  for (const std::string& used : KeyExpr().GetFieldList()) {
    bool given = false;
    // Field names are matched without regard to case, so a field given in another spelling is not
    // added a second time.
    for (const auto& n : names) given = given || Upper(n) == Upper(used);
    if (given) continue;
    missing = true;
    const TField* f = owner_.FindField(used);
    names.push_back(used);
    a.push_back(TValue::Null());
    // String fields are null in both lists, so only the last argument of EvaluteKey, a blank
    // against '\x01', can tell the two evaluations apart.
    if (f && IsStringType(f->DataType()))
      b.push_back(TValue::Null());
    else if (f && f->DataType() == TFieldType::ftBoolean)
      b.push_back(TValue::FromBoolean(true));
    else if (f && (f->DataType() == TFieldType::ftDate || f->DataType() == TFieldType::ftDateTime))
      b.push_back(TValue::FromDate(36526));
    else
      b.push_back(TValue::FromInteger(1));
  }
  std::string joined;
  for (const auto& n : names) joined += (joined.empty() ? "" : ";") + n;
  std::vector<uint8_t> blank(static_cast<size_t>(owner_.RecordLength()), ' ');
  TNtxTable::TKeyScope scope(owner_);
  // The expression is evaluated over a blank record, so the result does not hang on the record the
  // table stands on.
  scope.Load(blank.data(), 0);
  std::string ka = key_expr_->EvaluteKey(joined, a, ' ');
  ka.resize(header_.key_size, ' ');
  if (!partial && !missing) return ka;
  std::string kb = key_expr_->EvaluteKey(joined, b, '\x01');
  // Both keys get the same length, so the comparison below cannot run past the end of the second
  // one.
  kb.resize(header_.key_size, ' ');
  size_t common = 0;
  while (common < ka.size() && ka[common] == kb[common]) ++common;
  return ka.substr(0, common);
}

uint32_t TNTXIndex::FindKeyFields(const std::string& fields, const std::vector<TValue>& values,
                                  bool partial, bool soft) {
  if (!open_ || Temp) return 0;
  if (!compiled_) CompileExpressions();
  if (!key_expr_) return 0;
  const size_t used = KeyExpr().GetFieldList().size();
  // Fewer values than fields in the expression make the search partial by themselves: with three
  // fields and two values, the key may come out short, and FindKey would refuse it as an exact
  // one.
  const bool part = partial || values.size() < used;
  const std::string key = KeyFromValues(fields, values, part);
  return FindKey(key, part, 0, soft);
}

bool TNTXIndex::SeekFields(const std::string& fields, const std::vector<TValue>& values,
                           bool partial, bool soft) {
  const uint32_t r = FindKeyFields(fields, values, partial, soft);
  if (r == 0) return false;
  owner_.GotoBookmark(TDbfTable::RecNoBookmark(r));
  return true;
}

void TNTXIndex::SetRangeFields(const std::string& fields, const std::vector<TValue>& lo,
                               const std::vector<TValue>& hi) {
  NTXRange.LoKey = KeyFromValues(fields, lo, true);
  NTXRange.HiKey = KeyFromValues(fields, hi, true);
  // The range is complete before First() is called, because FirstRecord starts its search at the
  // low key.
  NTXRange.Active = true;
  owner_.ActivateIndex(this, true);
  owner_.First();
}

// ---- the dataset's order -------------------------------------------------------------

uint32_t TNTXIndex::TakeEntry(const TPath& path, const std::string* after, uint32_t after_recno,
                              bool forward) {
  const TItemCopy e = EntryAt(path);
  std::string ansi = AnsiForm(e.key);
  if (after) {
    // Each step must move on in index order; a damaged tree that leads back is refused
    // rather than walked round for ever.
    const size_t len = std::min(after->size(), ansi.size());
    // The comparison follows the index's direction, descending included: a negative result means
    // that the key just left stands before this entry.
    const int c = CompareKeys(reinterpret_cast<const uint8_t*>(after->data()),
                              reinterpret_cast<const uint8_t*>(e.key.data()), len);
    // Among equal keys any record order is sound (files of other programs); the same entry
    // again is not.
    const bool moved = forward ? (c < 0 || (c == 0 && e.recno != after_recno))
                               : (c > 0 || (c == 0 && e.recno != after_recno));
    if (!moved) pages_.Damaged(path.back().page, "entries out of order");
  }
  // Outside the range neither the cursor nor the remembered path is changed.
  if (NTXRange.Active && !InRange(ansi)) return 0;
  cursor_key_ = std::move(ansi);
  cursor_recno_ = e.recno;
  step_path_ = path;
  // The path is kept together with the cache's generation, and ResumeStep uses it again only while
  // that number is the same.
  step_generation_ = pages_.Generation();
  step_valid_ = true;
  return e.recno;
}

uint32_t TNTXIndex::FirstRecord() {
  if (!open_) return 0;
  RefreshIfChanged();
  // An empty target without after leads to the gap in front of the first entry. With an active
  // range the low key takes its place.
  TTarget t{nullptr, 0, 0, false};
  if (NTXRange.Active && !NTXRange.LoKey.empty())
    t = {reinterpret_cast<const uint8_t*>(NTXRange.LoKey.data()),
         std::min<size_t>(NTXRange.LoKey.size(), header_.key_size), 0, false};
  TPath path = SeekGap(t);
  const uint32_t r = NextFromGap(path) ? TakeEntry(path, nullptr, 0, true) : 0;
  return r;
}

uint32_t TNTXIndex::LastRecord() {
  if (!open_) return 0;
  RefreshIfChanged();
  // An empty target with after leads behind the last entry. With a high key "AB" and the keys AA,
  // AB1, AB9 and AC, the gap is behind AB9, and one step back gives AB9.
  TTarget t{nullptr, 0, 0, true};
  if (NTXRange.Active && !NTXRange.HiKey.empty())
    t = {reinterpret_cast<const uint8_t*>(NTXRange.HiKey.data()),
         std::min<size_t>(NTXRange.HiKey.size(), header_.key_size), 0, true};
  TPath path = SeekGap(t);
  const uint32_t r = PriorFromGap(path) ? TakeEntry(path, nullptr, 0, false) : 0;
  return r;
}

bool TNTXIndex::LocateEntry(const std::string& key, uint32_t recno, TPath& path) {
  const TTarget t{reinterpret_cast<const uint8_t*>(key.data()),
                  std::min<size_t>(key.size(), header_.key_size), recno, false};
  path = SeekGap(t);
  // The check runs on a copy, since path has to keep the gap if the entry is not found.
  TPath probe = path;
  if (NextFromGap(probe)) {
    const TItemCopy e = EntryAt(probe);
    if (e.recno == recno &&
        CompareKeys(t.key, reinterpret_cast<const uint8_t*>(e.key.data()), t.len) == 0) {
      path = std::move(probe);
      return true;
    }
  }
  TPath found;
  std::string padded = key;
  padded.resize(header_.key_size, ' ');
  // The search above relies on equal keys standing in record order. If they do not, the entry can
  // be missed there, so it is looked for among all equal keys before it counts as absent.
  if (FindAmongEqual(padded, recno, found)) {
    path = std::move(found);
    return true;
  }
  return false;  // `path` is the gap where the entry would stand
}

bool TNTXIndex::ResumeStep(const std::string& key, uint32_t recno, TPath& path) {
  if (!step_valid_ || step_generation_ != pages_.Generation() || step_path_.empty()) return false;
  const TItemCopy e = EntryAt(step_path_);
  const size_t len = std::min<size_t>(key.size(), header_.key_size);
  // Only a key of full length identifies the entry; a shorter one would also match its neighbours,
  // so it goes through LocateEntry.
  if (e.recno != recno || len != header_.key_size ||
      CompareKeys(reinterpret_cast<const uint8_t*>(key.data()),
                  reinterpret_cast<const uint8_t*>(e.key.data()), len) != 0)
    return false;
  path = step_path_;
  return true;
}

uint32_t TNTXIndex::Step(const std::string& key, uint32_t recno, bool forward) {
  if (!open_) return 0;
  RefreshIfChanged();
  TPath path;
  const bool located = ResumeStep(key, recno, path) || LocateEntry(key, recno, path);
  // The remembered path is spent here. TakeEntry stores a new one if the step succeeds, so a step
  // that runs off the end leaves none behind.
  step_valid_ = false;
  bool ok;
  if (forward)
    ok = located ? StepNext(path) : NextFromGap(path);
  else
    ok = located ? StepPrior(path) : PriorFromGap(path);
  return ok ? TakeEntry(path, &key, recno, forward) : 0;
}

uint32_t TNTXIndex::NextRecord(const std::string& key, uint32_t recno) {
  return Step(key, recno, true);
}

uint32_t TNTXIndex::PriorRecord(const std::string& key, uint32_t recno) {
  return Step(key, recno, false);
}

bool TNTXIndex::HasEntry(const std::string& key, uint32_t recno) {
  if (!open_) return false;
  RefreshIfChanged();
  TPath path;
  // Neither the range nor the record's visibility is asked, so an entry of a hidden record is
  // found too.
  const bool found = LocateEntry(key, recno, path);
  return found;
}
