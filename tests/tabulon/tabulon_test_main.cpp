// main of Tabulon's window tests: one QApplication on the offscreen platform, with the
// runtime, configuration and data folders inside the build tree.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QString home = QStringLiteral(VARNEL_BINARY_DIR "/home/tabulon");
  for (const char* sub : {"runtime", "config", "data"}) QDir().mkpath(home + u'/' + sub);
  QFile::setPermissions(home + QStringLiteral("/runtime"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/runtime")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("TabulonTests"));
  QCoreApplication::setApplicationName(QStringLiteral("Tabulon"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
