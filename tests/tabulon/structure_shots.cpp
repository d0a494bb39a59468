// A picture of Tabulon's structure editor over a table, for scripts/screenshots.sh (not a
// test). Usage: tabulon_structure_shots TABLE OUTPUT.png English|Russian
#include <QApplication>
#include <QDir>
#include <cstdio>

#include "tabulon/main_window.h"
#include "tabulon/structure_editor.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"

// Opens a table in a main window, shows the structure dialog for it in Change mode, saves a
// picture of the dialog and prints the picture's path. The exit status is 2 for too few arguments
// and 1 when the table does not open.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: tabulon_structure_shots TABLE OUTPUT.png LANGUAGE\n");
    return 2;
  }
  const QString table = QString::fromLocal8Bit(argv[1]);
  TfrmMain main(QDir::tempPath() + QStringLiteral("/tabulon-shots"));
  main.SetLanguage(QString::fromLocal8Bit(argv[3]));
  TfrmTableForm* window = main.OpenTableFile(table);
  if (!window) return 1;
  TfrmStruct dialog(&main);
  dialog.Prepare(TfrmStruct::TMode::Change, window);
  dialog.show();
  dialog.Grid()->setCurrentIndex(dialog.Grid()->model()->index(0, 0));
  // Runs pending layout and paint events before the grab.
  QApplication::processEvents();
  const QString out = QString::fromLocal8Bit(argv[2]);
  dialog.grab().save(out);
  std::printf("%s\n", out.toLocal8Bit().constData());
  return 0;
}
