/*
 * Turns field rows into command texts and holds the rules that keep those texts valid. A row
 * passes ClampStructRow, which uses the type table, before FieldClause writes it, and the CREATE,
 * ADD and ALTER texts are built around that clause. Names go through Quoted, which throws
 * EStructureError when no delimiter fits. AdjustPendingCommand later parses a finished text again,
 * so it depends on the exact spacing and quoting produced here.
 */
#include "tabulon/structure_commands.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>

namespace {

struct TTypeRule {
  const char* name;
  char letter;
  int min_width, max_width;  // equal for a fixed width
  int max_decimals;          // -1: up to width - 1
};

// StructTypeNames returns the names in this order. Both Integer entries share the letter I, so the
// letter alone does not tell an autoincrement field.
const TTypeRule kTypes[] = {
    {"Character", 'C', 1, 254, 0}, {"Currency", 'Y', 8, 8, 0}, {"Date", 'D', 8, 8, 0},
    {"DateTime", 'T', 8, 8, 0},    {"Double", 'B', 8, 8, 18},  {"Float", 'F', 1, 20, -1},
    {"General", 'G', 4, 4, 0},     {"Integer", 'I', 4, 4, 0},  {"Integer autoinc", 'I', 4, 4, 0},
    {"Logical", 'L', 1, 1, 0},     {"Memo", 'M', 4, 4, 0},     {"Numeric", 'N', 1, 20, -1},
};

// The command layer takes NEXTVALUE as an unsigned number.
constexpr qint64 kMinNextValue = 0;
constexpr qint64 kMaxNextValue = 2147483647;

const TTypeRule* RuleOf(const QString& type) {
  for (const TTypeRule& r : kTypes)
    if (type == QLatin1String(r.name)) return &r;
  return nullptr;
}

// Does not return, so callers need no value after it. The message leaves as UTF-8 and has to be
// decoded as UTF-8 when shown.
[[noreturn]] void Refuse(const char* text, const QString& arg) {
  throw EStructureError(
      QCoreApplication::translate("TfrmStruct", text).arg(arg).toUtf8().toStdString());
}

// Tests for line breaks before calling TryQuoted, which answers with an empty text for both kinds
// of failure; the separate test lets the message name the real reason.
QString Quoted(const QString& text, const QString& order) {
  if (text.contains(u'\n') || text.contains(u'\r'))
    Refuse(QT_TRANSLATE_NOOP("TfrmStruct", "The name \"%1\" holds a line break"), text);
  const QString quoted = TryQuoted(text, order);
  if (!quoted.isEmpty()) return quoted;
  Refuse(QT_TRANSLATE_NOOP("TfrmStruct",
                           "The name %1 holds every quote character (\", ' and [ ]) and "
                           "cannot be written into a command"),
         text);
}

QString Name(const TStructRow& row) {
  QString name = row.name;
  name.remove(u' ');
  return name;
}

QString AlterPrefix(const QString& file) {
  return QStringLiteral("ALTER TABLE ") + QuotedFileName(file);
}

// Where a quoted text starting at `at` ends (the index after its closing delimiter), or -1.
qsizetype QuotedEnd(const QString& text, qsizetype at) {
  // For "a.dbf" in double quotes at index 0 the closing quote is at 6 and the result is 7. An
  // index past the end, a missing opening delimiter or an unclosed text gives -1.
  if (at >= text.size()) return -1;
  const QChar open = text[at];
  const QChar close = open == u'[' ? QChar(u']') : open;
  if (open != u'"' && open != u'\'' && open != u'[') return -1;
  const qsizetype end = text.indexOf(close, at + 1);
  return end < 0 ? -1 : end + 1;
}

}  // namespace

bool SameDefinition(const TStructRow& a, const TStructRow& b) {
  return a.type == b.type && a.width == b.width && a.decimals == b.decimals && a.null == b.null &&
         a.next_value == b.next_value && a.step == b.step;
}

const QStringList& StructTypeNames() {
  static const QStringList names = [] {
    QStringList out;
    for (const TTypeRule& r : kTypes) out << QLatin1String(r.name);
    return out;
  }();
  return names;
}

char StructTypeLetter(const QString& type) {
  const TTypeRule* rule = RuleOf(type);
  return rule ? rule->letter : '\0';
}

