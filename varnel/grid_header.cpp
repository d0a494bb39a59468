// TGridHeader: titles drawn the style's way, with a small triangle for the sort marker.
#include "varnel/grid_header.h"

#include <QPainter>
#include <QPolygon>

// Paints each title through the base class, then lays a triangle over its right end when the
// column has a marker. Markers sit in a vector indexed by logical column, and a column outside it
// reads as smNone, so the vector need not match the column count. A change to the vector asks the
// viewport to repaint, because paintSection reads the markers only while drawing.
TGridHeader::TGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setSectionsMovable(false);
  setHighlightSections(false);
}

TGridHeader::TMarker TGridHeader::Marker(int column) const {
  return column >= 0 && column < static_cast<int>(markers_.size())
             ? markers_[static_cast<size_t>(column)]
             : smNone;
}

void TGridHeader::SetMarker(int column, TMarker marker) {
  if (column < 0) return;
  // The entries added are smNone, so setting column 3 on an empty vector leaves columns 0 to 2
  // unmarked.
  if (column >= static_cast<int>(markers_.size())) markers_.resize(static_cast<size_t>(column) + 1);
  markers_[static_cast<size_t>(column)] = marker;
  viewport()->update();
}

void TGridHeader::ClearMarkers() {
  markers_.clear();
  viewport()->update();
}

void TGridHeader::SetMarkers(std::vector<TMarker> markers) {
  markers_ = std::move(markers);
  viewport()->update();
}

void TGridHeader::paintSection(QPainter* painter, const QRect& rect, int logical_index) const {
  painter->save();
  QHeaderView::paintSection(painter, rect, logical_index);
  painter->restore();
  const TMarker m = Marker(logical_index);
  if (m == smNone || rect.width() < kMarkerRoom) return;
  // With the right edge at 99 the centre is 91, and the triangle spans 87 to 95.
  const int cx = rect.right() - kMarkerRoom / 2;
  const int cy = rect.center().y();
  QPolygon tri;
  if (m == smUp)
    tri << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
  else
    tri << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(palette().color(QPalette::ButtonText));
  painter->drawPolygon(tri);
  painter->restore();
}
