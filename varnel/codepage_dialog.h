// TFormCodepage: picks a header code page name from the code page table's list.
#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

class TFormCodepage : public QDialog {
  Q_OBJECT

 public:
  explicit TFormCodepage(QWidget* parent = nullptr);

  // Sets the texts of `lang_id` and selects the first entry equal to `name` (none when
  // the list has no such entry); the dialog is then not applied.
  void Prepare(int lang_id, const std::string& name);
  // True when the button closed the dialog; any other way of closing leaves it false.
  bool Applied() const { return applied_; }
  // The selected entry ("" for the empty entry or no selection).
  std::string SelectedName() const;
  QComboBox* List() const { return list_; }
  QPushButton* ApplyButton() const { return apply_; }

 private:
  QLabel* label_;
  QComboBox* list_;
  QPushButton* apply_;
  bool applied_ = false;
};
