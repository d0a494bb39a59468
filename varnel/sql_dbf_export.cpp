/*
 * Writes a query result to a DBF file in two passes over the source: the first measures the
 * longest text of each column, the second copies the records into a table whose fields were
 * defined with those widths. Both passes must see the same records, since the widths are fixed
 * when the table is created. The table grows under a temporary name and takes the target's name
 * once it is closed. An exception on the way leaves the cleanup to a destructor.
 */
#include "varnel/sql_dbf_export.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "dataset/dataset.h"
#include "dataset/field.h"
#include "engine/ntx_table.h"

namespace fs = std::filesystem;

TDBFFieldDef DbfFieldOfResult(const TField& field, int text_width) {
  TDBFFieldDef def;
  def.Name = field.FieldName();
  const auto set = [&](char type, int len, int dec) {
    def.field_type = type;
    def.len = len;
    def.dec = dec;
  };
  switch (field.DataType()) {
    case TFieldType::ftInteger:
    case TFieldType::ftFloat:
      set('N', 16, 8);
      break;
    case TFieldType::ftLargeint:
      set('F', 16, 8);
      break;
    case TFieldType::ftBoolean:
      set('L', 1, 0);
      break;
    case TFieldType::ftDate:
      set('D', 8, 0);
      break;
    case TFieldType::ftBlob:
      set('B', 10, 0);
      break;
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
      set('M', 10, 0);
      break;
    case TFieldType::ftGraphic:
      set('G', 10, 0);
      break;
    // Types without a case of their own are stored as display text. The width is the larger of the
    // declared size and the measured text, held to 1..254: size 10 with a 14-character text gives
    // C(14), and an empty column of size 0 still gets one character.
    default:
      set('C', std::clamp(std::max(field.Size(), text_width), 1, 254), 0);
      break;
  }
  return def;
}

namespace {

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The temporary table and its memo file beside the target; both go on failure.
struct TTempTable {
  fs::path dbf, dbt;
  ~TTempTable() {
    std::error_code ec;
    fs::remove(dbf, ec);
    fs::remove(dbt, ec);
  }
};

}  // namespace

void ExportResultToDbf(TDataSet& source, const std::string& path) {
  const int n = source.FieldCount();
  std::vector<int> widths(static_cast<size_t>(n), 0);
  for (source.First(); !source.Eof(); source.Next())
    for (int i = 0; i < n; ++i) {
      const TField& f = *source.Fields(i);
      if (!f.IsBlob())
        widths[static_cast<size_t>(i)] = std::max(
            widths[static_cast<size_t>(i)], static_cast<int>(Trimmed(f.DisplayText()).size()));
    }

  const fs::path target(path);
  // Declared outside the block that holds the table, so on an exception the table object is
  // destroyed before its files are removed. After the renames nothing is left under these names,
  // and the error code absorbs that.
  TTempTable temp;
  temp.dbf = target;
  // people.dbf becomes people.export-tmp.dbf in the same folder, which keeps the later rename
  // within one directory.
  temp.dbf.replace_filename(target.stem().string() + ".export-tmp.dbf");
  temp.dbt = temp.dbf;
  temp.dbt.replace_extension(".dbt");
  {
    TNtxTable t;
    t.DBFFileName = temp.dbf.string();
    t.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
    bool binary = false;
    for (int i = 0; i < n; ++i) {
      TDBFFieldDef& def = t.DBFFieldDefs.Add();
      def = DbfFieldOfResult(*source.Fields(i), widths[static_cast<size_t>(i)]);
      binary = binary || def.field_type == 'B' || def.field_type == 'G';
    }
    // dBase IV unless a binary or picture memo needs the long-descriptor form: most
    // readers of DBF files do not take the latter.
    t.SetDbfVersion(binary ? xBaseV : xBaseIV);
    t.CreateTable();
    t.Open();
    for (source.First(); !source.Eof(); source.Next()) {
      t.Append();
      for (int i = 0; i < n; ++i) {
        const TField& from = *source.Fields(i);
        if (from.IsNull()) continue;
        TField& to = *t.Fields(i);
        switch (t.DBFFieldDefs[i].field_type) {
          case 'C':
            // Trimmed as in the measuring pass, so the text matches the width taken there.
            to.SetAsString(Trimmed(from.DisplayText()));
            break;
          case 'N':
          case 'F':
            to.SetAsFloat(from.AsFloat());
            break;
          default:
            to.SetValue(from.Value());
            break;
        }
      }
      t.Post();
    }
    t.Close();
  }
  fs::rename(temp.dbf, target);
  fs::path target_dbt = target;
  target_dbt.replace_extension(".dbt");
  if (fs::exists(temp.dbt)) fs::rename(temp.dbt, target_dbt);
}
