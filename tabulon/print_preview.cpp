/*
 * Splits a grid into column pages and row pages, draws one page at a time into image_, and shows
 * or prints that image. SetSource starts the chain: Paginate works out the page starts and returns
 * to the first page, DrawPage paints image_, ShowImage scales it to the label, and FitWindow sizes
 * the window. The page moves change only column_page_ and row_page_ before calling DrawPage, while
 * a new orientation needs Paginate again because the image takes another shape. Cells are read
 * from the grid at each drawing, so the grid must stay alive while it is the source.
 */
#include "tabulon/print_preview.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

struct TPreviewAction {
  const char* name;
  const char* hint;
  const char* glyph;
};

// RetranslateUi pairs these entries with actions_ by index, so the toolbar has to be filled in
// this order. The context given to the macro is the class name, the one in which tr looks the
// hints up.
const TPreviewAction kPreviewActions[] = {
    {"acPrint", QT_TRANSLATE_NOOP("TfrmPrintPreview", "Print..."), "P"},
    {"acFirst", QT_TRANSLATE_NOOP("TfrmPrintPreview", "First page"), "|<"},
    {"acPrior", QT_TRANSLATE_NOOP("TfrmPrintPreview", "Previous page"), "<"},
    {"acNext", QT_TRANSLATE_NOOP("TfrmPrintPreview", "Next page"), ">"},
    {"acLast", QT_TRANSLATE_NOOP("TfrmPrintPreview", "Last page"), ">|"},
    {"acVertical", QT_TRANSLATE_NOOP("TfrmPrintPreview", "Vertical page orientation"), "V"},
    {"acHorizontal", QT_TRANSLATE_NOOP("TfrmPrintPreview", "Horizontal page orientation"), "H"},
    {"acRowColours", QT_TRANSLATE_NOOP("TfrmPrintPreview", "Apply row colors while printing"), ""},
};

QIcon GlyphIcon(const char* glyph) {
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0xE8, 0xF0, 0xFA));
  p.setPen(QColor(0x4A, 0x6F, 0xA5));
  // The half-pixel offset runs the one-pixel outline through pixel centres, which keeps it sharp
  // under antialiasing.
  p.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 3, 3);
  QFont f = QApplication::font();
  f.setPixelSize(10);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QString::fromLatin1(glyph));
  return QIcon(pixmap);
}

QColor OrWindow(const QColor& colour) {
  return colour.isValid() ? colour : QApplication::palette().color(QPalette::Base);
}

}  // namespace

// With image_width 250 and three widths of 100 the sum goes 104, 203, 302, so column 2 starts a
// page and the result is {0, 2}. No columns still give {0}, hence one page.
std::vector<int> ColumnPageStarts(const std::vector<int>& widths, int image_width) {
  std::vector<int> starts = {0};
  int sum = 5;
  for (size_t i = 0; i < widths.size(); ++i) {
    sum += widths[i] - 1;
    // The second test matters for column 0: if it is wider than the page, it would otherwise add a
    // second start at 0.
    if (sum > image_width && static_cast<int>(i) > starts.back()) {
      starts.push_back(static_cast<int>(i));
      sum = widths[i] + 5;
    }
  }
  return starts;
}

// The starting sum leaves room for the header line. With row_height 20 and image_height 584, 29
// rows bring the sum to 25 + 29 x 19 = 576 and one more would make 595, so the starts are 0, 29,
// 58 and so on.
std::vector<int> RowPageStarts(int rows, int row_height, int image_height) {
  std::vector<int> starts = {0};
  int sum = row_height + 5;
  for (int row = 0; row < rows; ++row) {
    sum += row_height - 1;
    if (sum > image_height && row > starts.back()) {
      starts.push_back(row);
      sum = 2 * row_height + 5;
    }
  }
  return starts;
}

