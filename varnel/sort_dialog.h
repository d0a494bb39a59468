// TFormSort: the sort dialog. The user types a free index expression (STR(ID)+NAME, ...);
// "Apply" orders the table by it through the temporary sort index. The expressions
// applied in this run make the combo box's list.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

class TFormSort : public QDialog {
  Q_OBJECT

 public:
  explicit TFormSort(QWidget* parent = nullptr);

  // Texts of the language; the focus goes to the combo box.
  void Prepare(int lang_id);
  // "Применить": an empty text just closes; otherwise OnApply sorts (its failure is not
  // reported), the text joins the list once, and the dialog closes.
  void Apply();

  QComboBox* CbSort() const { return combo_; }
  QPushButton* ApplyButton() const { return apply_; }
  // Sorts the table by an expression.
  std::function<void(const std::string& expression)> OnApply;
  // Shows the expression help (F1).
  std::function<void(const QString& text)> ShowHelp;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* label_;
  QComboBox* combo_;
  QPushButton* apply_;
  int lang_ = 0;
};
