/*
 * Chooses a desktop entry for the program and hands its id to xdg-mime as the default for the DBF
 * type. AssociateDbfFiles asks InstalledDesktopEntry first; when that finds nothing it writes the
 * user's entry from DesktopEntryText, which has to be in place before xdg-mime is started with its
 * id.
 */
#include "tabulon/association.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include "platform/exception.h"

namespace {

// A desktop entry argument: reserved characters quoted, backslash-escaped inside quotes
// (and the backslashes doubled again for the string value).
QString QuoteExecArgument(const QString& arg) {
  QString quoted;
  for (QChar c : arg) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += QStringLiteral("\\\\");
    // A percent sign starts a field code in an Exec line, so a literal one is doubled.
    if (c == u'%') {
      quoted += QStringLiteral("%%");
      continue;
    }
    quoted += c;
  }
  return u'"' + quoted + u'"';
}

void WriteLocalEntry(const QString& program, const QString& applications_dir) {
  if (!QDir().mkpath(applications_dir))
    throw Exception("Could not create " + applications_dir.toStdString());
  // QSaveFile replaces the entry only on commit, so a failed write leaves an earlier one intact.
  QSaveFile file(QDir(applications_dir).filePath(QLatin1String(kLocalDesktopId)));
  if (!file.open(QIODevice::WriteOnly) || file.write(DesktopEntryText(program).toUtf8()) < 0 ||
      !file.commit())
    throw Exception("Could not write " + file.fileName().toStdString());
}

}  // namespace

QString InstalledDesktopEntry(const QString& program) {
  // For /usr/bin/tabulon the folder is /usr/bin/../share/applications, cleaned to
  // /usr/share/applications.
  const QString entry =
      QDir::cleanPath(QFileInfo(program).absolutePath() +
                      QStringLiteral("/../share/applications/") + QLatin1String(kTabulonDesktopId));
  return QFileInfo::exists(entry) ? entry : QString();
}

QString DesktopEntryText(const QString& program) {
  // Both values go through one arg() call, so a %2 inside the program path is not taken for a
  // placeholder; %F has no digit and stays for the launcher.
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Tabulon\n"
             "Comment=Browse and edit DBF tables\n"
             "Icon=org.example.tabulon.Tabulon\n"
             "Exec=%1 %F\n"
             "Terminal=false\n"
             "NoDisplay=true\n"
             "MimeType=%2;\n")
      .arg(QuoteExecArgument(program), QLatin1String(kDbfMimeType));
}

QString AssociateDbfFiles(const QString& program, const QString& applications_dir,
                          const QString& xdg_mime) {
  QString id = QLatin1String(kTabulonDesktopId);
  if (InstalledDesktopEntry(program).isEmpty()) {
    WriteLocalEntry(program, applications_dir);
    id = QLatin1String(kLocalDesktopId);
  }
  QProcess process;
  process.start(xdg_mime, {QStringLiteral("default"), id, QLatin1String(kDbfMimeType)});
  // waitForFinished is false for a program that could not start as well as for one still running
  // after ten seconds.
  if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0)
    throw Exception("xdg-mime failed: " + process.errorString().toStdString());
  return id;
}
