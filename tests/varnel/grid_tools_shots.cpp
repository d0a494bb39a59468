// varnel_tools_shots: pictures of the grid tools for scripts/screenshots.sh (not a test).
// Usage: varnel_tools_shots TABLE OUT_FOLDER SUFFIX — the interface language comes from
// the locale as in the program. Writes varnel-filter-sort-SUFFIX.png (the main window with
// a filter and a title sort in force), varnel-find-SUFFIX.png, varnel-sort-SUFFIX.png and
// varnel-columns-SUFFIX.png (the dialogs).
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPixmap>
#include <QTableView>
#include <QToolButton>
#include <cstdio>

#include "platform/system_language.h"
#include "varnel/columns_dialog.h"
#include "varnel/find_dialog.h"
#include "varnel/grid_tools.h"
#include "varnel/main_window.h"
#include "varnel/sort_dialog.h"

namespace {

bool Save(QWidget& w, const QString& folder, const QString& name, const QString& suffix) {
  QApplication::processEvents();
  const QString path = folder + "/varnel-" + name + "-" + suffix + ".png";
  if (!w.grab().save(path)) {
    std::fprintf(stderr, "varnel_tools_shots: cannot save %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: varnel_tools_shots TABLE OUT_FOLDER SUFFIX\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[2]);
  const QString suffix = QString::fromLocal8Bit(argv[3]);
  TForm1 form(SystemLanguageId());
  form.OpenTable(argv[1]);
  form.show();
  TGridTools& tools = form.Tools();
  tools.RunDialog = [](QDialog& d) { d.show(); };
  bool ok = true;

  // The dialogs, each as it first appears.
  form.Grid().setFocus();
  form.Grid().setCurrentIndex(form.Grid().model()->index(0, 1));
  tools.OpenFindDialog();
  tools.FindDialog().TextBox()->setCurrentText("Berlin");
  ok = Save(tools.FindDialog(), folder, "find", suffix) && ok;
  tools.FindDialog().close();
  tools.OpenSortDialog();
  tools.SortDialog().CbSort()->setCurrentText("STR(ID)+NAME");
  ok = Save(tools.SortDialog(), folder, "sort", suffix) && ok;
  tools.SortDialog().close();
  tools.Buttons().sort->setChecked(false);
  tools.OpenColumnsDialog();
  tools.ColumnsDialog().CheckListBox1()->item(4)->setCheckState(Qt::Unchecked);
  ok = Save(tools.ColumnsDialog(), folder, "columns", suffix) && ok;
  tools.ColumnsDialog().Apply(form.Grid());

  // The main window: BORN hidden, sorted by CITY descending, filtered on AMOUNT, widths
  // fitted.
  tools.Buttons().sort->setChecked(true);
  tools.TitleClick(2);
  tools.TitleClick(2);
  tools.Buttons().filter_box->setCurrentText("AMOUNT>100");
  tools.Buttons().filter->setChecked(true);
  tools.ApplyFilter();
  tools.AutoFitWidths();
  ok = Save(form, folder, "filter-sort", suffix) && ok;
  form.close();
  return ok ? 0 : 1;
}
