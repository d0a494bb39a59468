// TFormPrinthex: preview and printing of pages, one page at a time scaled to the window's
// width, with the page number and its up-down control, print all or the current page,
// progress with Stop, and the printer and font choices. The pages come from a
// TPageSource: the hex window's bytes, or the grid's rows (which adds a page range).
#pragma once

#include <QDialog>
#include <QFont>
#include <QSizeF>
#include <functional>
#include <memory>

class QLabel;
class QPainter;
class QPrinter;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;

// Pages laid out for a printer: the count, and each page drawn on demand.
class TPageSource {
 public:
  virtual ~TPageSource() = default;
  // Lays the pages out for the printer's page size and resolution.
  virtual void Layout(const QPrinter& printer) = 0;
  virtual int PageCount() const = 0;
  // Draws page `page` (1-based) in the printer's device pixels of the whole page.
  virtual void DrawPage(QPainter& painter, int page) = 0;
  virtual bool HasFont() const { return false; }
  virtual QFont Font() const { return {}; }
  virtual void SetFont(const QFont&) {}
};

class TFormPrinthex : public QDialog {
  Q_OBJECT

 public:
  explicit TFormPrinthex(QWidget* parent = nullptr);
  ~TFormPrinthex() override;

  // The pages to show; the window keeps the source until the next Prepare.
  void Prepare(std::unique_ptr<TPageSource> source, int lang_id);
  // The grid's preview offers a page range besides all and the current page.
  void SetRangeAllowed(bool on);
  // The print job's name and, after the window's caption, what is printed (the grid's
  // file name). Empty: the job is named after the caption.
  void SetDocumentTitle(const QString& title);

  // Counts the pages (at least 1) and enables the page controls for more than one.
  void CountPages();
  // Draws the current page at the preview's width; nothing changes when there is no page.
  void BuildPreview();
  // Prints pages [first, last]; false when stopped. The radio buttons choose the range in
  // PrintCommand.
  bool PrintPages(int first, int last);
  void PrintCommand();
  void Stop() { stop_ = true; }

  int PageCount() const { return page_count_; }
  int CurrentPage() const;
  void SetCurrentPage(int page);
  QPrinter& Printer() { return *printer_; }
  TPageSource* Source() const { return source_.get(); }

  // Parts the tests reach.
  QSpinBox* PageBox() const { return ud_page_; }
  QLabel* PageLabel() const { return label1_; }
  QLabel* PageCountLabel() const { return label_page_num_; }
  QLabel* PreviewImage() const { return img_preview_; }
  QProgressBar* Progress() const { return progress_; }
  QPushButton* PrintButton() const { return btn_print_; }
  QPushButton* StopButton() const { return btn_stop_; }
  QRadioButton* AllPagesButton() const { return rb_all_; }
  QRadioButton* CurrentPageButton() const { return rb_current_; }
  QRadioButton* RangeButton() const { return rb_range_; }
  QSpinBox* RangeFrom() const { return range_from_; }
  QSpinBox* RangeTo() const { return range_to_; }

  // Hooks the tests replace: the printer set-up and font dialogs (true when confirmed),
  // and a call at each page printed (before the page is drawn).
  std::function<bool(QPrinter&)> RunPrinterSetup;
  std::function<bool(QFont&)> RunFontDialog;
  std::function<void(int page)> OnPrintPage;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyLanguage();
  void PrinterSetupCommand();
  void FontCommand();

  int lang_ = 1033;
  QString document_title_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<TPageSource> source_;
  int page_count_ = 1;
  bool stop_ = false;
  bool printing_ = false;
  bool range_allowed_ = false;
  QLabel* label1_;
  QSpinBox* ud_page_;  // the page field with its up-down control
  QLabel* label_page_num_;
  QPushButton* btn_print_;
  QPushButton* btn_stop_;
  QPushButton* btn_close_;
  QScrollArea* sb_preview_;
  QWidget* sheet_;  // holds the page image and the spacer below it
  QLabel* img_preview_;
  QLabel* img_footer_;
  QProgressBar* progress_;
  QPushButton* btn_font_;
  QPushButton* btn_printer_setup_;
  QRadioButton* rb_all_;
  QRadioButton* rb_current_;
  QRadioButton* rb_range_;
  QSpinBox* range_from_;
  QSpinBox* range_to_;
  QLabel* range_dash_;
};
