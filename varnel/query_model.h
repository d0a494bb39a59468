// TQueryModel: the SQL window's result grid over the query's dataset. Rows are read on
// demand (the dataset moved to the row asked for), never copied; texts are decoded from the
// code page of the tables the statement read. Text colours by field type: strings green,
// numbers blue (red when negative), dates and times dark red.
#pragma once

#include <QAbstractTableModel>
#include <QColor>

class TDataSet;
class TField;

class TQueryModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TQueryModel(QObject* parent = nullptr);

  // The dataset shown (not owned; nullptr or closed shows nothing); rebuilds the rows.
  void SetDataSet(TDataSet* dataset, int codepage);
  TDataSet* DataSet() const { return dataset_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The cell's text (without trailing blanks) and text colour (invalid: the grid's own).
  QString CellText(int row, int column) const;
  static QColor TextColour(const TField& field);

 private:
  bool MoveTo(int row) const;

  TDataSet* dataset_ = nullptr;
  int codepage_ = 1252;
  int rows_ = 0;
  int columns_ = 0;
};
