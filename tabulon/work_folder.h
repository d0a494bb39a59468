// TWorkFolder: the folder of this running instance's work tables and temporary files,
// <application data folder>/work-<pid>-<n>/. Each instance holds an exclusive flock on the
// folder's ".lock" file for its life, so starting instances remove only the folders of
// instances that are gone, and two running instances never clean each other's files.
// Failing to make the folder is an error at start (the program's own folder is never used).
#pragma once

#include <QString>
#include <QStringList>

class TWorkFolder {
 public:
  // Makes the folder under `base` (the application data folder when empty); throws
  // Exception with the reason when it cannot be made or locked.
  explicit TWorkFolder(const QString& base = QString());
  ~TWorkFolder();
  TWorkFolder(const TWorkFolder&) = delete;
  TWorkFolder& operator=(const TWorkFolder&) = delete;

  // The folder, ending with "/".
  const QString& Path() const { return path_; }
  // The folder holding every instance's folder (and the SQL panel log), ending with "/".
  const QString& Base() const { return base_; }

  // One cleaning step: of "*.dbf", "*.bak" and "*.fpt" the first pattern that matches a
  // file not in `open_files` has its matching files deleted. Returns the files deleted.
  QStringList Clean(const QStringList& open_files) const;

 private:
  // Removes the folders of instances that no longer run.
  void RemoveStaleFolders() const;

  QString base_, path_;
  int lock_fd_ = -1;
};
