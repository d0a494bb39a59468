/*
 * Serves a dataset to a Qt view one cell at a time, using the dataset's own cursor as the only way
 * to reach a row. SetDataSet fixes the row and column counts, and later requests are checked
 * against those stored counts, so it has to be called again after the dataset is opened, closed or
 * changes size. Text and colour requests both go through MoveTo first, which means that painting
 * moves the cursor.
 */
#include "varnel/query_model.h"

#include "dataset/dataset.h"
#include "dataset/field.h"
#include "gui/text_codec.h"

TQueryModel::TQueryModel(QObject* parent) : QAbstractTableModel(parent) {}

void TQueryModel::SetDataSet(TDataSet* dataset, int codepage) {
  beginResetModel();
  dataset_ = dataset;
  codepage_ = codepage;
  const bool open = dataset_ && dataset_->Active();
  rows_ = open ? dataset_->RecordCount() : 0;
  columns_ = open ? dataset_->FieldCount() : 0;
  endResetModel();
}

int TQueryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int TQueryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

// Grid rows count from 0 and records from 1, so row 4 is record 5. The cursor moves only when it
// stands elsewhere, so neighbouring cells of a row share one move. The record number is read back
// because only a match proves the move arrived.
bool TQueryModel::MoveTo(int row) const {
  if (!dataset_ || !dataset_->Active() || row < 0 || row >= rows_) return false;
  if (dataset_->RecNo() != row + 1) dataset_->SetRecNo(row + 1);
  return dataset_->RecNo() == row + 1;
}

QString TQueryModel::CellText(int row, int column) const {
  if (column < 0 || column >= columns_ || !MoveTo(row)) return {};
  const TField& field = *dataset_->Fields(column);
  if (field.IsBlob()) return field.IsNull() ? QString() : QStringLiteral("(MEMO)");
  // Blanks are cut from the bytes before decoding; a value of blanks only becomes an empty text.
  std::string text = field.DisplayText();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return BytesToQString(text, codepage_);
}

QColor TQueryModel::TextColour(const TField& field) {
  switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
      return QColor(0, 0x80, 0);
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
      // The null test comes first, so a null number is blue and is not converted; -0.5 is red, 0
      // is blue.
      return !field.IsNull() && field.AsFloat() < 0 ? QColor(0xFF, 0, 0) : QColor(0, 0, 0xFF);
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      return QColor(0x77, 0, 0);
    default:
      return {};
  }
}

QVariant TQueryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  try {
    if (role == Qt::DisplayRole) return CellText(index.row(), index.column());
    if (role == Qt::ForegroundRole && MoveTo(index.row())) {
      const QColor c = TextColour(*dataset_->Fields(index.column()));
      if (c.isValid()) return c;
    }
  } catch (const std::exception&) {
    return {};  // a value that cannot be read shows empty; painting must go on
  }
  return {};
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (!dataset_ || section >= columns_) return {};
  return BytesToQString(dataset_->Fields(section)->Label(), codepage_);
}
