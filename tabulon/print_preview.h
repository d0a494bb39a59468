// TfrmPrintPreview: the page-by-page print preview of a grid. The grid's shown columns are
// laid out on column pages and its rows on row pages (see the page arithmetic below); the
// page on view is drawn into an image of the page's shape (landscape or portrait), shown
// scaled to the window, and printed stretched over one printer page.
#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QPrinter;
class QTableView;

// The first column (in the order of `widths`) of every column page: a page starts at
// column 0; from 5, every column adds its width - 1, and the column that takes the sum
// past `image_width` starts a new page (the sum restarting at its width + 5).
std::vector<int> ColumnPageStarts(const std::vector<int>& widths, int image_width);
// The first row (from 0) of every row page: from row height + 5, every row adds
// row height - 1, and the row that takes the sum past `image_height` starts a new page
// (the sum restarting at 2 x row height + 5).
std::vector<int> RowPageStarts(int rows, int row_height, int image_height);

class TfrmPrintPreview : public QDialog {
  Q_OBJECT

 public:
  // The page image's size with horizontal orientation (swapped for vertical).
  static constexpr int kLongSide = 826;
  static constexpr int kShortSide = 584;

  explicit TfrmPrintPreview(QWidget* parent = nullptr);

  // What is shown: the grid (its model gives the texts), the row colours and which rows
  // are deleted records (light red); `recno` gives a row's record number for odd/even.
  struct TSource {
    QTableView* grid = nullptr;
    QString title;
    QColor odd, even;  // invalid: the window colour
    std::function<bool(int row)> is_deleted;
    std::function<uint32_t(int row)> recno;
  };
  // Lays the grid out (first page on view); called before showing.
  void SetSource(const TSource& source);

  int PageCount() const;
  int CurrentPage() const;  // from 1
  int ColumnPages() const { return static_cast<int>(column_starts_.size()); }
  int RowPages() const { return static_cast<int>(row_starts_.size()); }
  int ColumnPage() const { return column_page_; }
  int RowPage() const { return row_page_; }
  const QImage& PageImage() const { return image_; }
  QString PageText() const;  // "Page %d of %d"
  bool Horizontal() const { return horizontal_; }
  void SetHorizontal(bool on);
  void SetRowColours(bool on);

  void FirstPage();
  void LastPage();
  void NextPage();
  void PriorPage();
  // Prints the page on view on `printer` (orientation and job title set here).
  void PrintPage(QPrinter& printer);
  QAction* Action(const char* name) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Paginate();
  void DrawPage();
  void ShowImage();
  void RetranslateUi();
  void FitWindow();
  QIcon RowColourIcon() const;
  std::vector<int> ShownColumns() const;  // logical indexes in the order shown

  TSource source_;
  std::vector<int> column_starts_, row_starts_;
  int column_page_ = 0, row_page_ = 0;
  bool horizontal_ = true;
  bool row_colours_ = false;
  QImage image_;
  QLabel* view_;
  QLabel* status_;
  class QToolBar* toolbar_;
  std::vector<QAction*> actions_;
};
