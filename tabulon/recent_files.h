// The recent files list: full file names, newest first, at most 20, kept in the settings'
// "Recent" group as Count and Path1..PathN (numbered from 1 without gaps).
#pragma once

#include <QStringList>

class QSettings;

class TRecentFiles {
 public:
  static constexpr int kMaxEntries = 20;

  const QStringList& Files() const { return files_; }
  // Puts `file` at the top unless it is listed already (letter case aside); then drops
  // entries from the end beyond kMaxEntries.
  void Add(const QString& file);
  void Remove(const QString& file);
  // Entries that are empty or whose file is gone are skipped.
  void Read(QSettings& settings);
  // Rewrites the group with the entries whose file exists, renumbered.
  void Write(QSettings& settings) const;

 private:
  QStringList files_;
};
