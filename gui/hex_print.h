// The printed form of a hex view: pages of rows (offset, 16 bytes in hex, the characters),
// a ruler under the header, a header and a footer line, in the print font, inside margins.
//
// Header and footer texts have three sections split by '|': left, centre and right. In them
// "%d" is the print date (dd.MM.yyyy), "%t" the time (hh:mm:ss), "%p" the page number, "%P"
// the page count, "%<" the name of the character translation in force (WIN, DOS, ...) and
// "%%" a percent sign.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <functional>

#include "gui/hex_translation.h"

class QPainter;

struct THexPrintSettings {
  QString header = QStringLiteral("||(%<)");
  QString footer = QStringLiteral("%d %t||%p/%P");
  QFont font;  // the print font (its point size counts)
  double left_mm = 20, top_mm = 15, right_mm = 25, bottom_mm = 15;
  bool background = true;  // changed bytes on their background colour
  bool ruler = true;
};

// The header/footer text of one section list with its macros replaced; the three
// sections in order (missing ones empty).
QStringList ExpandPrintMacros(const QString& format, int page, int pages,
                              const QString& translation, const QDateTime& when);

class THexPrintLayout {
 public:
  // `changed` tells the bytes typed since loading (may be empty).
  THexPrintLayout(const QByteArray& data, const THexCharMap& map,
                  std::function<bool(qint64)> changed, THexPrintSettings settings,
                  QDateTime when = QDateTime::currentDateTime());

  // Lays the pages out for a page of `page_mm` at `dpi` dots per inch.
  void SetPage(const QSizeF& page_mm, double dpi);
  int RowsPerPage() const { return rows_per_page_; }
  // At least 1 (an empty value prints one page with its header and footer).
  int PageCount() const;
  // Draws page `page` (1-based) with its top left corner at the painter's origin, in device
  // pixels of the dpi given to SetPage.
  void DrawPage(QPainter& painter, int page) const;
  QSizeF PagePixels() const { return page_px_; }
  double PageAspect() const;  // width / height of the page in millimetres

 private:
  QByteArray data_;
  THexCharMap map_;
  std::function<bool(qint64)> changed_;
  THexPrintSettings settings_;
  QDateTime when_;
  QSizeF page_mm_{210, 297};
  QSizeF page_px_;
  double dpi_ = 96;
  QFont font_;  // the print font at the device's pixel size, shrunk to fit a row
  double cw_ = 0, lh_ = 0;
  int rows_per_page_ = 1;
};