void ClampStructRow(TStructRow& row) {
  const TTypeRule* rule = RuleOf(row.type);
  if (!rule)
    Refuse(QT_TRANSLATE_NOOP("TfrmStruct", "\"%1\" is not a field type of the list"), row.type);
  // The width is settled first because the limit for decimals can depend on it: a Numeric of width
  // 5 with 9 decimals keeps 4.
  row.width = std::clamp(row.width, rule->min_width, rule->max_width);
  const int max_decimals = rule->max_decimals < 0 ? row.width - 1 : rule->max_decimals;
  row.decimals = std::clamp(row.decimals, 0, max_decimals);
  if (IsAutoIncType(row.type)) {
    row.null = false;
    row.next_value = std::clamp(row.next_value, kMinNextValue, kMaxNextValue);
    row.step = std::clamp(row.step, 1, 255);
  } else {
    // Zeroed so that values left from an earlier autoincrement type do not make SameDefinition see
    // a difference.
    row.next_value = 0;
    row.step = 0;
  }
}

QString FilterFieldName(const QString& text) {
  QString out;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
        u == u'_')
      out += c;
  }
  // Cut after filtering, so dropped characters do not use up the ten places: "Customer Name 1"
  // gives "CustomerNa".
  return out.left(10);
}

const char* FieldNameProblem(const QString& name) {
  // The empty name has to be caught first: all_of is true for an empty range, and name[0] below
  // needs a character.
  if (name.isEmpty()) return QT_TRANSLATE_NOOP("TfrmStruct", "Empty field name is not allowed");
  if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit(); }))
    return QT_TRANSLATE_NOOP("TfrmStruct", "Number as field name is not allowed");
  if (name[0].isDigit())
    return QT_TRANSLATE_NOOP("TfrmStruct", "Field name must begins with letter or underscore");
  if (FilterFieldName(name) != name)
    return QT_TRANSLATE_NOOP("TfrmStruct",
                             "A field name holds letters, digits and \"_\" only (at most 10)");
  return nullptr;
}

QString TryQuoted(const QString& text, const QString& order) {
  if (text.contains(u'\n') || text.contains(u'\r')) return {};
  // With the order used for file names, a text holding a double quote is put between apostrophes.
  // A bracket pair is chosen only when neither bracket occurs in the text. An empty text still
  // returns its two delimiters, so an empty result means failure.
  for (const QChar open : order) {
    const QChar close = open == u'[' ? QChar(u']') : open;
    if (!text.contains(open) && !text.contains(close)) return open + text + close;
  }
  return {};
}

QString QuotedFileName(const QString& file) {
  return Quoted(file, QStringLiteral("\"'["));
}

QString BracketedName(const QString& name) {
  return Quoted(name, QStringLiteral("[\"'"));
}

QString FieldClause(const TStructRow& input) {
  // Works on a clamped copy, so the text is in range even for a row that was never posted, and the
  // caller's row is unchanged.
  TStructRow row = input;
  ClampStructRow(row);
  QString clause = BracketedName(Name(row)) + u' ';
  if (IsAutoIncType(row.type)) {
    clause += QStringLiteral("I AUTOINC NEXTVALUE %1 STEP %2").arg(row.next_value).arg(row.step);
  } else {
    const char letter = StructTypeLetter(row.type);
    // A Double is written with its decimals only.
    if (letter == 'B')
      clause += QStringLiteral("B(%1)").arg(row.decimals);
    else
      clause +=
          QStringLiteral("%1(%2,%3)").arg(QLatin1Char(letter)).arg(row.width).arg(row.decimals);
  }
  // An autoincrement row reaches this with null already false, so its clause ends in NOT NULL too.
  if (!row.null) clause += QStringLiteral(" NOT NULL");
  return clause;
}

QString CreateTableText(const QString& file, const std::vector<TStructRow>& rows) {
  QStringList clauses;
  for (const TStructRow& row : rows) clauses << FieldClause(row);
  return QStringLiteral("CREATE TABLE ") + QuotedFileName(file) + QStringLiteral(" (") +
         clauses.join(u',') + u')';
}

