// varnel_sql_shots: pictures of the SQL window for scripts/screenshots.sh (not a test).
// Usage: varnel_sql_shots FOLDER OUT_FOLDER SUFFIX — FOLDER holds customers.dbf (copies:
// the window opens tables for writing). Writes varnel-sql-result-SUFFIX.png (a result with
// its colours), varnel-sql-functions-SUFFIX.png (the function list open),
// varnel-sql-fields-SUFFIX.png (the field list after an alias) and varnel-sql-error-SUFFIX.png (the
// offending token of a syntax error selected).
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <cstdio>

#include "platform/system_language.h"
#include "varnel/form_sql.h"
#include "varnel/sql_completion.h"
#include "varnel/sql_editor.h"

namespace {

bool SavePixmap(const QPixmap& picture, const QString& folder, const QString& name,
                const QString& suffix) {
  const QString path = folder + "/varnel-sql-" + name + "-" + suffix + ".png";
  if (!picture.save(path)) {
    std::fprintf(stderr, "varnel_sql_shots: cannot save %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// The window, with its top-level popups (the completion list) painted over it.
QPixmap WithPopups(QWidget& window, bool popups = false) {
  QApplication::processEvents();
  QPixmap picture = window.grab();
  if (!popups) return picture;
  QPainter painter(&picture);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != &window && w->isVisible())
      painter.drawPixmap(window.mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->grab());
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: varnel_sql_shots FOLDER OUT_FOLDER SUFFIX\n");
    return 2;
  }
  const QString tables = QString::fromLocal8Bit(argv[1]);
  const QString folder = QString::fromLocal8Bit(argv[2]);
  const QString suffix = QString::fromLocal8Bit(argv[3]);
  TFormSQL form;
  form.ShowError = [](const QString&, const QString& text) {
    std::printf("message: %s\n", qPrintable(text));
  };
  form.SetLanguage(SystemLanguageId());
  const QStringList names =
      QDir(tables).entryList({"*.dbf"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  form.RegisterTables(tables, names, false, 1252);
  form.show();
  bool ok = true;

  form.Editor().setText(
      "SELECT ID, NAME, CITY, AMOUNT - 500 AS BALANCE, BORN, ACTIVE\nFROM customers ORDER BY "
      "NAME");
  form.Run();
  ok = SavePixmap(WithPopups(form), folder, "result", suffix) && ok;

  form.Editor().setText("SELECT NAME, As");
  form.Editor().SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
  form.Editor().setFocus();
  form.Editor().ShowFunctionList();
  ok = SavePixmap(WithPopups(form, true), folder, "functions", suffix) && ok;
  form.Editor().CompletionList().hide();

  // The field list after an alias and ".".
  form.Editor().setText("SELECT c FROM customers c");
  form.Editor().SendScintilla(QsciScintilla::SCI_GOTOPOS, 8UL);
  form.Editor().SendScintilla(QsciScintilla::SCI_ADDTEXT, 1UL, ".");
  form.Editor().ShowFieldList();
  ok = SavePixmap(WithPopups(form, true), folder, "fields", suffix) && ok;
  form.Editor().CompletionList().hide();

  form.Editor().setText("SELECT NAME, CITY\nFROM customers WHERE AMOUNT > > 100");
  form.Run();
  ok = SavePixmap(WithPopups(form), folder, "error", suffix) && ok;
  form.ReleaseTables();
  return ok ? 0 : 1;
}
