// The structure editor's rows and the command texts made from them: the twelve type names
// with their letters and the width, decimals and autoincrement rules; the field name
// filter and checks; field clauses, CREATE TABLE and the ALTER TABLE forms; the width
// adjustment of the ALTER column form when it runs. Every value put into a text is
// quoted for the command language: file names between delimiters they do not hold,
// field names in brackets, numbers as checked integers.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// A value that cannot go into a command text; what() is the message for the user (UTF-8).
class EStructureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TStructRow {
  QString name;
  QString type = QStringLiteral("Character");
  int width = 0;
  int decimals = 0;
  bool null = true;
  qint64 next_value = 0;
  int step = 0;
};

// The definition of a field without its name (what an ALTER column changes).
bool SameDefinition(const TStructRow& a, const TStructRow& b);

// "Character", "Currency", ... in list order.
const QStringList& StructTypeNames();
// The letter of a type name ("CYDTBFGIILMN" by position); '\0' for a name not in the list.
char StructTypeLetter(const QString& type);
inline bool IsAutoIncType(const QString& type) {
  return type == QLatin1String("Integer autoinc");
}

// The rules before a row is posted: widths, decimals, next value and step brought into
// their ranges, fixed values set, an autoincrement field not nullable. Raises
// EStructureError for a type name not in the list.
void ClampStructRow(TStructRow& row);

// What typing and pasting keep of a name: letters A to Z and a to z, digits and "_", at
// most 10 of them.
QString FilterFieldName(const QString& text);
// The refusal of a name (English text to translate), or nullptr when it is acceptable.
const char* FieldNameProblem(const QString& name);

// `text` between the first delimiter of `order` (of '"', '\'' and '[') it does not hold;
// empty when it holds them all or a line break. The callers say the refusal in their words.
QString TryQuoted(const QString& text, const QString& order);
// A file name between delimiters it does not hold ("...", '...' or [...]); raises
// EStructureError when it holds all of them or a line break.
QString QuotedFileName(const QString& file);
// A field name in brackets (other delimiters when it holds a bracket).
QString BracketedName(const QString& name);

// "[NAME] C(30,0) NOT NULL", "[ID] I AUTOINC NEXTVALUE 1 STEP 1 NOT NULL", "[X] B(2)".
QString FieldClause(const TStructRow& row);
QString CreateTableText(const QString& file, const std::vector<TStructRow>& rows);
QString AlterColumnText(const QString& file, const TStructRow& row);
QString AddColumnText(const QString& file, const TStructRow& row);
QString RenameColumnText(const QString& file, const QString& from, const QString& to);
QString DropColumnText(const QString& file, const QString& name);
// The rewrite of a reordered table: the fields in row order into `target`.
QString ReorderText(const QString& file, const QStringList& names, const QString& target);
QString AutoIncText(const QString& file, const TStructRow& row);
QString WorkTableText(const QString& path);
QString PackText(const QString& path);

// The ALTER column form as it runs: a Numeric or Float width is written without the sign
// place (width - 1), and without the decimal point too when there are decimals (width - 2).
// Other texts come back unchanged.
QString AdjustPendingCommand(const QString& text);
// The pending list without a text that repeats the one just before it (running the same
// change twice in a row changes nothing more; a change undone in between is kept).
QStringList WithoutRepeats(const QStringList& texts);
