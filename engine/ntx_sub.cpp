// TNTXIndex: visiting a key interval (SubIndex), copying it into a new file (SubNtx),
// and the cursor operations of programs that drive an index themselves.
#include <filesystem>

#include "engine/ntx_build.h"
#include "engine/ntx_check.h"
#include "engine/ntx_index.h"
#include "engine/ntx_table.h"
#include "platform/codepage.h"
#include "platform/exception.h"

// Visits or copies the entries of a key interval and moves the index cursor for programs that
// drive an index directly. WalkInterval gathers the matching entries in memory and then hands them
// to a visitor, which SubIndex passes to its event and SubNtx feeds to a collector for a new file.
// The SetToRecord overloads place the cursor, cursor_key_ with cursor_recno_, from which Next and
// Prior step. While the index is active, First, Next, Prior and Last leave the move to the
// dataset.
template <class Visit>
void TNTXIndex::WalkInterval(const std::string& lo, const std::string& hi, Visit visit) {
  if (!open_) return;
  RefreshIfChanged();
  const size_t ks = header_.key_size;
  // The gap lies before the entries equal to lo, so they are included. An empty lo has length 0
  // and starts at the first entry.
  const TTarget t{reinterpret_cast<const uint8_t*>(lo.data()), std::min(lo.size(), ks), 0, false};
  // The entries are copied out first: a handler may use the dataset (and so the cache).
  std::vector<TItemCopy> entries;
  TPath path = SeekGap(t);
  bool more = NextFromGap(path);
  // With 100 records, 101 entries pass and the next one raises the error, so a damaged tree cannot
  // keep the walk going forever.
  for (uint64_t budget = static_cast<uint64_t>(owner_.PhysicalRecordCount()) + 1; more;
       more = StepNext(path)) {
    if (budget-- == 0) pages_.Damaged(path.back().page, "more entries than records");
    TItemCopy e = EntryAt(path);
    e.key = AnsiForm(e.key);
    // Only the length of hi counts: "AB" still admits "ABC". The comparison follows index order,
    // so in a descending index lo is the higher key.
    if (!hi.empty() &&
        CompareAnsi(reinterpret_cast<const uint8_t*>(e.key.data()),
                    reinterpret_cast<const uint8_t*>(hi.data()), std::min(hi.size(), ks)) > 0)
      break;
    entries.push_back(std::move(e));
  }
  for (TItemCopy& e : entries)
    if (!visit(e.key, e.recno)) break;
}

void TNTXIndex::SubIndex(const std::string& lo, const std::string& hi) {
  WalkInterval(lo, hi, [this](std::string& key, uint32_t recno) {
    int exit_code = 0;
    if (OnSubIndex) OnSubIndex(*this, key, recno, exit_code);
    return exit_code == 0;
  });
}

void TNTXIndex::SubNtx(const std::string& file_name, const std::string& lo, const std::string& hi) {
  if (!open_) return;
  std::unique_ptr<TNtxKeyCollector> collector = MakeCollector(sort_bytes_);
  const size_t ks = header_.key_size;
  WalkInterval(lo, hi, [&](std::string& key, uint32_t recno) {
    bool accept = true;
    if (OnSubNtx) OnSubNtx(*this, key, recno, accept);
    if (accept) {
      // The handler may have changed the key's length; it is padded with spaces or cut to the key
      // size. It may also have changed its place in the order, which is why entries go through the
      // collector.
      key.resize(ks, ' ');
      collector->Add(reinterpret_cast<const uint8_t*>(key.data()), recno);
    }
    return true;
  });
  TProxyStream out;
  out.FileName = file_name;
  out.AccessMode = owner_.AccessMode;
  out.StreamType = pstFile;
  try {
    // Created only after the walk, so an error raised there or in the handler leaves the target
    // file untouched.
    out.CreateProxyStream();
  } catch (const Exception&) {
    throw Exception("TNTXIndex.SubNtx: Create error \"" + file_name + "\"");
  }
  // The key definition carries over, while version, root and next_page describe the source file's
  // own state and are reset.
  ntx::NTX_HEADER h = header_;
  h.version = 1;
  h.root = ntx::kHeaderSize;
  h.next_page = 0;
  h.unique = unique_;
  h.descend = desc_;
  h.order.clear();
  collector->Finish();
  std::function<void(uint8_t*)> stored;
  // Collected keys are in ANSI form; this turns them into the OEM form the source index also
  // stores.
  if (KeyTranslate && owner_.OEM())
    stored = [this, ks](uint8_t* key) { AnsiToOem(owner_.CodePages, key, ks); };
  const uint64_t end = WriteNtxTree(out, h, *collector, stored);
  out.SetSize(end);
  h.Store();
  out.WriteAt(0, h.raw, ntx::kHeaderSize);
  out.Close();
}