TfrmPrintPreview::TfrmPrintPreview(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPrintPreview"));
  setModal(true);
  toolbar_ = new QToolBar(this);
  toolbar_->setIconSize(QSize(20, 20));
  auto* orientation = new QActionGroup(this);
  for (const TPreviewAction& def : kPreviewActions) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(def.name));
    // The empty glyph of acRowColours leaves its icon to FitWindow, which draws it from the
    // source's colours.
    if (*def.glyph) action->setIcon(GlyphIcon(def.glyph));
    actions_.push_back(action);
    toolbar_->addAction(action);
    if (QLatin1String(def.name) == QLatin1String("acPrint") ||
        QLatin1String(def.name) == QLatin1String("acLast") ||
        QLatin1String(def.name) == QLatin1String("acHorizontal"))
      toolbar_->addSeparator();
  }
  Action("acVertical")->setCheckable(true);
  Action("acHorizontal")->setCheckable(true);
  Action("acHorizontal")->setChecked(true);
  // An action group is exclusive by default, so checking one orientation unchecks the other.
  orientation->addAction(Action("acVertical"));
  orientation->addAction(Action("acHorizontal"));
  Action("acRowColours")->setCheckable(true);
  connect(Action("acPrint"), &QAction::triggered, this, [this] {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(horizontal_ ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PrintPage(printer);
  });
  connect(Action("acFirst"), &QAction::triggered, this, &TfrmPrintPreview::FirstPage);
  connect(Action("acPrior"), &QAction::triggered, this, &TfrmPrintPreview::PriorPage);
  connect(Action("acNext"), &QAction::triggered, this, &TfrmPrintPreview::NextPage);
  connect(Action("acLast"), &QAction::triggered, this, &TfrmPrintPreview::LastPage);
  // setChecked does not emit triggered, so SetHorizontal can check its action without being called
  // again through these connections.
  connect(Action("acVertical"), &QAction::triggered, this, [this] { SetHorizontal(false); });
  connect(Action("acHorizontal"), &QAction::triggered, this, [this] { SetHorizontal(true); });
  connect(Action("acRowColours"), &QAction::toggled, this, &TfrmPrintPreview::SetRowColours);
  view_ = new QLabel(this);
  view_->setObjectName(QStringLiteral("imgPage"));
  view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  view_->setMinimumSize(1, 1);
  // The label's size hint follows its pixmap. Ignoring it lets the window shrink below the scaled
  // page.
  view_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  status_ = new QLabel(status);
  status_->setObjectName(QStringLiteral("lblPage"));
  status->addWidget(status_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 0, 0, 0);
  layout->setSpacing(0);
  // A layout's menu bar lies outside its margins, so the left margin of 5 indents the page but not
  // the toolbar.
  layout->setMenuBar(toolbar_);
  layout->addWidget(view_, 1);
  layout->addWidget(status);
  RetranslateUi();
}

// Returns null for an unknown name. The callers in this class use the result unchecked, so their
// names must match kPreviewActions.
QAction* TfrmPrintPreview::Action(const char* name) const {
  for (QAction* a : actions_)
    if (a->objectName() == QLatin1String(name)) return a;
  return nullptr;
}

void TfrmPrintPreview::RetranslateUi() {
  setWindowTitle(source_.title.isEmpty() ? tr("Print Preview") : source_.title);
  for (size_t i = 0; i < actions_.size(); ++i) {
    const QString hint = tr(kPreviewActions[i].hint);
    actions_[i]->setText(hint);
    actions_[i]->setToolTip(hint);
  }
  status_->setText(PageText());
}

void TfrmPrintPreview::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

std::vector<int> TfrmPrintPreview::ShownColumns() const {
  std::vector<int> out;
  if (!source_.grid || !source_.grid->model()) return out;
  const QHeaderView* header = source_.grid->horizontalHeader();
  // Going by visual position keeps columns the user has moved in their displayed order.
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (logical >= 0 && !header->isSectionHidden(logical)) out.push_back(logical);
  }
  return out;
}

void TfrmPrintPreview::SetSource(const TSource& source) {
  source_ = source;
  RetranslateUi();
  Paginate();
  FitWindow();
}

void TfrmPrintPreview::Paginate() {
  const QSize size = horizontal_ ? QSize(kLongSide, kShortSide) : QSize(kShortSide, kLongSide);
  image_ = QImage(size, QImage::Format_RGB32);
  std::vector<int> widths;
  int rows = 0, row_height = 20;
  if (source_.grid && source_.grid->model()) {
    for (int logical : ShownColumns()) widths.push_back(source_.grid->columnWidth(logical));
    rows = source_.grid->model()->rowCount();
    row_height = source_.grid->verticalHeader()->defaultSectionSize();
  }
  column_starts_ = ColumnPageStarts(widths, size.width());
  row_starts_ = RowPageStarts(rows, row_height, size.height());
  // The old page indexes may lie beyond the new lists, so they are reset before DrawPage uses
  // them.
  column_page_ = row_page_ = 0;
  DrawPage();
}

