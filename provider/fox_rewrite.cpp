/*
 * Packs a table in its own file and writes a query result out as a new table. WriteResultTable
 * first settles a field definition for each visible column and collects the record numbers whose
 * rows must be marked deleted. Results without memo fields then have their records encoded
 * straight into a freshly created file; results with memo fields are appended row by row through
 * an open TDbfTable. Both paths fill a temporary table and hand it to ReplaceFoxTable once it is
 * complete, so a failure while writing rows leaves the target as it was.
 */
#include "provider/fox_rewrite.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <cstring>

#include "engine/field_codec.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "provider/fox_errors.h"
#include "provider/fox_rewrite_parts.h"
#include "provider/fox_table_files.h"
#include "provider/fox_text.h"
#include "sql/query_exec.h"
#include "sql/result_dataset.h"

// The missing file is tested first to give it its own message; an engine error from Open is raised
// again as EFoxError with the command and path in front.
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

void OpenNew(TDbfTable& t, const std::string& tmp) {
  t.DBFFileName = tmp;
  t.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
  t.SetSetDeleted(false);
  t.Open();
}

void PackFoxTable(const std::string& path) {
  TDbfTable t;
  OpenExclusive(t, path, "PACK");
  try {
    t.Pack();
  } catch (const Exception& e) {
    throw EFoxError("PACK \"" + path + "\": " + e.Message());
  }
  // Close stands outside the try, so an exception from it leaves with its own text and type.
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
  // The prefix goes on before the cut to 10, so it counts towards the length: "2024" becomes
  // "F2024" and an empty caption becomes "F".
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) name = "F" + name;
  name.resize(std::min<size_t>(name.size(), 10));
  std::string unique = name;
  // The suffix replaces the tail instead of lengthening the name. A second "CUSTOMER_NAME" is
  // first cut to "CUSTOMER_N", which is taken, then keeps 8 characters and becomes "CUSTOMER_1".
  for (int n = 1; std::find(used.begin(), used.end(), unique) != used.end(); ++n) {
    const std::string suffix = "_" + std::to_string(n);
    unique = name.substr(0, 10 - suffix.size()) + suffix;
  }
  used.push_back(unique);
  return unique;
}

// Finds the table by identity and the field by name without regard to case. Null means a computed
// column or a field of a dataset outside `sources`. The pointer leads into the table's own
// definitions, so callers copy what they want to change.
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
  // An expression can yield NULL in some row, so the column has to be able to store it.
  d.FieldFlag = dbf::kFlagCanStoreNull;
  if (type == TFieldType::ftDate) {
    d.field_type = 'D';
  } else if (type == TFieldType::ftDateTime || type == TFieldType::ftTime) {
    d.field_type = 'T';
  } else if (type == TFieldType::ftBoolean) {
    d.field_type = 'L';
  } else if (IsIntegerType(type)) {
    d.field_type = 'N';
    // Eleven characters hold a signed 32-bit value: -2147483648 fills them exactly.
    d.len = 11;
  } else if (IsFloatType(type)) {
    d.field_type = 'B';
    d.dec = 6;
  } else {
    // At least 1, so that a column holding only empty texts still gets a usable width. A longest
    // text of 254 stays a character field; 255 makes the column a memo, and with it the whole
    // table takes the slower path.
    const int longest = std::max(1, rs.LongestString(col));
    d.field_type = longest > 254 ? 'M' : 'C';
    d.len = std::min(longest, 254);
  }
  return d;
}

}  // namespace

namespace {

// Nulls are sorted out by the caller through IsNull; types without a case of their own travel as
// their AsFloat number.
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
  // The engine opens the new table just to tell its layout: header length, record length and
  // codec. It must be closed again before the file is opened exclusively below.
  TDbfTable shape;
  OpenNew(shape, tmp);
  // A copy, because `to` keeps pointers to these definitions after the table is closed.
  TDBFFieldDefs defs = shape.DBFFieldDefs;
  const uint64_t header_length = static_cast<uint64_t>(shape.HeaderLength());
  const size_t record_length = static_cast<size_t>(shape.RecordLength());
  const TCodecContext ctx = shape.Codec();
  shape.Close();
  std::vector<const TDBFFieldDef*> to;
  // Leaving out the null flags field keeps `to` in step with `cols`: to[i] is the field that
  // receives result column cols[i].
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
  // 10000 rows go out as blocks of 4096, 4096 and 1808 records; `n` keeps the last write from
  // including stale records of the block.
  for (int first = 0; first < rows; first += kBlock) {
    const int n = std::min(kBlock, rows - first);
    for (int k = 0; k < n; ++k) {
      const int row = first + k;
      uint8_t* rec = block.data() + static_cast<size_t>(k) * record_length;
      // The block is reused, so each record starts from the blank one and carries nothing over
      // from an earlier row.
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
  // The marker follows the last record; with no rows it comes right after the header.
  const uint8_t eof = dbf::kEofMarker;
  file->WriteAt(at, &eof, 1);
  uint8_t count[4];
  // The table was created empty, so its header must be given the count of the records written
  // behind the engine's back.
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
    // Skipped columns make result indexes and field positions differ; `cols` remembers the result
    // index for each entry of `defs`.
    if (f.Hidden) continue;
    const TDBFFieldDef* src = SourceDef(f, sources);
    TDBFFieldDef d = src ? *src : ComputedDef(rs, c);
    // The copy keeps the values: no counter of its own, no place in the old layout.
    d.FieldFlag &= static_cast<uint8_t>(~dbf::kFlagAutoIncrement);
    d.NullBit = -1;
    // A field read as "alias.NAME" keeps its own name.
    const size_t dot = f.Caption.rfind('.');
    // "c.NAME" showing a source field becomes NAME, while a computed column's caption is used
    // whole, its dots turned into "_".
    d.Name = ColumnFieldName(
        src && dot != std::string::npos ? f.Caption.substr(dot + 1) : f.Caption, used);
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
      // This moves the cursor of `base` and does not restore it. The position is compared
      // afterwards so that a record the table did not go to cannot lend its deletion mark to this
      // row.
      base->SetRecNo(recno);
      if (base->RecNo() == recno && base->GetDeleted()) deleted.insert(recno);
    }
  }

  // The text keeps its bytes, so the table keeps the code page of the first table read.
  const uint8_t code_page =
      !sources.empty() && sources.front() ? sources.front()->Header().CodePage() : 0;
  const bool with_memo = std::any_of(defs.begin(), defs.end(), [](const TDBFFieldDef& d) {
    return NeedsMemoFile(d, xVisualFoxPro);
  });
  // The direct path writes the table file alone, which is why a memo field rules it out.
  if (!with_memo) {
    const std::string tmp = FoxTempTablePath(path);
    try {
      CreateFoxTable(tmp, defs, code_page);
      AppendRowsDirect(tmp, rs, cols, deleted);
    } catch (...) {
      DeleteFileIfExists(tmp);
      throw;
    }
    ReplaceFoxTable(path, tmp);
    return;
  }
  const std::string tmp = WriteTemporary(path, defs, code_page, [&](TDbfTable& out) {
    std::vector<TField*> to(cols.size());
    // Output fields stand in the order of `defs`, so to[i] belongs to cols[i] here as well.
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
      // Set between Append and Post, so the mark is stored together with the record.
      if (!deleted.empty() && deleted.count(rs.SourceRecNo(row))) out.SetDeletedFlag(true);
      out.Post();
    }
    // Ends the buffered adding before WriteTemporary closes the table.
    out.EndAddBuffered();
  });
  ReplaceFoxTable(path, tmp);
}
