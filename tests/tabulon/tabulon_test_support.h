// Helpers of Tabulon's window tests: a temporary folder with small tables made through the
// command layer, the settings of a test run emptied, a shell command's output and a file's bytes.
#pragma once

#include <sys/wait.h>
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

// What a shell command printed; `status` is its exit status (-1 when it did not exit).
inline std::string Shell(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  status = -1;
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int raw = pclose(p);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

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
