// Later phases of TQueryRun over a finished result: ORDER BY (a stable sort of row
// indices), DISTINCT (hash of the shown columns, first row kept) and removal of hidden
// columns.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_set>

#include "sql/query_plan.h"
#include "sql/sql_errors.h"

void TQueryRun::Order(TResultSet& rs, const std::vector<std::pair<int, bool>>& keys) {
  std::vector<int> rows(static_cast<size_t>(rs.RowCount()));
  std::iota(rows.begin(), rows.end(), 0);
  std::vector<bool> is_string;
  for (const auto& [col, desc] : keys) {
    (void)desc;
    is_string.push_back(rs.Fields[static_cast<size_t>(col)].StorageType() == ttString);
  }
  // Nulls come first in ascending order; equal rows keep their order.
  std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
    for (size_t k = 0; k < keys.size(); ++k) {
      const int col = keys[k].first;
      const bool na = rs.IsNull(col, a), nb = rs.IsNull(col, b);
      int c = 0;
      if (na || nb) {
        c = na == nb ? 0 : (na ? -1 : 1);
      } else if (is_string[k]) {
        const int r = rs.String(col, a).compare(rs.String(col, b));
        c = r < 0 ? -1 : (r > 0 ? 1 : 0);
      } else {
        const double x = rs.Number(col, a), y = rs.Number(col, b);
        c = x < y ? -1 : (x > y ? 1 : 0);
      }
      if (c != 0) return keys[k].second ? c > 0 : c < 0;
    }
    return false;
  });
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
        const std::string& s = rs.String(c, r);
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
