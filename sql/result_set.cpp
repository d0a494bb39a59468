// Column storage of query results (see result_set.h).
#include "sql/result_set.h"

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "sql/sql_convert.h"
#include "sql/sql_errors.h"

// Stores a query result column by column. StorageType picks the layout: text is an offset and
// length into one byte string per column, other types are numbers, and nulls are bits in 64-bit
// words. Fields and cols_ run in parallel by column, and source_ has one entry per row, so its
// size numbers the next row. Fields are added first, then room may be reserved, rows are added as
// nulls, and Store or SetValue fills them. Reorder, Truncate and Retype reshape what is stored,
// with ConvertValue moving single values between types.
TExprType TSqlField::StorageType() const {
  switch (CastType) {
    case tkChar:
      return ttString;
    case tkInteger:
    case tkSmallint:
    case tkAutoInc:
      return ttInteger;
    case tkBoolean:
      return ttBoolean;
    // Dates, times and money are kept as floats; ResultColumnType goes by the cast to give them
    // their own field types.
    case tkDate:
    case tkTime:
    case tkDateTime:
    case tkFloat:
    case tkMoney:
      return ttFloat;
    default:
      return DataType;
  }
}

namespace {

// The widest text a row reserves room for: wider ones (memo texts) grow the block as needed.
constexpr int kReserveWidthLimit = 256;
// The most text room one column reserves up front: a wide table with a selective WHERE
// must not ask for gigabytes of address space it will never fill.
constexpr size_t kReserveTextLimit = size_t{128} << 20;

// A reserved column is filled front to back at once, and first touching a page costs more
// than filling it: large blocks are offered to the kernel as huge pages, so a million-row
// result takes dozens of page faults instead of tens of thousands. Only advice: a kernel
// that declines it leaves the block as it was.
void AdviseHugePages(const void* data, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  if (!data || bytes < 2 * kHuge) return;
  const uintptr_t at = reinterpret_cast<uintptr_t>(data);
  // Rounded inward so the advice covers only whole 2 MiB pages inside the block: 5 MiB starting at
  // address 1 MiB gives the range from 2 to 6 MiB.
  const uintptr_t begin = (at + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (at + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

template <typename T>
void ReserveAdvised(std::vector<T>& v, size_t n) {
  // The block must exist before it can be advised. A vector that later outgrows it moves to a
  // block without the advice.
  v.reserve(n);
  AdviseHugePages(v.data(), v.capacity() * sizeof(T));
}

}  // namespace

// Rows gained here start as zero and not null, so AddField and Retype set their null bits
// afterwards. 65 rows take two null words. Text bytes are not trimmed when rows are dropped.
void TResultSet::Column::Resize(size_t rows) {
  null.resize((rows + 63) / 64);
  if (is_string) {
    offset.resize(rows);
    length.resize(rows);
  } else {
    num.resize(rows);
  }
}

void TResultSet::Column::SetNullBit(size_t row, bool is_null) {
  const uint64_t bit = uint64_t{1} << (row & 63);
  if (is_null)
    null[row >> 6] |= bit;
  else
    null[row >> 6] &= ~bit;
}

int TResultSet::AddField(TSqlField field) {
  Column c;
  c.is_string = field.StorageType() == ttString;
  if (c.is_string && field.MaxLen > 0 && field.MaxLen <= kReserveWidthLimit)
    c.reserve_width = field.MaxLen;
  // A column added after rows exist must match their count, and starts null in each of them.
  const size_t rows = source_.size();
  c.Resize(rows);
  for (size_t r = 0; r < rows; ++r) c.SetNullBit(r, true);
  Fields.push_back(std::move(field));
  cols_.push_back(std::move(c));
  return static_cast<int>(Fields.size()) - 1;
}

// The new row is null in every column until a value is written. Null words are added at rows 0,
// 64, 128 and so on.
int TResultSet::AddRow(int source_recno) {
  const size_t row = source_.size();
  for (Column& c : cols_) {
    if ((row & 63) == 0) c.null.push_back(0);
    c.null[row >> 6] |= uint64_t{1} << (row & 63);
    if (c.is_string) {
      c.offset.push_back(0);
      c.length.push_back(0);
    } else {
      c.num.push_back(0);
    }
  }
  source_.push_back(source_recno);
  return static_cast<int>(row);
}

// Makes room only in the columns added so far, so fields come first. The row count does not
// change, and a negative number counts as 0.
void TResultSet::Reserve(int rows) {
  const size_t n = static_cast<size_t>(std::max(rows, 0));
  for (Column& c : cols_) {
    ReserveAdvised(c.null, (n + 63) / 64);
    if (c.is_string) {
      ReserveAdvised(c.offset, n);
      ReserveAdvised(c.length, n);
      // Untouched reserved pages cost no memory, so texts shorter than the widest still
      // pay nothing for the room.
      c.bytes.reserve(std::min(n * static_cast<size_t>(c.reserve_width), kReserveTextLimit));
      AdviseHugePages(c.bytes.data(), c.bytes.capacity());
    } else {
      ReserveAdvised(c.num, n);
    }
  }
  ReserveAdvised(source_, n);
}

TExprValue TResultSet::Value(int col, int row) const {
  const TExprType type = Fields[static_cast<size_t>(col)].StorageType();
  if (IsNull(col, row)) return TExprValue::Null(type);
  switch (type) {
    case ttString:
      return TExprValue::String(std::string(String(col, row)));
    case ttFloat:
      return TExprValue::Float(Number(col, row));
    case ttInteger:
      return TExprValue::Integer(static_cast<int32_t>(Number(col, row)));
    case ttBoolean:
      return TExprValue::Boolean(Number(col, row) != 0);
  }
  return TExprValue::Null(type);
}

void TResultSet::SetNull(int col, int row) {
  Column& c = cols_[static_cast<size_t>(col)];
  c.SetNullBit(Idx(row), true);
  if (c.is_string) {
    // This only detaches the cell: the old text stays in bytes until Reorder copies the column
    // without it.
    c.offset[Idx(row)] = 0;
    c.length[Idx(row)] = 0;
  } else {
    c.num[Idx(row)] = 0;
  }
}

void TResultSet::SetString(int col, int row, std::string_view value) {
  Column& c = cols_[static_cast<size_t>(col)];
  const TSqlField& f = Fields[static_cast<size_t>(col)];
  // A tkChar cast cuts the value to CastLen bytes: with length 3, abcdef is stored as abc.
  if (f.CastType == tkChar && value.size() > static_cast<size_t>(std::max(f.CastLen, 0)))
    value = value.substr(0, static_cast<size_t>(std::max(f.CastLen, 0)));
  if (value.size() > UINT32_MAX) throw ESqlQueryError("Text too long for a result value");
  // longest only grows, so once a long text is overwritten by a short one it is an upper bound.
  if (value.size() > static_cast<size_t>(std::max(c.longest, 0)))
    c.longest = static_cast<int>(std::min<size_t>(value.size(), INT_MAX));
  c.SetNullBit(Idx(row), false);
  // The offset is the end of bytes before the append. Writing a cell again appends again and
  // leaves the earlier text unused.
  c.offset[Idx(row)] = c.bytes.size();
  c.length[Idx(row)] = static_cast<uint32_t>(value.size());
  c.bytes.append(value);
}

void TResultSet::SetNumber(int col, int row, double value) {
  Column& c = cols_[static_cast<size_t>(col)];
  c.SetNullBit(Idx(row), false);
  c.num[Idx(row)] = value;
}

// Converts to the column's storage type first. A float for an integer column passes through
// SqlRoundToInt here, whereas Store uses SqlTruncToInt.
void TResultSet::SetValue(int col, int row, const TExprValue& value) {
  if (value.IsNull) {
    SetNull(col, row);
    return;
  }
  const TExprType type = Fields[static_cast<size_t>(col)].StorageType();
  const TExprValue v = ConvertValue(value, type);
  switch (type) {
    case ttString:
      SetString(col, row, v.AsString);
      break;
    case ttFloat:
      SetNumber(col, row, v.AsFloat);
      break;
    case ttInteger:
      SetNumber(col, row, v.AsInteger);
      break;
    case ttBoolean:
      SetNumber(col, row, v.AsBoolean ? 1 : 0);
      break;
  }
}

void TResultSet::Store(int col, int row, TExpression& e) {
  if (e.GetIsNull()) {
    SetNull(col, row);
    return;
  }
  const TExprType type = Fields[static_cast<size_t>(col)].StorageType();
  switch (type) {
    case ttString:
      SetString(col, row, e.GetAsString());
      break;
    case ttFloat:
      SetNumber(col, row, e.GetAsFloat());
      break;
    case ttInteger:
      // A float cast to an integer is cut toward zero, as INTEGER() of the expression
      // language does; it is never read as 0.
      if (e.GetExprType() == ttFloat)
        SetNumber(col, row, SqlTruncToInt(e.GetAsFloat()));
      else
        SetNumber(col, row, e.GetAsInteger());
      break;
    case ttBoolean:
      SetNumber(col, row, e.GetAsBoolean() ? 1 : 0);
      break;
  }
}

// Rebuilds each column so that new row i holds old row rows[i]: the list 2, 0 on three rows leaves
// two and drops row 1. Each entry must be a valid old row.
void TResultSet::Reorder(const std::vector<int>& rows) {
  for (Column& c : cols_) {
    Column out;
    out.is_string = c.is_string;
    out.longest = c.longest;
    out.reserve_width = c.reserve_width;
    out.null.assign((rows.size() + 63) / 64, 0);
    for (size_t i = 0; i < rows.size(); ++i)
      if ((c.null[Idx(rows[i]) >> 6] >> (Idx(rows[i]) & 63)) & 1)
        out.null[i >> 6] |= uint64_t{1} << (i & 63);
    if (c.is_string) {
      size_t total = 0;
      for (int r : rows) total += c.length[Idx(r)];
      out.bytes.reserve(total);
      out.offset.reserve(rows.size());
      out.length.reserve(rows.size());
      for (int r : rows) {
        out.offset.push_back(out.bytes.size());
        out.length.push_back(c.length[Idx(r)]);
        out.bytes.append(c.bytes, c.offset[Idx(r)], c.length[Idx(r)]);
      }
    } else {
      out.num.reserve(rows.size());
      for (int r : rows) out.num.push_back(c.num[Idx(r)]);
    }
    c = std::move(out);
  }
  std::vector<int> source;
  source.reserve(rows.size());
  for (int r : rows) source.push_back(source_[Idx(r)]);
  source_.swap(source);
}

// Keeps the first rows and never adds any; a negative count empties the result.
void TResultSet::Truncate(int rows) {
  if (rows >= RowCount()) return;
  const size_t n = static_cast<size_t>(rows < 0 ? 0 : rows);
  for (Column& c : cols_) c.Resize(n);
  source_.resize(n);
}

// Both vectors must lose the same entry to stay parallel, and later columns move down by one
// index.
void TResultSet::RemoveColumn(int col) {
  Fields.erase(Fields.begin() + col);
  cols_.erase(cols_.begin() + col);
}

void TResultSet::Retype(int col, TSqlField field) {
  std::vector<TExprValue> values;
  values.reserve(source_.size());
  // Values are read while Fields still holds the old type, since Value decodes by it; SetValue
  // below converts by the new one. An integer 7 retyped to text comes back as the text 7, and
  // nulls stay null.
  for (int r = 0; r < RowCount(); ++r) values.push_back(Value(col, r));
  Column fresh;
  fresh.is_string = field.StorageType() == ttString;
  fresh.Resize(source_.size());
  for (size_t r = 0; r < source_.size(); ++r) fresh.SetNullBit(r, true);
  Fields[static_cast<size_t>(col)] = std::move(field);
  cols_[static_cast<size_t>(col)] = std::move(fresh);
  for (int r = 0; r < RowCount(); ++r) SetValue(col, r, values[static_cast<size_t>(r)]);
}

TExprValue ConvertValue(const TExprValue& v, TExprType to) {
  if (v.IsNull || v.Type == to) {
    // A null only takes on the target type, so its content is never parsed.
    TExprValue r = v;
    r.Type = to;
    return r;
  }
  switch (to) {
    case ttString:
      switch (v.Type) {
        case ttFloat:
          return TExprValue::String(SqlFloatToStr(v.AsFloat));
        case ttInteger:
          return TExprValue::String(std::to_string(v.AsInteger));
        case ttBoolean:
          return TExprValue::String(v.AsBoolean ? "TRUE" : "FALSE");
        default:
          break;
      }
      break;
    case ttFloat:
      switch (v.Type) {
        case ttString:
          return TExprValue::Float(SqlStrToFloat(v.AsString));
        case ttInteger:
          return TExprValue::Float(v.AsInteger);
        case ttBoolean:
          return TExprValue::Float(v.AsBoolean ? 1 : 0);
        default:
          break;
      }
      break;
    case ttInteger:
      switch (v.Type) {
        case ttString:
          return TExprValue::Integer(SqlStrToInt(v.AsString));
        case ttFloat:
          return TExprValue::Integer(SqlRoundToInt(v.AsFloat));
        case ttBoolean:
          return TExprValue::Integer(v.AsBoolean ? 1 : 0);
        default:
          break;
      }
      break;
    case ttBoolean:
      switch (v.Type) {
        case ttFloat:
          return TExprValue::Boolean(v.AsFloat != 0);
        case ttInteger:
          return TExprValue::Boolean(v.AsInteger != 0);
        default:
          // Only text gets here, since a boolean source has already returned above.
          throw EExpression(SqlFormatMessage("Cannot read %s as boolean", v.AsString));
      }
  }
  return v;
}

// Goes by the type of a and reads the same member of b, so both must share one type; IsNull is not
// looked at. Text compares byte by byte, so B sorts before a. False sorts before true, and a NaN
// on either side gives 0.
int CompareValues(const TExprValue& a, const TExprValue& b) {
  switch (a.Type) {
    case ttString:
      return a.AsString.compare(b.AsString) < 0 ? -1 : (a.AsString == b.AsString ? 0 : 1);
    case ttFloat:
      return a.AsFloat < b.AsFloat ? -1 : (a.AsFloat > b.AsFloat ? 1 : 0);
    case ttInteger:
      return a.AsInteger < b.AsInteger ? -1 : (a.AsInteger > b.AsInteger ? 1 : 0);
    case ttBoolean:
      return a.AsBoolean == b.AsBoolean ? 0 : (a.AsBoolean ? 1 : 0) - (b.AsBoolean ? 1 : 0);
  }
  return 0;
}
