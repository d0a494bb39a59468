// Helpers of Tabulon's window tests: a temporary folder with small tables made through the
// command layer, the settings of a test run emptied, a file's bytes (and tests/support/shell.h).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <ostream>
#include <string>

#include "provider/fox_executor.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/shell.h"

class TTablesDir {
 public:
  // Makes `name`.dbf with NAME C(10) and QTY N(5,0) holding `rows` ("('a', 1)", ...).
  QString Table(const QString& name, const QStringList& rows = {}) {
    RunFoxCommand("CREATE TABLE " + name.toStdString() + " (NAME C(10), QTY N(5,0))", dir_.Path());
    for (const QString& row : rows)
      RunFoxCommand("INSERT INTO " + name.toStdString() + " VALUES " + row.toStdString(),
                    dir_.Path());
    return Path(name + ".dbf");
  }
  QString Path(const QString& name) const {
    return QString::fromStdString(dir_.File(name.toStdString()));
  }
  QString Folder() const { return QString::fromStdString(dir_.Path()); }

 private:
  TTempDir dir_;
};

inline QByteArray ReadFile(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void ClearSettings() {
  QSettings settings;
  settings.clear();
  settings.sync();
}

// Readable QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}
QT_END_NAMESPACE
