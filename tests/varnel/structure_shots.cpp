// Pictures of the structure editor with a few fields of a Visual FoxPro table, and with its
// export popup open, for scripts/screenshots.sh (not a test).
// Usage: varnel_structure_shots OUTPUT_FOLDER LANGUAGE_SUFFIX
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTableWidget>
#include <cstdio>

#include "varnel/form_structure.h"
#include "varnel/lang_text.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: varnel_structure_shots FOLDER LANG\n");
    return 2;
  }
  const QString suffix = QString::fromLocal8Bit(argv[2]);
  const int lang = suffix == "ru" ? kLangRussian : suffix == "uk" ? kLangUkrainian : kLangEnglish;
  TFormStructure form(lang);
  form.EdFilename()->setText("/home/user/orders.dbf");
  form.CbFileType()->setCurrentIndex(6);
  const char* rows[][4] = {{"ID", "I", "", ""},
                           {"CUSTOMER", "C", "40", ""},
                           {"AMOUNT", "N", "12", "2"},
                           {"DUE", "D", "", ""}};
  for (const auto& row : rows) {
    form.InsertRow();
    const int r = form.DBGrid()->rowCount() - 1;
    for (int c = 0; c < 4; ++c) form.DBGrid()->item(r, c + 1)->setText(row[c]);
  }
  form.DBGrid()->item(2, TFormStructure::colNull)->setCheckState(Qt::Checked);
  form.show();
  const QString path = QString::fromLocal8Bit(argv[1]) + "/structure-" + suffix + ".png";
  form.grab().save(path);
  std::printf("%s\n", path.toLocal8Bit().constData());

  // The grid's popup with the exports, painted over the window where it opens.
  const QPoint at = form.DBGrid()->viewport()->mapToGlobal(QPoint(120, 40));
  form.GridPopup()->popup(at);
  QApplication::processEvents();
  QPixmap picture = form.grab();
  QPainter painter(&picture);
  painter.drawPixmap(form.mapFromGlobal(at), form.GridPopup()->grab());
  painter.end();
  form.GridPopup()->hide();
  const QString popup = QString::fromLocal8Bit(argv[1]) + "/structure-popup-" + suffix + ".png";
  picture.save(popup);
  std::printf("%s\n", popup.toLocal8Bit().constData());
  return 0;
}
