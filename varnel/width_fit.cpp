// FitWidths: the record bytes and a per-byte advance table give a quick estimate of a
// text's width; only texts whose estimate could beat the width held are decoded and
// measured exactly, so a million records cost little more than reading them.
#include "varnel/width_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "gui/text_codec.h"
#include "varnel/record_reader.h"

namespace {

constexpr int kLimit = 256;
constexpr int kSlack = 4;  // kerning may make a text a little wider than its estimate

// How a column's texts are found: from the record bytes (character fields; numbers,
// dates and logicals stored as text), or by decoding the value (binary types).
enum TColumnKind { kSkipped, kText, kStoredText, kDecoded };

struct TColumn {
  TField* field;
  const TDBFFieldDef* def;
  TColumnKind kind;
  double extra = 0;       // how much wider than its bytes' estimate a text was shown (at most)
  bool measured = false;  // extra is known once one text has been measured
  std::unordered_map<std::string, int> seen;  // exact widths of texts measured
};

constexpr size_t kSeenLimit = 4096;

std::string RightTrimmed(std::string s) {
  const size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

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
  // Advances to a 64th of a pixel: whole-pixel advances of single characters add up to
  // several pixels too many on a long number, and every number would be measured again.
  std::array<double, 256> advance{};
  for (int b = 0; b < 256; ++b) {
    const QString ch = BytesToQString(std::string(1, static_cast<char>(b)), cp);
    advance[static_cast<size_t>(b)] =
        ch.isEmpty() ? 0 : fm.horizontalAdvance(ch.repeated(64)) / 64.0;
  }
  std::vector<TColumn> fields;
  for (int c = 0; c < columns; ++c) {
    TField* f = model.FieldOfColumn(c);
    const auto* def = f ? static_cast<const TDBFFieldDef*>(f->Tag) : nullptr;
    TColumn col{f, def, kDecoded, 0, false, {}};
    if (!f || f->IsBlob())
      col.kind = kSkipped;
    else if (def && def->Offset >= 0 && def->Width > 0 && IsStringType(f->DataType()))
      col.kind = kText;
    else if (def && def->Offset >= 0 && def->Width > 0 && std::strchr("NFDL", def->field_type))
      col.kind = kStoredText;
    fields.push_back(col);
  }
  const bool sequential =
      model.RecNoOfRow(0) == 1 && model.RecNoOfRow(rows - 1) == static_cast<uint32_t>(rows);
  TRecordReader reader(ds, sequential);
  TNtxTable::TKeyScope scope(ds);
  bool loaded = false;  // the scope holds the current record's values
  const auto exact_text = [&](const TColumn& col, const uint8_t* rec, uint32_t recno) {
    if (!loaded) {
      scope.Load(rec, recno);
      loaded = true;
    }
    const TValue v = col.field->Value();
    if (v.IsNull()) return QString();
    if (col.kind == kText) return BytesToQString(RightTrimmed(v.Bytes()), cp);
    return QString::fromStdString(RightTrimmed(col.field->DisplayText()));
  };
  for (int row = 0; row < rows; ++row) {
    if (progress && (row & 0xFFFF) == 0)
      progress(static_cast<uint64_t>(row), static_cast<uint64_t>(rows));
    const uint32_t recno = model.RecNoOfRow(row);
    const uint8_t* rec = reader.Get(recno);
    if (!rec) continue;
    loaded = false;
    for (int c = 0; c < columns; ++c) {
      TColumn& col = fields[static_cast<size_t>(c)];
      if (col.kind == kSkipped) continue;
      int& held = widths[static_cast<size_t>(c)];
      if (col.kind != kDecoded) {
        // A quick estimate from the stored bytes; a text shown differently from its bytes
        // (a date with separators) carries the difference seen so far.
        const uint8_t* p = rec + col.def->Offset;
        int n = col.def->Width;
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
        int lead = 0;
        if (col.kind == kStoredText)
          while (lead < n && p[lead] == ' ') ++lead;
        if (lead == n) continue;  // blank: empty or NULL, nothing to show
        double raw = 4;
        for (int i = lead; i < n; ++i) raw += advance[p[i]];
        // `extra` is the largest difference seen between a measured (whole-pixel) width
        // and its bytes' estimate (rounding, kerning, a date's separators): a text whose
        // estimate with it rounds down to no more than the width held cannot widen the
        // column.
        if (col.measured && std::floor(raw + col.extra) <= held) continue;
        // Texts that come again (names, cities) are measured once.
        const std::string key(reinterpret_cast<const char*>(p + lead),
                              static_cast<size_t>(n - lead));
        int exact;
        if (const auto known = col.seen.find(key); known != col.seen.end()) {
          exact = known->second;
        } else {
          const QString text = exact_text(col, rec, recno);
          exact = text.isEmpty() ? 0 : fm.horizontalAdvance(text) + 4;
          if (col.seen.size() < kSeenLimit) col.seen.emplace(key, exact);
        }
        if (exact == 0) continue;
        col.extra = col.measured ? std::max(col.extra, exact - raw) : exact - raw;
        col.measured = true;
        if (exact > held && exact < kLimit) held = exact;
        continue;
      }
      const QString text = exact_text(col, rec, recno);
      if (text.isEmpty()) continue;
      const int exact = fm.horizontalAdvance(text) + 4;
      if (exact > held && exact < kLimit) held = exact;
    }
  }
  return widths;
}
