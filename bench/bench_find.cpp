// Tabulon's find, Replace All and statistics on the 1M-record table (offscreen Qt), each
// timed once: bench_find TABLE_COPY. It changes the table (CITY "Oslo" becomes "Bergen"):
// run it on a copy you own.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

#include "tabulon/find_dialog.h"
#include "tabulon/main_window.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_find TABLE_COPY\n");
    return 2;
  }
  QTemporaryDir work;
  TfrmMain main(work.path());
  main.resize(1000, 700);
  main.show();
  TfrmTableForm* window = main.OpenTableFile(QString::fromLocal8Bit(argv[1]));
  if (!window) return 1;
  QCoreApplication::processEvents();
  QElapsedTimer timer;
  std::clock_t cpu = 0;
  auto start = [&] {
    timer.start();
    cpu = std::clock();
  };
  // Wall and CPU time: on a shared machine the CPU time varies less.
  auto report = [&](const char* what) {
    std::printf("%-56s %7.3f s wall %7.3f s CPU  (%s)\n", what, timer.nsecsElapsed() / 1e9,
                double(std::clock() - cpu) / CLOCKS_PER_SEC, qPrintable(main.StatusText()));
  };

  TfrmFind* find = main.FindDialog();
  find->ShowDialog();
  find->PartialCompare()->setChecked(false);
  find->FindEdit()->setText(QStringLiteral("999990"));
  window->Grid()->setCurrentIndex(window->Model().index(0, 0));
  start();
  find->FindNext();
  report("Find Next of \"999990\" (ID of record 999,990), all fields");

  find->FindEdit()->setText(QStringLiteral("Oslo"));
  find->ReplaceEdit()->setText(QStringLiteral("Bergen"));
  window->Grid()->setCurrentIndex(window->Model().index(0, 0));
  start();
  find->FindNext();
  const int replaced = find->ReplaceAll();
  report("Find Next and Replace All of \"Oslo\" by \"Bergen\"");
  std::printf("  %d cells replaced\n", replaced);

  start();
  main.Action("acStat")->trigger();
  report("Statistics of all fields");
  return 0;
}
