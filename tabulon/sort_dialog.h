// TfrmSort: the modal sort dialog. The fields of the current table window sit in a "Sort_"
// work table (sort position, field name, direction; position 0 = not in the order): the left
// grid lists the fields outside the order, the right one the order with its directions.
// Ctrl+Right and Ctrl+Left (or the arrow buttons) move the selected fields across; OK with a
// non-empty order replaces the window's sort lists and sorts it. The work table is deleted
// when the dialog closes.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
class TfrmMain;
class TfrmTableForm;

class TfrmSort : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSort(TfrmMain& main);
  // Shows the dialog for `window`; true when it closed with OK and an order, which is then
  // in the window's sort lists and applied.
  bool Run(TfrmTableForm& window);

  QTableWidget* LeftGrid() const { return grdLeft_; }
  QTableWidget* RightGrid() const { return grdRight_; }
  QToolButton* RightButton() const { return btnRight_; }
  QToolButton* LeftButton() const { return btnLeft_; }
  const QString& WorkTable() const { return path_; }
  void MoveRight();
  void MoveLeft();
  // Sets the direction of the order's row (blanks dropped, upper case, else "ASC").
  void SetDirection(int row, const QString& direction);

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RetranslateUi();
  void Reload();
  QStringList SelectedNames(QTableWidget* grid) const;
  QList<int> SelectedRows(QTableWidget* grid) const;
  void Exec(const QString& text);

  TfrmMain& main_;
  QString path_;
  QLabel* lbHint_;
  QTableWidget *grdLeft_, *grdRight_;
  QToolButton *btnRight_, *btnLeft_;
  QPushButton *btnOk_, *btnCancel_;
};

// The name of a field as it may stand in a command text (letters, digits and "_").
bool IsPlainFieldName(const QString& name);
