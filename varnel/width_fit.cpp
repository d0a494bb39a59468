// FitWidths: a per-byte advance table gives a quick estimate of a text's width; only texts
// whose estimate could beat the width held are measured exactly, so a million records
// cost little more than reading them.
#include "varnel/width_fit.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "gui/text_codec.h"
#include "varnel/record_reader.h"

namespace {

constexpr int kLimit = 256;
constexpr int kSlack = 4;  // kerning may make a text a little wider than its estimate

}  // namespace

std::vector<int> FitWidths(TNtxTable& ds, const TTableModel& model, const QFontMetrics& fm,
                           const std::vector<TFitTitle>& titles,
                           const std::function<void(uint64_t, uint64_t)>& progress) {
  const int columns = model.columnCount();
  std::vector<int> widths(static_cast<size_t>(columns), 0);
  for (int c = 0; c < columns && c < static_cast<int>(titles.size()); ++c) {
    const TFitTitle& t = titles[static_cast<size_t>(c)];
    widths[static_cast<size_t>(c)] = fm.horizontalAdvance(t.text) + (t.marked ? 20 : 4);
  }
  const int rows = model.rowCount();
  if (rows == 0 || columns == 0) return widths;
  const int cp = model.TextCodePage();
  std::array<int, 256> advance{};
  for (int b = 0; b < 256; ++b) {
    const QString ch = BytesToQString(std::string(1, static_cast<char>(b)), cp);
    advance[static_cast<size_t>(b)] = ch.isEmpty() ? 0 : fm.horizontalAdvance(ch);
  }
  struct TColumn {
    TField* field;
    bool string;
  };
  std::vector<TColumn> fields;
  for (int c = 0; c < columns; ++c) {
    TField* f = model.FieldOfColumn(c);
    fields.push_back({f, f && IsStringType(f->DataType())});
  }
  const bool sequential =
      model.RecNoOfRow(0) == 1 && model.RecNoOfRow(rows - 1) == static_cast<uint32_t>(rows);
  TRecordReader reader(ds, sequential);
  TNtxTable::TKeyScope scope(ds);
  for (int row = 0; row < rows; ++row) {
    if (progress && (row & 0xFFFF) == 0)
      progress(static_cast<uint64_t>(row), static_cast<uint64_t>(rows));
    const uint32_t recno = model.RecNoOfRow(row);
    const uint8_t* rec = reader.Get(recno);
    if (!rec) continue;
    scope.Load(rec, recno);
    for (int c = 0; c < columns; ++c) {
      const TColumn& col = fields[static_cast<size_t>(c)];
      if (!col.field || col.field->IsBlob()) continue;
      const TValue v = col.field->Value();
      if (v.IsNull()) continue;
      std::string text = col.string ? v.Bytes() : col.field->DisplayText();
      const size_t end = text.find_last_not_of(' ');
      text.resize(end == std::string::npos ? 0 : end + 1);
      int& held = widths[static_cast<size_t>(c)];
      int estimate = 4;
      for (unsigned char ch : text) estimate += advance[ch];
      if (estimate + kSlack <= held) continue;
      const int exact = fm.horizontalAdvance(col.string ? BytesToQString(text, cp)
                                                        : QString::fromStdString(text)) +
                        4;
      if (exact > held && exact < kLimit) held = exact;
    }
  }
  return widths;
}
