// The structure rebuild: copy into a dated temporary table, then a journaled move.
#include "varnel/structure_rebuild.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/file_rewrite.h"
#include "engine/ntx_table.h"
#include "platform/exception.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

std::string MemoExtensionOf(xBaseVersion dialect) {
  return dialect == xFoxPro || dialect == xVisualFoxPro ? ".fpt" : ".dbt";
}

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

[[noreturn]] void NotFit(int recno, const std::string& field, const std::string& value) {
  throw Exception("Record " + std::to_string(recno) + ": the value \"" + value +
                  "\" does not fit the field " + field + "!");
}

// One value into its new field; the same type letter keeps the value whole (milliseconds
// of date-times, blob bytes), another goes through its text.
void CopyValue(const TField& from, char from_type, TField& to, const TDBFFieldDef& to_def,
               int recno) {
  const char t = to_def.field_type;
  const bool checked = t == 'C' || t == 'N' || t == 'F';  // widths a value can overflow
  if (!checked && (from.IsBlob() || from_type == t)) {
    to.SetValue(from.Value());
    return;
  }
  const std::string text = Trimmed(from.AsString());
  to.SetAsString(text);
  if (t == 'C' && static_cast<int>(text.size()) > to_def.len + 256 * to_def.dec)
    NotFit(recno, to_def.Name, text);
  if (t == 'N' || t == 'F') {
    char* end = nullptr;
    const double want = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end) return;  // not a number: the field's own rule
    if (to.IsNull() || std::fabs(to.AsFloat() - want) > 0.5 * std::pow(10.0, -to_def.dec) + 1e-9)
      NotFit(recno, to_def.Name, text);
  }
}

}  // namespace

std::string ExistingMemoOf(const std::string& path, xBaseVersion dialect) {
  const auto memo = FindCompanionFile(path, MemoExtensionOf(dialect));
  return memo ? *memo : std::string();
}

void RebuildTableStructure(const std::string& path, xBaseVersion dialect,
                           std::vector<TStructureRow> rows, const TRebuildOptions& options) {
  const auto step = [&](TRebuildStep s) {
    if (options.before_step) options.before_step(s);
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TStructureRow& a, const TStructureRow& b) { return a.n < b.n; });
  const fs::path table(path);
  const fs::path temp =
      table.parent_path() /
      (table.stem().string() +
       QDateTime::currentDateTime().toString("yyyyMMddhhmmss").toStdString() + ".dbf");
  fs::path temp_memo = temp;
  temp_memo.replace_extension(MemoExtensionOf(dialect));
  if (fs::exists(temp)) throw Exception("The file " + temp.string() + " exists already!");
  try {
    TNtxTable old;
    old.DBFFileName = path;
    old.AccessMode.SetAccessModeValue(TAccessMode::OpenRead | TAccessMode::ShareDenyWrite);
    old.Open();
    const xBaseVersion old_dialect = old.DbfVersion();
    std::vector<const TDBFFieldDef*> old_defs;  // by the numbers the editor showed
    for (const TDBFFieldDef& def : old.DBFFieldDefs)
      if (!def.IsNullFlagsField()) old_defs.push_back(&def);

    step(TRebuildStep::CreateTemp);
    CreateTableFromStructure(temp.string(), dialect, rows);
    step(TRebuildStep::CopyRecords);
    {
      TNtxTable to;
      to.DBFFileName = temp.string();
      to.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
      to.Open();
      std::vector<const TDBFFieldDef*> new_defs;
      for (const TDBFFieldDef& def : to.DBFFieldDefs)
        if (!def.IsNullFlagsField()) new_defs.push_back(&def);
      to.BeginAddBuffered(100);
      for (old.First(); !old.Eof(); old.Next()) {
        if (old.GetDeleted()) continue;
        to.Append();
        for (size_t j = 0; j < rows.size() && j < new_defs.size(); ++j) {
          const int k = rows[j].data;
          if (k < 1 || k > static_cast<int>(old_defs.size())) continue;
          const TDBFFieldDef& from_def = *old_defs[static_cast<size_t>(k - 1)];
          const TField* from = old.FieldByName(from_def.Name);
          if (!from || from->IsNull()) continue;
          CopyValue(*from, from_def.field_type, *to.FieldByName(new_defs[j]->Name), *new_defs[j],
                    old.RecNo());
        }
        to.Post();
      }
      to.EndAddBuffered();
      to.Close();
    }
    old.Close();

    // The memo found in any letter case; the new one takes its name when the kind stays,
    // else the table's name in the table's letter case.
    const std::string old_memo = ExistingMemoOf(path, old_dialect);
    const std::string new_memo =
        !old_memo.empty() && MemoExtensionOf(old_dialect) == MemoExtensionOf(dialect)
            ? old_memo
            : CompanionPath(path, MemoExtensionOf(dialect));
    const bool with_memo = fs::exists(temp_memo);
    {
      // The new pair and the backups move in together; the old pair stays until then.
      TFileRewrite rewrite(path);
      if (!options.backup_table.empty()) {
        step(TRebuildStep::KeepBackups);
        const auto keep = [&](const std::string& from, const std::string& to) {
          const std::string copy = rewrite.TempFor(to);
          CopyFileOver(from, copy);
          if (options.mark_backup) options.mark_backup(copy);
        };
        keep(path, options.backup_table);
        if (!old_memo.empty() && !options.backup_memo.empty()) keep(old_memo, options.backup_memo);
      }
      step(TRebuildStep::MoveIn);
      fs::rename(temp, rewrite.TempFor(path));
      if (with_memo) fs::rename(temp_memo, rewrite.TempFor(new_memo));
      rewrite.Commit();
    }
    // A memo the new table does not use (other kind, or no memo fields left).
    std::error_code ec;
    if (!old_memo.empty() && (old_memo != new_memo || !with_memo)) fs::remove(old_memo, ec);
  } catch (...) {
    std::error_code ec;
    fs::remove(temp, ec);
    fs::remove(temp_memo, ec);
    throw;
  }
}
