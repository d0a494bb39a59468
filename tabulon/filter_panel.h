// The filter panel of a table window: a caption bar with " Filter:", the free filter edit
// (a record filter text of the table), "OK", "Case Sensitive" and "Partial Compare", and
// below it one edit per grid column whose texts filter the records together.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A column edit's text against a value (both trimmed by the caller): a leading "=" is
// dropped; partial compare asks for the pattern inside the value, else equality; without
// case sensitivity both are compared in upper case. A pattern starting with ">", "<" or
// "!=" compares the value with the rest by character codes, ignoring both switches.
bool MatchFilterValue(QString pattern, const QString& value, bool case_sensitive,
                      bool partial_compare);

class TFilterPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TFilterPanel(QWidget* parent);
  QLineEdit* FreeEdit() const { return free_; }
  QCheckBox* CaseSensitive() const { return case_; }
  QCheckBox* PartialCompare() const { return partial_; }
  QPushButton* OkButton() const { return ok_; }
  // The edit of grid column `column`, made on first use.
  QLineEdit* ColumnEdit(int column);
  // The non-empty column edit texts, trimmed, by column (empty for the others).
  std::vector<QString> ColumnTexts() const;
  void ClearColumnEdits();
  // Places the column edits over the columns: left edge and width, or hidden (width 0).
  void PlaceColumnEdit(int column, int left, int width);

 signals:
  void FilterOff();              // a text or a switch changed
  void FreeFilterRequested();    // OK or Enter in the free edit
  void ColumnFilterRequested();  // Enter in a column edit

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Retranslate();

  QLabel* caption_;
  QLineEdit* free_;
  QCheckBox* case_;
  QCheckBox* partial_;
  QPushButton* ok_;
  QWidget* columns_;
  std::vector<QLineEdit*> edits_;
};
