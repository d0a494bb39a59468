/*
 * Derives a table window's name from its file, and turns a typed name back into a table file. The
 * counter belongs to the caller and keeps rising between calls.
 */
#include "tabulon/window_name.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool IsIdentifier(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return re.match(name).hasMatch();
}

QString Shaped(QString name) {
  if (!name.isEmpty() && name[0].isDigit()) name.prepend(QStringLiteral("Table_"));
  name.replace(u' ', u'_');
  return name;
}

}  // namespace

QString TableWindowName(const QString& file, const QStringList& taken, int& counter) {
  const QString base = Shaped(QFileInfo(file).completeBaseName());
  QString name = base;
  // With counter at 0, "2020 sales.dbf" gives "Table_2020_sales", or "Table_2020_sales_1" if that
  // is taken; "a.b.dbf" gives "Table_1", as the dot bars an identifier.
  while (taken.contains(name, Qt::CaseInsensitive) || !IsIdentifier(name)) {
    ++counter;
    name = IsIdentifier(base) ? base + QStringLiteral("_%1").arg(counter)
                              : QStringLiteral("Table_%1").arg(counter);
  }
  return name;
}

QString TableFileOfName(const QString& name) {
  QString file = name;
  // Quotes around a name go; a file whose own name holds them is taken as it is.
  if (!QFileInfo::exists(file)) file.remove(u'"');
  const QString ext = QFileInfo(file).suffix().toUpper();
  // The suffix excludes its dot, so "x.FPT" is cut to "x." before "dbf" is added.
  if (ext == QLatin1String("FPT") || ext == QLatin1String("DBT"))
    file = file.left(file.size() - ext.size()) + QStringLiteral("dbf");
  return file;
}