QString AlterColumnText(const QString& file, const TStructRow& row) {
  return AlterPrefix(file) + QStringLiteral(" ALTER ") + FieldClause(row);
}

QString AddColumnText(const QString& file, const TStructRow& row) {
  return AlterPrefix(file) + QStringLiteral(" ADD ") + FieldClause(row);
}

QString RenameColumnText(const QString& file, const QString& from, const QString& to) {
  return AlterPrefix(file) + QStringLiteral(" RENAME COLUMN ") + BracketedName(from) +
         QStringLiteral(" TO ") + BracketedName(to);
}

QString DropColumnText(const QString& file, const QString& name) {
  return AlterPrefix(file) + QStringLiteral(" DROP ") + BracketedName(name);
}

QString ReorderText(const QString& file, const QStringList& names, const QString& target) {
  // Read through an alias, so that a field named like a word of the command language
  // (ORDER, GROUP) is still a field; DELETED() brings the deleted records along, marked.
  static const QRegularExpression word(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  QStringList columns;
  for (const QString& name : names) {
    // These names are written bare after "S." and not quoted, so each must be a plain word; one
    // with a space or a bracket would change the meaning of the query.
    if (!word.match(name).hasMatch())
      Refuse(QT_TRANSLATE_NOOP("TfrmStruct", "The field name \"%1\" cannot be moved"), name);
    columns << QStringLiteral("S.") + name;
  }
  return QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
         QuotedFileName(file) + QStringLiteral(" S WHERE DELETED() OR NOT DELETED() INTO TABLE ") +
         QuotedFileName(target);
}

QString AutoIncText(const QString& file, const TStructRow& input) {
  TStructRow row = input;
  ClampStructRow(row);
  return AlterPrefix(file) + QStringLiteral(" ALTER %1 I AUTOINC NEXTVALUE %2 STEP %3")
                                 .arg(BracketedName(Name(row)))
                                 .arg(row.next_value)
                                 .arg(row.step);
}

// The column order is a contract with the structure editor, which addresses these fields by
// position.
QString WorkTableText(const QString& path) {
  return QStringLiteral("CREATE TABLE ") + QuotedFileName(path) +
         QStringLiteral(
             " (name c(10), type c(20), width n(3), decimal n(2), null c(5), nextvalue i(4), "
             "step n(3), origin c(10))");
}

QString PackText(const QString& path) {
  return QStringLiteral("PACK ") + QuotedFileName(path);
}

// A width of 10 with 2 decimals becomes N(8,2), and N(10,0) becomes N(9,0). An ADD or RENAME text
// fails the test for " ALTER " after the file name and is returned as it came. Apply it once per
// text, since a second pass would narrow the width again.
QString AdjustPendingCommand(const QString& text) {
  static const QString start = QStringLiteral("ALTER TABLE ");
  static const QString alter = QStringLiteral(" ALTER ");
  if (!text.startsWith(start)) return text;
  const qsizetype file_end = QuotedEnd(text, start.size());
  if (file_end < 0 || text.mid(file_end, alter.size()) != alter) return text;
  const qsizetype name_end = QuotedEnd(text, file_end + alter.size());
  if (name_end < 0) return text;
  static const QRegularExpression type(QStringLiteral(" ([NF])\\((\\d+),(\\d+)\\)"));
  // Anchored right after the quoted name, so a file or field name that happens to contain
  // something like " N(5,2)" is not taken for the type.
  const QRegularExpressionMatch m = type.match(text, name_end, QRegularExpression::NormalMatch,
                                               QRegularExpression::AnchorAtOffsetMatchOption);
  if (!m.hasMatch()) return text;
  const int width = m.captured(2).toInt(), decimals = m.captured(3).toInt();
  const int written = std::max(0, width - (decimals == 0 ? 1 : 2));
  return text.left(name_end) +
         QStringLiteral(" %1(%2,%3)").arg(m.captured(1)).arg(written).arg(decimals) +
         text.mid(m.capturedEnd(0));
}

QStringList WithoutRepeats(const QStringList& texts) {
  QStringList out;
  // Only neighbours are compared: A, A, B, A becomes A, B, A, because the last A undoes B.
  for (const QString& text : texts)
    if (out.isEmpty() || out.last() != text) out << text;
  return out;
}
