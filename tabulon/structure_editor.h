// TfrmStruct, the "File Structure" dialog: the fields of a new table, or of the current
// table window's table, as rows of a work table in the work folder, edited in a TZhDBGrid.
// Posting a row queues its ALTER TABLE command (change mode); OK creates the table or runs
// the queued commands (see structure_apply.h). The New and Structure actions of the main
// window show it (main_window_structure.cpp).
#pragma once

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "provider/fox_connection.h"
#include "provider/fox_table.h"
#include "tabulon/long_operation.h"
#include "tabulon/structure_commands.h"
#include "tabulon/table_window.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TfrmMain;
class TStructModel;
class TTableModel;
class TZhDBGrid;
class TZhEdit;

class TfrmStruct : public QDialog {
  Q_OBJECT

 public:
  enum class TMode { NewTable, Change };
  explicit TfrmStruct(TfrmMain* main);
  ~TfrmStruct() override;

  // The steps of showing: the work table made anew and filled; `table` is the current
  // table window (nullptr when none is open). Throws when the work table cannot be made.
  void Prepare(TMode mode, TfrmTableForm* table);
  TMode Mode() const { return mode_; }
  // OK in this showing (the Structure action then runs the format switch).
  bool Confirmed() const { return confirmed_; }
  // The file type chosen: 0 "Visual FoxPro", 1 "dBase III plus".
  int FileType() const;
  int RowCount() const;
  const QStringList& Pending() const { return pending_; }
  QString WorkTablePath() const;

  TZhDBGrid* Grid() const { return grid_; }
  TZhEdit* FileNameEdit() const { return edFileName_; }
  QComboBox* FileTypeList() const { return cbFileType_; }
  TZhEdit* NextValueEdit() const { return edNextValue_; }
  TZhEdit* StepEdit() const { return edStep_; }
  QGroupBox* StructureBox() const { return gbStructure_; }
  QPushButton* OkButton() const { return btnOk_; }
  QAction* Action(const char* name) const;

  // OK and Cancel as their buttons do them.
  void BtnOkClick();
  void BtnCancelClick();
  // Export Structure and Print Preview Structure (structure_output.cpp): the field grid
  // through the main window's export dialog and its print preview window.
  void ExportStructure();
  void PreviewStructure();
  // "Structure of "file"": the preview's title.
  QString StructureTitle() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateControls();
  void RetranslateUi();
  void OpenWorkTable();
  void CloseWorkTable();
  void LoadFields(TfrmTableForm* table);
  // The checks and queued commands of a post (the work table's BeforePost).
  void BeforeRowPost();
  TStructRow RowOf() const;  // the work table's current record
  void StoreRow(const TStructRow& row);
  QString FieldText(const char* field) const;
  void RowChanged();
  void AppendInsertField();
  void DeleteField();
  void MoveField(int by);
  void PostRow();
  void CancelRow();
  bool Editing() const;
  int CurrentRow() const;
  void GoToRow(int row);
  void PostAutoIncEdit(TZhEdit* edit, int column);
  void ShowError(const QString& text);
  bool CreateNewTable();
  bool ChangeTable();
  std::vector<TStructRow> Rows() const;
  TTableModel& GridModel() const;

  TfrmMain* main_;
  TMode mode_ = TMode::NewTable;
  QPointer<TfrmTableForm> table_window_;
  QString work_path_;
  QString file_;  // the current table (change mode)
  TFoxConnection connection_;
  std::unique_ptr<TFoxTable> work_;
  TStructModel* model_;
  TZhDBGrid* grid_;
  QLabel *lbFileName_, *lbFileType_, *lbAutoInc_, *lbNextValue_, *lbStep_;
  TZhEdit *edFileName_, *edNextValue_, *edStep_;
  QToolButton* btnBrowse_;
  QComboBox* cbFileType_;
  QGroupBox* gbStructure_;
  QPushButton *btnOk_, *btnCancel_;
  QMap<QString, QAction*> actions_;

  QStringList pending_;
  // The table's fields as the queued commands leave them: upper-case name -> definition.
  QMap<QString, TStructRow> fields_;
  QStringList table_fields_;  // the fields of the current table at showing
  bool changed_ = false, reordered_ = false, invalid_name_ = false, confirmed_ = false;
  int last_row_ = 0, last_column_ = 0;
  int post_serial_ = 0;         // where the grid was before a reset
  bool internal_post_ = false;  // the dialog's own writes skip the post rules
};

// The program's progress display for a long change of a table file: the hourglass, the busy
// mark and the cancel request (TLongOperation), the progress bar of the table window (when
// given) with the window disabled.
class TStructureProgress {
 public:
  TStructureProgress(TfrmMain* main, TfrmTableForm* window);
  ~TStructureProgress();
  TStructureProgress(const TStructureProgress&) = delete;
  TStructureProgress& operator=(const TStructureProgress&) = delete;
  // Shows `done` of `total` and lets events run; false when the change is to stop.
  bool Step(uint32_t done, uint32_t total);

 private:
  TLongOperation operation_;
  QPointer<TfrmTableForm> window_;
};

// ConvertToDBase3 of a table with the program's progress: the hourglass, the status text,
// the progress bar of `window` (when given) and the cancel request. The table must be
// closed. False when it was cancelled or refused (the message was shown); the file is then
// as it was.
bool RunConvertToDBase3(TfrmMain* main, TfrmTableForm* window, const QString& file);
