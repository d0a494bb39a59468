// Tabulon's export and code page conversion of a large table, each timed once:
// the CSV and workbook exports of every field through the table cursor the windows use,
// and Convert to (866 -> 1251) into a new file. Prints seconds and the peak resident size.
// Usage: bench_tabulon_export TABLE SCRATCH_FOLDER
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include "provider/fox_table.h"
#include "tabulon/code_page_convert.h"
#include "tabulon/grid_export.h"

namespace {

// Wall seconds; the processor seconds of this process in `cpu` (the machine may be busy).
double Seconds(const std::function<void()>& work, double& cpu) {
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpu_start = std::clock();
  work();
  cpu = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TABLE SCRATCH_FOLDER\n", argv[0]);
    return 2;
  }
  const QString table_file = QString::fromLocal8Bit(argv[1]);
  const QDir scratch(QString::fromLocal8Bit(argv[2]));
  TFoxTable table;
  table.DBFFileName = argv[1];
  table.Open();
  TGridExportSource source;
  source.dataset = &table;
  source.codepage = table.CodePages.ansi;
  for (int i = 0; i < table.FieldCount(); ++i) {
    TGridExportColumn column;
    column.field = table.Fields(i);
    column.name = column.field->FieldName();
    column.title = QString::fromStdString(column.name);
    column.width = 64;
    const int d = table.DBFFieldDefs.IndexOf(column.name);
    if (d >= 0) column.type = table.DBFFieldDefs[d].field_type;
    source.columns.push_back(column);
  }
  long records = 0;
  source.step = [&] {
    ++records;
    return true;
  };
  std::printf("records: %d\n", table.RecordCount());
  double cpu = 0;
  const double csv = Seconds(
      [&] { ExportGrid(source, TGridExportFormat::Csv, scratch.filePath("bench.csv")); }, cpu);
  std::printf("CSV export: %.2f s (%.2f s CPU; %ld records, %lld bytes), peak RSS %ld MB\n", csv,
              cpu, records, QFile(scratch.filePath("bench.csv")).size(), PeakKb() / 1024);
  records = 0;
  const double xlsx = Seconds(
      [&] { ExportGrid(source, TGridExportFormat::Workbook, scratch.filePath("bench.xlsx")); },
      cpu);
  std::printf("xlsx export: %.2f s (%.2f s CPU; %ld records, %lld bytes), peak RSS %ld MB\n", xlsx,
              cpu, records, QFile(scratch.filePath("bench.xlsx")).size(), PeakKb() / 1024);
  table.Close();
  uint32_t steps = 0;
  const double convert = Seconds(
      [&] {
        ConvertRecords(table_file, scratch.filePath("bench_1251.dbf"), 866, 1251, 16,
                       [&](uint32_t) { return ++steps > 0; });
      },
      cpu);
  std::printf("Convert to 1251: %.2f s (%.2f s CPU; %u progress steps), peak RSS %ld MB\n", convert,
              cpu, steps, PeakKb() / 1024);
  QFile::remove(scratch.filePath("bench.csv"));
  QFile::remove(scratch.filePath("bench.xlsx"));
  QFile::remove(scratch.filePath("bench_1251.dbf"));
  return 0;
}
