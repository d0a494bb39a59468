// Pictures of the hex window (one per character translation), its print window, and the
// grid's print preview with its first page printed to a PDF, for scripts/screenshots.sh
// (not a test).
// Usage: varnel_hex_shots TABLE FIELD OUTPUT_FOLDER LANGUAGE_SUFFIX
#include <QApplication>
#include <QPrinter>
#include <QTableView>
#include <cstdio>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "varnel/hex_form.h"
#include "varnel/hex_print_form.h"
#include "varnel/lang_text.h"
#include "varnel/main_window.h"

// Drives the main window through the commands a user would give and saves a picture of each window
// that appears. HexCommand hands its window to the RunHexForm callback, which in turn sets
// RunPrintForm before asking for the print window; the grid's PrintCommand does the same through
// RunPrintPreview. Each callback must be in place before the command that calls it. The path of
// each output goes to standard output, one per line, for the calling script.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 5) {
    std::fprintf(stderr, "usage: varnel_hex_shots TABLE FIELD FOLDER LANG\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[3]);
  const QString suffix = QString::fromLocal8Bit(argv[4]);
  // An unknown suffix falls back to the English interface but still appears unchanged in the file
  // names.
  const int lang = suffix == "ru" ? kLangRussian : suffix == "uk" ? kLangUkrainian : kLangEnglish;
  TForm1 form(lang);
  form.OpenTable(argv[1]);
  form.show();
  const int column = form.Model().ColumnOfField(form.DataSet().FindField(argv[2]));
  // A negative column is raised to 0 so that the first cell becomes current instead of none.
  form.Grid().setCurrentIndex(form.Model().index(0, std::max(0, column)));
  const auto save = [&](QWidget& w, const QString& name) {
    const QString path = out + "/" + name + "-" + suffix + ".png";
    w.grab().save(path);
    std::printf("%s\n", path.toLocal8Bit().constData());
  };
  form.RunHexForm = [&](TFormHex& hex) {
    hex.show();
    hex.Editor().Select(3, 6);
    for (const THexTranslation t :
         {THexTranslation::Win, THexTranslation::Dos, THexTranslation::Asc, THexTranslation::Mac,
          THexTranslation::Bcd}) {
      hex.TranslationAction(t)->trigger();
      // Pending layout and paint events run first, so the picture shows the translation just
      // chosen.
      app.processEvents();
      save(hex, "hex-" + HexTranslationName(t).toLower());
    }
    hex.RunPrintForm = [&](TFormPrinthex& print) {
      print.show();
      app.processEvents();
      save(print, "hex-print");
      print.hide();
    };
    hex.PrintCommand();
    hex.hide();
  };
  form.HexCommand();
  form.RunPrintPreview = [&](TFormPrinthex& preview) {
    preview.show();
    app.processEvents();
    save(preview, "grid-print");
    preview.hide();
    // The first page as printed, for pdftoppm.
    const QString pdf = out + "/grid-print-" + suffix + ".pdf";
    // Format and file name must be set before PrintPages, which prints to whatever the printer is
    // set to.
    preview.Printer().setOutputFormat(QPrinter::PdfFormat);
    preview.Printer().setOutputFileName(pdf);
    preview.PrintPages(1, 1);
    std::printf("%s\n", pdf.toLocal8Bit().constData());
  };
  form.PrintCommand();
  return 0;
}
