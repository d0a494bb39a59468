// Pictures of Tabulon's sort, find and statistics windows for scripts/screenshots.sh (not a
// test): tabulon_find_shots TABLE OUT_FOLDER LANGUAGE(English|Russian) SUFFIX.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

#include "tabulon/find_dialog.h"
#include "tabulon/main_window.h"
#include "tabulon/sort_dialog.h"
#include "tabulon/stat_dialog.h"
#include "tabulon/table_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 5) return 2;
  const QString table = QString::fromLocal8Bit(argv[1]);
  const QDir out(QString::fromLocal8Bit(argv[2]));
  const QString suffix = QString::fromLocal8Bit(argv[4]);
  TfrmMain main;
  main.SetLanguage(QString::fromLocal8Bit(argv[3]));
  main.resize(1100, 640);
  main.show();
  TfrmTableForm* window = main.OpenTableFile(table);
  if (!window) return 1;
  auto save = [&](QWidget* w, const char* name) {
    QCoreApplication::processEvents();
    const QString file =
        out.filePath(QStringLiteral("tabulon-%1-%2.png").arg(QLatin1String(name), suffix));
    w->grab().save(file);
    qInfo("%s", qPrintable(file));
  };
  // Find: a search run once, so the found cell shows in the grid behind.
  TfrmFind* find = main.FindDialog();
  find->ShowDialog();
  find->FindEdit()->setText(QStringLiteral("a"));
  find->ReplaceEdit()->setText(QStringLiteral("b"));
  find->FindNext();
  save(find, "find");
  find->hide();
  // Sort: the first two fields moved to the order.
  QTimer::singleShot(0, [&] {
    auto* sort = main.findChild<TfrmSort*>();
    sort->LeftGrid()->setCurrentCell(0, 0);
    sort->MoveRight();
    sort->MoveRight();
    save(sort, "sort");
    sort->reject();
  });
  main.Action("acSort")->trigger();
  // Advanced statistics with a few cells counted, then the statistics table.
  QTimer::singleShot(0, [&] {
    auto* stat = main.findChild<TfrmStat*>();
    for (int c = 1; c < 6; ++c) stat->CountCell(0, c);
    for (int r = 1; r < stat->Grid()->rowCount(); ++r) stat->CountCell(r, 5);
    save(stat, "statex");
    stat->accept();
  });
  main.Action("acStatEx")->trigger();
  main.Action("acStat")->trigger();
  save(&main, "statistics");
  return 0;
}
