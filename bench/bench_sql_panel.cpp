// Tabulon's SQL panel offscreen on a copy of the large table: the table opened in a window,
// then "select * from big into table result" and "select * from big" (into Query.dbf of
// the work folder) typed and run with Enter, each until its result window is open; then
// the same command through the command layer alone and the opening of its window.
// Usage: bench_sql_panel LARGE_TABLE SCRATCH_FOLDER. Prints one line per figure.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "provider/fox_executor.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/sql_panel.h"
#include "tabulon/table_window.h"

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// Processor time of the process so far (the machine may be shared: wall times run ahead).
double CpuMs() {
  return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_sql_panel LARGE_TABLE SCRATCH_FOLDER\n");
    return 2;
  }
  QCoreApplication::setOrganizationName(QStringLiteral("TabulonBench"));
  QCoreApplication::setApplicationName(QStringLiteral("Tabulon"));
  const QString scratch = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(scratch);
  const QString big = scratch + QStringLiteral("/big.dbf");
  QFile::remove(big);
  QFile::remove(scratch + QStringLiteral("/result.dbf"));
  if (!QFile::copy(QString::fromLocal8Bit(argv[1]), big)) {
    std::fprintf(stderr, "cannot copy the table\n");
    return 1;
  }
  MessageHook = [](TMessageKind kind, const QString& text) {
    if (kind != TMessageKind::mkConfirmation)
      std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return true;
  };
  int failures = 0;
  {
    TfrmMain main(scratch + QStringLiteral("/appdata"));
    main.show();
    main.Action("miSQLPan")->trigger();
    auto start = TClock::now();
    if (!main.OpenTableFile(big)) return 1;
    std::printf("open the table window: %.0f ms\n", MsSince(start));
    TSqlPanelEditor* editor = main.SqlEditor();
    for (const char* command : {"select * from big into table result", "select * from big"}) {
      editor->setPlainText(QString::fromLatin1(command));
      start = TClock::now();
      const double cpu = CpuMs();
      QTest::keyClick(editor, Qt::Key_Return);
      std::printf("%s: %.0f ms, %.0f ms CPU (%s)\n", command, MsSince(start), CpuMs() - cpu,
                  main.StatusText().toLocal8Bit().constData());
      if (!main.StatusText().startsWith(QStringLiteral("Selected"))) ++failures;
    }
    // The parts: the command alone, and opening its result in a window.
    start = TClock::now();
    double cpu = CpuMs();
    RunFoxCommand("select * from big into table result2", scratch.toStdString());
    std::printf("the command layer alone: %.0f ms, %.0f ms CPU\n", MsSince(start), CpuMs() - cpu);
    start = TClock::now();
    cpu = CpuMs();
    main.OpenTableFile(scratch + QStringLiteral("/result2.dbf"));
    std::printf("opening its window: %.0f ms, %.0f ms CPU\n", MsSince(start), CpuMs() - cpu);
  }
  QFile::remove(scratch + QStringLiteral("/result2.dbf"));
  MessageHook = nullptr;
  QFile::remove(big);
  QFile::remove(scratch + QStringLiteral("/result.dbf"));
  return failures ? 1 : 0;
}
