/*
 * Turns parsed field clauses into engine field definitions, creates table files from them and puts
 * a finished rewrite in the place of the old table. CreateFoxTable lets the engine write the file
 * and then patches the bytes the engine does not set: the counters of AUTOINC fields and the code
 * page. For a rewrite, FoxTempTablePath gives the name to write under, and ReplaceFoxTable later
 * moves that table, with its memo file if there is one, over the original.
 */
#include "provider/fox_table_files.h"

#include <algorithm>
#include <filesystem>

#include "engine/dbf_table.h"
#include "engine/file_rewrite.h"
#include "platform/file_stream.h"
#include "platform/files.h"
#include "provider/fox_errors.h"
#include "provider/fox_text.h"

namespace {

[[noreturn]] void BadField(const TFoxFieldClause& c, const std::string& what) {
  throw EFoxError("Field " + c.Name + ": " + what);
}

}  // namespace

// Checks the clause and raises EFoxError at the first rule it breaks, before any file is touched.
TDBFFieldDef FoxFieldDef(const TFoxFieldClause& c) {
  if (c.Name.empty()) throw EFoxError("A field has no name");
  if (c.Name.size() > 10) BadField(c, "a field name has at most 10 characters");
  if (c.AutoInc && c.Type != 'I') BadField(c, "AUTOINC needs an Integer field");
  TDBFFieldDef d;
  d.Name = FoxUpper(c.Name);
  d.field_type = c.Type;
  // Decimals not written are -1 and count as 0. An unwritten width stays -1 and so fails the range
  // checks of the types that need one.
  const int w = c.Width, dec = std::max(0, c.Decimals);
  switch (c.Type) {
    case 'C':
    case 'V':
    case 'Q':
      if (w < 1 || w > 254)
        BadField(c, std::string("type ") + c.Type + " needs a width of 1 to 254");
      d.len = w;
      break;
    case 'N':
    case 'F':
      if (w < 1 || w > 20) BadField(c, std::string("type ") + c.Type + " needs a width of 1 to 20");
      // Room is needed for the decimal point: N(5,4) passes, N(5,5) does not, and N(1) is fine
      // because it has no decimals.
      if (dec > 19 || (dec > 0 && dec >= w))
        BadField(c, "the decimals must be less than the width");
      d.len = w;
      d.dec = dec;
      break;
    case 'B':
      // The width of a Double is fixed at 8 bytes, so one written in the clause is ignored.
      if (dec > 18) BadField(c, "a Double has at most 18 decimals");
      d.len = 8;
      d.dec = dec;
      break;
    case 'I':
    case 'Y':
      d.len = c.Type == 'I' ? 4 : 8;
      break;
    case 'D':
    case 'T':
      d.len = 8;
      break;
    case 'L':
      d.len = 1;
      break;
    default:  // M G W
      d.len = 4;
      break;
  }
  // AUTOINC wins over Nullable, which is true by default: a counter field is not given the null
  // flag.
  if (c.AutoInc) {
    // The step is stored in a single byte, so the limit keeps the cast below from cutting it.
    if (c.Step < 1 || c.Step > 255) BadField(c, "the STEP of AUTOINC is 1 to 255");
    if (c.NextValue < 0 || c.NextValue > 2147483647) BadField(c, "NEXTVALUE is out of range");
    d.FieldFlag |= dbf::kFlagAutoIncrement | dbf::kFlagBinaryColumn;
    d.NativeNextAutoInc = static_cast<uint32_t>(c.NextValue);
    d.NativeStepAutoInc = static_cast<uint8_t>(c.Step);
  } else if (c.Nullable) {
    d.FieldFlag |= dbf::kFlagCanStoreNull;
  }
  if (c.Type == 'Q') d.FieldFlag |= dbf::kFlagBinaryColumn;
  return d;
}

