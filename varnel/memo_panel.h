// The memo panel (GroupBox1): an editor bound to the text memo field of the grid's
// current column, with the import/export buttons and the "formatted text" popup item.
//
// The editor follows the dataset through a data link: it shows the bound field of the
// current record and writes a changed text back when it loses the focus, when the record
// is posted by someone else (the dataset asks its controls for pending edits), and before
// it is unbound. Text passes through the table's ANSI code page; line breaks are stored
// as CR LF. In formatted mode a value that is RTF is shown as its text, read-only, so the
// markup is never lost; other values edit as plain text.
#pragma once

#include <QGroupBox>
#include <string>
#include <string_view>

#include "dataset/data_source.h"

class QAction;
class QMenu;
class QPushButton;
class QTextEdit;
class TField;
class TDbfTable;

// The text of an RTF document (groups of destinations such as font and colour tables
// skipped, \par and \line as line breaks, \'hh bytes in `codepage`, \uN characters).
QString RtfToText(std::string_view rtf, int codepage);

class TMemoPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit TMemoPanel(QWidget* parent = nullptr);
  ~TMemoPanel() override;

  void SetDataSet(TDbfTable* dataset);
  // Binds the editor to a field by name (writing any pending edit of the previous one).
  void Bind(const std::string& field_name);
  void Unbind();
  const std::string& FieldName() const { return field_name_; }
  // Writes a changed text into the bound field and posts it. False when it failed (the
  // failure went to EditFailed) or the post was refused (the record stays in edit state).
  bool Commit();

  void ApplyLanguage(int lang_id);
  bool Formatted() const { return formatted_; }
  void SetFormatted(bool on);

  QTextEdit* Editor() const { return editor_; }
  QPushButton* LoadButton() const { return load_; }
  QPushButton* SaveButton() const { return save_; }
  QAction* FormattedAction() const { return formatted_action_; }

 signals:
  // A failed write, said in the panel's language.
  void EditFailed(const QString& message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TMemoLink : public TDataLink {
   public:
    explicit TMemoLink(TMemoPanel& panel) : panel_(panel) {}

   protected:
    void ActiveChanged() override { panel_.DataSetActiveChanged(); }
    void RecordChanged(const TField*) override { panel_.Reload(true); }
    void DataSetChanged() override { panel_.Reload(false); }
    void DataSetScrolled() override { panel_.Reload(false); }
    void UpdateData() override { panel_.WriteIntoField(); }

   private:
    TMemoPanel& panel_;
  };

  TField* BoundField() const;
  void DataSetActiveChanged();
  // Shows the bound field of the current record; without `force` a changed text of the
  // same record is kept.
  void Reload(bool force);
  // Puts the changed text into the field (edit state); false when nothing was pending.
  bool WriteIntoField();
  void PutText(TField& field, QString text);
  // Keeps the editor as it is while the panel itself writes the field.
  struct TWriting {
    explicit TWriting(bool& flag) : flag_(flag) { flag_ = true; }
    ~TWriting() { flag_ = false; }
    TWriting(const TWriting&) = delete;
    TWriting& operator=(const TWriting&) = delete;
    bool& flag_;
  };
  void ShowPopup(const QPoint& pos);

  TDbfTable* dataset_ = nullptr;
  TDataSource source_;
  TMemoLink link_{*this};
  std::string field_name_;
  int shown_recno_ = -1;
  bool writing_ = false;
  bool formatted_ = false;
  QTextEdit* editor_;
  QPushButton* load_;
  QPushButton* save_;
  QMenu* popup_;
  QAction* formatted_action_;
  int lang_ = 1033;  // the language of EditFailed texts
};
