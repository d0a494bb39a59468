// Cursor moves over a run of rows 0..n-1 some of which are hidden, shared by the
// in-memory datasets: where GetRecord lands, and the cursor position it leaves.
#pragma once

#include <algorithm>

#include "dataset/dataset.h"

// Moves `cursor` for `mode` to the next, prior or current row that `visible` accepts;
// grOK leaves it on that row, grEOF past the end, grBOF before the start.
template <class Visible>
TGetResult StepRowCursor(int& cursor, int n, TGetMode mode, Visible visible) {
  switch (mode) {
    case TGetMode::gmCurrent:
      if (cursor < 0 || cursor >= n || !visible(cursor)) return TGetResult::grError;
      return TGetResult::grOK;
    case TGetMode::gmNext:
      for (int i = cursor + 1; i < n; ++i)
        if (visible(i)) {
          cursor = i;
          return TGetResult::grOK;
        }
      cursor = n;
      return TGetResult::grEOF;
    case TGetMode::gmPrior:
      for (int i = std::min(cursor, n) - 1; i >= 0; --i)
        if (visible(i)) {
          cursor = i;
          return TGetResult::grOK;
        }
      cursor = -1;
      return TGetResult::grBOF;
  }
  return TGetResult::grError;
}
