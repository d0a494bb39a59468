// Column storage of query results (see result_set.h).
#include "sql/result_set.h"

#include <algorithm>
#include <cmath>

#include "sql/sql_convert.h"
#include "sql/sql_errors.h"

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

int TResultSet::AddField(TSqlField field) {
  Column c;
  c.is_string = field.StorageType() == ttString;
  c.null.assign(source_.size(), 1);
  if (c.is_string)
    c.str.resize(source_.size());
  else
    c.num.assign(source_.size(), 0);
  Fields.push_back(std::move(field));
  cols_.push_back(std::move(c));
  return static_cast<int>(Fields.size()) - 1;
}

int TResultSet::AddRow(int source_recno) {
  for (Column& c : cols_) {
    c.null.push_back(1);
    if (c.is_string)
      c.str.emplace_back();
    else
      c.num.push_back(0);
  }
  source_.push_back(source_recno);
  return static_cast<int>(source_.size()) - 1;
}

void TResultSet::Reserve(int rows) {
  const size_t n = static_cast<size_t>(std::max(rows, 0));
  for (Column& c : cols_) {
    c.null.reserve(n);
    if (c.is_string)
      c.str.reserve(n);
    else
      c.num.reserve(n);
  }
  source_.reserve(n);
}

TExprValue TResultSet::Value(int col, int row) const {
  const TExprType type = Fields[static_cast<size_t>(col)].StorageType();
  if (IsNull(col, row)) return TExprValue::Null(type);
  switch (type) {
    case ttString:
      return TExprValue::String(String(col, row));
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
  c.null[Idx(row)] = 1;
  if (c.is_string)
    c.str[Idx(row)].clear();
  else
    c.num[Idx(row)] = 0;
}

void TResultSet::SetString(int col, int row, std::string value) {
  Column& c = cols_[static_cast<size_t>(col)];
  const TSqlField& f = Fields[static_cast<size_t>(col)];
  if (f.CastType == tkChar && static_cast<int>(value.size()) > f.CastLen)
    value.resize(static_cast<size_t>(f.CastLen));
  if (static_cast<int>(value.size()) > c.longest) c.longest = static_cast<int>(value.size());
  c.null[Idx(row)] = 0;
  c.str[Idx(row)] = std::move(value);
}

void TResultSet::SetNumber(int col, int row, double value) {
  Column& c = cols_[static_cast<size_t>(col)];
  c.null[Idx(row)] = 0;
  c.num[Idx(row)] = value;
}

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

void TResultSet::Reorder(const std::vector<int>& rows) {
  for (Column& c : cols_) {
    std::vector<uint8_t> null;
    null.reserve(rows.size());
    for (int r : rows) null.push_back(c.null[Idx(r)]);
    c.null.swap(null);
    if (c.is_string) {
      std::vector<std::string> str;
      str.reserve(rows.size());
      for (int r : rows) str.push_back(std::move(c.str[Idx(r)]));
      c.str.swap(str);
    } else {
      std::vector<double> num;
      num.reserve(rows.size());
      for (int r : rows) num.push_back(c.num[Idx(r)]);
      c.num.swap(num);
    }
  }
  std::vector<int> source;
  source.reserve(rows.size());
  for (int r : rows) source.push_back(source_[Idx(r)]);
  source_.swap(source);
}

void TResultSet::Truncate(int rows) {
  if (rows >= RowCount()) return;
  const size_t n = static_cast<size_t>(rows < 0 ? 0 : rows);
  for (Column& c : cols_) {
    c.null.resize(n);
    if (c.is_string)
      c.str.resize(n);
    else
      c.num.resize(n);
  }
  source_.resize(n);
}

void TResultSet::RemoveColumn(int col) {
  Fields.erase(Fields.begin() + col);
  cols_.erase(cols_.begin() + col);
}

void TResultSet::Retype(int col, TSqlField field) {
  std::vector<TExprValue> values;
  values.reserve(source_.size());
  for (int r = 0; r < RowCount(); ++r) values.push_back(Value(col, r));
  Column fresh;
  fresh.is_string = field.StorageType() == ttString;
  fresh.null.assign(source_.size(), 1);
  if (fresh.is_string)
    fresh.str.resize(source_.size());
  else
    fresh.num.assign(source_.size(), 0);
  Fields[static_cast<size_t>(col)] = std::move(field);
  cols_[static_cast<size_t>(col)] = std::move(fresh);
  for (int r = 0; r < RowCount(); ++r) SetValue(col, r, values[static_cast<size_t>(r)]);
}

TExprValue ConvertValue(const TExprValue& v, TExprType to) {
  if (v.IsNull || v.Type == to) {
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
          throw EExpression(SqlFormatMessage("Cannot read %s as boolean", v.AsString));
      }
  }
  return v;
}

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
