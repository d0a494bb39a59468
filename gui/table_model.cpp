// TTableModel: rows of a table dataset served in blocks through a small decoded-row cache.
#include "gui/table_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>
#include <exception>

#include "engine/dbf_table.h"
#include "gui/text_codec.h"

namespace {

constexpr int kMemoPreviewBytes = 256;

char TypeLetter(const TField* field) {
  const auto* def = static_cast<const TDBFFieldDef*>(field->Tag);
  return def ? def->field_type : 'C';
}

bool IsNumericLetter(char t, xBaseVersion dialect) {
  return t == 'N' || t == 'F' || t == 'I' || t == 'O' || t == 'Y' || t == '+' ||
         (t == 'B' && dialect == xVisualFoxPro);
}

// A Windows bitmap ("BM" at 0, or at 8 after an 8-byte prefix) or a JPEG image (FF D8 at
// 0); anything else, or bytes that do not decode, give a null image.
QImage DecodePicture(const std::string& bytes) {
  const auto at = [&](size_t i, const char* sig) { return bytes.compare(i, 2, sig) == 0; };
  QImage image;
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return image;
  if (bytes.size() >= 2 && at(0, "BM"))
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()),
                       "BMP");
  else if (bytes.size() >= 10 && at(8, "BM"))
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()) + 8,
                       static_cast<int>(bytes.size() - 8), "BMP");
  else if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
           static_cast<uint8_t>(bytes[1]) == 0xD8)
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()),
                       "JPG");
  return image;
}

// Puts the cursor back on the record it was on and enables the controls, on every path.
class TCursorKeeper {
 public:
  explicit TCursorKeeper(TDbfTable& ds) : ds_(ds), mark_(ds.GetBookmark()) {
    ds_.DisableControls();
  }
  ~TCursorKeeper() {
    try {
      if (!mark_.empty()) ds_.GotoBookmark(mark_);
    } catch (const std::exception&) {
      // The record vanished (another process truncated the file): the cursor stays where
      // the read left it, which the grid shows on its next repaint.
    }
    ds_.EnableControls();
  }
  TCursorKeeper(const TCursorKeeper&) = delete;
  TCursorKeeper& operator=(const TCursorKeeper&) = delete;

 private:
  TDbfTable& ds_;
  TBookmark mark_;
};

}  // namespace

TTableModel::TTableModel(QObject* parent) : QAbstractTableModel(parent) {
  link_.SetDataSource(&source_);
}

void TTableModel::SetDataSet(TDbfTable* dataset) {
  dataset_ = dataset;
  source_.SetDataSet(dataset);
  Reload();
}

void TTableModel::DataSetActiveChanged() {
  // The dataset detaches its sources when it is destroyed: forget it then.
  if (!source_.DataSet()) dataset_ = nullptr;
  Reload();
}

int TTableModel::TextCodePage() const {
  return dataset_ ? dataset_->CodePages.ansi : 1252;
}

void TTableModel::Reload(bool ordered) {
  // The new layout is worked out first: a failure (a filter that cannot be evaluated on
  // some record) then leaves the model as it was.
  std::vector<TField*> columns;
  std::vector<char> letters;
  std::vector<uint32_t> recnos;
  bool mapped = false;
  TLayout layout = TLayout::File;
  int row_count = 0;
  if (dataset_ && dataset_->Active()) {
    for (int i = 0; i < dataset_->FieldCount(); ++i) {
      TField* f = dataset_->Fields(i);
      if (!f->Visible) continue;
      columns.push_back(f);
      letters.push_back(TypeLetter(f));
    }
    const bool filtering = dataset_->Filtered() || dataset_->SetDeleted();
    std::optional<std::vector<uint32_t>> order;
    if (order_source_) order = order_source_();
    mapped = order || ordered || filtering;
    layout = order ? TLayout::Source : ordered ? TLayout::Walk : TLayout::File;
    if (order) {
      recnos = std::move(*order);
      if (filtering) {
        // Keep the visible records, in the order's sequence.
        const std::vector<uint32_t> visible = VisibleRecords();
        std::vector<bool> shown(static_cast<size_t>(dataset_->RecordCount()) + 2, false);
        for (uint32_t r : visible)
          if (r < shown.size()) shown[r] = true;
        std::erase_if(recnos, [&](uint32_t r) { return r >= shown.size() || !shown[r]; });
      }
    } else if (ordered) {
      TCursorKeeper keep(*dataset_);
      for (dataset_->First(); !dataset_->Eof(); dataset_->Next())
        recnos.push_back(static_cast<uint32_t>(dataset_->RecNo()));
    } else if (filtering) {
      recnos = VisibleRecords();
    }
    row_count = mapped ? static_cast<int>(recnos.size()) : std::max(0, dataset_->RecordCount());
  }
  beginResetModel();
  cache_.clear();
  columns_ = std::move(columns);
  type_letters_ = std::move(letters);
  recnos_ = std::move(recnos);
  mapped_ = mapped;
  layout_ = layout;
  row_count_ = row_count;
  inserting_ = dataset_ && dataset_->Active() && dataset_->State() == TDataSetState::dsInsert;
  edit_recno_ = 0;
  edit_row_index_ = -1;
  editing_recno_ = dataset_ && dataset_->Active() && dataset_->State() == TDataSetState::dsEdit
                       ? static_cast<uint32_t>(std::max(0, dataset_->RecNo()))
                       : 0;
  if (only_recno_row_ >= row_count_) only_recno_row_ = -1;
  endResetModel();
}

