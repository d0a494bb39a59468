// ALTER TABLE. The new table is written beside the old one and moved over it when complete
// (ReplaceFoxTable). The records go straight into the new file in blocks: a field whose
// stored form did not change is copied byte for byte with its bits in _NullFlags, and
// only added and retyped fields are encoded, the retyped ones through the new table's own
// fields so that a value converts as an assignment converts it. Memo pointers are carried
// with a copy of the memo file. A field retyped to or from a memo field takes the
// record-by-record path through the datasets, which reads and writes the memo values.
#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/field_codec.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "provider/fox_errors.h"
#include "provider/fox_rewrite.h"
#include "provider/fox_rewrite_parts.h"
#include "provider/fox_text.h"

namespace {

thread_local TFoxProgressScope* g_progress = nullptr;

constexpr uint32_t kBlock = 4096;                // records read and written at a time
constexpr size_t kBlockBytes = size_t{4} << 20;  // ... in buffers of at most this size

std::vector<TDBFFieldDef> UserFields(const TDbfTable& t) {
  std::vector<TDBFFieldDef> defs;
  for (const TDBFFieldDef& d : t.DBFFieldDefs)
    if (!d.IsNullFlagsField()) defs.push_back(d);
  return defs;
}

int FindDef(const std::vector<TDBFFieldDef>& defs, const std::string& name) {
  const std::string key = FoxUpper(name);
  for (size_t i = 0; i < defs.size(); ++i)
    if (FoxUpper(defs[i].Name) == key) return static_cast<int>(i);
  return -1;
}

// A value carried into a field of another type: converted through its text when the field
// does not take it as it is; a value the new type cannot hold is left empty, as a
// structure change of this kind does.
void CarryValue(const TValue& v, TField& to) {
  if (v.IsNull()) {
    to.Clear();
    return;
  }
  try {
    to.SetValue(v);
  } catch (const Exception&) {
    try {
      to.SetAsString(v.AsString());
    } catch (const Exception&) {
      to.Clear();
    }
  }
}

// The ALTER column form counts a Numeric or Float width without the sign place, and
// without the decimal point too when there are decimals: N(10,2) there is N(12,2).
TFoxFieldClause AlterColumnClause(TFoxFieldClause clause) {
  if ((clause.Type == 'N' || clause.Type == 'F') && clause.Width >= 0)
    clause.Width += clause.Decimals > 0 ? 2 : 1;
  return clause;
}

// Stored alike: the bytes of `a` in a table of `dialect` read as the same value as `b` in
// the new Visual FoxPro table. Binary fields of other dialects (a dBase 7 integer is
// big-endian with its sign bit flipped) are converted instead.
bool SameStorage(const TDBFFieldDef& a, xBaseVersion dialect, const TDBFFieldDef& b) {
  constexpr uint8_t kMeaning = dbf::kFlagCanStoreNull | dbf::kFlagBinaryColumn;
  const bool same_form =
      dialect == xVisualFoxPro || (a.field_type != '\0' && std::strchr("CNFDL", a.field_type));
  return same_form && a.field_type == b.field_type && a.Width == b.Width && a.len == b.len &&
         a.dec == b.dec && (a.FieldFlag & kMeaning) == (b.FieldFlag & kMeaning);
}

// A memo pointer is carried as stored while the field stays a memo field of its kind, as
// wide as the new table makes it, that may or may not hold null as before.
bool SameMemoPointer(const TDBFFieldDef& old, const TDBFFieldDef& now) {
  return old.field_type == now.field_type && old.CanStoreNull() == now.CanStoreNull() &&
         old.Width == FieldWidth(now, xVisualFoxPro);
}

// How a field of the new table gets its value.
struct TFieldMove {
  const TDBFFieldDef* to = nullptr;
  const TDBFFieldDef* from = nullptr;  // nullptr: an added field
  bool copy = false;                   // stored alike: bytes and bits copied
  TField* field = nullptr;             // the new table's field that converts a retyped value
  TDBFFieldDef* counter = nullptr;     // an added autoincrement field numbers the records
};

// Whether memo pointers are carried: the new table then needs the old memo file's blocks.
bool CarriesMemoPointers(const TFoxAlterPlan& plan, const std::vector<TDBFFieldDef>& old_defs) {
  for (size_t i = 0; i < plan.from.size(); ++i)
    if (plan.from[i] >= 0 &&
        IsMemoPointerField(old_defs[static_cast<size_t>(plan.from[i])], xVisualFoxPro))
      return true;
  return false;
}

// Direct copying fits unless a field changes between a memo pointer and a value.
bool DirectCopyFits(const TFoxAlterPlan& plan, const std::vector<TDBFFieldDef>& old_defs,
                    xBaseVersion old_dialect) {
  for (size_t i = 0; i < plan.from.size(); ++i) {
    if (plan.from[i] < 0) continue;
    const TDBFFieldDef& old = old_defs[static_cast<size_t>(plan.from[i])];
    const bool memo =
        IsMemoPointerField(old, old_dialect) || IsMemoPointerField(plan.defs[i], xVisualFoxPro);
    if (memo && (old_dialect != xVisualFoxPro || !SameMemoPointer(old, plan.defs[i]))) return false;
  }
  return true;
}

// Writes every record of `src` into the empty new table at `tmp` (its memo file, when it
// has memo fields, already the old one's copy).
void CopyDirect(TDbfTable& src, const std::string& tmp, TFoxAlterPlan& plan,
                const std::vector<TDBFFieldDef>& old_defs) {
  TDbfTable out;
  OpenNew(out, tmp);
  std::vector<const TDBFFieldDef*> to;
  for (const TDBFFieldDef& d : out.DBFFieldDefs)
    if (!d.IsNullFlagsField()) to.push_back(&d);
  if (to.size() != plan.defs.size())
    throw EFoxError("ALTER TABLE: \"" + tmp + "\" was not written with the planned fields");

  std::vector<TFieldMove> moves(to.size());
  bool converts = false;
  for (size_t i = 0; i < to.size(); ++i) {
    TFieldMove& m = moves[i];
    m.to = to[i];
    if (plan.from[i] >= 0) {
      m.from = &old_defs[static_cast<size_t>(plan.from[i])];
      const bool memo = IsMemoPointerField(*m.from, xVisualFoxPro);
      m.copy =
          memo ? SameMemoPointer(*m.from, *m.to) : SameStorage(*m.from, src.DbfVersion(), *m.to);
      if (!m.copy && (memo || IsMemoPointerField(*m.to, xVisualFoxPro)))
        throw EFoxError("ALTER TABLE: field " + m.to->Name + " cannot be carried as stored");
      if (!m.copy) {
        m.field = out.Fields(static_cast<int>(i));
        converts = true;
      }
    } else if (plan.defs[i].AutoIncrement()) {
      m.counter = &plan.defs[i];
    }
  }

  const TCodecContext from_ctx = src.Codec();
  const TCodecContext to_ctx = out.Codec();
  const size_t in_length = static_cast<size_t>(src.RecordLength());
  const size_t out_length = static_cast<size_t>(out.RecordLength());
  const uint64_t in_header = static_cast<uint64_t>(src.HeaderLength());
  const uint64_t out_header = static_cast<uint64_t>(out.HeaderLength());
  std::vector<uint8_t> blank(out_length, ' ');
  InitBlankRecord(out.DBFFieldDefs, blank.data(), static_cast<int>(out_length), xVisualFoxPro);
  // Wide records (up to 64 KB each) read fewer at a time.
  const uint32_t per_block = static_cast<uint32_t>(
      std::clamp<size_t>(kBlockBytes / std::max(in_length, out_length), 1, kBlock));
  std::vector<uint8_t> in(in_length * per_block), block(out_length * per_block);
  // Retyped values are assigned to the fields of one new record that is never posted, and
  // their bytes taken from it.
  if (converts) out.Append();

  const uint32_t total = static_cast<uint32_t>(src.RecordCount());
  TFoxProgressScope::Report(0, total);
  TProxyStream& reader = src.Handle();
  TProxyStream& writer = out.Handle();
  uint32_t done = 0;
  while (done < total) {
    const uint32_t want = std::min(per_block, total - done);
    const size_t got = reader.ReadAt(in_header + static_cast<uint64_t>(done) * in_length, in.data(),
                                     want * in_length);
    const uint32_t n = static_cast<uint32_t>(got / in_length);
    if (n == 0) break;  // the file ends early
    for (uint32_t k = 0; k < n; ++k) {
      const uint8_t* old = in.data() + k * in_length;
      uint8_t* rec = block.data() + k * out_length;
      std::memcpy(rec, blank.data(), out_length);
      rec[0] = old[0] == dbf::kDeletedMark ? dbf::kDeletedMark : dbf::kLiveMark;
      const std::string_view scratch = converts ? out.CurrentRecordBytes() : std::string_view();
      for (TFieldMove& m : moves) {
        if (m.copy) {
          std::memcpy(rec + m.to->Offset, old + m.from->Offset, static_cast<size_t>(m.to->Width));
          SetNullFlagsBit(m.to->NullBit, rec, to_ctx, NullFlagsBit(m.from->NullBit, old, from_ctx));
          SetNullFlagsBit(m.to->VarLengthBit, rec, to_ctx,
                          NullFlagsBit(m.from->VarLengthBit, old, from_ctx));
        } else if (m.field) {
          TValue v;
          if (!DecodeField(*m.from, old, from_ctx, v)) v = TValue::Null();
          CarryValue(v, *m.field);
          const auto* made = reinterpret_cast<const uint8_t*>(scratch.data());
          std::memcpy(rec + m.to->Offset, made + m.to->Offset, static_cast<size_t>(m.to->Width));
          SetNullFlagsBit(m.to->NullBit, rec, to_ctx, NullFlagsBit(m.to->NullBit, made, to_ctx));
          SetNullFlagsBit(m.to->VarLengthBit, rec, to_ctx,
                          NullFlagsBit(m.to->VarLengthBit, made, to_ctx));
        } else if (m.counter) {
          EncodeField(*m.to, rec, to_ctx, TValue::FromInteger(m.counter->NativeNextAutoInc));
          m.counter->NativeNextAutoInc += m.counter->NativeStepAutoInc;
        }
      }
    }
    writer.WriteAt(out_header + static_cast<uint64_t>(done) * out_length, block.data(),
                   n * out_length);
    done += n;
    TFoxProgressScope::Report(done, total);
    if (n < want) break;
  }
  if (converts) out.Cancel();
  const uint8_t eof = dbf::kEofMarker;
  writer.WriteAt(out_header + static_cast<uint64_t>(done) * out_length, &eof, 1);
  uint8_t count[4];
  dbf::PutU32(count, done);
  writer.WriteAt(dbf::kRecordCountAt, count, sizeof count);
  out.Close();
}

// Record by record through the datasets (memo values read and written).
void CopyThroughDatasets(TDbfTable& src, TDbfTable& out, TFoxAlterPlan& plan,
                         const std::vector<TDBFFieldDef>& old_defs) {
  std::vector<TField*> src_fields(plan.from.size(), nullptr);
  for (size_t i = 0; i < plan.from.size(); ++i)
    if (plan.from[i] >= 0)
      src_fields[i] = src.FindField(old_defs[static_cast<size_t>(plan.from[i])].Name);
  const uint32_t total = static_cast<uint32_t>(src.RecordCount());
  uint32_t done = 0;
  TFoxProgressScope::Report(0, total);
  out.BeginAddBuffered(kBlock);
  for (src.First(); !src.Eof(); src.Next()) {
    out.Append();
    for (size_t i = 0; i < plan.from.size(); ++i) {
      TField* to = out.Fields(static_cast<int>(i));
      TDBFFieldDef& def = plan.defs[i];
      if (src_fields[i]) {
        CarryValue(src_fields[i]->Value(), *to);
      } else if (def.AutoIncrement()) {
        to->SetAsInteger(def.NativeNextAutoInc);
        def.NativeNextAutoInc += def.NativeStepAutoInc;
      }
    }
    if (src.GetDeleted()) out.SetDeletedFlag(true);
    out.Post();
    if (++done % kBlock == 0) TFoxProgressScope::Report(done, total);
  }
  out.EndAddBuffered();
  TFoxProgressScope::Report(done, total);
}

}  // namespace

