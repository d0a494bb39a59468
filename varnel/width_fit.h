// Width auto-fit of the grid's columns (BtnWidth, Alt+Right): each column as wide as its
// title (plus room for a sort marker) or its widest text, texts of 256 pixels and more
// not counted.
#pragma once

#include <QFontMetrics>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class TNtxTable;
class TTableModel;

struct TFitTitle {
  QString text;
  bool marked = false;  // the column carries a sort marker
};

// Starting widths from the titles (text width + 20 with a marker, else + 4), then every
// record of the grid's rows: a field's text without trailing blanks, + 4, becomes its
// column's width when wider than the width held and narrower than 256. Fields and columns
// match by position. The cursor does not move.
std::vector<int> FitWidths(TNtxTable& dataset, const TTableModel& model, const QFontMetrics& fm,
                           const std::vector<TFitTitle>& titles,
                           const std::function<void(uint64_t, uint64_t)>& progress = {});
