#include "provider/fox_rewrite.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <cstring>

#include "engine/field_codec.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "provider/fox_errors.h"
#include "provider/fox_table_files.h"
#include "provider/fox_text.h"
#include "sql/query_exec.h"
#include "sql/result_dataset.h"

namespace {

void OpenExclusive(TDbfTable& t, const std::string& path, const char* command) {
  if (!FileExists(path))
    throw EFoxError(std::string(command) + ": file \"" + path + "\" does not exist");
  t.DBFFileName = path;
  t.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
  t.SetSetDeleted(false);
  try {
    t.Open();
  } catch (const Exception& e) {
    throw EFoxError(std::string(command) + ": \"" + path + "\" cannot be opened: " + e.Message());
  }
}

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

// A value carried into a field of another type (ALTER): converted through its text when
// the field does not take it as it is; a value the new type cannot hold is left empty,
// as a structure change of this kind does.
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

// Opens the new table at `tmp` for appending.
void OpenNew(TDbfTable& t, const std::string& tmp) {
  t.DBFFileName = tmp;
  t.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
  t.SetSetDeleted(false);
  t.Open();
}

// Writes the new table under a temporary name; deletes it when anything fails.
template <class Fill>
std::string WriteTemporary(const std::string& beside, std::vector<TDBFFieldDef> defs, Fill fill) {
  const std::string tmp = FoxTempTablePath(beside);
  try {
    CreateFoxTable(tmp, std::move(defs));
    TDbfTable out;
    OpenNew(out, tmp);
    fill(out);
    out.Close();
  } catch (...) {
    DeleteFileIfExists(tmp);
    DeleteFileIfExists(CompanionPath(tmp, ".fpt"));
    throw;
  }
  return tmp;
}

// The ALTER column form counts a Numeric or Float width without the sign place, and
// without the decimal point too when there are decimals: N(10,2) there is N(12,2).
TFoxFieldClause AlterColumnClause(TFoxFieldClause clause) {
  if ((clause.Type == 'N' || clause.Type == 'F') && clause.Width >= 0)
    clause.Width += clause.Decimals > 0 ? 2 : 1;
  return clause;
}

}  // namespace

void AlterFoxTable(const std::string& path, const std::vector<TFoxAlterAction>& actions) {
  TDbfTable src;
  OpenExclusive(src, path, "ALTER TABLE");
  std::vector<TDBFFieldDef> defs = UserFields(src);
  std::vector<int> from(defs.size());
  for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<int>(i);
  const std::vector<TDBFFieldDef> old_defs = defs;

  for (const TFoxAlterAction& a : actions) {
    const int at = FindDef(defs, a.Field.Name);
    switch (a.Kind) {
      case TFoxAlterKind::Add:
        if (at >= 0) throw EFoxError("ALTER TABLE: field " + a.Field.Name + " already exists");
        defs.push_back(FoxFieldDef(a.Field));
        from.push_back(-1);
        break;
      case TFoxAlterKind::Alter: {
        if (at < 0) throw EFoxError("ALTER TABLE: field " + a.Field.Name + " does not exist");
        defs[static_cast<size_t>(at)] = FoxFieldDef(AlterColumnClause(a.Field));
        break;
      }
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
        from.erase(from.begin() + at);
        break;
    }
  }

  // The copy keeps every value, the counters' included: the new table is written with
  // plain integer fields and its counters are set once the records are in. A new counter
  // numbers the existing records from its next value on.
  std::vector<TDBFFieldDef> plain = defs;
  for (TDBFFieldDef& d : plain) d.FieldFlag &= static_cast<uint8_t>(~dbf::kFlagAutoIncrement);
  std::string tmp = WriteTemporary(path, plain, [&](TDbfTable& out) {
    std::vector<TField*> src_fields(from.size(), nullptr);
    for (size_t i = 0; i < from.size(); ++i)
      if (from[i] >= 0) src_fields[i] = src.FindField(old_defs[static_cast<size_t>(from[i])].Name);
    out.BeginAddBuffered(4096);
    for (src.First(); !src.Eof(); src.Next()) {
      out.Append();
      for (size_t i = 0; i < from.size(); ++i) {
        TField* to = out.Fields(static_cast<int>(i));
        if (src_fields[i]) {
          CarryValue(src_fields[i]->Value(), *to);
        } else if (defs[i].AutoIncrement()) {
          to->SetAsInteger(defs[i].NativeNextAutoInc);
          defs[i].NativeNextAutoInc += defs[i].NativeStepAutoInc;
        }
      }
      if (src.GetDeleted()) out.SetDeletedFlag(true);
      out.Post();
    }
    out.EndAddBuffered();
  });
  try {
    WriteFoxAutoIncrements(tmp, defs);
  } catch (...) {
    DeleteFileIfExists(tmp);
    DeleteFileIfExists(CompanionPath(tmp, ".fpt"));
    throw;
  }
  src.Close();
  ReplaceFoxTable(path, tmp);
}

