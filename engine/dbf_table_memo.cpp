// TDbfTable: the memo file of a table and the values of its memo fields.
#include <cstring>

#include "engine/dbf_record_buffer.h"
#include "engine/dbf_table.h"
#include "platform/exception.h"
#include "platform/files.h"

namespace {

// Kinds 6 and 7 use .fpt. OpenMemoFile filters the kind before it asks, so the .dbt branch serves
// 2, 3 and 5.
const char* MemoExtension(int kind) {
  return kind == 6 || kind == 7 ? ".fpt" : ".dbt";
}

}  // namespace

// Tells text memos, which go through the code page conversion and come back as strings, from
// binary ones, whose bytes are left alone. Reading, writing and SaveToDBT ask the same question
// here, so a value is converted the same number of times in both directions.
bool TDbfTable::IsTextMemo(const TDBFFieldDef& def) const {
  if (def.field_type == 'M') return !(dbf_version_ == xVisualFoxPro && def.BinaryColumn());
  if (def.field_type == 'E') {
    // The top bit is masked off before the comparison, so 0x80 | dbftClob counts as dbftClob.
    const uint8_t t = def.extend_type & 0x7F;
    return t == dbftClob || t == dbftFmtMemo || t == dbftClob_NB || t == dbftFmtMemo_NB;
  }
  return false;
}

// Leaves lob_ null when the table has no usable memo file, so callers test for it before they read
// or write. Reopening drops the previous handler and its pending frees first.
void TDbfTable::OpenMemoFile() {
  CloseMemoFile();
  int kind = memo_kind_;
  // Some writers leave the memo flag of a Visual FoxPro table unset although it has memo
  // fields; its memo file is still used when it is there.
  if (kind == 0 && dbf_version_ == xVisualFoxPro) {
    for (const auto& def : DBFFieldDefs)
      if (IsMemoPointerField(def, dbf_version_)) kind = 7;
  }
  if (kind != 2 && kind != 3 && kind != 5 && kind != 6 && kind != 7) return;
  // Memo kind 3 from 0x7B and 0x8E opens no memo file.
  if (kind == 3 && header_.Version() != 0x8B) return;
  std::string path;
  // For a table on disk the companion file is searched for and may be absent. For other storage
  // the path is merely composed, and Open decides.
  if (StorageType == pstFile) {
    auto found = FindCompanionFile(DBFFileName, MemoExtension(kind));
    if (!found) return;
    path = *found;
  } else {
    path = CompanionPath(DBFFileName, MemoExtension(kind));
  }
  auto lob = std::make_unique<TLobHandler>();
  if (!lob->Open(path, kind, AccessMode, StorageType)) return;
  // Stored after a successful open, so the guessed kind 7 does not stick to a table whose memo
  // file is missing.
  memo_kind_ = kind;
  if (kind == 2) lob_block_size_ = 512;
  lob_ = std::move(lob);
}

// Pending frees are dropped, not carried out: their block numbers mean nothing in the next memo
// file. Call ApplyPendingFrees first if the space is to be returned.
void TDbfTable::CloseMemoFile() {
  if (lob_) lob_->Close();
  lob_.reset();
  pending_frees_.clear();
}

// Needs an open lob_. The byte offset of the block is the cipher context, so encrypted bytes are
// readable only at the block they were encrypted for; copying them to another block would garble
// them.
std::string TDbfTable::ReadMemoBytes(uint32_t block) const {
  std::string bytes = lob_->Read(block);
  if (Crypt.Active() && !bytes.empty())
    const_cast<TDBFCrypt&>(Crypt).Decrypt(static_cast<uint32_t>(lob_->BlockOffset(block)),
                                          reinterpret_cast<uint8_t*>(bytes.data()),
                                          static_cast<int>(bytes.size()));
  return bytes;
}

// Returns false, with value untouched, when there is no memo file or the pointer is 0. The one
// exception is a 'W' field with pointer 0, which yields an empty blob even without a memo file.
bool TDbfTable::GetMemoValue(const TDBFFieldDef& def, const uint8_t* record, TValue& value) const {
  uint32_t block = 0;
  const bool pointer_read = ReadMemoPointer(def, record, block);
  // A blob is NULL only through its null flag: without a block it is empty.
  if (pointer_read && block == 0 && def.field_type == 'W') {
    value = TValue::FromBlob(std::string());
    return true;
  }
  if (!GetLobHandler()) return false;
  if (!pointer_read)
    throw EUnreadableValue("TDbfTable: Lob stream read block error! The memo pointer \"" +
                           std::string(reinterpret_cast<const char*>(record) + def.Offset,
                                       static_cast<size_t>(def.Width)) +
                           "\" is not a block number");
  if (block == 0) return false;
  std::string bytes = ReadMemoBytes(block);
  if (IsTextMemo(def)) {
    // Runs after decryption, because the cipher was applied to the OEM bytes.
    if (oem_) OemToAnsi(CodePages, bytes);
    value = TValue::FromString(std::move(bytes));
  } else {
    value = TValue::FromBlob(std::move(bytes));
  }
  return true;
}

