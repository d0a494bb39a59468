// TFormPrinthex: layout, page arithmetic, preview and the print loop.
#include "varnel/hex_print_form.h"

#include <QApplication>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "varnel/lang_text.h"

namespace {

QString Text(int key, int lang) {
  return QString::fromStdString(LangText(key, lang));
}

// The page range of the grid's preview has no text of the interface table.
QString RangeText(int lang) {
  if (lang == kLangRussian) return QString::fromUtf8("Страницы");
  if (lang == kLangUkrainian) return QString::fromUtf8("Сторінки");
  return QStringLiteral("Pages");
}

}  // namespace

TFormPrinthex::TFormPrinthex(QWidget* parent)
    : QDialog(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  printer_->setFullPage(true);  // the page sources place their own margins
  printer_->setColorMode(QPrinter::Color);
  RunPrinterSetup = [this](QPrinter& printer) {
    QPageSetupDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
  };
  RunFontDialog = [this](QFont& font) {
    bool ok = false;
    const QFont chosen =
        QFontDialog::getFont(&ok, font, this, QString(), QFontDialog::MonospacedFonts);
    if (ok) font = chosen;
    return ok;
  };

  auto* top = new QHBoxLayout;
  label1_ = new QLabel(this);
  ud_page_ = new QSpinBox(this);
  ud_page_->setMinimum(1);
  ud_page_->setWrapping(false);
  ud_page_->setKeyboardTracking(false);
  if (auto* edit = ud_page_->findChild<QLineEdit*>()) edit->setReadOnly(true);  // arrows only
  label_page_num_ = new QLabel(this);
  btn_print_ = new QPushButton(this);
  btn_stop_ = new QPushButton(this);
  btn_close_ = new QPushButton(this);
  top->addWidget(label1_);
  top->addWidget(ud_page_);
  top->addWidget(label_page_num_);
  top->addStretch(1);
  top->addWidget(btn_print_);
  top->addWidget(btn_stop_);
  top->addWidget(btn_close_);

  sb_preview_ = new QScrollArea(this);
  sb_preview_->setBackgroundRole(QPalette::Dark);  // the work-space colour
  sb_preview_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  sb_preview_->setFocusPolicy(Qt::StrongFocus);
  sheet_ = new QWidget;
  sheet_->setBackgroundRole(QPalette::Dark);
  auto* sheet_box = new QVBoxLayout(sheet_);
  sheet_box->setContentsMargins(0, 8, 0, 0);  // the page is 16 pixels narrower than the view
  sheet_box->setSpacing(0);
  img_preview_ = new QLabel(sheet_);
  img_footer_ = new QLabel(sheet_);
  img_footer_->setFixedHeight(8);
  sheet_box->addWidget(img_preview_, 0, Qt::AlignHCenter);
  sheet_box->addWidget(img_footer_, 0, Qt::AlignHCenter);
  sheet_box->addStretch(1);
  sb_preview_->setWidget(sheet_);
  sb_preview_->setWidgetResizable(true);
  img_preview_->installEventFilter(this);
  img_footer_->installEventFilter(this);

  auto* bottom = new QHBoxLayout;
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  btn_font_ = new QPushButton(this);
  btn_printer_setup_ = new QPushButton(this);
  rb_all_ = new QRadioButton(this);
  rb_current_ = new QRadioButton(this);
  rb_range_ = new QRadioButton(this);
  range_from_ = new QSpinBox(this);
  range_to_ = new QSpinBox(this);
  rb_all_->setChecked(true);
  bottom->addWidget(progress_, 1);
  bottom->addWidget(btn_font_);
  bottom->addWidget(btn_printer_setup_);
  bottom->addWidget(rb_all_);
  bottom->addWidget(rb_current_);
  bottom->addWidget(rb_range_);
  bottom->addWidget(range_from_);
  range_dash_ = new QLabel(QStringLiteral("–"), this);
  bottom->addWidget(range_dash_);
  bottom->addWidget(range_to_);
  SetRangeAllowed(false);

  auto* box = new QVBoxLayout(this);
  box->addLayout(top);
  box->addWidget(sb_preview_, 1);
  box->addLayout(bottom);

  connect(ud_page_, &QSpinBox::valueChanged, this, [this] { BuildPreview(); });
  connect(btn_print_, &QPushButton::clicked, this, &TFormPrinthex::PrintCommand);
  connect(btn_stop_, &QPushButton::clicked, this, &TFormPrinthex::Stop);
  // Esc is the stop button's key here; the window closes through its close button.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
          &TFormPrinthex::Stop);
  connect(btn_close_, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_printer_setup_, &QPushButton::clicked, this, &TFormPrinthex::PrinterSetupCommand);
  connect(btn_font_, &QPushButton::clicked, this, &TFormPrinthex::FontCommand);
  resize(720, 640);
}

TFormPrinthex::~TFormPrinthex() = default;

void TFormPrinthex::SetRangeAllowed(bool on) {
  range_allowed_ = on;
  rb_range_->setVisible(on);
  range_from_->setVisible(on);
  range_to_->setVisible(on);
  range_dash_->setVisible(on);
  if (!on && rb_range_->isChecked()) rb_all_->setChecked(true);
}

