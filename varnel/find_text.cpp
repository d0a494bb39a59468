// FindInGrid: rows in the grid's order, records read in whole chunks when the rows are the
// file's order, cells decoded through the dataset's fields on a record loaded for them.
#include "varnel/find_text.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "gui/text_codec.h"
#include "platform/codepage.h"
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

TFindHit FindInGrid(TNtxTable& ds, const TTableModel& model, const TFindRequest& req, int from_row,
                    const std::function<void(uint64_t, uint64_t)>& progress) {
  const int rows = model.rowCount();
  if (req.text.isEmpty() || rows == 0 || !ds.Active() || ds.RecordLength() <= 0) return {};
  const int cp = model.TextCodePage();
  const std::array<uint8_t, 256> fold = FoldTable(cp);
  // In a double-byte page a trail byte is part of its character: it is neither folded nor
  // the start of a match.
  const std::array<bool, 256> lead = LeadBytes(cp);
  const bool double_byte = std::find(lead.begin(), lead.end(), true) != lead.end();
  const auto fold_in_place = [&](std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
      const auto b = static_cast<uint8_t>(s[i]);
      if (double_byte && lead[b]) {
        ++i;
        continue;
      }
      s[i] = static_cast<char>(fold[b]);
    }
  };
  const auto folded = [&](std::string s) {
    if (!req.match_case) fold_in_place(s);
    return s;
  };
  const std::string needle = folded(QStringToBytes(req.text, cp));
  if (needle.empty()) return {};
  const auto contains = [&](std::string_view text) {
    size_t boundary = 0;
    for (size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + 1)) {
      if (!double_byte) return true;
      while (boundary < at) boundary += lead[static_cast<uint8_t>(text[boundary])] ? 2 : 1;
      if (boundary == at) return true;
    }
    return false;
  };

  // How each searched column is read: character fields straight from the record bytes,
  // numbers only when the text could be part of one, the rest through their display text.
  enum class TRead { Raw, Display };
  struct TColumn {
    int index;
    TField* field;
    TRead read;
    int offset, width;
  };
  const auto number_type = [](TFieldType t) {
    switch (t) {
      case TFieldType::ftSmallint:
      case TFieldType::ftInteger:
      case TFieldType::ftWord:
      case TFieldType::ftFloat:
      case TFieldType::ftCurrency:
      case TFieldType::ftBCD:
      case TFieldType::ftAutoInc:
      case TFieldType::ftLargeint:
        return true;
      default:
        return false;
    }
  };
  const bool could_be_number =
      needle.find_first_not_of("0123456789+-.,eEINFAinfa ") == std::string::npos;
  std::vector<TColumn> columns;
  for (int c = 0; c < model.columnCount(); ++c) {
    if (req.column >= 0 && c != req.column) continue;
    TField* f = model.FieldOfColumn(c);
    if (!f || f->IsBlob()) continue;
    if (number_type(f->DataType()) && !could_be_number) continue;
    const auto* def = static_cast<const TDBFFieldDef*>(f->Tag);
    const bool raw = def && def->field_type == 'C' && def->NullBit < 0 && def->Offset > 0 &&
                     def->Width > 0 && def->Offset + def->Width <= ds.RecordLength();
    columns.push_back(
        {c, f, raw ? TRead::Raw : TRead::Display, raw ? def->Offset : 0, raw ? def->Width : 0});
  }
  if (columns.empty()) return {};

  std::string hay;  // reused: no allocation per cell
  const auto matches = [&](std::string_view text) {
    if (req.match == TFindRequest::fmWhole) {
      const size_t end = text.find_last_not_of(' ');
      text = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
      if (text.size() != needle.size()) return false;
    }
    hay.assign(text);
    if (!req.match_case) fold_in_place(hay);
    switch (req.match) {
      case TFindRequest::fmWhole:
        return hay == needle;
      case TFindRequest::fmBeginning:
        return hay.compare(0, needle.size(), needle) == 0;
      default:
        return contains(hay);
    }
  };
  const bool oem = ds.OEM();
  std::string converted;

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
  TNtxTable::TKeyScope scope(ds);
  uint64_t done = 0;
  for (const auto& [a, b] : spans) {
    const int step = a <= b ? 1 : -1;
    for (int row = a;; row += step) {
      const uint32_t recno = model.RecNoOfRow(row);
      const uint8_t* rec = recno ? reader.Get(recno, step < 0) : nullptr;
      if (rec) {
        bool loaded = false;
        for (const TColumn& col : columns) {
          std::string_view text;
          std::string display;
          if (col.read == TRead::Raw) {
            text = std::string_view(reinterpret_cast<const char*>(rec) + col.offset,
                                    static_cast<size_t>(col.width));
            if (oem) {  // the grid shows the bytes turned into the ANSI code page
              converted.assign(text);
              OemToAnsi(ds.CodePages, converted);
              text = converted;
            }
          } else {
            if (!loaded) scope.Load(rec, recno);
            loaded = true;
            display = col.field->DisplayText();  // "" for NULL, which never matches
            text = display;
          }
          if (!text.empty() && matches(text)) return {row, col.index};
        }
      }
      if (progress && (++done & 0xFFFF) == 0) progress(done, static_cast<uint64_t>(rows));
      if (row == b) break;
    }
  }
  return {};
}
