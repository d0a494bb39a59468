// Tabulon: the multi-document DBF browser.
#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "tabulon/about_box.h"
#include "tabulon/options_dialog.h"

#include "tabulon/main_window.h"
#include "varnel_version.h"

int main(int argc, char** argv) {
  // Answered before the application object, which needs a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("tabulon " TABULON_VERSION);
    return 0;
  }
  QApplication app(argc, argv);
  // The installed desktop entry and icon (panels match windows to entries by this name).
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.tabulon.Tabulon"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.example.tabulon.Tabulon")));
  QCoreApplication::setOrganizationName(QStringLiteral("Tabulon"));
  QCoreApplication::setApplicationName(QStringLiteral("Tabulon"));
  std::unique_ptr<TfrmMain> window;
  try {
    window = std::make_unique<TfrmMain>();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("Tabulon"), QString::fromLocal8Bit(e.what()));
    return 1;
  }
  window->SetStartupFiles(QApplication::arguments().mid(1));
  window->show();
  // TABULON_SCREENSHOT=file.png: a picture of the window (TABULON_SCREENSHOT_VIEW "options"
  // or "about" for those dialogs) instead of a session, for scripts without a display.
  const QString shot = qEnvironmentVariable("TABULON_SCREENSHOT");
  if (!shot.isEmpty()) {
    if (!qEnvironmentVariableIsEmpty("TABULON_LANG"))
      window->SetLanguage(qEnvironmentVariable("TABULON_LANG"));
    window->showNormal();
    window->resize(1100, 640);
    QTimer::singleShot(200, [&] {
      const QString view = qEnvironmentVariable("TABULON_SCREENSHOT_VIEW");
      if (view == QStringLiteral("codepage") || view == QStringLiteral("preview")) {
        // Modal windows: the picture is taken while the action's window is up.
        QTimer::singleShot(300, [&] {
          if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->grab().save(shot);
            modal->close();
          }
        });
        window->Action(view == QStringLiteral("codepage") ? "acSetCP" : "acPrintPreview")
            ->trigger();
        window->close();
        return;
      }
      QWidget* target = window.get();
      if (view == QStringLiteral("options")) target = window->OptionsDialog();
      if (view == QStringLiteral("about")) target = window->AboutBox();
      if (target != window.get()) {
        target->show();
        target->adjustSize();
      }
      QCoreApplication::processEvents();
      target->grab().save(shot);
      if (target != window.get()) target->hide();
      window->close();
    });
  }
  return app.exec();
}
