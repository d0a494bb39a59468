// FindInGrid: rows in the grid's order, records read in whole chunks when the rows are the
// file's order, cells decoded through the dataset's fields on a record loaded for them.
#include "varnel/find_text.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/dbf_ntx.h"
#include "gui/table_model.h"
#include "gui/text_codec.h"
#include "varnel/record_reader.h"

namespace {

// Upper-case fold of the single-byte code page, built once per search.
std::array<uint8_t, 256> FoldTable(int codepage) {
  std::array<uint8_t, 256> fold{};
  for (int b = 0; b < 256; ++b) {
    fold[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
    if (b < 128) {
      fold[static_cast<size_t>(b)] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 32 : b);
      continue;
    }
    const std::string one(1, static_cast<char>(b));
    const std::string upper = QStringToBytes(BytesToQString(one, codepage).toUpper(), codepage);
    if (upper.size() == 1 && upper[0] != '?')
      fold[static_cast<size_t>(b)] = static_cast<uint8_t>(upper[0]);
  }
  return fold;
}

}  // namespace

TFindHit FindInGrid(TVKDBFNTX& ds, const TTableModel& model, const TFindRequest& req, int from_row,
                    const std::function<void(uint64_t, uint64_t)>& progress) {
  const int rows = model.rowCount();
  if (req.text.isEmpty() || rows == 0 || !ds.Active() || ds.RecordLength() <= 0) return {};
  const int cp = model.TextCodePage();
  const std::array<uint8_t, 256> fold = FoldTable(cp);
  const auto folded = [&](std::string s) {
    if (!req.match_case)
      for (char& c : s) c = static_cast<char>(fold[static_cast<uint8_t>(c)]);
    return s;
  };
  const std::string needle = folded(QStringToBytes(req.text, cp));

  struct TColumn {
    int index;
    TField* field;
    bool string;
  };
  std::vector<TColumn> columns;
  for (int c = 0; c < model.columnCount(); ++c) {
    if (req.column >= 0 && c != req.column) continue;
    TField* f = model.FieldOfColumn(c);
    if (!f || f->IsBlob()) continue;
    columns.push_back({c, f, IsStringType(f->DataType())});
  }
  if (columns.empty()) return {};

  const auto matches = [&](std::string hay) {
    if (req.match == TFindRequest::fmWhole) {
      const size_t end = hay.find_last_not_of(' ');
      hay.resize(end == std::string::npos ? 0 : end + 1);
    }
    hay = folded(std::move(hay));
    switch (req.match) {
      case TFindRequest::fmWhole:
        return hay == needle;
      case TFindRequest::fmBeginning:
        return hay.compare(0, needle.size(), needle) == 0;
      default:
        return hay.find(needle) != std::string::npos;
    }
  };

  // The rows to visit, in order.
  std::vector<std::pair<int, int>> spans;  // [from, to] inclusive, step by direction
  const bool up = req.direction == TFindRequest::fdUp;
  if (up) {
    const int start = from_row < 0 ? rows - 1 : from_row - 1;
    if (start >= 0) spans.push_back({start, 0});
  } else {
    const int start = from_row < 0 ? 0 : from_row + 1;
    if (start < rows) spans.push_back({start, rows - 1});
    if (req.direction == TFindRequest::fdAll && from_row >= 0)
      spans.push_back({0, std::min(from_row, rows - 1)});
  }

  const bool sequential =
      model.RecNoOfRow(0) == 1 && model.RecNoOfRow(rows - 1) == static_cast<uint32_t>(rows);
  TRecordReader reader(ds, sequential);
  TVKDBFNTX::TKeyScope scope(ds);
  uint64_t done = 0;
  for (const auto& [a, b] : spans) {
    const int step = a <= b ? 1 : -1;
    for (int row = a;; row += step) {
      const uint32_t recno = model.RecNoOfRow(row);
      const uint8_t* rec = recno ? reader.Get(recno, step < 0) : nullptr;
      if (rec) {
        scope.Load(rec, recno);
        for (const TColumn& col : columns) {
          const TValue v = col.field->Value();
          if (v.IsNull()) continue;
          if (matches(col.string ? v.Bytes() : col.field->DisplayText())) return {row, col.index};
        }
      }
      if (progress && (++done & 0xFFFF) == 0) progress(done, static_cast<uint64_t>(rows));
      if (row == b) break;
    }
  }
  return {};
}