std::vector<uint32_t> TTableModel::VisibleRecords() const {
  std::vector<uint32_t> out;
  const uint64_t total = static_cast<uint64_t>(std::max(0, dataset_->RecordCount()));
  dataset_->ForEachVisibleRecord(
      [&](uint32_t recno) {
        out.push_back(recno);
        return true;
      },
      [&](uint32_t done) { Progress(done, total); });
  return out;
}

void TTableModel::SetOnlyRecNoRow(int row) {
  const int old = only_recno_row_;
  only_recno_row_ = row < row_count_ ? row : -1;
  if (old == only_recno_row_ || row_count_ == 0) return;
  // Every row's number appears or disappears when the mode changes; otherwise two rows.
  if (old < 0 || only_recno_row_ < 0)
    emit headerDataChanged(Qt::Vertical, 0, row_count_ - 1);
  else
    for (int r : {old, only_recno_row_}) emit headerDataChanged(Qt::Vertical, r, r);
}

void TTableModel::DataSetEditingChanged() {
  edit_recno_ = 0;
  edit_row_index_ = -1;
  if (!dataset_ || !dataset_->Active()) return;
  const TDataSetState state = dataset_->State();
  if (state == TDataSetState::dsEdit) {
    editing_recno_ = static_cast<uint32_t>(std::max(0, dataset_->RecNo()));
    return;
  }
  if (editing_recno_ != 0 && state != TDataSetState::dsInsert) {
    // The edit ended: a posted record may have left the filter or changed its sort key.
    const uint32_t recno = editing_recno_;
    editing_recno_ = 0;
    FollowRecord(recno);
    return;
  }
  editing_recno_ = 0;
  const bool now = state == TDataSetState::dsInsert;
  if (now == inserting_) return;
  if (now) {
    beginInsertRows(QModelIndex(), row_count_, row_count_);
    inserting_ = true;
    endInsertRows();
    return;
  }
  const uint32_t recno = static_cast<uint32_t>(std::max(0, dataset_->RecNo()));
  if (mapped_) {
    // Posted, the new record's row moves where the filter and order place it (views keep
    // it current); cancelled or filtered out, the row goes.
    bool shown = false;
    size_t to = 0;
    try {
      shown = recno != 0 && RowOfRecNo(recno) < 0 && dataset_->RecordShown(recno);
      if (shown) to = TargetRow(recno);
    } catch (const std::exception&) {
      shown = false;  // a filter that fails on the new record does not show it
    }
    cache_.clear();
    if (!shown) {
      beginRemoveRows(QModelIndex(), row_count_, row_count_);
      inserting_ = false;
      endRemoveRows();
    } else if (to >= static_cast<size_t>(row_count_)) {
      inserting_ = false;
      recnos_.push_back(recno);
      ++row_count_;
      emit headerDataChanged(Qt::Vertical, row_count_ - 1, row_count_ - 1);
      InvalidateRow(row_count_ - 1);
    } else {
      beginMoveRows(QModelIndex(), row_count_, row_count_, QModelIndex(), static_cast<int>(to));
      inserting_ = false;
      recnos_.insert(recnos_.begin() + static_cast<std::ptrdiff_t>(to), recno);
      ++row_count_;
      endMoveRows();
    }
    return;
  }
  // Physical order: the insert row goes, and the records the file gained join the table.
  beginRemoveRows(QModelIndex(), row_count_, row_count_);
  inserting_ = false;
  endRemoveRows();
  if (dataset_->RecordCount() <= row_count_) return;
  const int added = dataset_->RecordCount() - row_count_;
  beginInsertRows(QModelIndex(), row_count_, row_count_ + added - 1);
  row_count_ += added;
  endInsertRows();
}

