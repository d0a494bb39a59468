// What an export writes: the columns (in their order) and the rows of a dataset.
//
// The writers know nothing of windows: a grid passes its visible columns and walks its
// presented records, varnel-cli passes every field and every record that is not marked.
// Values are read through each column's TField while the walk has the dataset on a row.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TDataSet;
class TField;

struct TExportColumn {
  TField* field = nullptr;
  std::string title;  // UTF-8
  // The DBF type letter ('C', 'N', 'M', ...); for other datasets the letter of the
  // nearest DBF type. Decides the SQL value kind.
  char type = 'C';
  int width = 0;        // DBF field width (characters for text)
  int decimals = 0;     // DBF decimals
  bool binary = false;  // bytes, not text (blob, picture, varbinary, binary character)
};

struct TExportSource {
  std::string table_name;  // table file name without folder and extension
  std::vector<TExportColumn> columns;
  // Text values of the dataset are in this code page (converted to UTF-8 on the way out).
  int codepage = 1252;
  // Calls `row` once per exported row with the dataset positioned on it.
  std::function<void(const std::function<void()>& row)> walk;
  // Rows expected (0 when unknown) and a report of rows done, every few thousand rows.
  size_t expected_rows = 0;
  std::function<void(size_t done, size_t expected)> progress;
};

// The column of a dataset field: title from its label, type letter from the table
// engine's field definition when it has one, else from the field type.
TExportColumn ColumnOfField(TField& field);
// Every field of the dataset, in field order.
std::vector<TExportColumn> AllColumns(TDataSet& dataset);
// A walk over the dataset from First to Eof as it presents its records.
std::function<void(const std::function<void()>&)> WalkDataSet(TDataSet& dataset);
// A walk over the records of these numbers, in this order (SetRecNo on each).
std::function<void(const std::function<void()>&)> WalkRecNos(TDataSet& dataset,
                                                             std::vector<unsigned> recnos);
