// The SQL window offscreen: showing it over a folder of 200 tables (registered, not opened),
// and a SELECT of every record of a large table until the grid is painted (three times, with
// the process's CPU time beside the wall time), then scrolling.
// Usage: bench_sql_window LARGE_TABLE SCRATCH_FOLDER. Prints one line per figure.
#include <sys/resource.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTableView>

#include <chrono>
#include <cstdio>

#include "engine/ntx_table.h"
#include "varnel/form_sql.h"
#include "varnel/query_model.h"
#include "varnel/sql_editor.h"

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// User plus system time of this process so far.
double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

void Paint(QWidget& w) {
  QCoreApplication::processEvents();
  w.grab();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_sql_window LARGE_TABLE SCRATCH_FOLDER\n");
    return 2;
  }
  const QString large = QString::fromLocal8Bit(argv[1]);
  const QString scratch = QString::fromLocal8Bit(argv[2]);
  QDir().mkpath(scratch);
  // 200 small tables.
  for (int i = 0; i < 200; ++i) {
    TNtxTable t;
    t.DBFFileName =
        QFile::encodeName(scratch + QString("/t%1.dbf").arg(i, 3, 10, QChar('0'))).toStdString();
    t.SetDbfVersion(xBaseIII);
    TDBFFieldDef& d = t.DBFFieldDefs.Add();
    d.Name = "NAME";
    d.len = 10;
    t.CreateTable();
  }
  const QStringList names =
      QDir(scratch).entryList({"*.dbf"}, QDir::Files, QDir::Name | QDir::IgnoreCase);

  TFormSQL form;
  form.ShowError = [](const QString&, const QString& text) {
    std::fprintf(stderr, "error: %s\n", qPrintable(text));
  };
  auto start = TClock::now();
  form.RegisterTables(scratch, names, false, 1252);
  form.show();
  Paint(form);
  std::printf("show over %d tables: %.1f ms\n", static_cast<int>(names.size()), MsSince(start));
  form.ReleaseTables();

  const QFileInfo info(large);
  form.RegisterTables(info.absolutePath(), {info.fileName()}, false, 1252);
  form.Editor().setText("SELECT * FROM " + info.completeBaseName());
  for (int i = 0; i < 3; ++i) {
    start = TClock::now();
    const double cpu = CpuMs();
    form.Run();
    Paint(form);
    std::printf("SELECT * of %d rows to the grid painted: %.1f ms (CPU %.1f ms)\n",
                form.Model().rowCount(), MsSince(start), CpuMs() - cpu);
  }
  QScrollBar* bar = form.Grid().verticalScrollBar();
  start = TClock::now();
  for (int i = 1; i <= 20; ++i) {
    bar->setValue(bar->maximum() / 2 + i * 30);
    Paint(form);
  }
  std::printf("twenty screens scrolled in the middle: %.1f ms each\n", MsSince(start) / 20);
  form.ReleaseTables();
  return 0;
}