size_t TTableModel::TargetRow(uint32_t recno) const {
  const int old = RowOfRecNo(recno);
  const size_t others = recnos_.size() - (old >= 0 ? 1 : 0);
  if (layout_ == TLayout::File)  // the map is sorted by record number
    return static_cast<size_t>(std::lower_bound(recnos_.begin(), recnos_.end(), recno) -
                               recnos_.begin());
  if (layout_ != TLayout::Source || !order_source_) return others;
  // The order is read again from the index pages (no table read); the records shown stay
  // those shown, so a filter is not evaluated again.
  const std::optional<std::vector<uint32_t>> order = order_source_();
  if (!order) return others;
  // Record numbers past the file's end (a damaged index) do not size the marks.
  const size_t size =
      std::max<size_t>(recno, static_cast<size_t>(std::max(0, dataset_->RecordCount()))) + 1;
  std::vector<bool> shown(size, false);
  for (uint32_t r : recnos_)
    if (r < size) shown[r] = true;
  size_t before = 0;
  for (uint32_t r : *order) {
    if (r == recno) return before;
    if (r < shown.size() && shown[r]) ++before;
  }
  return others;
}

void TTableModel::FollowRecord(uint32_t recno) {
  if (!dataset_ || !dataset_->Active() || !mapped_ || recno == 0) return;
  const int old = RowOfRecNo(recno);
  bool shown = false;
  size_t to = 0;
  try {
    shown = dataset_->RecordShown(recno);
    if (shown) to = TargetRow(recno);
  } catch (const std::exception&) {
    return;  // the rows stay as they are; the next filter or sort lays them out again
  }
  cache_.clear();
  edit_recno_ = 0;
  edit_row_index_ = -1;
  if (!shown) {
    if (old < 0) return;
    beginRemoveRows(QModelIndex(), old, old);
    recnos_.erase(recnos_.begin() + old);
    --row_count_;
    if (only_recno_row_ >= row_count_) only_recno_row_ = -1;
    endRemoveRows();
    return;
  }
  const int at = static_cast<int>(to);
  if (old < 0) {
    beginInsertRows(QModelIndex(), at, at);
    recnos_.insert(recnos_.begin() + at, recno);
    ++row_count_;
    endInsertRows();
    return;
  }
  // A move to `to` among the other rows is a move before row `to` (or `to` + 1) of the
  // rows as they are now.
  const int dest = at < old ? at : at + 1;
  if (dest != old && dest != old + 1) {
    beginMoveRows(QModelIndex(), old, old, QModelIndex(), dest);
    recnos_.erase(recnos_.begin() + old);
    recnos_.insert(recnos_.begin() + at, recno);
    endMoveRows();
  }
  InvalidateRow(at);
}

int TTableModel::EditRow() const {
  if (!dataset_ || !dataset_->Active()) return -1;
  if (dataset_->State() == TDataSetState::dsInsert) return inserting_ ? row_count_ : -1;
  if (dataset_->State() != TDataSetState::dsEdit) return -1;
  // Asked for every cell painted while a record is edited: the search of a row map is
  // done once per record.
  const uint32_t recno = static_cast<uint32_t>(std::max(0, dataset_->RecNo()));
  if (recno != edit_recno_) {
    edit_recno_ = recno;
    edit_row_index_ = RowOfRecNo(recno);
  }
  return edit_row_index_;
}

void TTableModel::InvalidateCache() {
  cache_.clear();
  if (row_count_ > 0 && !columns_.empty())
    emit dataChanged(index(0, 0), index(row_count_ - 1, static_cast<int>(columns_.size()) - 1));
  if (row_count_ > 0) emit headerDataChanged(Qt::Vertical, 0, row_count_ - 1);
}

void TTableModel::InvalidateRow(int row) {
  cache_.remove_if([row](const TBlock& b) {
    return row >= b.first && row < b.first + static_cast<int>(b.rows.size());
  });
  if (row >= 0 && row < row_count_ && !columns_.empty())
    emit dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1));
}

uint32_t TTableModel::RecNoOfRow(int row) const {
  if (row < 0 || row >= row_count_) return 0;
  return mapped_ ? recnos_[static_cast<size_t>(row)] : static_cast<uint32_t>(row) + 1;
}

int TTableModel::RowOfRecNo(uint32_t recno) const {
  if (recno == 0) return -1;
  if (!mapped_)
    return recno <= static_cast<uint32_t>(row_count_) ? static_cast<int>(recno) - 1 : -1;
  const auto it = std::find(recnos_.begin(), recnos_.end(), recno);
  return it == recnos_.end() ? -1 : static_cast<int>(it - recnos_.begin());
}