void TFormPrinthex::SetDocumentTitle(const QString& title) {
  document_title_ = title;
  ApplyLanguage();
}

void TFormPrinthex::Prepare(std::unique_ptr<TPageSource> source, int lang_id) {
  source_ = std::move(source);
  lang_ = lang_id;
  btn_font_->setVisible(source_ && source_->HasFont());
  ApplyLanguage();
  ud_page_->setValue(1);
  CountPages();
  BuildPreview();
}

void TFormPrinthex::ApplyLanguage() {
  setWindowTitle(document_title_.isEmpty() ? Text(161, lang_)
                                           : Text(161, lang_) + " - " + document_title_);
  btn_print_->setText(Text(161, lang_));
  btn_stop_->setText(Text(162, lang_));
  btn_close_->setText(Text(163, lang_));
  btn_printer_setup_->setText(Text(164, lang_));
  btn_font_->setText(Text(165, lang_));
  rb_all_->setText(Text(166, lang_));
  rb_current_->setText(Text(167, lang_));
  rb_range_->setText(RangeText(lang_));
  label1_->setText(Text(168, lang_));
}

void TFormPrinthex::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ApplyLanguage();
  CountPages();
  BuildPreview();
  sb_preview_->setFocus();
}

int TFormPrinthex::CurrentPage() const {
  return ud_page_->value();
}

void TFormPrinthex::SetCurrentPage(int page) {
  ud_page_->setValue(page);
}

void TFormPrinthex::CountPages() {
  if (source_) source_->Layout(*printer_);
  page_count_ = std::max(1, source_ ? source_->PageCount() : 1);
  const QSignalBlocker block(ud_page_);  // one preview afterwards, not one per change
  ud_page_->setMaximum(page_count_);     // lowers a current page above the count
  label_page_num_->setText(QString::fromStdString(LangTextWithNumber(169, lang_, page_count_)));
  const bool many = page_count_ > 1;
  for (QWidget* w : {static_cast<QWidget*>(label1_), static_cast<QWidget*>(ud_page_),
                     static_cast<QWidget*>(label_page_num_)})
    w->setEnabled(many);
  range_from_->setRange(1, page_count_);
  range_to_->setRange(1, page_count_);
  range_to_->setValue(page_count_);
}

void TFormPrinthex::BuildPreview() {
  if (!source_) return;
  const QSizeF mm = printer_->pageLayout().fullRect(QPageLayout::Millimeter).size();
  const QRectF page_px = printer_->pageLayout().fullRectPixels(printer_->resolution());
  if (mm.isEmpty() || page_px.isEmpty()) return;
  const int width = std::max(16, sb_preview_->viewport()->width() - 16);
  const int height = static_cast<int>(std::lround(width / (mm.width() / mm.height())));
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(width / page_px.width(), height / page_px.height());
    source_->DrawPage(p, CurrentPage());
  }
  img_preview_->setFixedSize(width, height);
  img_preview_->setPixmap(QPixmap::fromImage(image));
  img_footer_->setFixedWidth(width);
}

void TFormPrinthex::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  BuildPreview();
}

bool TFormPrinthex::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == img_preview_ || watched == img_footer_) &&
      event->type() == QEvent::MouseButtonPress)
    sb_preview_->setFocus();
  return QDialog::eventFilter(watched, event);
}

void TFormPrinthex::PrintCommand() {
  if (printing_ || !source_) return;
  if (rb_current_->isChecked()) {
    PrintPages(CurrentPage(), CurrentPage());
  } else if (range_allowed_ && rb_range_->isChecked()) {
    PrintPages(range_from_->value(), std::max(range_from_->value(), range_to_->value()));
  } else {
    PrintPages(1, page_count_);
  }
}

bool TFormPrinthex::PrintPages(int first, int last) {
  if (!source_) return false;
  first = std::clamp(first, 1, page_count_);
  last = std::clamp(last, first, page_count_);
  stop_ = false;
  printing_ = true;
  progress_->setRange(0, last);
  progress_->setValue(0);
  printer_->setDocName(document_title_.isEmpty() ? windowTitle() : document_title_);
  source_->Layout(*printer_);
  QPainter painter;
  bool finished = painter.begin(printer_.get());
  for (int page = first; finished && page <= last; ++page) {
    progress_->setValue(page);
    QApplication::processEvents();  // Stop and Esc are heard between pages
    if (stop_) {
      finished = false;
      break;
    }
    if (OnPrintPage) OnPrintPage(page);
    source_->DrawPage(painter, page);
    if (page < last) printer_->newPage();
  }
  if (finished) {
    painter.end();
  } else if (painter.isActive()) {
    printer_->abort();
    painter.end();
  }
  progress_->setValue(0);
  printing_ = false;
  return finished;
}

void TFormPrinthex::PrinterSetupCommand() {
  if (!RunPrinterSetup(*printer_)) return;
  CountPages();
  BuildPreview();
}

void TFormPrinthex::FontCommand() {
  if (!source_ || !source_->HasFont()) return;
  QFont font = source_->Font();
  if (!RunFontDialog(font)) return;
  source_->SetFont(font);
  CountPages();
  BuildPreview();
}