// Stores the bytes and repoints the record buffer; writing the record itself is left to the
// caller. With in_place the old block is reused if there is one, otherwise new space is appended.
// A replaced block is queued in pending_frees_, since the record on disk may still point to it.
void TDbfTable::WriteMemoValueRaw(const TDBFFieldDef& def, uint8_t* record, std::string bytes,
                                  bool in_place) {
  if (!GetLobHandler()) return;  // no memo file: the pointer stays as it was
  if (!LockLobHeader()) return;
  try {
    const uint32_t old = GetMemoPointer(def, record, dbf_version_);
    if (bytes.empty()) {
      // An empty value takes no block: pointer 0 stands for it, and the null bit is cleared so
      // that it does not count as NULL.
      SetMemoPointer(def, record, dbf_version_, 0);
      if (dbf_version_ == xVisualFoxPro && def.CanStoreNull())
        SetNullBit(def, record, Codec(), false);
      if (old) pending_frees_.push_back(old);
    } else {
      // Converted before the size is used, so that space and cipher both work on the bytes as
      // stored.
      if (IsTextMemo(def) && oem_) AnsiToOem(CodePages, bytes);
      uint32_t block = in_place ? old : 0;
      if (block != 0 || Crypt.Active()) {
        // With a cipher, space is taken first: the value's offset is its cipher context.
        if (block == 0) block = lob_->Append(std::string(bytes.size(), '\0'), IsTextMemo(def));
        if (Crypt.Active())
          Crypt.Encrypt(static_cast<uint32_t>(lob_->BlockOffset(block)),
                        reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
        lob_->WriteInPlace(block, bytes, IsTextMemo(def));
      } else {
        block = lob_->Append(bytes, IsTextMemo(def));
      }
      // The pointer changes after the data is written, so a failed write leaves the record on its
      // old block.
      SetMemoPointer(def, record, dbf_version_, block);
      if (dbf_version_ == xVisualFoxPro && def.CanStoreNull())
        SetNullBit(def, record, Codec(), false);
      // An in-place write has old equal to block; queuing it would free the value just written.
      if (old && old != block) pending_frees_.push_back(old);
    }
  } catch (const Exception&) {
    UnlockLobHeader();
    RaiseWriteError();
  }
  UnlockLobHeader();
}

// A non-null value goes to a new block even when one exists, which keeps the old text in the file
// until ApplyPendingFrees runs.
void TDbfTable::SetMemoValue(const TDBFFieldDef& def, uint8_t* record, const TValue& value) {
  if (value.IsNull()) {
    // Read before ClearField, which works on the same record bytes.
    const uint32_t old = GetMemoPointer(def, record, dbf_version_);
    ClearField(def, record, Codec());
    if (dbf_version_ != xVisualFoxPro) SetMemoPointer(def, record, dbf_version_, 0);
    if (old) pending_frees_.push_back(old);
    return;
  }
  WriteMemoValueRaw(def, record, value.AsString(), false);
}

void TDbfTable::ApplyPendingFrees() {
  // Runs freed by an edit are returned only once the record no longer points to them.
  if (lob_ && lob_->IsOpen() && !pending_frees_.empty() && LockLobHeader()) {
    for (uint32_t block : pending_frees_) lob_->Free(block);
    UnlockLobHeader();
  }
  // Emptied even if the lock was not obtained; those blocks then stay allocated.
  pending_frees_.clear();
}

std::unique_ptr<TDBTStream> TDbfTable::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  const auto* def = static_cast<const TDBFFieldDef*>(field.Tag);
  if (!def || !IsMemoPointerField(*def, dbf_version_))
    throw Exception("TDbfTable: Lob stream create error!");
  auto stream = std::make_unique<TDBTStream>(*this, field);
  if (mode == TBlobStreamMode::bmWrite) {
    // A write stream starts empty and already changed, so saving it without writing anything
    // stores an empty value.
    stream->Changed = true;
    return stream;
  }
  const TValue v = field.Value();
  if (!v.IsNull()) {
    const std::string& bytes = v.Bytes();
    stream->Data().assign(bytes.begin(), bytes.end());
  }
  stream->Changed = false;
  return stream;
}

// Goes through the field's SetValue, unlike SaveOnTheSamePlaceToDBT, which writes straight into
// the current record buffer.
void TDbfTable::SaveToDBT(TDBTStream& stream, TField& field) {
  const auto* def = static_cast<const TDBFFieldDef*>(field.Tag);
  if (!def || !IsMemoPointerField(*def, dbf_version_))
    throw Exception("TDbfTable: Lob stream save error!");
  field.SetValue(IsTextMemo(*def) ? TValue::FromString(stream.Text())
                                  : TValue::FromBlob(stream.Text()));
  stream.Changed = false;
}

void TDbfTable::SaveOnTheSamePlaceToDBT(TDBTStream& stream, TField& field) {
  const auto* def = static_cast<const TDBFFieldDef*>(field.Tag);
  if (!def || !IsMemoPointerField(*def, dbf_version_))
    throw Exception("TDbfTable: Lob stream save error!");
  if (State() != TDataSetState::dsEdit && State() != TDataSetState::dsInsert)
    throw EDatabaseError("Dataset not in edit or insert mode");
  const TRecordBuffer* cur = CurrentBuffer();
  auto& b = Buf(const_cast<TRecordBuffer&>(*cur));
  WriteMemoValueRaw(*def, b.data.data(), stream.Text(), true);
  stream.Changed = false;
  // The buffer was changed without SetValue, so the record has to be marked as modified here.
  SetModified(true);
}

// SaveToDBT clears Changed, so a second Save without new changes does nothing.
void TDBTStream::Save() {
  if (Changed) dataset_.SaveToDBT(*this, field_);
}
