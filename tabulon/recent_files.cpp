/*
 * Keeps the list in memory between Read and Write, both of which pass over files that do not exist
 * at that moment.
 */
#include "tabulon/recent_files.h"

#include <QFileInfo>
#include <QSettings>

void TRecentFiles::Add(const QString& file) {
  // A listed file keeps its place; opening it again does not move it up.
  for (const QString& f : files_)
    if (f.compare(file, Qt::CaseInsensitive) == 0) return;
  files_.prepend(file);
  while (files_.size() > kMaxEntries) files_.removeLast();
}

void TRecentFiles::Remove(const QString& file) {
  files_.removeAll(file);
}

void TRecentFiles::Read(QSettings& settings) {
  files_.clear();
  settings.beginGroup(QStringLiteral("Recent"));
  bool ok = false;
  const int count = settings.value(QStringLiteral("Count")).toString().toInt(&ok);
  // A missing or unreadable Count leaves ok false, so the list stays empty.
  for (int i = 1; ok && i <= count; ++i) {
    const QString path = settings.value(QStringLiteral("Path%1").arg(i)).toString();
    if (!path.isEmpty() && QFileInfo::exists(path) && files_.size() < kMaxEntries)
      files_.append(path);
  }
  settings.endGroup();
}

void TRecentFiles::Write(QSettings& settings) const {
  // Clearing the group first removes higher-numbered paths left by a longer list.
  settings.remove(QStringLiteral("Recent"));
  settings.beginGroup(QStringLiteral("Recent"));
  int written = 0;
  for (const QString& file : files_) {
    if (!QFileInfo::exists(file)) continue;
    settings.setValue(QStringLiteral("Path%1").arg(++written), file);
  }
  settings.setValue(QStringLiteral("Count"), written);
  settings.endGroup();
}
