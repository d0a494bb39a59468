// TFormHex: the hex window over one field of the main window's current record. A blob
// loads its bytes as stored, any other field the text the dataset presents; Save writes
// the bytes back (a blob through the memo save, other fields as text, or NULL when the
// editor was emptied) and posts the record. Nothing is written when no byte was changed.
// A failed save cancels the record's edit, shows the failure and keeps the window open
// with the user's bytes.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "gui/hex_view.h"

class QAction;
class QMenu;
class QPushButton;
class TDbfTable;
class TFormPrinthex;

class TFormHex : public QDialog {
  Q_OBJECT

 public:
  explicit TFormHex(QWidget* parent = nullptr);

  // Loads `field_name` of the dataset's current record. With the viewer code page on DOS
  // the translation popup is not offered and the characters show as WIN.
  void Prepare(TDbfTable& dataset, const std::string& field_name, bool viewer_dos, int lang_id);
  // The save rules; true when the window may close (saved, or nothing to save).
  bool Save();
  // Shows the print window when the editor holds at least one byte.
  void PrintCommand();

  THexView& Editor() const { return *editor_; }
  QMenu* TranslationMenu() const { return popup_; }
  QAction* TranslationAction(THexTranslation t) const {
    return translation_actions_[static_cast<size_t>(t)];
  }
  bool PopupOffered() const;
  const QString& PrintHeader() const { return print_header_; }
  QPushButton* SaveButton() const { return btn_save_; }
  QPushButton* CancelButton() const { return btn_cancel_; }
  QPushButton* PrintButton() const { return btn_print_; }

  // Hooks the tests replace: an error box, and running the print window modally.
  std::function<void(const QString& caption, const QString& text)> ShowError;
  std::function<void(TFormPrinthex& form)> RunPrintForm;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ApplyLanguage();

  TDbfTable* dataset_ = nullptr;
  std::string field_name_;
  bool blob_ = false;
  int lang_ = 1033;
  QString print_header_;
  THexView* editor_;
  QMenu* popup_;
  std::array<QAction*, 5> translation_actions_{};
  QPushButton* btn_print_;
  QPushButton* btn_save_;
  QPushButton* btn_cancel_;
  TFormPrinthex* print_form_ = nullptr;
};
