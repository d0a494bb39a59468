// The "Structure" table: filled from a table's field descriptors, grown by the editor.
#include "varnel/structure_table.h"

#include <algorithm>

#include "engine/dbf_table.h"

// The table is closed before its definitions are replaced and created anew after. Fields are
// looked up by name here, but ExportStructure cuts its columns by position, so NULL and DATA must
// stay last, in that order.
void SetUpStructureTable(TMemTable& table) {
  table.Close();
  table.TableName = "Structure";
  table.Name = "Structure";
  table.FieldDefs.Clear();
  table.FieldDefs.Add("N", TFieldType::ftInteger);
  table.FieldDefs.Add("NAME", TFieldType::ftString, 50);
  table.FieldDefs.Add("TYPE", TFieldType::ftString, 20);
  table.FieldDefs.Add("SIZE", TFieldType::ftInteger);
  table.FieldDefs.Add("PRECISION", TFieldType::ftInteger);
  table.FieldDefs.Add("NULL", TFieldType::ftBoolean);
  table.FieldDefs.Add("DATA", TFieldType::ftInteger);
  table.CreateTable();
  table.EmptyTable();
}

void SQLMemTableClear(TMemTable& table) {
  table.Close();
  table.Open();
  table.EmptyTable();
  table.Refresh();
}

void FillStructureTable(TMemTable& table, const TDbfTable& dataset) {
  SQLMemTableClear(table);
  const bool vfp = dataset.DbfVersion() == xVisualFoxPro;
  int n = 0;
  for (const TDBFFieldDef& def : dataset.DBFFieldDefs) {
    if (def.IsNullFlagsField()) continue;  // never shown, never edited
    // Counted after the skip, so the numbers run without a gap. RebuildTableStructure leaves out
    // the same hidden field when it resolves a former number, and both must go on doing so to mean
    // the same field.
    ++n;
    // Character fields keep the high byte of their length in the decimals byte.
    const bool wide_char = def.field_type == 'C';
    table.Append();
    table.FieldByName("N")->SetAsInteger(n);
    table.FieldByName("NAME")->SetValue(TValue::FromString(def.Name));
    table.FieldByName("TYPE")->SetValue(TValue::FromString(std::string(1, def.field_type)));
    // A character field 300 wide is stored as len 44 and dec 1: 44 + 256 * 1 = 300. Its PRECISION
    // is then 0, as the decimals byte is already used up in SIZE.
    table.FieldByName("SIZE")->SetAsInteger(wide_char ? def.len + 256 * def.dec : def.len);
    table.FieldByName("PRECISION")->SetAsInteger(wide_char ? 0 : def.dec);
    if (vfp) table.FieldByName("NULL")->SetAsBoolean(def.CanStoreNull());
    table.Post();
  }
  table.First();
}

// Takes the largest N and not the row count, so rows 1, 2 and 5 give 6 and "F6", and a gap left in
// the numbers cannot lead to a repeated N. The scan moves the cursor, which goes back to its
// bookmark before the append.
void AppendNewStructureRow(TMemTable& table) {
  int n = 0;
  const TBookmark mark = table.GetBookmark();
  for (table.First(); !table.Eof(); table.Next()) {
    const TField* f = table.FieldByName("N");
    if (!f->IsNull()) n = std::max<int>(n, f->AsInteger());
  }
  if (!mark.empty()) table.GotoBookmark(mark);
  ++n;
  table.Append();
  table.FieldByName("N")->SetAsInteger(n);
  std::string name = "F";
  name += std::to_string(n);
  table.FieldByName("NAME")->SetValue(TValue::FromString(name));
  table.FieldByName("TYPE")->SetValue(TValue::FromString("C"));
  table.FieldByName("SIZE")->SetAsInteger(10);
  table.Post();
}

// The type is compared as a whole, so only exactly "N" or "F" shows its decimals; "D" with 8 and 0
// gives "D(8)", and the precision passed is ignored.
std::string StructureTypeText(const std::string& type, int size, int precision) {
  std::string t = type;
  t += '(';
  t += std::to_string(size);
  if (type == "N" || type == "F") {
    t += ',';
    t += std::to_string(precision);
  }
  t += ')';
  return t;
}
