// UNION: the later select's rows appended to the first result. Each column takes a type
// that holds the values of both sides (whole numbers and fractions give a float column, a
// number beside text gives text, a date beside a date-time a date-time), so no value is
// rounded or read as another kind; kinds that cannot meet (a date and a number) fail with
// the column's name.
#include "sql/dataset_field_source.h"
#include "sql/query_plan.h"
#include "sql/sql_errors.h"

namespace {

enum class TKind { Text, Whole, Number, Date, Time, DateTime, Boolean, Other };

TKind KindOf(TFieldType type) {
  if (FieldTypeToExprType(type) == ttString) return TKind::Text;
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
      return TKind::Whole;
    case TFieldType::ftLargeint:  // beyond the 32-bit whole numbers: stored as a float
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      return TKind::Number;
    case TFieldType::ftDate:
      return TKind::Date;
    case TFieldType::ftTime:
      return TKind::Time;
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      return TKind::DateTime;
    case TFieldType::ftBoolean:
      return TKind::Boolean;
    default:
      return TKind::Other;
  }
}

bool IsNumeric(TKind k) {
  return k == TKind::Whole || k == TKind::Number;
}

struct TShown {
  TFieldType type = TFieldType::ftUnknown;
  int size = 0;
  int precision = 0;
};

TShown Shown(const TResultSet& rs, int col) {
  TShown s;
  ResultColumnType(rs, col, s.type, s.size);
  const TSqlField& f = rs.Fields[static_cast<size_t>(col)];
  if (f.SourceField && f.CastType == tkNone) s.precision = f.SourceField->Precision();
  return s;
}

// The first result's column made to hold `second`'s values too; false when it already does.
bool UnitedField(const TResultSet& first, const TResultSet& second, int col, TSqlField& out) {
  const TShown a = Shown(first, col), b = Shown(second, col);
  const TKind ka = KindOf(a.type), kb = KindOf(b.type);
  if (ka == TKind::Text && (kb == TKind::Text || IsNumeric(kb) || kb == TKind::Boolean))
    return false;  // the other values are written as text
  if (a.type == b.type && (ka != TKind::Number || (a.size == b.size && a.precision == b.precision)))
    return false;
  out = first.Fields[static_cast<size_t>(col)];
  out.SourceField = nullptr;
  out.SourceIsBase = false;
  out.CastType = tkNone;
  if (ka == TKind::Whole && kb == TKind::Whole) {
    out.DataType = ttInteger;
  } else if (IsNumeric(ka) && IsNumeric(kb)) {
    out.DataType = ttFloat;
  } else if ((IsNumeric(ka) || ka == TKind::Boolean) && kb == TKind::Text) {
    out.DataType = ttString;
  } else if ((ka == TKind::Date || ka == TKind::DateTime) &&
             (kb == TKind::Date || kb == TKind::DateTime)) {
    out.DataType = ttFloat;
    out.CastType = tkDateTime;
  } else if (ka == kb) {
    return false;  // one kind shown alike (two Boolean columns, two blobs)
  } else {
    throw ESqlQueryError("Types of UNION column " + first.Fields[static_cast<size_t>(col)].Caption +
                         " do not match: " + FieldTypeName(a.type) + " and " +
                         FieldTypeName(b.type));
  }
  return true;
}

}  // namespace

void TQueryRun::AppendUnion(TResultSet& rs) {
  auto second = RunSubquery(*a_.UnionAnalizer);
  const int n = std::min(rs.ColumnCount(), second->ColumnCount());
  for (int c = 0; c < n; ++c) {
    TSqlField united;
    if (UnitedField(rs, *second, c, united)) rs.Retype(c, std::move(united));
  }
  for (int r = 0; r < second->RowCount(); ++r) {
    // No record of the first select's base table stands behind the row.
    const int row = rs.AddRow(0);
    for (int c = 0; c < n; ++c)
      if (!second->IsNull(c, r)) rs.SetValue(c, row, second->Value(c, r));
  }
}
