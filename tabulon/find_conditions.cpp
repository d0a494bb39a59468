/*
 * Turns a find text and a set of fields into a query for candidate record numbers, and holds the
 * exact test that settles each candidate. FindFieldOf classifies a field by how its value is
 * shown, FindConditions builds one condition per usable field, and FindCandidateQuery wraps them
 * in a SELECT limited to one side of a record. FindPattern supplies the parameter that the LIKE
 * conditions refer to. The conditions may let too many records through but must not lose a match,
 * since ShownText and MatchShownText run only on the candidates.
 */
#include "tabulon/find_conditions.h"

#include <QStringList>

#include "dataset/field.h"
#include "gui/text_codec.h"

TFindField FindFieldOf(const TField& field) {
  TFindField f;
  f.name = QString::fromStdString(field.FieldName());
  switch (field.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
      f.kind = TFindFieldKind::fkNumber;
      break;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      // Without decimals the grid shows the shortest text of the double, which STR cannot.
      f.kind = field.Precision() > 0 && field.Precision() < 20 ? TFindFieldKind::fkNumber
                                                               : TFindFieldKind::fkAny;
      f.decimals = field.Precision();
      break;
    case TFieldType::ftCurrency:
      f.kind = TFindFieldKind::fkNumber;
      // Without a stated precision, currency is taken as shown with two decimals.
      f.decimals = field.Precision() > 0 ? field.Precision() : 2;
      break;
    case TFieldType::ftDate:
      f.kind = TFindFieldKind::fkDate;
      break;
    case TFieldType::ftBoolean:
      f.kind = TFindFieldKind::fkLogical;
      break;
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      f.kind = TFindFieldKind::fkAny;
      break;
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
      f.kind = TFindFieldKind::fkText;
      break;
    default:
      // Blobs other than memos show no text, which agrees with ShownText returning "" for them.
      f.kind = field.IsBlob() ? TFindFieldKind::fkNone : TFindFieldKind::fkAny;
      break;
  }
  return f;
}

// Rebuilds the shown text inside the query, so the two must agree: a field PRICE with two decimals
// gives ALLTRIM(STR(PRICE, 40, 2)). Without case sensitivity the UPPER here pairs with the
// UPPER(:pattern) of FindConditions.
QString FindFieldExpression(const TFindField& field, bool case_sensitive) {
  const QString& n = field.name;
  QString e;
  switch (field.kind) {
    case TFindFieldKind::fkText:
      e = QStringLiteral("ALLTRIM(%1)").arg(n);
      break;
    case TFindFieldKind::fkNumber:
      e = field.decimals > 0 ? QStringLiteral("ALLTRIM(STR(%1, 40, %2))").arg(n).arg(field.decimals)
                             : QStringLiteral("ALLTRIM(STR(%1, 40))").arg(n);
      break;
    case TFindFieldKind::fkDate:
      e = QStringLiteral(
              "LEFT(DTOS(%1), 4) + '-' + SUBSTR(DTOS(%1), 5, 2) + '-' + RIGHT(DTOS(%1), 2)")
              .arg(n);
      break;
    case TFindFieldKind::fkLogical:
      e = QStringLiteral("IIF(%1, 'T', 'F')").arg(n);
      break;
    case TFindFieldKind::fkAny:
    case TFindFieldKind::fkNone:
      return {};
  }
  return case_sensitive ? e : QStringLiteral("UPPER(%1)").arg(e);
}

namespace {

bool OnlyOf(const QString& text, QLatin1String allowed) {
  for (QChar c : text)
    if (!QString(allowed).contains(c)) return false;
  return true;
}

// Whether some value of the field could show a text matching `text`.
bool CanShow(const TFindField& f, const QString& text, bool case_sensitive, bool partial) {
  switch (f.kind) {
    case TFindFieldKind::fkNumber:
      return OnlyOf(text, QLatin1String("0123456789.-"));
    case TFindFieldKind::fkDate:
      // Compared whole, only a text of the shape 2023-05-07 can equal a date.
      return OnlyOf(text, QLatin1String("0123456789-")) &&
             (partial ||
              (text.size() == 10 && text[4] == u'-' && text[7] == u'-' && text.count(u'-') == 2));
    case TFindFieldKind::fkLogical: {
      const QString t = case_sensitive ? text : text.toUpper();
      return t == QLatin1String("T") || t == QLatin1String("F") || (partial && t.isEmpty());
    }
    default:
      return true;
  }
}

// A whole number text as the field shows it, as a numeric literal; "" when it is not one.
QString NumberLiteral(const TFindField& f, const QString& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !OnlyOf(text, QLatin1String("0123456789.-"))) return {};
  const QString shown = QString::number(value, 'f', f.decimals);
  // Negative zero is formatted as "-0" and would pass the round trip, so it is excluded by name.
  return shown == text && text != QLatin1String("-0") ? text : QString();
}

}  // namespace

