// A picture of Tabulon's SQL panel with a result window, for scripts/screenshots.sh (not a
// test). Usage: tabulon_sql_shots FOLDER OUT_FOLDER LANGUAGE ("en" or "ru"); FOLDER holds a
// copy of samples/customers.dbf, and the work folder is made inside it.
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QTest>
#include <cstdio>

#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/sql_panel.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: tabulon_sql_shots FOLDER OUT_FOLDER LANGUAGE\n");
    return 2;
  }
  QCoreApplication::setOrganizationName(QStringLiteral("TabulonShots"));
  QCoreApplication::setApplicationName(QStringLiteral("Tabulon"));
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  const QString lang = QString::fromLocal8Bit(argv[3]);
  MessageHook = [](TMessageKind, const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return true;
  };
  TfrmMain main(folder + QStringLiteral("/appdata"));
  main.show();
  main.SetLanguage(lang == QStringLiteral("ru") ? QStringLiteral("Russian")
                                                : QStringLiteral("English"));
  main.showNormal();
  main.resize(1100, 640);
  if (!main.Action("miSQLPan")->isChecked()) main.Action("miSQLPan")->trigger();
  main.OpenTableFile(folder + QStringLiteral("/customers.dbf"));
  TSqlPanelEditor* editor = main.SqlEditor();
  editor->setPlainText(QStringLiteral(
      "update customers set active = .T. where amount > 1000\n"
      "select name, city, amount from customers where amount > 100 order by amount desc"));
  editor->setCursorPosition(1, 0);
  QTest::keyClick(editor, Qt::Key_Return);
  main.MdiArea()->tileSubWindows();
  QCoreApplication::processEvents();
  const QString file = out + QStringLiteral("/tabulon-sql-%1.png").arg(lang);
  main.grab().save(file);
  std::printf("%s\n", file.toLocal8Bit().constData());
  MessageHook = nullptr;
  return 0;
}
