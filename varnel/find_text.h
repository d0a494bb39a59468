// Finding a text in the grid's rows: the search of the find dialog. Cells are compared as
// the grid shows them (character values as their bytes in the table's code page, other
// values as their display text); memo and binary columns and NULL cells are not searched.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class TNtxTable;
class TTableModel;

struct TFindRequest {
  enum TMatch { fmAnyPart, fmWhole, fmBeginning };
  enum TDirection { fdDown, fdUp, fdAll };
  QString text;
  int column = -1;  // model column, -1 for all columns
  TMatch match = fmAnyPart;
  TDirection direction = fdDown;
  bool match_case = false;
};

struct TFindHit {
  int row = -1;  // -1: not found
  int column = -1;
};

// Searches from the row after `from_row` (before it going up; `from_row` -1 starts at the
// first row, or the last going up); fdAll goes down and wraps round to `from_row` itself.
// Records are read from the file directly: the dataset's cursor does not move. A whole
// field match ignores trailing blanks of the cell.
TFindHit FindInGrid(TNtxTable& dataset, const TTableModel& model, const TFindRequest& request,
                    int from_row, const std::function<void(uint64_t, uint64_t)>& progress = {});