void PackFoxTable(const std::string& path) {
  TDbfTable t;
  OpenExclusive(t, path, "PACK");
  try {
    t.Pack();
  } catch (const Exception& e) {
    throw EFoxError("PACK \"" + path + "\": " + e.Message());
  }
  t.Close();
}

namespace {

// A field name from a column caption: letters, digits and "_", at most 10 characters,
// not starting with a digit, unique in the table.
std::string ColumnFieldName(const std::string& caption, std::vector<std::string>& used) {
  std::string name;
  for (char c : caption) {
    const unsigned char u = static_cast<unsigned char>(c);
    name += std::isalnum(u) || c == '_' ? static_cast<char>(std::toupper(u)) : '_';
  }
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) name = "F" + name;
  name.resize(std::min<size_t>(name.size(), 10));
  std::string unique = name;
  for (int n = 1; std::find(used.begin(), used.end(), unique) != used.end(); ++n) {
    const std::string suffix = "_" + std::to_string(n);
    unique = name.substr(0, 10 - suffix.size()) + suffix;
  }
  used.push_back(unique);
  return unique;
}

const TDBFFieldDef* SourceDef(const TSqlField& f, const std::vector<TDbfTable*>& sources) {
  if (!f.SourceField) return nullptr;
  for (TDbfTable* t : sources) {
    if (f.SourceField->DataSet() != t) continue;
    for (const TDBFFieldDef& d : t->DBFFieldDefs)
      if (FoxUpper(d.Name) == FoxUpper(f.SourceField->FieldName())) return &d;
  }
  return nullptr;
}

TDBFFieldDef ComputedDef(const TResultSet& rs, int col) {
  TFieldType type;
  int size = 0;
  ResultColumnType(rs, col, type, size);
  TDBFFieldDef d;
  d.FieldFlag = dbf::kFlagCanStoreNull;
  if (type == TFieldType::ftDate) {
    d.field_type = 'D';
  } else if (type == TFieldType::ftDateTime || type == TFieldType::ftTime) {
    d.field_type = 'T';
  } else if (type == TFieldType::ftBoolean) {
    d.field_type = 'L';
  } else if (IsIntegerType(type)) {
    d.field_type = 'N';
    d.len = 11;
  } else if (IsFloatType(type)) {
    d.field_type = 'B';
    d.dec = 6;
  } else {
    const int longest = std::max(1, rs.LongestString(col));
    d.field_type = longest > 254 ? 'M' : 'C';
    d.len = std::min(longest, 254);
  }
  return d;
}

}  // namespace

