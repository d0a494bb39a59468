// TResultSet: the rows a query produces, kept in memory column by column. A string column
// keeps its texts' bytes in one block, each cell an offset and a length into it (a
// column's size is the longest value seen); numbers are doubles (integers and Booleans
// fit exactly); null flags are bits. So a large result costs a few allocations per column
// rather than one per cell. Every row carries the record number of the base table's
// record it came from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/field.h"
#include "sql/expr_types.h"
#include "sql/expression.h"
#include "sql/sql_analizer.h"

// One result column.
struct TSqlField {
  std::string Caption;
  bool CaptionIsAlias = false;  // written with AS
  std::string Expression;       // resolved expression text
  TExprType DataType = ttString;
  TSqlTypeKeyword CastType = tkNone;
  int CastLen = 0;
  TField* SourceField = nullptr;  // the one table field the column shows, if any
  bool SourceIsBase = false;      // that field belongs to the first FROM table
  int MaxLen = 0;                 // longest string the expression can give
  bool Hidden = false;            // aggregate argument, HAVING or sort helper column
  // The storage type: the cast's when there is one, else the expression's.
  TExprType StorageType() const;
};

class TResultSet {
 public:
  std::vector<TSqlField> Fields;

  int AddField(TSqlField field);
  int RowCount() const { return static_cast<int>(source_.size()); }
  int ColumnCount() const { return static_cast<int>(Fields.size()); }
  // Appends a row of null cells; returns its index (from 0).
  int AddRow(int source_recno);
  // Makes room for `rows` rows, so a large result grows without copying itself over.
  void Reserve(int rows);
  // The base table record behind a row; 0 for a row of a UNION's later select.
  int SourceRecNo(int row) const { return source_[static_cast<size_t>(row)]; }

  bool IsNull(int col, int row) const {
    const Column& c = cols_[static_cast<size_t>(col)];
    return (c.null[Idx(row) >> 6] >> (Idx(row) & 63)) & 1;
  }
  // The cell's bytes; valid until the column is changed again.
  std::string_view String(int col, int row) const {
    const Column& c = cols_[static_cast<size_t>(col)];
    return std::string_view(c.bytes.data() + c.offset[Idx(row)], c.length[Idx(row)]);
  }
  double Number(int col, int row) const { return cols_[static_cast<size_t>(col)].num[Idx(row)]; }
  // The cell as a typed value of the column's storage type.
  TExprValue Value(int col, int row) const;

  void SetNull(int col, int row);
  void SetString(int col, int row, std::string_view value);
  void SetNumber(int col, int row, double value);
  // Stores a value converted to the column's storage type (a float into an integer column
  // is rounded; CHAR(n) casts cut strings to n).
  void SetValue(int col, int row, const TExprValue& value);
  // Evaluates `e` and stores its value by the column's storage type.
  void Store(int col, int row, TExpression& e);

  // Longest string stored in a column.
  int LongestString(int col) const { return cols_[static_cast<size_t>(col)].longest; }

  // Keeps the rows listed, in that order (indices may repeat no row).
  void Reorder(const std::vector<int>& rows);
  void Truncate(int rows);
  void RemoveColumn(int col);
  // Gives a column another definition, converting its values to the new storage type.
  void Retype(int col, TSqlField field);

 private:
  struct Column {
    std::vector<uint64_t> null;  // a bit per row, set for null
    std::vector<double> num;
    // String cells: `length` bytes of `bytes` from `offset`. A cell written again leaves
    // its old bytes behind until the rows are reordered.
    std::string bytes;
    std::vector<uint64_t> offset;
    std::vector<uint32_t> length;
    bool is_string = false;
    int longest = 0;
    int reserve_width = 0;  // bytes per row to reserve: the expression's longest text
    void Resize(size_t rows);
    void SetNullBit(size_t row, bool null);
  };
  static size_t Idx(int row) { return static_cast<size_t>(row); }
  std::vector<Column> cols_;
  std::vector<int> source_;
};

// Converts a typed value to another expression type by the expression conversion rules
// (a float to an integer rounds).
TExprValue ConvertValue(const TExprValue& v, TExprType to);
// Orders two non-null values of one type: strings by bytes, numbers by value.
int CompareValues(const TExprValue& a, const TExprValue& b);
