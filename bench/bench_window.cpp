// The Varnel window on a large table, offscreen: from the start of the process to the grid
// painted with its first rows and the status bar filled (snapshot copy and deleted-record
// count included), then jumps to the last record and back, each until painted, and the
// resident size after browsing. Prints one line per figure.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_table.h"
#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "varnel/lang_text.h"
#include "varnel/main_window.h"

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// Lays out and paints the window now, as the first frame on screen would.
void Paint(TForm1& form) {
  QCoreApplication::processEvents();
  form.grab();
}

// Milliseconds since the process was started (clock ticks of /proc, 10 ms steps), so the
// figure covers loading the program and its libraries too.
double MsSinceExec() {
  std::FILE* stat = std::fopen("/proc/self/stat", "r");
  std::FILE* uptime = std::fopen("/proc/uptime", "r");
  double up = 0;
  unsigned long long start_ticks = 0;
  if (stat && uptime && std::fscanf(uptime, "%lf", &up) == 1) {
    // Field 22 (starttime) follows the command name in parentheses.
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, stat);
    buf[n] = '\0';
    const char* p = std::strrchr(buf, ')');
    int field = 2;
    for (; p && *p && field < 22; ++p)
      if (*p == ' ') ++field;
    if (p) start_ticks = std::strtoull(p, nullptr, 10);
  }
  if (stat) std::fclose(stat);
  if (uptime) std::fclose(uptime);
  return up * 1000.0 - static_cast<double>(start_ticks) * 1000.0 / sysconf(_SC_CLK_TCK);
}

long MaxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const TClock::time_point start = TClock::now();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string path = argc > 1 ? argv[1] : BenchTablePath();
  TForm1 form(kLangEnglish);
  form.StartUp(path);
  form.show();
  Paint(form);
  const double shown = MsSince(start);
  const double shown_since_exec = MsSinceExec();
  if (!form.DataSet().Active()) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }
  std::printf("shown: %.1f ms after main, %.0f ms after exec (%s, %s)\n", shown, shown_since_exec,
              form.PanelText(0).toUtf8().constData(), form.PanelText(1).toUtf8().constData());

  QTableView& grid = form.Grid();
  const int last = form.Model().rowCount() - 1;
  for (int round = 0; round < 3; ++round) {
    TClock::time_point t = TClock::now();
    grid.setCurrentIndex(form.Model().index(last, 0));
    grid.scrollTo(form.Model().index(last, 0));
    Paint(form);
    const double to_last = MsSince(t);
    t = TClock::now();
    grid.setCurrentIndex(form.Model().index(0, 0));
    grid.scrollTo(form.Model().index(0, 0));
    Paint(form);
    std::printf("jump to last: %.1f ms, back to first: %.1f ms (record %d)\n", to_last, MsSince(t),
                form.DataSet().RecNo());
  }
  // A few screens of scrolling in the middle.
  for (int page = 0; page < 20; ++page) {
    const int row = last / 2 + page * 30;
    grid.scrollTo(form.Model().index(row, 0));
    Paint(form);
  }
  std::printf("max resident: %ld KB\n", MaxRssKb());
  form.close();
  return 0;
}
