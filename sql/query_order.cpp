// Later phases of TQueryRun over a finished result: ORDER BY (a stable sort of row
// indices by a 128-bit image of the first key), DISTINCT (hash of the shown columns, first
// row kept) and removal of hidden columns.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_set>

#include "sql/query_plan.h"
#include "sql/sql_errors.h"

namespace {

// One row's place in the sort: the first key reduced to 128 bits that order as the value
// does (the first sixteen bytes of a string, an order-preserving image of a number), so
// most comparisons never leave this array.
struct TSortItem {
  uint64_t key;
  uint64_t key2;
  int row;
  uint8_t rank;  // 0 for null, 1 for a value: nulls come first in ascending order
};

// Eight bytes of `s` from `from` as a big-endian number, zeros past its end.
uint64_t StringWord(std::string_view s, size_t from) {
  uint64_t k = 0;
  for (size_t i = from; i < from + 8; ++i)
    k = (k << 8) | (i < s.size() ? static_cast<uint8_t>(s[i]) : 0u);
  return k;
}

uint64_t OrderedDouble(double d) {
  if (d == 0) d = 0;  // -0 sorts with 0
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

}  // namespace

void TQueryRun::Order(TResultSet& rs, const std::vector<std::pair<int, bool>>& keys) {
  const size_t n = static_cast<size_t>(rs.RowCount());
  std::vector<bool> is_string;
  for (const auto& [col, desc] : keys) {
    (void)desc;
    is_string.push_back(rs.Fields[static_cast<size_t>(col)].StorageType() == ttString);
  }
  auto compare_key = [&](size_t k, int a, int b) {
    const int col = keys[k].first;
    const bool na = rs.IsNull(col, a), nb = rs.IsNull(col, b);
    if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
    if (is_string[k]) {
      const int r = rs.String(col, a).compare(rs.String(col, b));
      return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    const double x = rs.Number(col, a), y = rs.Number(col, b);
    return x < y ? -1 : (x > y ? 1 : 0);
  };
  std::vector<TSortItem> items(n);
  const int first_col = keys.empty() ? 0 : keys[0].first;
  for (size_t i = 0; i < n; ++i) {
    const int r = static_cast<int>(i);
    TSortItem& it = items[i];
    it.row = r;
    it.rank = 0;
    it.key = it.key2 = 0;
    if (keys.empty() || rs.IsNull(first_col, r)) continue;
    it.rank = 1;
    if (is_string[0]) {
      const std::string_view text = rs.String(first_col, r);
      it.key = StringWord(text, 0);
      it.key2 = StringWord(text, 8);
    } else {
      it.key = OrderedDouble(rs.Number(first_col, r));
    }
  }
  // Equal rows keep their order. A number's image decides its key alone.
  std::stable_sort(items.begin(), items.end(), [&](const TSortItem& a, const TSortItem& b) {
    size_t k = 0;
    if (!keys.empty()) {
      if (a.rank != b.rank || a.key != b.key || a.key2 != b.key2) {
        const bool lt = a.rank != b.rank ? a.rank < b.rank
                        : a.key != b.key ? a.key < b.key
                                         : a.key2 < b.key2;
        return keys[0].second ? !lt : lt;
      }
      // Strings equal in their first sixteen bytes go on to the whole comparison.
      k = is_string[0] && a.rank != 0 ? 0 : 1;
    }
    for (; k < keys.size(); ++k) {
      const int c = compare_key(k, a.row, b.row);
      if (c != 0) return keys[k].second ? c > 0 : c < 0;
    }
    return false;
  });
  std::vector<int> rows(n);
  for (size_t i = 0; i < n; ++i) rows[i] = items[i].row;
  rs.Reorder(rows);
}

void TQueryRun::Distinct(TResultSet& rs) {
  std::unordered_set<std::string> seen;
  std::vector<int> rows;
  std::string key;
  for (int r = 0; r < rs.RowCount(); ++r) {
    key.clear();
    for (int c = 0; c < rs.ColumnCount(); ++c) {
      if (rs.Fields[static_cast<size_t>(c)].Hidden) continue;
      if (rs.IsNull(c, r)) {
        key += '\0';
        continue;
      }
      key += '\1';
      if (rs.Fields[static_cast<size_t>(c)].StorageType() == ttString) {
        const std::string_view s = rs.String(c, r);
        const uint32_t n = static_cast<uint32_t>(s.size());
        key.append(reinterpret_cast<const char*>(&n), sizeof n);
        key += s;
      } else {
        double d = rs.Number(c, r);
        if (d == 0) d = 0;
        key.append(reinterpret_cast<const char*>(&d), sizeof d);
      }
    }
    if (seen.insert(key).second) rows.push_back(r);
  }
  if (static_cast<int>(rows.size()) != rs.RowCount()) rs.Reorder(rows);
}

void TQueryRun::RemoveHidden(TResultSet& rs) {
  for (int c = rs.ColumnCount() - 1; c >= 0; --c)
    if (rs.Fields[static_cast<size_t>(c)].Hidden) rs.RemoveColumn(c);
}
