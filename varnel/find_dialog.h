// TFindDialog: the grid's own find dialog (find what, find in, match, direction, match
// case). Its texts are the grid's, in the grid's language; it stays open beside the grid
// while the user finds the next occurrence again and again.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "varnel/find_text.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The grid's own texts: TFindDialog::Text(key, lang_id).
enum TFindText {
  ftCaption,
  ftTextToFind,
  ftFindIn,
  ftAllColumns,
  ftMatch,
  ftAnyPart,
  ftWhole,
  ftBeginning,
  ftDirection,
  ftUp,
  ftDown,
  ftAll,
  ftMatchCase,
  ftFindNext,
  ftCancel,
  ftNotFound,
  ftCount
};

class TFindDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TFindDialog(QWidget* parent = nullptr);

  static std::string Text(TFindText key, int lang_id);

  // Prepares the dialog for showing: texts of the language, the current column's title.
  void Prepare(int lang_id, const QString& current_title, int current_column);
  // The texts of another language, at once (the dialog may be open): the column and what
  // the user chose stay.
  void ApplyLanguage(int lang_id);
  TFindRequest Request() const;

  QComboBox* TextBox() const { return text_; }
  QComboBox* FindIn() const { return find_in_; }
  QComboBox* MatchBox() const { return match_; }
  QCheckBox* MatchCase() const { return case_; }
  QPushButton* FindNextButton() const { return find_next_; }
  QRadioButton* DirectionButton(TFindRequest::TDirection d) const { return dir_[d]; }

  // Runs a search with the dialog's settings (the main window's grid tools set it).
  std::function<void(const TFindRequest&)> OnFindNext;

 private:
  void SetTexts(int lang_id, const QString& current_title);

  QLabel* text_label_;
  QLabel* find_in_label_;
  QLabel* match_label_;
  QComboBox* text_;
  QComboBox* find_in_;
  QComboBox* match_;
  QGroupBox* direction_;
  QRadioButton* dir_[3];
  QCheckBox* case_;
  QPushButton* find_next_;
  QPushButton* cancel_;
  int column_ = -1;
};
