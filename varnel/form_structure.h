// TFormStructure: the structure editor. A grid of the fields of a new table (N, NAME,
// TYPE, SIZE, PRECISION and, for Visual FoxPro, NULL), the file name and the file type;
// each cell is checked as it is stored and the save button creates the table (or, in
// change mode, rebuilds the open one). The grid's popup exports the rows.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "export/export_writers.h"
#include "varnel/structure_checks.h"

class QAction;
class QComboBox;
class QMenu;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;

class TFormStructure : public QDialog {
  Q_OBJECT

 public:
  enum TColumn { colN, colName, colType, colSize, colPrecision, colNull, kColumnCount };

  explicit TFormStructure(int lang_id, QWidget* parent = nullptr);

  // Create mode: no rows, no file name, no file type chosen.
  void SetUpCreate();
  // Change mode over the open table at `path`: its fields as rows (DATA = the field's
  // number), its file name shown and fixed, its dialect chosen.
  void SetUpChange(const std::string& path, xBaseVersion dialect,
                   const std::vector<TStructureRow>& rows);
  bool ChangeMode() const { return change_mode_; }
  void ApplyLanguage(int lang_id);

  // The rows in the grid's order.
  std::vector<TStructureRow> Rows() const;
  // The navigator's insert: N = largest N + 1, NAME "F" + N, TYPE "C", SIZE 10.
  void InsertRow();
  void DeleteRow();
  // The save button: the table created and the window accepted, or a message shown.
  void Save();
  // The grid popup's exports: the rows beside the named table ("T_.csv", ...), then the
  // completion message; false when nothing was written (the reason shown).
  bool Export(TExportFormat format);
  QMenu* GridPopup() const { return grid_popup_; }

  QLineEdit* EdFilename() const { return ed_filename_; }
  QComboBox* CbFileType() const { return cb_file_type_; }
  QTableWidget* DBGrid() const { return grid_; }
  QToolButton* BtnSave() const { return btn_save_; }
  // The TYPE pick list in force.
  const std::vector<std::string>& TypeEntries() const { return type_entries_; }

  // Change mode's save: rebuilds the table under the rows; true when it was done (the
  // window then closes). Set by the main window.
  std::function<bool(xBaseVersion dialect, const std::vector<TStructureRow>& rows)> Rebuild;
  // Message boxes with the caption text 139: warning, error and information (the tests
  // replace them).
  std::function<void(const QString&caption, const QString&text)> ShowWarning, ShowError, ShowInfo;
  // The save-file dialog behind the file name field; the chosen path, empty when cancelled.
  std::function<QString()> ChooseFileName;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddRow(const TStructureRow& row);
  void FileTypeChanged();
  void CellChanged(int row, int column);
  void Warn(int key);
  QString Text(int key) const;
  std::string Cell(int row, int column) const;
  void SetCell(int row, int column, const std::string& value);

  int lang_;
  bool checking_ = false;
  bool change_mode_ = false;  // a check is storing its own result
  std::vector<std::string> type_entries_;
  QLabel* lb_filename_;
  QLabel* lb_file_type_;
  QLineEdit* ed_filename_;
  QComboBox* cb_file_type_;
  QTableWidget* grid_;
  QToolButton* btn_save_;
  QMenu* grid_popup_;
  std::vector<QAction*> export_actions_;
};
