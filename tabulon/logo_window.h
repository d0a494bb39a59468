// TfrmLogo: the borderless start-up picture (512 x 321, centred) with the version line and
// "Loading file, please wait...", shown while the command-line tables open.
#pragma once

#include <QWidget>

class QLabel;

// The "Version %1 (Build %2)" line of the logo and the about box, in the interface language.
QString VersionLine();

class TfrmLogo : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmLogo(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* version_;
  QLabel* loading_;
};
