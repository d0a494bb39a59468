// Pictures of a Tabulon table window for scripts/screenshots.sh (not a test): a Visual
// FoxPro table with a memo and a nullable date, two records deleted, the filter panel with
// a column filter in force, and the memo value window over it.
// Usage: tabulon_table_shots OUT_FOLDER English|Russian
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>

#include "provider/fox_executor.h"
#include "tabulon/filter_panel.h"
#include "tabulon/main_window.h"
#include "tabulon/memo_window.h"
#include "tabulon/messages.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"

// Builds a small staff table in a temporary folder, opens it in the main window and saves two
// pictures, printing the path of each. The order matters: the records must exist before the table
// is opened, and once the filter is applied, row numbers count the filtered rows and not the
// records.
int main(int argc, char** argv) {
  // Must precede QApplication, which picks its platform plugin on construction. A value already
  // set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: tabulon_table_shots OUT_FOLDER English|Russian\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString lang = QString::fromLocal8Bit(argv[2]);
  // Declared before the main window, so it is destroyed after it and the folder outlives the open
  // table.
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  // Answers messages with true, as no user is there to do it.
  MessageHook = [](TMessageKind, const QString&) { return true; };
  RunFoxCommand("CREATE TABLE staff (NAME C(12), CITY C(12), SALARY N(8,2), HIRED D NULL, NOTE M)",
                folder);
  const char* rows[] = {
      "('Anna Berg', 'Berlin', 4200.5, {^2015-03-01}, 'Team lead')",
      "('Boris Popov', 'Moscow', 3900, NULL, 'On leave')",
      "('Clara Wendt', 'Berlin', 3100.25, {^2019-11-12}, 'Joined from the Hamburg office')",
      "('Dmitri Orlov', 'Kazan', 2800, {^2021-06-30}, '')",
      "('Emma Lutz', 'Berlin', 3550, NULL, 'Part time')",
      "('Felix Hahn', 'Munich', 4100, {^2012-01-09}, 'Mentor')",
      "('Galina Ivanova', 'Berlin', 2950, {^2023-02-14}, 'New')",
  };
  for (const char* row : rows)
    RunFoxCommand(std::string("INSERT INTO staff VALUES ") + row, folder);
  // Marks records 2 and 5. Record 5 is in Berlin, so the filtered picture still has a deleted row;
  // record 2 is in Moscow and drops out.
  RunFoxCommand("DELETE FROM staff WHERE CITY = 'Moscow' OR NAME = 'Emma Lutz'", folder);

  TfrmMain main(dir.path() + QStringLiteral("/appdata"));
  main.SetLanguage(lang);
  main.resize(1000, 520);
  main.show();
  TfrmTableForm* w = main.OpenTableFile(dir.path() + QStringLiteral("/staff.dbf"));
  if (!w) return 1;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->showMaximized();
  // A memo with line breaks, written through the memo window as a user would.
  w->Grid()->setCurrentIndex(w->Model().index(0, 4));
  TfrmMemoFieldValue* memo = w->MemoWindow();
  // Column 4 is NOTE, counted from zero.
  memo->Load(*w, 4);
  memo->Memo()->setPlainText(QStringLiteral("Team lead\nBerlin office\nSince March 2015"));
  memo->SaveAndClose();
  w->Grid()->FitColumnWidths();
  w->ToggleFilterPanel();
  QCoreApplication::processEvents();
  // Edit 1 belongs to CITY; Berlin leaves records 1, 3, 5 and 7.
  w->FilterPanel()->ColumnEdit(1)->setText(QStringLiteral("Berlin"));
  w->ApplyColumnFilter();
  // Row 1 of the filtered grid is record 3, Clara Wendt.
  w->Grid()->setCurrentIndex(w->Model().index(1, 0));
  QCoreApplication::processEvents();
  const QString table = out + QStringLiteral("/tabulon-table-") + lang + QStringLiteral(".png");
  main.grab().save(table);
  std::printf("%s\n", qPrintable(table));
  // The memo window over the table window.
  w->Grid()->setCurrentIndex(w->Model().index(0, 4));
  // Loaded again to show the saved text. The line appended next is for the picture alone: the
  // window is hidden at the end without SaveAndClose.
  memo->Load(*w, 4);
  memo->Memo()->appendPlainText(QStringLiteral("Mentor of two"));
  memo->resize(600, 240);
  memo->show();
  QCoreApplication::processEvents();
  // Grabbing main renders main's own widgets, so the memo window is painted in separately.
  QImage picture = main.grab().toImage();
  {
    // The inner block ends the painter before the picture is saved. The memo is centred: 600 wide
    // over 1000 starts at x = 200.
    QPainter painter(&picture);
    const QPixmap over = memo->grab();
    painter.drawPixmap((picture.width() - over.width()) / 2, (picture.height() - over.height()) / 2,
                       over);
  }
  const QString memo_shot = out + QStringLiteral("/tabulon-memo-") + lang + QStringLiteral(".png");
  picture.save(memo_shot);
  std::printf("%s\n", qPrintable(memo_shot));
  memo->hide();
  return 0;
}
