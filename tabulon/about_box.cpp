#include "tabulon/about_box.h"

#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "tabulon/logo_window.h"

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout"));
  auto* picture = new QLabel(this);
  QPixmap pixmap(96, 96);
  pixmap.fill(QColor(0x1F, 0x4E, 0x79));
  {
    // The painter has a block of its own so that it has finished with the pixmap before setPixmap
    // takes it.
    QPainter p(&pixmap);
    p.setPen(QColor(255, 255, 255, 160));
    // Five horizontal lines (y = 20, 35, 50, 65, 80) and four vertical ones (x = 12, 36, 60, 84)
    // draw a table of three columns by four rows.
    for (int y = 20; y <= 80; y += 15) p.drawLine(12, y, 84, y);
    for (int x = 12; x <= 84; x += 24) p.drawLine(x, 20, x, 80);
  }
  picture->setPixmap(pixmap);
  auto* name = new QLabel(QStringLiteral("Tabulon"), this);
  QFont bold = name->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 4);
  name->setFont(bold);
  version_ = new QLabel(this);
  notice_ = new QLabel(this);
  home_caption_ = new QLabel(this);
  auto* home = new QLabel(
      QStringLiteral("<a href=\"https://tabulon.example.org/\">tabulon.example.org</a>"), this);
  home->setOpenExternalLinks(true);
  multi_caption_ = new QLabel(this);
  auto* linguist = new QLabel(
      QStringLiteral("<a href=\"https://doc.qt.io/qt-6/qtlinguist-index.html\">Qt Linguist</a>"),
      this);
  linguist->setOpenExternalLinks(true);
  ok_ = new QPushButton(this);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  auto* grid = new QGridLayout(this);
  grid->addWidget(picture, 0, 0, 7, 1, Qt::AlignTop);
  grid->addWidget(name, 0, 1);
  grid->addWidget(version_, 1, 1);
  grid->addWidget(notice_, 2, 1);
  grid->addWidget(home_caption_, 3, 1);
  grid->addWidget(home, 4, 1);
  grid->addWidget(multi_caption_, 5, 1);
  grid->addWidget(linguist, 6, 1);
  grid->addWidget(ok_, 7, 1, Qt::AlignRight);
  // Must follow the creation of the labels and the button, since it writes through their pointers.
  RetranslateUi();
}

void TfrmAbout::RetranslateUi() {
  setWindowTitle(tr("About Tabulon"));
  version_->setText(VersionLine());
  home_caption_->setText(tr("Home page:"));
  multi_caption_->setText(tr("Multilingual support created with:"));
  ok_->setText(tr("&OK"));
}

void TfrmAbout::showEvent(QShowEvent* event) {
  notice_->setText(QStringLiteral("Copyright \u00A9 2008-%1 Tabulon developers")
                       .arg(QDate::currentDate().year()));
  QDialog::showEvent(event);
}

void TfrmAbout::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
  QDialog::changeEvent(event);
}