TFindConditions FindConditions(const std::vector<TFindField>& fields, bool case_sensitive,
                               const QString& text, bool partial_compare) {
  TFindConditions out;
  const QString pattern =
      case_sensitive ? QStringLiteral(":pattern") : QStringLiteral("UPPER(:pattern)");
  // An empty find text means it is not given: no field is then left out and each one gets the
  // general LIKE condition.
  const bool known = !text.isEmpty();
  QStringList parts;
  for (const TFindField& f : fields) {
    if (known && !CanShow(f, text, case_sensitive, partial_compare)) continue;
    if (f.kind == TFindFieldKind::fkAny) out.every_record = true;
    if (known && !partial_compare && f.kind == TFindFieldKind::fkNumber) {
      // Compared whole, a number equals the text exactly when its value does, and a text
      // the field would show otherwise ("12.5" for two decimals) matches no value.
      const QString literal = NumberLiteral(f, text);
      if (!literal.isEmpty()) parts << f.name + QStringLiteral(" = ") + literal;
      // Without a literal the field adds no condition at all, rather than falling through to LIKE.
      continue;
    }
    if (known && !partial_compare && f.kind == TFindFieldKind::fkDate) {
      // CanShow has let through only ten characters with two hyphens and otherwise digits, so
      // "2023-05-07" becomes '20230507' and nothing in it can end the quoted literal.
      parts << QStringLiteral("DTOS(%1) = '%2'").arg(f.name, QString(text).remove(u'-'));
      continue;
    }
    const QString e = FindFieldExpression(f, case_sensitive);
    if (!e.isEmpty()) parts << QStringLiteral("LIKE(%1, %2)").arg(pattern, e);
  }
  // One field that makes every record a candidate outweighs the conditions of the others, so the
  // text stays empty.
  if (out.every_record) return out;
  out.no_record = parts.isEmpty();
  out.text = parts.join(QStringLiteral(" OR "));
  return out;
}

// Works byte by byte: "a*b" becomes "*a?b*" in partial compare and "a?b" otherwise. A character
// that takes two bytes outside ASCII becomes two "?".
std::string FindPattern(const std::string& text, bool partial_compare) {
  std::string p;
  p.reserve(text.size() + 2);
  if (partial_compare) p += '*';
  for (char c : text) {
    const bool wildcard = c == '*' || c == '?';
    p += wildcard || static_cast<unsigned char>(c) >= 0x80 ? '?' : c;
  }
  if (partial_compare) p += '*';
  return p;
}

QString FindCandidateQuery(const QString& file, const TFindConditions& conditions, bool down,
                           uint32_t recno) {
  // The starting record is included, because other cells of it may still match.
  const QString range =
      (down ? QStringLiteral(">=") : QStringLiteral("<=")) + QString::number(recno);
  if (conditions.every_record || conditions.text.isEmpty())
    return QStringLiteral("SELECT RECNO() AS rn FROM %1 WHERE RECNO()%2")
        .arg(QuotedFileName(file), range);
  // The parentheses are needed because AND binds tighter than OR; without them the range would
  // limit only the last condition.
  return QStringLiteral("SELECT RECNO() AS rn FROM %1 WHERE (%2) AND RECNO()%3")
      .arg(QuotedFileName(file), conditions.text, range);
}

QString ShownText(const TField& field, int codepage) {
  if (field.IsBlob() && field.DataType() != TFieldType::ftMemo &&
      field.DataType() != TFieldType::ftFmtMemo)
    return {};
  const TValue v = field.Value();
  if (v.IsNull()) return {};
  // String values are decoded from the table's code page here; other kinds use the field's own
  // display text.
  if (v.Kind() == TValueKind::String) return BytesToQString(v.Bytes(), codepage).trimmed();
  return QString::fromStdString(field.DisplayText()).trimmed();
}

bool MatchShownText(const QString& shown, const QString& text, bool partial_compare,
                    bool case_sensitive) {
  const Qt::CaseSensitivity cs = case_sensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  return partial_compare ? shown.contains(text, cs) : shown.compare(text, cs) == 0;
}
