/*
 * Reads every record of a table through one engine table and appends it to a newly created one
 * under a temporary name, then swaps the result in. Field definitions are mapped first, so a field
 * that cannot be converted throws before the temporary file is made. Until the final rewrite the
 * source is only read, and a cancel or an exception before then only has to delete the temporary
 * pair.
 */
#include "tabulon/dbase3_convert.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/dbf_table.h"
#include "engine/file_rewrite.h"
#include "platform/file_stream.h"
#include "platform/files.h"

namespace {

constexpr uint64_t kCodePageAt = 29;

// The dBase III plus definition of a field, or the refusal naming it.
TDBFFieldDef DBase3Def(const TDBFFieldDef& from) {
  TDBFFieldDef d;
  d.Name = from.Name;
  switch (from.field_type) {
    case 'C':
      d.field_type = 'C';
      d.len = from.len;
      break;
    case 'N':
    case 'F':
      d.field_type = 'N';
      d.len = from.len;
      d.dec = from.dec;
      break;
    // The longest 32-bit value, -2147483648, takes 11 characters.
    case 'I':
      d.field_type = 'N';
      d.len = 11;
      break;
    case 'Y':
      d.field_type = 'N';
      d.len = 20;
      d.dec = 4;
      break;
    case 'D':
    case 'L':
      d.field_type = from.field_type;
      d.len = from.field_type == 'D' ? 8 : 1;
      break;
    case 'M':
      d.field_type = 'M';
      d.len = 10;
      break;
    default:
      throw EConvertRefused("The field " + from.Name + " (type " + from.field_type +
                            ") has no dBase III plus type; the file is left as it is");
  }
  return d;
}

void DeletePair(const std::string& table) {
  DeleteFileIfExists(table);
  DeleteFileIfExists(CompanionPath(table, ".dbt"));
}

}  // namespace

bool ConvertToDBase3(const std::string& file, const TConvertProgress& progress) {
  TDbfTable src;
  src.DBFFileName = file;
  src.AccessMode.SetAccessModeValue(TAccessMode::OpenRead | TAccessMode::ShareDenyWrite);
  // Deleted records must be visible here, or they would be missing from the copy instead of being
  // carried over with their mark.
  src.SetSetDeleted(false);
  src.Open();
  const uint8_t code_page = src.Header().CodePage();
  std::vector<TDBFFieldDef> defs;
  std::vector<TField*> from;
  for (const TDBFFieldDef& d : src.DBFFieldDefs) {
    // The null flags field gets no counterpart, so an index into `from` matches the new table's
    // field order, not the source's.
    if (d.IsNullFlagsField()) continue;
    defs.push_back(DBase3Def(d));
    from.push_back(src.FindField(d.Name));
  }
  if (defs.empty()) throw EConvertRefused("The table has no fields");

  const std::filesystem::path p(file);
  const std::string tmp =
      MakeTempFile(p.parent_path().string(), p.stem().string() + "~db3", ".dbf");
  bool memo = false;
  try {
    {
      // The inner scope ends the exclusive use of the temporary table before the file is opened
      // again below to patch its header.
      TDbfTable out;
      out.DBFFileName = tmp;
      out.SetDbfVersion(xBaseIII);
      out.DBFFieldDefs.Items() = defs;
      out.CreateTable();
      out.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
      out.SetSetDeleted(false);
      out.Open();
      const uint32_t total = static_cast<uint32_t>(src.RecordCount());
      uint32_t done = 0;
      out.BeginAddBuffered(4096);
      for (src.First(); !src.Eof(); src.Next()) {
        out.Append();
        for (size_t i = 0; i < from.size(); ++i) {
          const TValue v = from[i]->Value();
          // A null is not assigned, so the field keeps what Append gave it.
          if (!v.IsNull()) out.Fields(static_cast<int>(i))->SetValue(v);
        }
        if (src.GetDeleted()) out.SetDeletedFlag(true);
        out.Post();
        // With 2500 records this reports at 1024 and 2048; the call after the copy reports 2500.
        // The table is closed before its files are deleted.
        if (++done % 1024 == 0 && progress && !progress(done, total)) {
          out.EndAddBuffered();
          out.Close();
          DeletePair(tmp);
          return false;
        }
      }
      out.EndAddBuffered();
      out.Close();
    }
    // The code page byte of the table goes with it.
    auto f = FileStream::Open(tmp, true, TFileShare::Exclusive);
    f->WriteAt(kCodePageAt, &code_page, 1);
    f->Flush();
    f.reset();
    memo = FileExists(CompanionPath(tmp, ".dbt"));
    // The last chance to cancel: past this point the original is replaced.
    if (progress && !progress(static_cast<uint32_t>(src.RecordCount()),
                              static_cast<uint32_t>(src.RecordCount()))) {
      DeletePair(tmp);
      return false;
    }
  } catch (...) {
    DeletePair(tmp);
    throw;
  }
  src.Close();

  // The old memo files are looked up before the table is replaced. An existing ".dbt" keeps its
  // path, otherwise the path is derived from the table's.
  const std::optional<std::string> old_fpt = FindCompanionFile(file, ".fpt");
  const std::string dbt = FindCompanionFile(file, ".dbt").value_or(CompanionPath(file, ".dbt"));
  {
    // Table and memo are both moved into the rewrite's places before the single Commit, so they
    // are exchanged together.
    TFileRewrite rewrite(file);
    RenameOver(tmp, rewrite.TempFor(file));
    if (memo) RenameOver(CompanionPath(tmp, ".dbt"), rewrite.TempFor(dbt));
    rewrite.Commit();
  }
  // The Visual FoxPro memo file belonged to the table replaced.
  if (old_fpt) DeleteFileIfExists(*old_fpt);
  if (!memo) DeleteFileIfExists(CompanionPath(tmp, ".dbt"));
  return true;
}
