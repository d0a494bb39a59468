/*
 * Shortens the dotted file version for display and splits the result at its last dot into version
 * and build. A text without a dot passes through whole, and its build part is then empty.
 */
#include "tabulon/version_text.h"

#include "varnel_version.h"

QString FileVersion() {
  return QStringLiteral(TABULON_VERSION);
}

QString VersionText(const QString& file_version) {
  const qsizetype last = file_version.lastIndexOf(u'.');
  if (last < 0) return file_version;
  const QString kept = file_version.mid(last);  // ".25"
  QString rest = file_version.left(last);
  const qsizetype dot = rest.lastIndexOf(u'.');
  if (dot >= 0 && rest.mid(dot) == QStringLiteral(".0")) rest.truncate(dot);
  return rest + kept;
}

QString VersionText() {
  return VersionText(FileVersion());
}

std::pair<QString, QString> SplitVersionText(const QString& version_text) {
  const qsizetype last = version_text.lastIndexOf(u'.');
  if (last < 0) return {version_text, QString()};
  return {version_text.left(last), version_text.mid(last + 1)};
}
