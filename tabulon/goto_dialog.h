// TfrmGoTo: the modal go-to dialog. "&Go" takes the text without blanks as a record number
// and moves the current table window there; any other text is refused with a warning.
#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class TfrmTableForm;

// The record number a go-to text names (blanks anywhere ignored), or nullopt.
std::optional<long long> GoToRecordNumber(const QString& text);

class TfrmGoTo : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmGoTo(QWidget* parent = nullptr);
  // Shows the dialog modally for `window`.
  int Run(TfrmTableForm* window);
  QLineEdit* Edit() const { return edRecNo_; }
  QPushButton* GoButton() const { return btnGo_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Go();
  void RetranslateUi();
  TfrmTableForm* window_ = nullptr;
  QLabel* lbRecNo_;
  QLineEdit* edRecNo_;
  QPushButton* btnGo_;
};