void CreateFoxTable(const std::string& path, std::vector<TDBFFieldDef> defs, uint8_t code_page) {
  TDbfTable t;
  t.DBFFileName = path;
  t.SetDbfVersion(xVisualFoxPro);
  // Copied, not moved, because the counters are written from `defs` after the table exists.
  t.DBFFieldDefs.Items() = defs;
  try {
    t.CreateTable();
  } catch (const Exception& e) {
    throw EFoxError("CREATE TABLE \"" + path + "\": " + e.Message());
  }
  // The engine starts every counter at 1 by 1, and writes no code page.
  WriteFoxAutoIncrements(path, defs);
  // Zero means no code page to carry over, and the byte stays as the engine wrote it.
  if (code_page != 0) {
    auto file = FileStream::Open(path, true, TFileShare::DenyWrite);
    if (!file) throw EFoxError("\"" + path + "\" cannot be written");
    file->WriteAt(dbf::kCodePageAt, &code_page, 1);
    file->Flush();
  }
}

void WriteFoxAutoIncrements(const std::string& path, const std::vector<TDBFFieldDef>& defs) {
  // Without a counter field the file is not even opened, as for query results, whose definitions
  // have the flag cleared.
  if (std::none_of(defs.begin(), defs.end(),
                   [](const TDBFFieldDef& d) { return d.AutoIncrement(); }))
    return;
  auto file = FileStream::Open(path, true, TFileShare::DenyWrite);
  if (!file) throw EFoxError("\"" + path + "\" cannot be written");
  namespace sd = dbf::shortdesc;
  for (size_t i = 0; i < defs.size(); ++i) {
    const TDBFFieldDef& d = defs[i];
    if (!d.AutoIncrement()) continue;
    uint8_t desc[32];
    // Descriptors of 32 bytes follow a 32-byte header, so index 2 lies at 96. `defs` must
    // therefore be in file order from the first field.
    const uint64_t at = 32 + 32 * i;
    // The type byte is checked before anything is overwritten, and the whole descriptor is read so
    // that its other bytes go back unchanged.
    if (file->ReadAt(at, desc, sizeof desc) != sizeof desc || desc[sd::kType] != 'I')
      throw EFoxError("\"" + path + "\": field " + d.Name + " is not where it was written");
    desc[sd::kFlags] |= dbf::kFlagAutoIncrement | dbf::kFlagBinaryColumn;
    dbf::PutU32(&desc[sd::kNativeNext], d.NativeNextAutoInc);
    desc[sd::kNativeStep] = d.NativeStepAutoInc;
    file->WriteAt(at, desc, sizeof desc);
  }
  file->Flush();
}

// The name lies in the table's own folder, so the later rename stays within it. The stem ends at
// the first dot: "data.old.dbf" gives "data~fox".
std::string FoxTempTablePath(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
  std::string stem = p.filename().string();
  const size_t dot = stem.find('.');
  if (dot != std::string::npos) stem.resize(dot);
  return MakeTempFile(folder, stem + "~fox", ".dbf");
}

std::string FoxMemoPath(const std::string& path) {
  if (auto found = FindCompanionFile(path, ".fpt")) return *found;
  return CompanionPath(path, ".fpt");
}

void ReplaceFoxTable(const std::string& path, const std::string& tmp_table) {
  const std::string tmp_memo = CompanionPath(tmp_table, ".fpt");
  // Must be asked before the renames, which take the temporary memo file away from this name.
  const bool new_memo = FileExists(tmp_memo);
  const std::string memo = FoxMemoPath(path);
  // The rewrite's own temporary names are the ones the next open for writing knows.
  TFileRewrite rewrite(path);
  RenameOver(tmp_table, rewrite.TempFor(path));
  if (new_memo) RenameOver(tmp_memo, rewrite.TempFor(memo));
  // Both files stand under their rewrite names before the commit, and an old memo that is no
  // longer needed is deleted only after it.
  rewrite.Commit();
  // The old memo file belonged to the replaced table only.
  if (!new_memo) DeleteFileIfExists(memo);
}
