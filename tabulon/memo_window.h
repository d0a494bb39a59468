// TfrmMemoFieldValue: the modal window that shows and edits the whole value of one field
// of a table window's current record (a memo above all). It reads and writes the value
// through the table's field itself, so a memo of any length goes in and out whole (the
// grid's model only carries the first part of a memo). Ctrl+S (OK) writes a changed text
// and closes; Esc (Cancel) closes without writing; a write that fails is shown and the
// window stays open with the text.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TfrmTableForm;

class TfrmMemoFieldValue : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmMemoFieldValue(QWidget* parent = nullptr);

  // Shows the field of grid column `column` of the window's current record; false when
  // there is no such record or field (or it cannot be read; the message was shown).
  bool Load(TfrmTableForm& window, int column);
  QPlainTextEdit* Memo() const { return memo_; }
  QPushButton* OkButton() const { return ok_; }
  bool Modified() const { return modified_; }
  // OK: writes a changed text and closes; only closes when nothing changed.
  void SaveAndClose();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Retranslate();
  void TextChanged();

  QPlainTextEdit* memo_;
  QLabel* hint_;
  QPushButton* ok_;
  QPushButton* cancel_;
  TfrmTableForm* window_ = nullptr;
  uint32_t recno_ = 0;
  QString field_;
  QString caption_;
  bool modified_ = false;
  bool loading_ = false;
};
