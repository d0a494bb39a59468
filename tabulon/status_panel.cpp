/*
 * Draws a label whose size hint follows a requested width and whose text is cut with an ellipsis
 * at the right when space falls short.
 */
#include "tabulon/status_panel.h"

#include <QPainter>

void TStatusPanel::SetWantedWidth(int width) {
  if (width == wanted_) return;
  wanted_ = width;
  setMaximumWidth(width);
  updateGeometry();
}

QSize TStatusPanel::sizeHint() const {
  return {wanted_, QLabel::sizeHint().height()};
}

QSize TStatusPanel::minimumSizeHint() const {
  // A minimum of one pixel lets a layout shrink the panel.
  return {1, QLabel::minimumSizeHint().height()};
}

void TStatusPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const QRect room = contentsRect().adjusted(2, 0, -2, 0);
  painter.drawText(room, static_cast<int>(alignment()),
                   fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}