QIcon TfrmPrintPreview::RowColourIcon() const {
  QPixmap pixmap(16, 16);
  QPainter p(&pixmap);
  // Four bands of 4 pixels cover the whole pixmap, so it needs no fill beforehand.
  for (int band = 0; band < 4; ++band)
    p.fillRect(0, band * 4, 16, 4, OrWindow(band % 2 == 0 ? source_.odd : source_.even));
  return QIcon(pixmap);
}

void TfrmPrintPreview::FitWindow() {
  Action("acRowColours")->setIcon(RowColourIcon());
  // Ten pixels more each way than the page image; the heights of the toolbar and status bar are
  // added below.
  const QSize client = horizontal_ ? QSize(836, 594) : QSize(594, 836);
  const int bars = toolbar_->sizeHint().height() + status_->parentWidget()->sizeHint().height();
  resize(client.width(), client.height() + bars);
  if (const QScreen* screen = QApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  ShowImage();
}

int TfrmPrintPreview::PageCount() const {
  return ColumnPages() * RowPages();
}

// Pages are numbered across the column pages first, then down. With 3 column pages, column page 1
// of row page 1 (both from 0) is 1 + 1 + 1 x 3 = page 5.
int TfrmPrintPreview::CurrentPage() const {
  return column_page_ + 1 + row_page_ * ColumnPages();
}

QString TfrmPrintPreview::PageText() const {
  return tr("Page %1 of %2").arg(CurrentPage()).arg(PageCount());
}

void TfrmPrintPreview::DrawPage() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QPalette palette = QApplication::palette();
  image_.fill(palette.color(QPalette::Base));
  QTableView* grid = source_.grid;
  QAbstractItemModel* model = grid ? grid->model() : nullptr;
  if (model) {
    // The painter lives only in this block, so it has finished with image_ before ShowImage reads
    // it.
    QPainter p(&image_);
    const std::vector<int> shown = ShownColumns();
    const int rh = grid->verticalHeader()->defaultSectionSize();
    QFont font = grid->font();
    QFont bold = font;
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(palette.color(QPalette::Mid));
    const size_t first_column =
        column_starts_.empty() ? 0 : static_cast<size_t>(column_starts_[size_t(column_page_)]);
    // The columns of this page: from its first while they fit the image width.
    std::vector<std::pair<int, int>> columns;  // logical index, x
    int x = 5;
    for (size_t i = first_column; i < shown.size(); ++i) {
      const int width = grid->columnWidth(shown[i]);
      // The page's first column is taken even when it is too wide; it is then cut off at the image
      // edge instead of leaving the page empty.
      if (i > first_column && x + width - 1 > image_.width()) break;
      columns.emplace_back(shown[i], x);
      // Cells overlap slightly, here and in the row step below, so neighbours share one border
      // line instead of showing two.
      x += width - 1;
    }
    const int right = x;
    auto cell = [&](int logical, int cx, int y, const QString& text, const QColor& back) {
      const QRect rect(cx - 1, y, grid->columnWidth(logical), rh);
      p.fillRect(rect, back);
      // The previous call left the text colour in the pen, so the border colour is set for each
      // cell.
      p.setPen(palette.color(QPalette::Mid));
      p.drawRect(rect);
      p.setPen(palette.color(QPalette::Text));
      p.drawText(QRect(cx + 1, y + 2, rect.width() - 3, rh - 3), Qt::AlignLeft | Qt::AlignTop,
                 text);
    };
    for (const auto& [logical, cx] : columns)
      cell(logical, cx, 5, model->headerData(logical, Qt::Horizontal).toString(),
           palette.color(QPalette::Base));
    p.setFont(font);
    const int first_row = row_starts_[size_t(row_page_)];
    // A row page ends where the next one starts; the last runs to the end of the model.
    const int end_row = size_t(row_page_) + 1 < row_starts_.size()
                            ? row_starts_[size_t(row_page_) + 1]
                            : model->rowCount();
    int y = rh + 4;
    for (int row = first_row; row < end_row; ++row) {
      QColor back = Qt::white;
      if (row_colours_) {
        // Without a recno callback the row position stands in, so row 0 counts as record 1 and
        // takes the odd colour.
        const uint32_t recno = source_.recno ? source_.recno(row) : uint32_t(row + 1);
        back = OrWindow(recno % 2 == 1 ? source_.odd : source_.even);
      }
      // Tested after the row colours, so the deletion mark wins over them and also shows when they
      // are off.
      if (source_.is_deleted && source_.is_deleted(row)) back = QColor(255, 204, 204);
      for (const auto& [logical, cx] : columns) {
        QString text = model->data(model->index(row, logical)).toString().trimmed();
        // The pair is replaced before the single line feed; the other way round, a carriage return
        // would be left in front of the mark. Trimming first keeps a trailing line break from
        // leaving a mark at all.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\u00B6"));
        text.replace(u'\n', QChar(0x00B6));
        cell(logical, cx, y, text, back);
      }
      y += rh - 1;
    }
    // Drawn last because the first row's fill starts at rh + 4 and would cover a line at 5 + rh.
    p.setPen(palette.color(QPalette::ButtonText));
    p.drawLine(5, 5 + rh, right, 5 + rh);
  }
  status_->setText(PageText());
  ShowImage();
  QApplication::restoreOverrideCursor();
}

