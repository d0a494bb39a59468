// varnel: the main program. The first argument is a table to open.
//
// Every exception that reaches the event loop is caught in notify() and handed to the
// main window's error policy, so none crosses into Qt. VARNEL_SCREENSHOT=FILE saves a
// picture of the main window once it has been laid out and quits (scripts/screenshots.sh);
// VARNEL_SCREENSHOT_VIEW=memo or about picks what is shown.
#include <QApplication>
#include <QIcon>
#include <QInputDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <exception>

#include <QTableView>
#include <algorithm>

#include "gui/table_model.h"
#include "platform/system_language.h"
#include "varnel/about_box.h"
#include "varnel/main_window.h"
#include "varnel/nav_panel.h"
#include "varnel_version.h"

namespace {

class TVarnelApplication : public QApplication {
 public:
  using QApplication::QApplication;
  TForm1* MainWindow = nullptr;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      // The last resort: nothing may leave here into the event loop.
      try {
        if (MainWindow) {
          MainWindow->HandleException(e);
          return false;
        }
      } catch (const std::exception& inner) {
        std::fprintf(stderr, "varnel: %s\n", inner.what());
      }
      std::fprintf(stderr, "varnel: %s\n", e.what());
    }
    return false;
  }
};

// The picture of the screenshot script: the main window, or with "memo" the window on the
// first memo column with the navigation list open, with "about" the About box, with "min"
// the window at its minimum size, with "message" the message of a mistyped date, with
// "replace" the input box of "replace values".
void TakeScreenshot(TForm1& form, const QByteArray& file, const QByteArray& view) {
  if (view == "memo") {
    QTimer::singleShot(100, &form, [&form] {
      TTableModel& model = form.Model();
      for (int c = 0; c < model.columnCount(); ++c)
        if (model.FieldOfColumn(c)->DataType() == TFieldType::ftMemo) {
          form.Grid().setCurrentIndex(model.index(std::min(1, model.rowCount() - 1), c));
          break;
        }
      form.NavPanel().SetExpanded(true);
    });
  }
  if (view == "about") {
    form.AboutBox().Prepare(form.Language());
    form.AboutBox().show();
  }
  if (view == "min") form.resize(form.minimumSize());
  // "message": a value the first date column cannot take, and the message it gives.
  static QMessageBox* message = nullptr;
  if (view == "message") {
    form.ShowError = [&form](const QString& caption, const QString& text) {
      message = new QMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, &form);
      message->show();
    };
    QTimer::singleShot(100, &form, [&form] {
      TTableModel& model = form.Model();
      for (int c = 0; c < model.columnCount(); ++c)
        if (model.FieldOfColumn(c)->DataType() == TFieldType::ftDate) {
          form.Grid().setCurrentIndex(model.index(0, c));
          model.setData(model.index(0, c), "31.02.2024", Qt::EditRole);
          break;
        }
    });
  }
  // "replace": the input box of "Column" -> "Replace" -> "Values" on the AMOUNT column,
  // with a value typed.
  static QInputDialog* input = nullptr;
  if (view == "replace") {
    QTimer::singleShot(100, &form, [&form] {
      form.AskText = [&form](const QString& caption, const QString& prompt, QString&) {
        input = new QInputDialog(&form);
        input->setWindowTitle(caption);
        input->setLabelText(prompt);
        input->setTextValue("[AMOUNT]*1.1");
        input->show();
        return false;
      };
      form.Grid().setCurrentIndex(
          form.Model().index(0, std::min(3, form.Model().columnCount() - 1)));
      form.ReplaceValuesCommand();
    });
  }
  QTimer::singleShot(600, &form, [&form, file, view] {
    QWidget& target = view == "about"                ? static_cast<QWidget&>(form.AboutBox())
                      : view == "message" && message ? static_cast<QWidget&>(*message)
                      : view == "replace" && input   ? static_cast<QWidget&>(*input)
                                                     : form;
    if (!target.grab().save(QString::fromLocal8Bit(file)))
      std::fprintf(stderr, "varnel: cannot save %s\n", file.constData());
    form.AboutBox().hide();
    form.close();
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the application object, which needs a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("varnel " VARNEL_VERSION);
    return 0;
  }
  TVarnelApplication app(argc, argv);
  app.setApplicationName("varnel");
  // The installed desktop entry and icon (panels match windows to entries by this name).
  app.setDesktopFileName("org.example.varnel.Varnel");
  app.setWindowIcon(QIcon::fromTheme("org.example.varnel.Varnel"));
  try {
    TForm1 form(SystemLanguageId());
    app.MainWindow = &form;
    form.StartUp(argc > 1 ? argv[1] : "");
    form.show();
    const QByteArray shot = qgetenv("VARNEL_SCREENSHOT");
    if (!shot.isEmpty()) TakeScreenshot(form, shot, qgetenv("VARNEL_SCREENSHOT_VIEW"));
    const int rc = app.exec();
    app.MainWindow = nullptr;
    return rc;
  } catch (const std::exception& e) {
    // A failure while the windows are made: the standard display, then the program ends.
    std::fprintf(stderr, "varnel: %s\n", e.what());
    QMessageBox::critical(nullptr, "Orvel", QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
