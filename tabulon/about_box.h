// TfrmAbout: the product name, the version line, the notice with the current year and the
// two link labels; "&OK" also answers Esc.
#pragma once

#include <QDialog>

class QLabel;

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void RetranslateUi();
  QLabel *version_, *notice_, *home_caption_, *multi_caption_;
  class QPushButton* ok_;
};