namespace {

TValue ToTValue(const TExprValue& v) {
  switch (v.Type) {
    case ttString:
      return TValue::FromString(v.AsString);
    case ttInteger:
      return TValue::FromInteger(v.AsInteger);
    case ttBoolean:
      return TValue::FromBoolean(v.AsBoolean);
    default:
      return TValue::FromFloat(v.AsFloat);
  }
}

// Writes the rows straight into the records of an empty table without memo fields, in
// blocks: a million rows cost no more than encoding their fields.
void AppendRowsDirect(const std::string& tmp, const TResultSet& rs, const std::vector<int>& cols,
                      const std::unordered_set<int>& deleted) {
  TDbfTable shape;
  OpenNew(shape, tmp);
  TDBFFieldDefs defs = shape.DBFFieldDefs;
  const uint64_t header_length = static_cast<uint64_t>(shape.HeaderLength());
  const size_t record_length = static_cast<size_t>(shape.RecordLength());
  shape.Close();
  TCodecContext ctx;
  ctx.dialect = xVisualFoxPro;
  for (const TDBFFieldDef& d : defs)
    if (d.IsNullFlagsField()) {
      ctx.null_flags_offset = d.Offset;
      ctx.null_flags_length = d.Width;
    }
  std::vector<const TDBFFieldDef*> to;
  for (const TDBFFieldDef& d : defs)
    if (!d.IsNullFlagsField()) to.push_back(&d);

  auto file = FileStream::Open(tmp, true, TFileShare::Exclusive);
  if (!file) throw EFoxError("INTO TABLE: \"" + tmp + "\" cannot be written");
  constexpr int kBlock = 4096;
  std::vector<uint8_t> block(record_length * kBlock);
  std::vector<uint8_t> blank(record_length);
  InitBlankRecord(defs, blank.data(), static_cast<int>(record_length), xVisualFoxPro);
  uint64_t at = header_length;
  const int rows = rs.RowCount();
  for (int first = 0; first < rows; first += kBlock) {
    const int n = std::min(kBlock, rows - first);
    for (int k = 0; k < n; ++k) {
      const int row = first + k;
      uint8_t* rec = block.data() + static_cast<size_t>(k) * record_length;
      std::memcpy(rec, blank.data(), record_length);
      for (size_t i = 0; i < cols.size(); ++i) {
        if (rs.IsNull(cols[i], row))
          ClearField(*to[i], rec, ctx);
        else
          EncodeField(*to[i], rec, ctx, ToTValue(rs.Value(cols[i], row)));
      }
      if (!deleted.empty() && deleted.count(rs.SourceRecNo(row))) rec[0] = dbf::kDeletedMark;
    }
    file->WriteAt(at, block.data(), static_cast<size_t>(n) * record_length);
    at += static_cast<uint64_t>(n) * record_length;
  }
  const uint8_t eof = dbf::kEofMarker;
  file->WriteAt(at, &eof, 1);
  uint8_t count[4];
  dbf::PutU32(count, static_cast<uint32_t>(rows));
  file->WriteAt(dbf::kRecordCountAt, count, sizeof count);
  file->Flush();
}

}  // namespace

void WriteResultTable(const std::string& path, const TResultSet& rs,
                      const std::vector<TDbfTable*>& sources, TDbfTable* base, bool keep_deleted) {
  std::vector<TDBFFieldDef> defs;
  std::vector<int> cols;
  std::vector<std::string> used;
  for (int c = 0; c < rs.ColumnCount(); ++c) {
    const TSqlField& f = rs.Fields[static_cast<size_t>(c)];
    if (f.Hidden) continue;
    const TDBFFieldDef* src = SourceDef(f, sources);
    TDBFFieldDef d = src ? *src : ComputedDef(rs, c);
    // The copy keeps the values: no counter of its own, no place in the old layout.
    d.FieldFlag &= static_cast<uint8_t>(~dbf::kFlagAutoIncrement);
    d.NullBit = -1;
    // A field read as "alias.NAME" keeps its own name.
    const size_t dot = f.Caption.rfind('.');
    d.Name = ColumnFieldName(src && dot != std::string::npos ? f.Caption.substr(dot + 1) : f.Caption,
                             used);
    defs.push_back(d);
    cols.push_back(c);
  }
  if (defs.empty()) throw EFoxError("INTO TABLE: the query has no columns to write");

  // Deleted records take part only when the query asked for them (DELETED()).
  std::unordered_set<int> deleted;
  if (keep_deleted && base) {
    for (int row = 0; row < rs.RowCount(); ++row) {
      const int recno = rs.SourceRecNo(row);
      if (recno <= 0) continue;
      base->SetRecNo(recno);
      if (base->RecNo() == recno && base->GetDeleted()) deleted.insert(recno);
    }
  }

  const bool with_memo = std::any_of(defs.begin(), defs.end(), [](const TDBFFieldDef& d) {
    return NeedsMemoFile(d, xVisualFoxPro);
  });
  if (!with_memo) {
    const std::string tmp = FoxTempTablePath(path);
    try {
      CreateFoxTable(tmp, defs);
      AppendRowsDirect(tmp, rs, cols, deleted);
    } catch (...) {
      DeleteFileIfExists(tmp);
      throw;
    }
    ReplaceFoxTable(path, tmp);
    return;
  }
  const std::string tmp = WriteTemporary(path, defs, [&](TDbfTable& out) {
    std::vector<TField*> to(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) to[i] = out.Fields(static_cast<int>(i));
    out.BeginAddBuffered(4096);
    for (int row = 0; row < rs.RowCount(); ++row) {
      out.Append();
      for (size_t i = 0; i < cols.size(); ++i) {
        if (rs.IsNull(cols[i], row))
          to[i]->Clear();
        else
          WriteFieldValue(*to[i], rs.Value(cols[i], row));
      }
      if (!deleted.empty() && deleted.count(rs.SourceRecNo(row))) out.SetDeletedFlag(true);
      out.Post();
    }
    out.EndAddBuffered();
  });
  ReplaceFoxTable(path, tmp);
}
