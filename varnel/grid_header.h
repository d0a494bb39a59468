// TGridHeader: the grid's column titles with a sort marker per column (none, up or down).
// Several columns may carry markers at once; the markers belong to the header, not to the
// model, so they survive the model being reset by a filter or a new order.
#pragma once

#include <QHeaderView>
#include <vector>

class TGridHeader : public QHeaderView {
  Q_OBJECT

 public:
  enum TMarker { smNone, smUp, smDown };
  static constexpr int kMarkerRoom = 16;  // pixels the marker takes at the title's right

  explicit TGridHeader(QWidget* parent = nullptr);

  TMarker Marker(int column) const;
  void SetMarker(int column, TMarker marker);
  void ClearMarkers();
  const std::vector<TMarker>& Markers() const { return markers_; }
  void SetMarkers(std::vector<TMarker> markers);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;

 private:
  std::vector<TMarker> markers_;
};
