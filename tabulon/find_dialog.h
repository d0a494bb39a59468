// TfrmFind: the modeless find and replace dialog. It finds cells of the current table window
// whose shown text holds (or equals) the find text: a candidate query through the table
// window's connection gives the record numbers from the current record on (or back to it),
// and the cells of those records are tested column by column in the direction chosen.
// Replace puts the replace text into the found cell; Replace All repeats Find Next and
// Replace with progress and a cancel request (Esc or Close).
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSlider;
class TfrmMain;
class TfrmTableForm;

class TfrmFind : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmFind(TfrmMain& main);

  // Shows the dialog over the current table window: fields refilled, "<All>" checked.
  void ShowDialog();
  bool FindNext();
  // Puts the replace text into the found cell; false when no cell is found.
  bool Replace();
  // The number of cells replaced ("Replaced %d matches" in the status text).
  int ReplaceAll();
  // Forgets the candidate records and re-evaluates the actions.
  void Discard();

  QLineEdit* FindEdit() const { return edFind_; }
  QLineEdit* ReplaceEdit() const { return edReplace_; }
  QListWidget* FieldList() const { return lbFields_; }
  QCheckBox* CaseSensitive() const { return cbCase_; }
  QCheckBox* PartialCompare() const { return cbPartial_; }
  QRadioButton* Down() const { return rbDown_; }
  QRadioButton* Up() const { return rbUp_; }
  QSlider* Transparency() const { return tbAlpha_; }
  QAction* FindNextAction() const { return acFindNext_; }
  QAction* ReplaceAction() const { return acReplace_; }
  QAction* ReplaceAllAction() const { return acReplaceAll_; }

 protected:
  void changeEvent(QEvent* event) override;
  void reject() override;

 private:
  struct TCell {
    uint32_t recno = 0;
    int column = -1;
  };
  void RetranslateUi();
  void UpdateActions();
  void FieldItemChanged(QListWidgetItem* item);
  void Attach(TfrmTableForm* window);
  bool BuildCandidates(TfrmTableForm& window, uint32_t recno, bool down);
  // The next matching cell after `from` in the direction chosen; recno 0 when none.
  TCell NextMatch(TfrmTableForm& window, TCell from);
  void Select(TfrmTableForm& window, TCell cell);
  bool ReplaceCell(TfrmTableForm& window, TCell cell);
  bool ColumnChecked(int column) const;

  TfrmMain& main_;
  QLabel *lbFind_, *lbReplace_, *lbFields_label_, *lbAlpha_;
  QLineEdit *edFind_, *edReplace_;
  QListWidget* lbFields_;
  QCheckBox *cbCase_, *cbPartial_;
  QWidget* gbDirection_;
  QLabel* lbDirection_;
  QRadioButton *rbDown_, *rbUp_;
  QSlider* tbAlpha_;
  QPushButton *btnFindNext_, *btnReplace_, *btnReplaceAll_, *btnClose_;
  QAction *acFindNext_, *acReplace_, *acReplaceAll_;

  QPointer<TfrmTableForm> window_;  // the window the candidates and the found cell belong to
  QMetaObject::Connection moved_;
  std::vector<uint32_t> candidates_;  // in the order of the search
  size_t next_ = 0;                   // first candidate not yet passed
  bool have_candidates_ = false;
  bool found_ = false;
  TCell found_cell_;
  bool own_move_ = false;
  bool running_ = false;  // Replace All: Esc and Close ask it to stop
};