void TfrmPrintPreview::ShowImage() {
  // A resize can arrive before the first Paginate, when there is no image to scale yet.
  if (image_.isNull() || view_->width() < 2) return;
  view_->setPixmap(QPixmap::fromImage(
      image_.scaled(view_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmPrintPreview::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ShowImage();
}

// Starts again at the first page, since page numbers of one orientation mean nothing in the other.
void TfrmPrintPreview::SetHorizontal(bool on) {
  horizontal_ = on;
  Action(on ? "acHorizontal" : "acVertical")->setChecked(true);
  Paginate();
  FitWindow();
}

void TfrmPrintPreview::SetRowColours(bool on) {
  row_colours_ = on;
  // When this changes the check mark, toggled calls SetRowColours again. The nested call finds the
  // two in agreement, so it goes no deeper.
  if (Action("acRowColours")->isChecked() != on) Action("acRowColours")->setChecked(on);
  DrawPage();
  FitWindow();
}

void TfrmPrintPreview::FirstPage() {
  column_page_ = row_page_ = 0;
  DrawPage();
}

// Paginate leaves at least one start in each list, so neither index falls below 0 once a source is
// set.
void TfrmPrintPreview::LastPage() {
  column_page_ = ColumnPages() - 1;
  row_page_ = RowPages() - 1;
  DrawPage();
}

// Past the last column page it goes on at the first one of the next row page: with 3 column pages,
// page 3 is followed by column page 0 of row page 1, which is page 4. On the last page nothing is
// redrawn.
void TfrmPrintPreview::NextPage() {
  if (column_page_ + 1 < ColumnPages()) {
    ++column_page_;
  } else if (row_page_ + 1 < RowPages()) {
    column_page_ = 0;
    ++row_page_;
  } else {
    return;
  }
  DrawPage();
}

void TfrmPrintPreview::PriorPage() {
  if (column_page_ > 0) {
    --column_page_;
  } else if (row_page_ > 0) {
    // The reverse of the step in NextPage: from page 4 back to the last column page of the row
    // page above.
    column_page_ = ColumnPages() - 1;
    --row_page_;
  } else {
    return;
  }
  DrawPage();
}

void TfrmPrintPreview::PrintPage(QPrinter& printer) {
  // Set again because the print dialog may have changed it, and before begin so that the paint
  // area below has the right shape.
  printer.setPageOrientation(horizontal_ ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setDocName(source_.title);
  QPainter p;
  if (!p.begin(&printer)) return;
  // Only the size of the paint area is used, as the painter's origin already lies at its corner.
  // The image fills it without keeping its proportions.
  const QRect area(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
  p.drawImage(area, image_);
  p.end();
}