TField* TTableModel::FieldOfColumn(int column) const {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return nullptr;
  return columns_[static_cast<size_t>(column)];
}

int TTableModel::ColumnOfField(const TField* field) const {
  const auto it = std::find(columns_.begin(), columns_.end(), field);
  return it == columns_.end() ? -1 : static_cast<int>(it - columns_.begin());
}

int TTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : row_count_ + (inserting_ ? 1 : 0);
}

int TTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

void TTableModel::ReadCurrentRow(TRow& out) const {
  out.recno = static_cast<uint32_t>(dataset_->RecNo());
  out.deleted = dataset_->GetDeleted();
  out.cells.assign(columns_.size(), TCell{});
  const int cp = TextCodePage();
  for (size_t c = 0; c < columns_.size(); ++c) {
    const TField* f = columns_[c];
    TCell& cell = out.cells[c];
    TValue v;
    try {
      v = f->Value();
    } catch (const EUnreadableValue&) {
      // A damaged value marks its own cell; the rest of the row and the other rows show.
      cell.kind = TCellKind::Error;
      cell.text = QString::fromLatin1(kUnreadableValueText);
      continue;
    }
    if (v.IsNull()) {
      cell.kind = f->DataType() == TFieldType::ftMemo ? TCellKind::Memo
                  : f->IsBlob()                       ? TCellKind::Blob
                                                      : TCellKind::Null;
      if (cell.kind == TCellKind::Null) cell.text = QString::fromLatin1(kNullText);
      continue;
    }
    if (f->IsBlob()) {
      if (f->DataType() != TFieldType::ftMemo || v.Kind() != TValueKind::String) {
        cell.kind = TCellKind::Blob;  // pictures are drawn by the view, other bytes not at all
        cell.picture = DecodePicture(v.Bytes());
        continue;
      }
      cell.kind = TCellKind::Memo;
      cell.memo = BytesToQString(v.Bytes().substr(0, kMemoTextBytes), cp);
      std::string head = v.Bytes().substr(0, kMemoPreviewBytes);
      std::replace_if(
          head.begin(), head.end(), [](char ch) { return ch == '\r' || ch == '\n' || ch == '\t'; },
          ' ');
      cell.text = BytesToQString(head, cp);
      continue;
    }
    if (v.Kind() == TValueKind::String)
      cell.text = BytesToQString(v.Bytes(), cp);
    else
      cell.text = QString::fromStdString(f->DisplayText());
    if (v.IsNumeric()) cell.negative = v.AsFloat() < 0;
  }
}

void TTableModel::LoadBlock(int first) const {
  TBlock block;
  block.first = first;
  const int last = std::min(row_count_, first + kBlockRows);
  TCursorKeeper keep(*dataset_);
  for (int row = first; row < last; ++row) {
    const uint32_t want = RecNoOfRow(row);
    // Consecutive rows are usually the cursor's next record; jump only when they are not.
    if (row != first) dataset_->Next();
    if (static_cast<uint32_t>(dataset_->RecNo()) != want)
      dataset_->SetRecNo(static_cast<int>(want));
    if (static_cast<uint32_t>(dataset_->RecNo()) != want) break;
    TRow r;
    ReadCurrentRow(r);
    block.rows.push_back(std::move(r));
  }
  cache_.push_front(std::move(block));
  if (static_cast<int>(cache_.size()) > kCachedBlocks) cache_.pop_back();
}

const TTableModel::TRow* TTableModel::RowAt(int row) const {
  if (suspended_ || !dataset_ || !dataset_->Active() || row < 0) return nullptr;
  if (dataset_->State() != TDataSetState::dsBrowse && row == EditRow()) {
    try {
      ReadCurrentRow(edit_row_);
    } catch (const std::exception&) {
      return nullptr;
    }
    return &edit_row_;
  }
  if (row >= row_count_) return nullptr;
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (row >= it->first && row < it->first + static_cast<int>(it->rows.size())) {
      if (it != cache_.begin()) cache_.splice(cache_.begin(), cache_, it);
      return &cache_.front().rows[static_cast<size_t>(row - cache_.front().first)];
    }
  }
  // The cursor cannot move while a record is edited; such rows are read after the post.
  if (dataset_->State() != TDataSetState::dsBrowse) return nullptr;
  try {
    LoadBlock(row / kBlockRows * kBlockRows);
  } catch (const std::exception&) {
    return nullptr;  // an unreadable record shows empty cells; the caller has no way to report
  }
  const TBlock& b = cache_.front();
  if (row - b.first >= static_cast<int>(b.rows.size())) return nullptr;
  return &b.rows[static_cast<size_t>(row - b.first)];
}

