// varnel: the main program. The first argument is a table to open.
//
// Every exception that reaches the event loop is caught in notify() and handed to the
// main window's error policy, so none crosses into Qt. VARNEL_SCREENSHOT=FILE saves a
// picture of the main window once it has been laid out and quits (scripts/screenshots.sh).
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "platform/system_language.h"
#include "varnel/main_window.h"

namespace {

class TVarnelApplication : public QApplication {
 public:
  using QApplication::QApplication;
  TForm1* MainWindow = nullptr;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      if (MainWindow)
        MainWindow->HandleException(e);
      else
        std::fprintf(stderr, "varnel: %s\n", e.what());
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  TVarnelApplication app(argc, argv);
  app.setApplicationName("varnel");
  try {
    TForm1 form(SystemLanguageId());
    app.MainWindow = &form;
    form.StartUp(argc > 1 ? argv[1] : "");
    form.show();
    const QByteArray shot = qgetenv("VARNEL_SCREENSHOT");
    if (!shot.isEmpty()) {
      QTimer::singleShot(300, &form, [&form, shot] {
        const bool saved = form.grab().save(QString::fromLocal8Bit(shot));
        if (!saved) std::fprintf(stderr, "varnel: cannot save %s\n", shot.constData());
        form.close();
      });
    }
    const int rc = app.exec();
    app.MainWindow = nullptr;
    return rc;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "varnel: %s\n", e.what());
    return 1;
  }
}
