/*
 * Gives each instance a private folder, guarded by a lock that lives as long as its open
 * descriptor. Construction first sweeps away unlocked folders, then creates and locks its own;
 * destruction deletes the folder and closes the descriptor. The same lock attempt therefore serves
 * both to claim a folder and to test whether its owner still runs.
 */
#include "tabulon/work_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/exception.h"

namespace {

QString WithSlash(QString path) {
  if (!path.endsWith(u'/')) path += u'/';
  return path;
}

// An exclusive lock on `dir`/.lock, or -1 when another process holds it.
int LockFolder(const QString& dir) {
  const QByteArray name = QFile::encodeName(dir + QStringLiteral(".lock"));
  // With O_CLOEXEC a program started from here does not inherit the descriptor, which would
  // otherwise keep the lock alive after this process ends.
  const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // LOCK_NB makes a held lock fail at once instead of blocking the start until the other instance
  // exits.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

TWorkFolder::TWorkFolder(const QString& base) {
  QString root = base.isEmpty()
                     ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                     : base;
  if (root.isEmpty()) throw Exception("The application data folder is unknown");
  base_ = WithSlash(QDir::cleanPath(root));
  if (!QDir().mkpath(base_))
    throw Exception("Could not create the work folder " + base_.toStdString());
  RemoveStaleFolders();
  // The pid and a number of this process's own: folders of earlier processes with the same
  // pid were removed above, being unlocked.
  static std::atomic<int> instances{0};
  // The counter keeps two objects in one process apart, for example work-812-0/ and work-812-1/.
  path_ = base_ + QStringLiteral("work-%1-%2/")
                      .arg(QCoreApplication::applicationPid())
                      .arg(instances.fetch_add(1));
  if (!QDir().mkpath(path_))
    throw Exception("Could not create the work folder " + path_.toStdString());
  lock_fd_ = LockFolder(path_);
  if (lock_fd_ < 0) throw Exception("Could not lock the work folder " + path_.toStdString());
}

TWorkFolder::~TWorkFolder() {
  // Whatever is left is this instance's own; the log lives in the base folder.
  QDir(path_).removeRecursively();
  // Closing comes after the removal, because it releases the lock.
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void TWorkFolder::RemoveStaleFolders() const {
  const QDir dir(base_);
  for (const QString& name :
       dir.entryList({QStringLiteral("work-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString folder = base_ + name + u'/';
    const int fd = LockFolder(folder);
    // A folder whose lock file cannot be opened is skipped here as well.
    if (fd < 0) continue;  // a running instance holds it
    QDir(folder).removeRecursively();
    ::close(fd);
  }
}

QStringList TWorkFolder::Clean(const QStringList& open_files) const {
  QStringList open;
  for (const QString& f : open_files) open << QFileInfo(f).absoluteFilePath();
  const QDir dir(path_);
  for (const char* pattern : {"*.dbf", "*.bak", "*.fpt"}) {
    QStringList victims;
    for (const QFileInfo& info :
         dir.entryInfoList({QString::fromLatin1(pattern)}, QDir::Files | QDir::Hidden)) {
      if (!open.contains(info.absoluteFilePath())) victims << info.absoluteFilePath();
    }
    if (victims.isEmpty()) continue;
    QStringList removed;
    for (const QString& file : victims)
      if (QFile::remove(file)) removed << file;
    // Only one pattern is handled per call: with an unopened b.bak and c.fpt, the first call takes
    // b.bak and the next c.fpt. If every deletion fails, the list is empty although files matched.
    return removed;
  }
  return {};
}