QVariant TTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= static_cast<int>(columns_.size())) return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ForegroundRole &&
      role != Qt::BackgroundRole && role != Qt::FontRole && role != Qt::TextAlignmentRole &&
      role != MemoTextRole && role != PictureRole)
    return {};
  const size_t col = static_cast<size_t>(index.column());
  if (role == Qt::TextAlignmentRole) {
    const bool number =
        IsNumericLetter(type_letters_[col], dataset_->DbfVersion()) && type_letters_[col] != 'B';
    return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
  }
  const TRow* r = RowAt(index.row());
  if (!r) return {};
  const TCell& cell = r->cells[col];
  switch (role) {
    case Qt::DisplayRole:
      return cell.text;
    case MemoTextRole:
      return cell.kind == TCellKind::Memo && !cell.memo.isEmpty() ? QVariant(cell.memo)
                                                                  : QVariant();
    case PictureRole:
      return cell.picture.isNull() ? QVariant() : QVariant(cell.picture);
    case Qt::EditRole:
      return cell.kind == TCellKind::Value ? cell.text : QString();
    case Qt::BackgroundRole:
      if (r->deleted) return QBrush(QColor(255, 206, 206));
      return {};
    case Qt::FontRole:
      if (cell.kind == TCellKind::Null) {
        QFont font;
        font.setItalic(true);
        return font;
      }
      return {};
    case Qt::ForegroundRole: {
      if (cell.kind == TCellKind::Null) return QBrush(QColor(150, 150, 150));
      if (cell.kind == TCellKind::Error) return QBrush(QColor(Qt::red));
      const char t = type_letters_[col];
      if (IsNumericLetter(t, dataset_->DbfVersion()))
        return QBrush(cell.negative ? QColor(Qt::red) : QColor(Qt::blue));
      if (t == 'C') return QBrush(QColor(0, 128, 0));
      if (t == 'D' || t == 'T' || t == '@') return QBrush(QColor(119, 0, 0));
      return {};
    }
    default:
      return {};
  }
}

QVariant TTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Vertical) {
    if (inserting_ && section == row_count_) return QString("*");
    if (only_recno_row_ >= 0 && section != only_recno_row_) return QVariant();
    const uint32_t recno = RecNoOfRow(section);
    return recno ? QVariant(static_cast<qulonglong>(recno)) : QVariant();
  }
  const TField* f = FieldOfColumn(section);
  return f ? QVariant(QString::fromStdString(f->Label())) : QVariant();
}

Qt::ItemFlags TTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags fl = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  const TField* f = FieldOfColumn(index.column());
  // Memo and binary values are edited in the memo panel and the hex window, not in a cell.
  if (f && !f->ReadOnly && !f->IsBlob() && dataset_ && dataset_->CanModify())
    fl |= Qt::ItemIsEditable;
  return fl;
}

bool TTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !dataset_ || !dataset_->Active()) return false;
  TField* f = FieldOfColumn(index.column());
  if (!f || f->ReadOnly || f->IsBlob()) return false;
  // The record being edited or inserted takes the value in place; another row waits until
  // that record is posted or cancelled.
  const bool pending = dataset_->State() != TDataSetState::dsBrowse;
  if (pending && index.row() != EditRow()) return false;
  const uint32_t recno = RecNoOfRow(index.row());
  if (!pending && recno == 0) return false;
  const QString text = value.toString();
  try {
    if (!pending && static_cast<uint32_t>(dataset_->RecNo()) != recno)
      dataset_->SetRecNo(static_cast<int>(recno));
    if (!pending && static_cast<uint32_t>(dataset_->RecNo()) != recno) return false;
    dataset_->Edit();
    if (IsStringType(f->DataType()))
      f->SetValue(TValue::FromString(QStringToBytes(text, TextCodePage())));
    else
      f->SetAsString(text.toStdString());
    dataset_->Post();
  } catch (const EAbort&) {
    // The post was refused silently: the record stays in edit state with the new value.
    InvalidateRow(index.row());
    return true;
  } catch (const std::exception& e) {
    try {
      if (dataset_->State() == TDataSetState::dsEdit ||
          dataset_->State() == TDataSetState::dsInsert)
        dataset_->Cancel();
    } catch (const std::exception&) {
      // The failure being reported below already tells the user the edit was lost.
    }
    InvalidateRow(index.row());
    emit EditFailed(DescribeError ? DescribeError(e) : QString::fromStdString(e.what()));
    return false;
  }
  InvalidateRow(index.row());
  return true;
}
