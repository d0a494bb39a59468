/*
 * Builds the version line and a fixed-size start-up window whose paintEvent draws the background
 * and the product name, over which the two child labels made in the constructor appear.
 */
#include "tabulon/logo_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "tabulon/version_text.h"

QString VersionLine() {
  const auto [version, build] = SplitVersionText(VersionText());
  // The two-argument arg fills both places in one pass, so a percent sign inside the version is
  // not taken for a place marker.
  return QCoreApplication::translate("TfrmLogo", "Version %1 (Build %2)").arg(version, build);
}

TfrmLogo::TfrmLogo(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmLogo"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(512, 321);
  // rect() already has the fixed size, with its centre at (255, 160): on a screen area centred at
  // (959, 539) the window moves to (704, 379).
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  version_ = new QLabel(VersionLine(), this);
  version_->setGeometry(24, 240, 460, 20);
  loading_ = new QLabel(tr("Loading file, please wait..."), this);
  QFont bold = loading_->font();
  bold.setBold(true);
  loading_->setFont(bold);
  loading_->setGeometry(24, 280, 460, 22);
  for (QLabel* label : {version_, loading_}) label->setStyleSheet(QStringLiteral("color: white"));
}

void TfrmLogo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, width(), height());
  g.setColorAt(0, QColor(0x1F, 0x4E, 0x79));
  g.setColorAt(1, QColor(0x2E, 0x86, 0xAB));
  p.fillRect(rect(), g);
  // A stylised table: a header row and ruled rows.
  p.setPen(QColor(255, 255, 255, 90));
  // y runs from 70 to 190 in steps of 24, giving six lines and five rows; the fill below covers
  // the first row.
  for (int y = 70; y <= 190; y += 24) p.drawLine(300, y, 480, y);
  for (int x = 300; x <= 480; x += 60) p.drawLine(x, 70, x, 190);
  p.fillRect(QRect(300, 70, 180, 24), QColor(255, 255, 255, 60));
  QFont title = font();
  title.setPointSize(34);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(24, 80, 300, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tabulon"));
}
