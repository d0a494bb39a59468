// TNTXIndex: building a file from the table (CreateIndex, Reindex), emptying it
// (Truncate) and the rebuild by the dataset (BeginCreateIndexProcess ... End...).
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/ntx_build.h"
#include "engine/ntx_index.h"
#include "engine/ntx_table.h"
#include "platform/codepage.h"
#include "platform/exception.h"

namespace {

// A bare file name has no parent path and gives "." instead of an empty folder name: "a.ntx" gives
// ".", "data/a.ntx" gives "data".
std::string FolderOf(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

}  // namespace

// Leaves a header and one empty root page. The free list is emptied and the file end set to 1024
// before AllocPage, so that the new page is the one header_.root names.
void TNTXIndex::Truncate() {
  if (!open_) return;
  cursor_recno_ = 0;
  stream_.SetSize(0);
  header_.version = 1;
  header_.root = ntx::kHeaderSize;
  header_.next_page = 0;
  WriteHeader();
  pages_.Clear();
  pages_.SetFileEnd(ntx::kHeaderSize);
  AllocPage();
  pages_.WriteChanged();
}

// OpenBuildFile must come before Truncate: for an index on disk the stream then stands on the
// temporary file, and the old index is not the one cut to zero. If CreateFile has already opened
// the build file, the call returns at once.
void TNTXIndex::BeginCreateIndexProcess() {
  if (!open_) return;
  OpenBuildFile();
  Truncate();
  creating_ = true;
  collector_ = MakeCollector(sort_bytes_);
  // The size given to CreateIndex holds for one build; a later rebuild that starts here directly
  // gets 65536 again.
  sort_bytes_ = 65536;
}

std::unique_ptr<TNtxKeyCollector> TNTXIndex::MakeCollector(size_t sort_bytes) {
  // A small request is raised to the minimum first and then capped, so the upper limit wins.
  const size_t run = std::min(std::max(sort_bytes, MinSortBufferBytes), kMaxSortBytes);
  auto collector = std::make_unique<TNtxKeyCollector>(header_.key_size, desc_, unique_, run,
                                                      FolderOf(file_name_));
  // Plain byte order is not enough with a compare handler or a collation. The lambda keeps `this`,
  // so the collector must not outlive the index.
  if (OnCompareKeys || collating_) {
    const size_t ks = header_.key_size;
    collector->SetCompare(
        [this, ks](const uint8_t* a, const uint8_t* b) { return CompareAnsi(a, b, ks); });
  }
  return collector;
}

// Outside a build collector_ is null and the record is ignored, so this has an effect only between
// BeginCreateIndexProcess and EndCreateIndexProcess.
void TNTXIndex::EvaluteAndAddKey(const uint8_t* record, uint32_t recno) {
  if (!collector_) return;
  if (!EvaluteForExpr(record, recno)) return;
  const std::string key = EvaluteKeyExpr(record, recno);
  collector_->Add(reinterpret_cast<const uint8_t*>(key.data()), recno);
}

void TNTXIndex::BuildFromCollector(TNtxKeyCollector& collector) {
  collector.Finish();
  // Keys are collected and sorted in ANSI form and turned into OEM only as they are written, so
  // the conversion cannot disturb the order. Left empty, the keys are written as collected.
  std::function<void(uint8_t*)> stored;
  if (KeyTranslate && owner_.OEM()) {
    const size_t ks = header_.key_size;
    stored = [this, ks](uint8_t* key) { AnsiToOem(owner_.CodePages, key, ks); };
  }
  // WriteNtxTree writes to the stream past the page cache, so cached pages, such as the root
  // Truncate made, must go first.
  pages_.Clear();
  header_.root = ntx::kHeaderSize;
  header_.next_page = 0;
  const uint64_t end = WriteNtxTree(stream_, header_, collector, stored);
  stream_.SetSize(end);
  pages_.SetFileEnd(end);
}

// Finishes in a fixed order: tree, header, then the rename. A failure is held back until the file
// and the flags are settled, and rethrown last. Moving collector_ out first makes a second call do
// nothing.
void TNTXIndex::EndCreateIndexProcess() {
  if (!collector_) return;
  std::unique_ptr<TNtxKeyCollector> collector = std::move(collector_);
  std::exception_ptr failure;
  try {
    BuildFromCollector(*collector);
  } catch (...) {
    failure = std::current_exception();
  }
  collector.reset();
  try {
    if (!failure) WriteHeader();
  } catch (...) {
    failure = std::current_exception();
  }
  pages_.Clear();
  if (build_file_) {
    // FinishBuildFile returns an exception only when asked to complete, so a rename failure never
    // hides an earlier one.
    if (std::exception_ptr rename_failure = FinishBuildFile(!failure)) failure = rename_failure;
  } else if (failure) {
    // Without a build file the stream was overwritten in place and there is no old index to return
    // to, so it is emptied. A further error here is swallowed to let the first one reach the
    // caller.
    try {
      Truncate();
      WriteHeader();
    } catch (...) {
    }
  }
  creating_ = false;
  updating_ = owner_.LocksSkipped();
  DefineBag().ReadOrder(header_.raw);
  if (failure) std::rethrow_exception(failure);
}

void TNTXIndex::CreateFile() {
  std::vector<uint8_t> blank(static_cast<size_t>(owner_.RecordLength()), ' ');
  CompileExpressions();
  TIndexAttributes attr;
  attr.key_expr = key_expresion_;
  attr.for_expr = for_expresion_;
  // The blank-record key gives the defaults; a handler that sets the values itself may
  // leave the key to OnEvaluteKey without an expression.
  if (key_expr_ || OnEvaluteKey) {
    std::string blank_key;
    if (OnEvaluteKey)
      WithRecord(blank.data(), 0, [&] { OnEvaluteKey(*this, blank_key); });
    else
      blank_key = owner_.EvaluateKeyOn(*key_expr_, blank.data(), 0);
    // The key's length on a blank record becomes the key size: a 10-character field gives 10.
    attr.key_size = static_cast<int>(blank_key.size());
    attr.key_dec = key_expr_ ? std::max(0, key_expr_->GetDataPrec()) : 0;
  }
  if (OnCreateIndex) {
    OnCreateIndex(*this, attr);
    // The handler may have changed either expression, so both are taken back and compiled again.
    SetKeyExpresion(attr.key_expr);
    SetForExpresion(attr.for_expr);
    CompileExpressions();
  }
  if (attr.key_size < 1 || attr.key_size > ntx::kMaxKeySize)
    throw Exception("TNTXIndex.CreateIndex: Key size " + std::to_string(attr.key_size) +
                    " is not supported");
  ntx::NTX_HEADER h;
  // Derives the page geometry too: key size 10 gives items of 18 bytes, (1020 - 18) / 20 = 50,
  // hence half page 25 and maximum 50.
  h.SetKeySize(attr.key_size);
  h.key_dec = static_cast<uint16_t>(std::clamp(attr.key_dec, 0, 0xFFFF));
  // Cut to 255 characters, which leaves a byte for the closing NUL.
  h.key_expr = key_expresion_.substr(0, ntx::kExprSize - 1);
  h.for_expr = for_expresion_.substr(0, ntx::kExprSize - 1);
  h.sign = SignatureFor(h.for_expr);
  header_ = h;
  stream_.Close();
  stream_.FileName = file_name_;
  stream_.AccessMode = owner_.AccessMode;
  {
    const TNTXBag& bag = DefineBag();
    if (bag.StorageType == pstOuterStream && !bag.OuterStream)
      throw Exception("TNTXBag.CreateBag: StorageType = pstOuterStream but OuterStream = nil!");
    stream_.StreamType = bag.StorageType;
    stream_.OuterStream = bag.OuterStream;
  }
  if (stream_.StreamType == pstFile) {
    OpenBuildFile();  // the file appears only once the build is complete
    return;
  }
  try {
    stream_.CreateProxyStream();
  } catch (const Exception&) {
    throw Exception("TNTXIndex.CreateIndex: Create error \"" + Name + "\"");
  }
}

uint16_t TNTXIndex::SignatureFor(const std::string& for_expr) const {
  // Readers that know FOR conditions look for them only in files of the later signature;
  // under the earlier one they would index every record and find the file wrong later.
  if (!for_expr.empty() || ClipperVer == v520 || ClipperVer == v530) return ntx::kSignature52x;
  return ntx::kSignature50x;
}

void TNTXIndex::CreateIndex(bool activate, uint32_t sort_buffer_size) {
  if (!owner_.Active())
    throw Exception("TNTXIndex.CreateIndex: Create index only on active DataSet");
  if (owner_.BufferSize < owner_.RecordLength())
    throw Exception("TNTXIndex.CreateIndex: Record size too lage");
  if (!open_) {
    CreateFile();
    open_ = true;
  } else {
    // An index already open keeps its key size and expressions; only the signature is chosen anew.
    header_.sign = SignatureFor(header_.for_expr);
  }
  // Has to follow CreateFile, which settles the item size and maximum passed here.
  pages_.Attach(&stream_, file_name_, header_.max_item, header_.item_size);
  ApplyLimits();
  ApplyCollation();
  sort_bytes_ = sort_buffer_size;
  BeginCreateIndexProcess();
  std::exception_ptr failure;
  try {
    if (!compiled_) CompileExpressions();
    // An upper bound, since the FOR condition may drop records.
    collector_->Reserve(owner_.PhysicalRecordCount());
    // A key that is one character field is taken from the record bytes directly.
    const TDBFFieldDef* plain = PlainKeyField();
    const bool to_ansi = KeyTranslate && owner_.OEM();
    std::string key;
    owner_.ScanRecords([&](const uint8_t* record, uint32_t recno) {
      // A handler takes precedence over the compiled FOR expression; with neither, every scanned
      // record is indexed.
      if (OnEvaluteFor) {
        bool in = true;
        OnEvaluteFor(*this, in);
        if (!in) return;
      } else if (for_expr_ && !for_expr_->ExecuteBoolean()) {
        return;
      }
      if (OnEvaluteKey) {
        key.clear();
        OnEvaluteKey(*this, key);
        // Add takes exactly key size bytes: with size 5, "ABC" gains two blanks and "ABCDEFG" is
        // cut to "ABCDE".
        key.resize(header_.key_size, ' ');
      } else if (plain) {
        key.assign(reinterpret_cast<const char*>(record) + plain->Offset, header_.key_size);
        if (to_ansi) OemToAnsi(owner_.CodePages, key);
      } else {
        key = key_expr_->EvaluteKey();
        key.resize(header_.key_size, ' ');
      }
      collector_->Add(reinterpret_cast<const uint8_t*>(key.data()), recno);
    });
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Also makes a later EndCreateIndexProcess return at once.
    collector_.reset();
    if (build_file_) {
      (void)FinishBuildFile(false);  // nothing is renamed: the scan's failure is the one
    } else {
      try {
        Truncate();
      } catch (...) {
      }
    }
    creating_ = false;
    updating_ = owner_.LocksSkipped();
    std::rethrow_exception(failure);
  }
  EndCreateIndexProcess();
  // Reached only after a complete build, since EndCreateIndexProcess rethrows a failure.
  if (activate) owner_.ActivateIndex(this, true);
}

// Returns the field whose raw bytes equal the key, or nullptr when the expression must be
// evaluated.
const TDBFFieldDef* TNTXIndex::PlainKeyField() {
  if (OnEvaluteKey) return nullptr;
  const std::vector<std::string> fields = KeyExpr().GetFieldList();
  if (fields.size() != 1) return nullptr;
  std::string text = key_expresion_;
  const size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
  if (a == std::string::npos) return nullptr;
  text = text.substr(a, b - a + 1);
  if (text.size() > 2 && text.front() == '[' && text.back() == ']')
    text = text.substr(1, text.size() - 2);
  auto same = [](const std::string& x, const std::string& y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(x[i])) !=
          std::toupper(static_cast<unsigned char>(y[i])))
        return false;
    return true;
  };
  // The field must be the whole expression: UPPER(NAME) uses one field too, but its value differs
  // from the record bytes.
  if (!same(text, fields[0])) return nullptr;
  for (const auto& def : owner_.DBFFieldDefs) {
    if (!same(def.Name, fields[0])) continue;
    // The caller copies key size bytes from the field's offset, so the width must match exactly
    // and the field must end inside the record.
    if (def.field_type != 'C' || def.CanStoreNull() || def.Width != header_.key_size ||
        def.Offset + def.Width > owner_.RecordLength())
      return nullptr;
    return &def;
  }
  return nullptr;
}

void TNTXIndex::Reindex(bool activate) {
  if (!open_) Open();
  CreateIndex(activate, 65536);
}