TFoxProgressScope::TFoxProgressScope(TFoxProgress progress)
    : progress_(std::move(progress)), outer_(g_progress) {
  g_progress = this;
}

TFoxProgressScope::~TFoxProgressScope() {
  g_progress = outer_;
}

void TFoxProgressScope::Report(uint32_t done, uint32_t total) {
  if (g_progress && g_progress->progress_ && !g_progress->progress_(done, total)) throw EAbort();
}

TFoxAlterPlan PlanFoxAlter(const std::vector<TDBFFieldDef>& old_defs,
                           const std::vector<TFoxAlterAction>& actions) {
  TFoxAlterPlan plan;
  plan.defs = old_defs;
  for (size_t i = 0; i < old_defs.size(); ++i) plan.from.push_back(static_cast<int>(i));
  std::vector<TDBFFieldDef>& defs = plan.defs;
  for (const TFoxAlterAction& a : actions) {
    const int at = FindDef(defs, a.Field.Name);
    switch (a.Kind) {
      case TFoxAlterKind::Add:
        if (at >= 0) throw EFoxError("ALTER TABLE: field " + a.Field.Name + " already exists");
        defs.push_back(FoxFieldDef(a.Field));
        plan.from.push_back(-1);
        break;
      case TFoxAlterKind::Alter:
        if (at < 0) throw EFoxError("ALTER TABLE: field " + a.Field.Name + " does not exist");
        defs[static_cast<size_t>(at)] = FoxFieldDef(AlterColumnClause(a.Field));
        break;
      case TFoxAlterKind::Rename: {
        if (at < 0) throw EFoxError("ALTER TABLE: field " + a.Field.Name + " does not exist");
        const int clash = FindDef(defs, a.NewName);
        if (clash >= 0 && clash != at)
          throw EFoxError("ALTER TABLE: field " + a.NewName + " already exists");
        if (a.NewName.empty() || a.NewName.size() > 10)
          throw EFoxError("ALTER TABLE: \"" + a.NewName +
                          "\" is not a field name of 1 to 10 characters");
        defs[static_cast<size_t>(at)].Name = FoxUpper(a.NewName);
        break;
      }
      case TFoxAlterKind::Drop:
        if (at < 0) throw EFoxError("ALTER TABLE: field " + a.Field.Name + " does not exist");
        if (defs.size() == 1)
          throw EFoxError("ALTER TABLE: the last field of a table cannot be dropped");
        defs.erase(defs.begin() + at);
        plan.from.erase(plan.from.begin() + at);
        break;
    }
  }
  return plan;
}

