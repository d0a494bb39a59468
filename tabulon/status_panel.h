// A panel of a table window's status bar: as wide as the window gives it while there is
// room, narrower with its text elided when the window cannot hold every panel, so panels
// never overlap.
#pragma once

#include <QLabel>

class TStatusPanel : public QLabel {
 public:
  using QLabel::QLabel;
  // The width the panel takes while the window is wide enough.
  void SetWantedWidth(int width);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int wanted_ = 1;
};
