#include "tabulon/association.h"

#include <QDir>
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
    if (c == u'%') {
      quoted += QStringLiteral("%%");
      continue;
    }
    quoted += c;
  }
  return u'"' + quoted + u'"';
}

}  // namespace

QString DesktopEntryText(const QString& program) {
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Tabulon\n"
             "Comment=Browse and edit DBF tables\n"
             "Exec=%1 %F\n"
             "Terminal=false\n"
             "NoDisplay=true\n"
             "MimeType=application/x-dbf;application/dbase;application/dbf;\n")
      .arg(QuoteExecArgument(program));
}

void AssociateDbfFiles(const QString& program, const QString& applications_dir,
                       const QString& xdg_mime) {
  if (!QDir().mkpath(applications_dir))
    throw Exception("Could not create " + applications_dir.toStdString());
  QSaveFile file(QDir(applications_dir).filePath(QStringLiteral("tabulon.desktop")));
  if (!file.open(QIODevice::WriteOnly) || file.write(DesktopEntryText(program).toUtf8()) < 0 ||
      !file.commit())
    throw Exception("Could not write " + file.fileName().toStdString());
  for (const char* type : {"application/x-dbf", "application/dbase", "application/dbf"}) {
    QProcess process;
    process.start(xdg_mime, {QStringLiteral("default"), QStringLiteral("tabulon.desktop"),
                             QLatin1String(type)});
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
      throw Exception("xdg-mime failed: " + process.errorString().toStdString());
  }
}
