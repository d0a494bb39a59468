// TTableModel: a table dataset as a QAbstractTableModel, for a QTableView of any size.
//
// Row i maps to a record number: in physical order row i is record i + 1 and nothing is
// read up front; with a filter or hidden deleted records one pass over the file (in whole
// chunks, without moving the cursor) builds the vector of record numbers; an index order
// comes from the order source (the index read page by page) or else from a dataset walk.
// While such a vector is built the rows read as empty, so a repaint in between (progress)
// never moves the cursor. Cells are read in blocks of consecutive rows into a small
// cache of decoded rows; reading a block moves the dataset's cursor with its controls
// disabled and puts it back on the record it was on. Text goes through the ANSI code page
// of the table's pair (with the dataset's OEM switch on the dataset has already turned DOS
// bytes into ANSI ones). Edits go through Edit, SetValue and Post; a failed post is
// cancelled and reported through EditFailed for the caller to show; a post refused with
// EAbort leaves the record in edit state, and the row then shows the record being edited.
// While the dataset inserts, one more row at the end shows the new record (row header
// "*"); it joins the table when posted and goes when cancelled. A posted or deleted record
// takes the row the filter and the order now give it (see FollowRecord). A data link follows
// the dataset: when it opens, closes or goes away the model resets, so it never keeps a
// field object the dataset has freed.
#pragma once

#include <QAbstractTableModel>
#include <QImage>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <optional>
#include <vector>

#include "dataset/data_source.h"

class TDbfTable;
class TField;

class TTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The value of a cell in the NULL state shows as this text (drawn greyed).
  static constexpr const char* kNullText = "NULL";
  static constexpr int kBlockRows = 64;
  static constexpr int kCachedBlocks = 16;
  // Extra roles: the memo text with its line breaks (up to kMemoTextBytes), and the picture
  // a blob or graphic cell holds (a Windows bitmap or a JPEG image; null otherwise).
  static constexpr int MemoTextRole = Qt::UserRole + 1;
  static constexpr int PictureRole = Qt::UserRole + 2;
  static constexpr int kMemoTextBytes = 4096;

  // The records of the active order, or nullopt for physical order.
  using TOrderSource = std::function<std::optional<std::vector<uint32_t>>()>;
  // Reports progress of a long build (records done, records in all).
  using TProgress = std::function<void(uint64_t done, uint64_t total)>;

  explicit TTableModel(QObject* parent = nullptr);

  // The dataset shown (not owned); nullptr shows nothing.
  void SetDataSet(TDbfTable* dataset);
  TDbfTable* DataSet() const { return dataset_; }
  // Rebuilds columns and rows after the dataset opened, closed, was filtered or reordered.
  // `ordered` says an index order is active (the row map is then built by one pass).
  void Reload(bool ordered = false);
  void SetOrderSource(TOrderSource source) { order_source_ = std::move(source); }
  void SetProgress(TProgress progress) { progress_ = std::move(progress); }
  // Rows read as empty while on (the grid is detached from the data).
  void SetSuspended(bool on) { suspended_ = on; }
  // The indicator column numbers only this row (sort mode); -1 numbers every row.
  void SetOnlyRecNoRow(int row);
  // Drops the decoded rows (code page switch, a record changed behind the model's back).
  void InvalidateCache();
  // Drops one row's decoded values and repaints it.
  void InvalidateRow(int row);
  // Puts a record whose contents changed (posted, deleted, recalled) where the filter and
  // the order now place it: its row appears, goes or moves, the other rows keep their
  // order, and views keep their current record. Posts and appends are followed by the
  // model itself; a delete or recall is told through this.
  void FollowRecord(uint32_t recno);

  // The row of the record being edited or inserted; -1 in browse state.
  int EditRow() const;

  uint32_t RecNoOfRow(int row) const;
  int RowOfRecNo(uint32_t recno) const;  // -1 when the record is not shown
  TField* FieldOfColumn(int column) const;
  int ColumnOfField(const TField* field) const;
  // The code page string bytes are decoded with.
  int TextCodePage() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // The text EditFailed carries for a failure (the window's language); the failure's own
  // text when unset.
  std::function<QString(const std::exception&)> DescribeError;

 signals:
  void EditFailed(const QString& message);

 private:
  // Error: a value that cannot be read (its text is the marker; it edits as empty).
  enum class TCellKind : uint8_t { Value, Null, Memo, Blob, Error };
  struct TCell {
    QString text;  // display text (memo: first part, line breaks as blanks)
    TCellKind kind = TCellKind::Value;
    bool negative = false;
    QString memo;    // memo text with line breaks
    QImage picture;  // a decoded bitmap or JPEG of a blob cell
  };
  struct TRow {
    uint32_t recno = 0;
    bool deleted = false;
    std::vector<TCell> cells;
  };
  struct TBlock {
    int first = 0;  // first row
    std::vector<TRow> rows;
  };

  class TModelLink : public TDataLink {
   public:
    explicit TModelLink(TTableModel& model) : model_(model) {}

    void DataEvent(TDataEvent event, const TField* field) override {
      TDataLink::DataEvent(event, field);
      // A dataset destroyed while closed changes no active state but detaches its sources.
      if (event == TDataEvent::deUpdateState && !DataSet() && model_.dataset_)
        model_.DataSetActiveChanged();
    }

   protected:
    void ActiveChanged() override { model_.DataSetActiveChanged(); }
    void EditingChanged() override { model_.DataSetEditingChanged(); }

   private:
    TTableModel& model_;
  };

  void DataSetActiveChanged();
  // Records passing the filter and the deleted-record switch, in physical order.
  std::vector<uint32_t> VisibleRecords() const;
  void Progress(uint64_t done, uint64_t total) const {
    if (progress_) progress_(done, total);
  }
  void DataSetEditingChanged();
  // Where `recno` goes among the rows of the other records.
  size_t TargetRow(uint32_t recno) const;
  const TRow* RowAt(int row) const;
  void LoadBlock(int first) const;
  void ReadCurrentRow(TRow& out) const;
  QString EditText(int row, int column) const;

  TDbfTable* dataset_ = nullptr;
  TDataSource source_;
  TModelLink link_{*this};
  std::vector<TField*> columns_;
  std::vector<char> type_letters_;
  // How the row map was laid out: rows follow the file (physical order; with a filter the
  // map is sorted), an order source, or a walk of the dataset.
  enum class TLayout : uint8_t { File, Source, Walk };
  bool mapped_ = false;
  TLayout layout_ = TLayout::File;
  uint32_t editing_recno_ = 0;    // the record in edit state, placed again when it ends
  std::vector<uint32_t> recnos_;  // row -> record number when mapped_
  int row_count_ = 0;
  bool inserting_ = false;           // the extra row of a new record is shown
  mutable TRow edit_row_;            // the record being edited, read from the edit buffer
  mutable uint32_t edit_recno_ = 0;  // the record EditRow last found, and its row
  mutable int edit_row_index_ = -1;
  mutable std::list<TBlock> cache_;  // most recently used first
  TOrderSource order_source_;
  TProgress progress_;
  bool suspended_ = false;
  int only_recno_row_ = -1;
};