void AlterFoxTable(const std::string& path, const std::vector<TFoxAlterAction>& actions) {
  TDbfTable src;
  OpenExclusive(src, path, "ALTER TABLE");
  const std::vector<TDBFFieldDef> old_defs = UserFields(src);
  TFoxAlterPlan plan = PlanFoxAlter(old_defs, actions);
  const uint8_t code_page = src.Header().CodePage();
  // The copy keeps every value, the counters' included: the new table is written with
  // plain integer fields and its counters are set once the records are in. A new counter
  // numbers the existing records from its next value on.
  std::vector<TDBFFieldDef> plain = plan.defs;
  for (TDBFFieldDef& d : plain) d.FieldFlag &= static_cast<uint8_t>(~dbf::kFlagAutoIncrement);
  const xBaseVersion dialect = src.DBFFieldDefs.Dialect;
  std::optional<std::string> memo;
  if (CarriesMemoPointers(plan, old_defs)) memo = FindCompanionFile(path, ".fpt");
  std::string tmp;
  // Without the memo file the carried pointers would name nothing: the datasets then carry
  // the values as the engine reads them.
  const bool carries_memo = CarriesMemoPointers(plan, old_defs);
  if (DirectCopyFits(plan, old_defs, dialect) && (memo || !carries_memo)) {
    tmp = FoxTempTablePath(path);
    try {
      CreateFoxTable(tmp, plain, code_page);
      if (memo) CopyFileOver(*memo, CompanionPath(tmp, ".fpt"));
      CopyDirect(src, tmp, plan, old_defs);
    } catch (...) {
      DeleteFileIfExists(tmp);
      DeleteFileIfExists(CompanionPath(tmp, ".fpt"));
      throw;
    }
  } else {
    tmp = WriteTemporary(path, plain, code_page,
                         [&](TDbfTable& out) { CopyThroughDatasets(src, out, plan, old_defs); });
  }
  try {
    WriteFoxAutoIncrements(tmp, plan.defs);
  } catch (...) {
    DeleteFileIfExists(tmp);
    DeleteFileIfExists(CompanionPath(tmp, ".fpt"));
    throw;
  }
  src.Close();
  ReplaceFoxTable(path, tmp);
}