bool TNTXIndex::VerifyIndex() {
  // A closed index counts as failed, and an empty result from the check means no fault was found.
  return open_ && NtxCheckIndex(owner_, *this).empty();
}

bool TNTXIndex::LastKey(std::string& key, uint32_t& recno) {
  if (!open_) return false;
  RefreshIfChanged();
  // A zero-length key equals every entry, so the gap after them is the end of the index and one
  // step back gives the last entry.
  TPath path = SeekGap(TTarget{nullptr, 0, 0, true});
  if (!PriorFromGap(path)) return false;
  const TItemCopy e = EntryAt(path);
  key = AnsiForm(e.key);
  recno = e.recno;
  return true;
}

void TNTXIndex::SetToRecord() {
  if (owner_.Active() && !owner_.IsEmpty()) SetToRecord(owner_.BufferRecNo());
}

void TNTXIndex::SetToRecord(uint32_t recno) {
  if (!open_) return;
  std::vector<uint8_t> rec(static_cast<size_t>(owner_.RecordLength()));
  // The record is read into a buffer of its own; if that fails, the cursor stays where it was.
  if (!owner_.ReadRecord(recno, rec.data())) return;
  SetToRecord(EvaluteKeyExpr(rec.data(), recno), recno);
}

void TNTXIndex::SetToRecord(const std::string& key, uint32_t recno) {
  cursor_key_ = key;
  cursor_recno_ = recno;
  if (!open_ || !(unique_ || IsForIndex())) return;
  // The record may have no entry of its own: the cursor goes to where its key stands.
  RefreshIfChanged();
  const TTarget t{reinterpret_cast<const uint8_t*>(key.data()),
                  std::min<size_t>(key.size(), header_.key_size), 0, false};
  TPath path = SeekGap(t);
  if (!NextFromGap(path)) return;
  const TItemCopy e = EntryAt(path);
  // In a unique index holding "ABC" for record 3, setting "ABC" with record 7 keeps 7. If "ABC" is
  // absent and "ABD" of record 9 follows, the cursor becomes that entry; with nothing following,
  // it keeps the values passed in.
  if (CompareKeys(t.key, reinterpret_cast<const uint8_t*>(e.key.data()), t.len) != 0) {
    cursor_key_ = AnsiForm(e.key);
    cursor_recno_ = e.recno;
  }
}

void TNTXIndex::First() {
  if (active_) return owner_.First();
  // Record number 0 means no entry was found, and the dataset then stays where it is.
  if (const uint32_t r = FirstRecord()) owner_.GotoBookmark(TDbfTable::RecNoBookmark(r));
}

void TNTXIndex::Last() {
  if (active_) return owner_.Last();
  if (const uint32_t r = LastRecord()) owner_.GotoBookmark(TDbfTable::RecNoBookmark(r));
}

void TNTXIndex::Next() {
  if (active_) return owner_.Next();
  // A cursor not yet placed has no entry to step from, so the walk begins at the first one.
  if (cursor_recno_ == 0) return First();
  // Copied because the step moves the cursor, which would change a key passed by reference to
  // cursor_key_.
  const std::string key = cursor_key_;
  if (const uint32_t r = NextRecord(key, cursor_recno_))
    owner_.GotoBookmark(TDbfTable::RecNoBookmark(r));
}

void TNTXIndex::Prior() {
  if (active_) return owner_.Prior();
  if (cursor_recno_ == 0) return Last();
  const std::string key = cursor_key_;
  if (const uint32_t r = PriorRecord(key, cursor_recno_))
    owner_.GotoBookmark(TDbfTable::RecNoBookmark(r));
}
