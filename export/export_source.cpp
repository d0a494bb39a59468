/*
 * Describes dataset fields as export columns and builds the row walks that an export runs. A
 * column takes its type, width and decimals from the table engine's field definition where there
 * is one, otherwise from the dataset field type. Both walks move the dataset's own cursor and call
 * back once per row, so a column's field yields that row's value during the callback. They hold
 * the dataset by reference, so it must outlive the returned function.
 */
#include "export/export_source.h"

#include "dataset/dataset.h"
#include "dataset/field.h"
#include "engine/dbf_table.h"

namespace {

// The DBF letter closest to a dataset field type (in-memory tables, query results).
char LetterOfType(const TField& f) {
  switch (f.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint:
    case TFieldType::ftAutoInc:
      return 'I';
    case TFieldType::ftFloat:
      return 'F';
    case TFieldType::ftCurrency:
      return 'Y';
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      return 'N';
    case TFieldType::ftBoolean:
      return 'L';
    case TFieldType::ftDate:
      return 'D';
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      return 'T';
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
      return 'M';
    case TFieldType::ftGraphic:
      return 'P';
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
      return 'Q';
    default:
      return IsBlobType(f.DataType()) ? 'W' : 'C';
  }
}

}  // namespace

TExportColumn ColumnOfField(TField& field) {
  TExportColumn c;
  c.field = &field;
  c.title = field.Label();
  const auto* def = static_cast<const TDBFFieldDef*>(field.Tag);
  // Tag is read as a field definition only if the field belongs to a TDbfTable; fields of other
  // datasets take the generic path below.
  if (def && dynamic_cast<TDbfTable*>(field.DataSet())) {
    c.type = def->field_type == 'E' ? LetterOfType(field) : def->field_type;
    // Long character fields keep the high byte of their length in dec: len 44 with dec 1 is 44 +
    // 256 = 300 characters. That is why a 'C' column reports 0 decimals.
    c.width = def->field_type == 'C' ? def->len + 256 * def->dec : def->len;
    c.decimals = def->field_type == 'C' ? 0 : def->dec;
    const auto dialect = static_cast<TDbfTable*>(field.DataSet())->DbfVersion();
    // B is a double in Visual FoxPro and a binary memo elsewhere.
    if (c.type == 'B' && dialect == xVisualFoxPro) c.type = 'O';
    // Judged by the definition's own letter and the field type, not by c.type, which may have been
    // remapped above. An ftMemo field counts as text.
    c.binary = (def->field_type == 'C' && def->BinaryColumn()) ||
               (field.IsBlob() && field.DataType() != TFieldType::ftMemo) ||
               field.DataType() == TFieldType::ftBytes ||
               field.DataType() == TFieldType::ftVarBytes;
    return c;
  }
  c.type = LetterOfType(field);
  c.width = field.Size();
  c.decimals = field.Precision();
  // A numeric field without a usable size gets 20 digits, so that later column types have room.
  if (c.type == 'N' && c.width <= 0) c.width = 20;
  c.binary = c.type == 'P' || c.type == 'Q' || c.type == 'W';
  return c;
}

std::vector<TExportColumn> AllColumns(TDataSet& dataset) {
  std::vector<TExportColumn> out;
  for (int i = 0; i < dataset.FieldCount(); ++i) out.push_back(ColumnOfField(*dataset.Fields(i)));
  return out;
}

std::function<void(const std::function<void()>&)> WalkDataSet(TDataSet& dataset) {
  return [&dataset](const std::function<void()>& row) {
    for (dataset.First(); !dataset.Eof(); dataset.Next()) row();
  };
}

std::function<void(const std::function<void()>&)> WalkRecNos(TDataSet& dataset,
                                                             std::vector<unsigned> recnos) {
  return [&dataset, recnos = std::move(recnos)](const std::function<void()>& row) {
    for (size_t i = 0; i < recnos.size(); ++i) {
      const int recno = static_cast<int>(recnos[i]);
      // Consecutive records step through the read window; others jump.
      if (i == 0 || (dataset.Next(), dataset.Eof() || dataset.RecNo() != recno))
        dataset.SetRecNo(recno);
      if (dataset.RecNo() != recno) continue;  // hidden meanwhile (marked, filtered)
      row();
    }
  };
}
