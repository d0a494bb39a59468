// TfrmCodePage: the Set Code Page dialog. It lists the 27 code page names; with "Preview"
// on, a click applies the entry at once (the table is closed, its byte 29 written and the
// table opened again), and closing other than by OK puts the remembered code page back.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

class TfrmCodePage : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmCodePage(QWidget* parent = nullptr);

  // Applies list entry `index` to the current table; throws on failure.
  std::function<void(int index)> ApplyEntry;

  // Fills the dialog for a table whose code page is `current_name`.
  void Prepare(const QString& current_name, bool preview);
  QListWidget* List() const { return lbCodePages_; }
  QCheckBox* Preview() const { return chkPreview_; }
  QPushButton* OkButton() const { return btnOK_; }
  QPushButton* CancelButton() const { return btnCancel_; }
  bool Applied() const { return applied_; }

  void done(int result) override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void RetranslateUi();
  // False when applying failed (the dialog then closes).
  bool Apply(int index);

  QLabel* lblChoose_;
  QListWidget* lbCodePages_;
  QCheckBox* chkPreview_;
  QPushButton *btnOK_, *btnCancel_;
  QString remembered_;
  bool applied_ = false;
  bool closing_ = false;
};
