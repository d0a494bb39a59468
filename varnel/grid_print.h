// Printing the grid (the grid printer of the print button): a title, the column titles and
// every row the grid shows, with the grid's text and background colours, the visible
// columns stretched to the page width, and the page number under each page.
//
// The pages are worked out from the row count alone; a page reads only its own rows from
// the model when it is drawn, so a table of a million records previews at once.
#pragma once

#include <QString>
#include <vector>

#include "varnel/hex_print_form.h"

class QPrinter;
class QTableView;

class TGridPageSource : public TPageSource {
 public:
  TGridPageSource(const QTableView& grid, QString title);

  void Layout(const QPrinter& printer) override;
  int PageCount() const override;
  void DrawPage(QPainter& painter, int page) override;

  // The first row (0-based) and the number of rows of page `page`.
  int FirstRow(int page) const;
  int RowsOn(int page) const;
  int RowsOnFirstPage() const { return rows_first_; }
  int RowsPerPage() const { return rows_other_; }
  // How many pages were drawn so far (previews and prints).
  int PagesDrawn() const { return pages_drawn_; }

  static constexpr double kMarginMm = 12;

 private:
  const QTableView& grid_;
  QString title_;
  std::vector<int> columns_;
  double total_width_ = 0;
  QRectF area_;  // inside the margins, in device pixels
  double row_h_ = 1;
  int rows_first_ = 1;  // rows under the title and the column titles of page 1
  int rows_other_ = 1;  // rows under the column titles of the other pages
  int pages_drawn_ = 0;
};

// Prints all rows of the grid's model onto `printer` (whose page is the whole sheet);
// returns the number of pages.
int PrintGrid(QPrinter& printer, const QTableView& grid, const QString& title);
