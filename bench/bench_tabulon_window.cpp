// Tabulon's table window on a large table, offscreen: the main window opens the file as the
// open dialog does and paints the first rows; then a jump to the last record painted, the
// free filter CITY = 'Berlin' applied and painted, the filter switched off, a click on the
// NAME title (in-memory sort) painted, and the resident size. One line per figure. The table
// is opened for writing but not changed; run it on a copy you own.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_table.h"
#include "gui/table_model.h"
#include "tabulon/filter_panel.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

long MaxResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void Paint(QWidget& window) {
  QCoreApplication::processEvents();
  window.grab();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QString home = QDir::tempPath() + QStringLiteral("/bench_tabulon_home");
  QDir().mkpath(home);
  qputenv("XDG_CONFIG_HOME", home.toUtf8());
  qputenv("XDG_DATA_HOME", home.toUtf8());
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("TabulonBench"));
  QCoreApplication::setApplicationName(QStringLiteral("Tabulon"));
  MessageHook = [](TMessageKind kind, const QString& text) {
    std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    return kind != TMessageKind::mkConfirmation;
  };
  const std::string path = argc > 1 ? argv[1] : BenchTablePath();
  TfrmMain main(home + QStringLiteral("/appdata"));
  main.resize(1200, 800);
  main.show();
  Paint(main);

  TClock::time_point t = TClock::now();
  TfrmTableForm* w = main.OpenTableFile(QString::fromStdString(path));
  if (!w) return 1;
  Paint(main);
  std::printf("first rows shown: %.1f ms (%d rows)\n", MsSince(t), w->Model().rowCount());

  const int last = w->Model().rowCount() - 1;
  for (int round = 0; round < 3; ++round) {
    t = TClock::now();
    w->Grid()->setCurrentIndex(w->Model().index(last, 0));
    w->Grid()->scrollTo(w->Model().index(last, 0));
    Paint(main);
    const double to_last = MsSince(t);
    w->Grid()->setCurrentIndex(w->Model().index(0, 0));
    Paint(main);
    std::printf("scroll to the end: %.1f ms (%s)\n", to_last, w->PanelText(2).toUtf8().constData());
  }

  w->ToggleFilterPanel();
  w->FilterPanel()->FreeEdit()->setText(QStringLiteral("CITY = 'Berlin'"));
  t = TClock::now();
  w->ApplyFreeFilter();
  Paint(main);
  std::printf("filter CITY = 'Berlin': %.1f ms (%d rows)\n", MsSince(t), w->Model().rowCount());
  w->SetFilteringOn(false);
  w->ToggleFilterPanel();
  std::printf("max resident before the sorts: %ld KB\n", MaxResidentKb());

  for (int round = 0; round < 2; ++round) {
    t = TClock::now();
    w->TitleClick(1);
    Paint(main);
    std::printf("title sort on NAME (%s): %.1f ms\n",
                w->sort_directions.value(0).toUtf8().constData(), MsSince(t));
  }
  // Where a sort's time goes: the table's order, then the grid's row map.
  t = TClock::now();
  w->Table().SetSort("CITY");
  const double order = MsSince(t);
  t = TClock::now();
  w->Model().Reload(true);
  std::printf("sort on CITY: order %.1f ms, row map %.1f ms\n", order, MsSince(t));
  std::printf("max resident: %ld KB\n", MaxResidentKb());
  return 0;
}
