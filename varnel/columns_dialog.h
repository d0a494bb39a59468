// TFormColumns: the visible-columns dialog. One check item per grid column (its title,
// checked when visible); "Apply" shows the checked columns and hides the others. The list
// keeps its items after the dialog closes (width auto-fit reads them) and is emptied when
// the table closes.
#pragma once

#include <QDialog>

class QListWidget;
class QMenu;
class QPushButton;
class QTableView;

class TFormColumns : public QDialog {
  Q_OBJECT

 public:
  explicit TFormColumns(QWidget* parent = nullptr);

  // Texts of the language and the list rebuilt from the grid's columns.
  void Prepare(int lang_id, const QTableView& grid);
  // "Применить": visibility of every column from its item, then the dialog closes.
  void Apply(QTableView& grid);
  void CheckAll(bool on);
  // Items in column order: whether each is checked (empty when the list is empty).
  std::vector<bool> Checks() const;
  void Clear();

  QListWidget* CheckListBox1() const { return list_; }
  QPushButton* ApplyButton() const { return apply_; }
  QMenu* Popup() const { return popup_; }

 private:
  QListWidget* list_;
  QPushButton* apply_;
  QMenu* popup_;
  QAction* select_all_;
  QAction* unselect_all_;
  QTableView* grid_ = nullptr;
};
