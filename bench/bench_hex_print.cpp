// The hex window and the grid's print preview, offscreen: milliseconds from the command to
// the window painted, for the hex window on a 16 MB memo value (opening, then the jump to
// the last byte) and for the print preview of the 1M table (its first page drawn).
// Prints one line per figure.
#include <stdlib.h>

#include <QApplication>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_table.h"
#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "varnel/hex_form.h"
#include "varnel/hex_print_form.h"
#include "varnel/lang_text.h"
#include "varnel/main_window.h"

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start) {
  return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// A table with one record whose memo holds `bytes` bytes.
std::string MemoTable(const std::string& folder, size_t bytes) {
  const std::string path = folder + "/hex.dbf";
  TNtxTable t;
  t.DBFFileName = path;
  t.SetDbfVersion(xBaseIV);
  TDBFFieldDef& m = t.DBFFieldDefs.Add();
  m.Name = "NOTE";
  m.field_type = 'M';
  m.len = 10;
  t.CreateTable();
  TNtxTable w;
  w.DBFFileName = path;
  w.AccessMode = TAccessMode(18);
  w.Open();
  w.Append();
  std::string value(bytes, 'x');
  for (size_t i = 0; i < bytes; i += 61) value[i] = static_cast<char>('A' + i % 26);
  w.FieldByName("NOTE")->SetValue(TValue::FromString(value));
  w.Post();
  w.Close();
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string folder = (std::filesystem::temp_directory_path() / "varnel_hex_bench_XXXXXX");
  if (!mkdtemp(folder.data())) return 1;
  {
    TForm1 form(kLangEnglish);
    form.OpenTable(MemoTable(folder, 16u << 20));
    form.show();
    QCoreApplication::processEvents();
    form.Grid().setCurrentIndex(form.Model().index(0, 0));
    TClock::time_point start = TClock::now();
    form.RunHexForm = [&](TFormHex& hex) {
      hex.show();
      QCoreApplication::processEvents();
      hex.grab();
      std::printf("hex window on a %lld-byte memo, painted: %.1f ms\n",
                  static_cast<long long>(hex.Editor().Size()), MsSince(start));
      const TClock::time_point jump = TClock::now();
      hex.Editor().SetCursorPosition(hex.Editor().Size());
      hex.grab();
      std::printf("jump to the last byte, painted: %.1f ms\n", MsSince(jump));
      hex.hide();
    };
    form.HexCommand();
  }
  {
    const std::string big = argc > 1 ? argv[1] : BenchTablePath();
    const std::string copy = folder + "/big.dbf";
    std::filesystem::copy_file(big, copy);
    TForm1 form(kLangEnglish);
    form.OpenTable(copy);
    form.show();
    QCoreApplication::processEvents();
    const TClock::time_point start = TClock::now();
    form.RunPrintPreview = [&](TFormPrinthex& preview) {
      preview.show();
      QCoreApplication::processEvents();
      preview.grab();
      std::printf("grid print preview of %d rows (%d pages), first page painted: %.1f ms\n",
                  form.Model().rowCount(), preview.PageCount(), MsSince(start));
      preview.hide();
    };
    form.PrintCommand();
  }
  std::filesystem::remove_all(folder);
  return 0;
}
