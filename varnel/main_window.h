// TForm1: the main window. It owns the one open table (NtxTable1), shows it in the grid
// through TTableModel, keeps the nine-panel status bar, the menus and the program-wide
// state (current table path, language, counters, snapshot list).
//
// Error policy: no exception leaves a command. Each command catches at its boundary and
// hands the exception to HandleException: a message containing "InternalOpen" shows
// "File open error!" in the current language; any other is not shown (written to stderr).
#pragma once

#include <QMainWindow>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataset/mem_table.h"
#include "engine/dbf_format.h"
#include "varnel/backups.h"
#include "varnel/grid_tools.h"
#include "varnel/snapshots.h"

enum class TExportFormat;
struct TExportSource;

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QPrinter;
class QTableView;
class QToolButton;
class QTranslator;
class QComboBox;
class TTableModel;
class TNtxTable;
class TField;
class TFormAbout;
class TFormCodepage;
class TFormHex;
class TFormPrinthex;
class TFormSQL;
class TFormStructure;
class TMemoPanel;
class TNavPanel;

// The name of a dialect as the status bar shows it ("dBaseIII", "VisualFoxPro", ...);
// xUnknown gives interface text 142.
std::string TableTypeName(xBaseVersion version, int lang_id);
// The header date of panel 6: year byte below 50 is 2000 + byte, else 1900 + byte, and a
// year above 2100 is reduced by 108; "dd.MM.yyyy".
std::string HeaderDateText(uint8_t year, uint8_t month, uint8_t day);

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kPanelCount = 9;

  explicit TForm1(int lang_id, QWidget* parent = nullptr);
  ~TForm1() override;

  // ---- commands (each catches its own failures) ----
  // Start-up after the window is made: the first command line argument is opened, or the
  // navigation list shows the program's folder.
  void StartUp(const std::string& first_argument);
  void OpenTable(const std::string& path);   // open steps from PrepareOpen on
  void OpenCommand();                        // "Открыть": the open dialog first
  void CloseCommand();                       // "Закрыть"
  void SaveAsCommand();                      // "Сохранить как": the save dialog first
  void SaveAs(const std::string& new_path);  // closes the table and saves it as new_path
  void SetViewerCodePage(bool dos);          // "Win" / "Dos"
  void ToggleDeleteCurrent();                // navigator delete, F8, Del: mark or recall
  void EditHeaderCodePage();                 // "Изменить кодовую страницу"
  void SetBackup(bool down);                 // the backup toggle
  void AboutCommand();                       // "О программе"
  void PrintCommand();                       // the print button: preview of the grid
  void HexCommand();                         // "Открыть в hex": the current field as bytes
  void InsertRecord();                       // navigator insert
  void PostRecord();                         // navigator post
  void CancelRecord();                       // navigator cancel
  void ShowMemo();
  // The SQL button: the table closed, the SQL window shown modally over the folder's
  // tables, the table reopened after (main_window_sql.cpp).
  void SqlCommand();
  TFormSQL* SqlForm() const { return sql_form_; }
  // "Создать": the structure editor in create mode (main_window_structure.cpp).
  void CreateTableCommand();
  // "Изменить структуру": the editor over the open table's fields; saving rebuilds it.
  void ChangeStructureCommand();
  TFormStructure& StructureForm();  // made on first use and kept
  // Shows the structure editor modally (empty: exec).
  std::function<void(TFormStructure& form)> RunStructureForm;
  // ---- the "Column" menu (main_window_columns.cpp) ----
  void ReplaceValuesCommand();  // "Заменить" -> "значения": asks for the value first
  void ReplaceCharsCommand();   // "Заменить" -> "символы": asks what and by what
  // The changes themselves, over the presented records without the deletion mark; the
  // count of records changed. A failure stops at its record and is shown with that count.
  int ReplaceValues(TField& field, const std::string& value, bool numeric);
  int ReplaceChars(TField& field, const std::string& what, const std::string& by);
  enum TColumnAggregate { caMaximum, caMinimum, caSum, caAverage, caFilled };
  // The text "Вычислить" shows for the current column ("" when there is nothing to show).
  QString ColumnAggregate(TColumnAggregate kind);
  void ColumnAggregateCommand(TColumnAggregate kind);
  // ---- record and table operations (main_window_table_ops.cpp) ----
  enum TMarkAction { maMarkAll, maMarkDuplicates, maRecallAll, maInvert };
  // Marks or unmarks the presented records; the count of records changed.
  int MarkRecords(TMarkAction action);
  // "Перекодировать": the text of C fields from Windows to DOS (or back), every presented
  // record; the count of records changed.
  int TranslateText(bool to_dos);
  void DuplicateRecordCommand();
  void PackCommand();
  void CleanCommand();
  void AppendFromCommand();  // the open dialog and the condition first
  // Appends the records of the table at `path` (without the deletion mark, meeting
  // `condition` when it is not empty); fields of equal names are copied. The count.
  int AppendFrom(const std::string& path, const std::string& condition);
  void DetachIndexCommand();
  void RestoreColumn();  // back to the remembered column
  void ApplyLanguage(int lang_id);
  void EnableTableCommands(bool on);
  void UpdateMenuStates();
  void HandleException(const std::exception& e);
  bool ReopenTable();  // opens the table closed for a file change; false when it fails

  // ---- state other windows and the tests read ----
  int Language() const { return lang_; }
  const std::string& CurrentTablePath() const { return table_path_; }
  TNtxTable& DataSet() const { return *dataset_; }
  TTableModel& Model() const { return *model_; }
  QTableView& Grid() const { return *grid_; }
  QString PanelText(int panel) const;
  int DeletedCount() const { return deleted_count_; }
  int RememberedColumn() const { return remembered_column_; }
  const std::vector<std::string>& NonCharacterFields() const { return non_character_fields_; }
  TMemTable& StructureTable() { return structure_; }
  TMemoPanel& MemoPanel() const { return *memo_; }
  TNavPanel& NavPanel() const { return *nav_; }
  TFormAbout& AboutBox() const { return *about_; }
  QToolButton* BackupButton() const { return btn_backup_; }
  const TBackups& Backups() const { return backups_; }
  const TSnapshots& Snapshots() const { return snapshots_; }
  QMenuBar* LeftMenuBar() const;
  QMenuBar* RightMenuBar() const { return right_bar_; }
  QAction* WinAction() const { return act_win_; }
  QAction* DosAction() const { return act_dos_; }
  QMenu* GridPopup() const { return grid_popup_; }
  TGridTools& Tools() const { return *grid_tools_; }
  TFormHex& HexForm();  // made on first use and kept
  int FilteredCount() const { return filtered_count_; }

  // ---- export and import (main_window_export.cpp) ----
  // The presented rows (marked ones left out) and the visible columns in the order shown,
  // written beside the table with the format's extension; the completion message follows.
  // False when it failed or was cancelled.
  bool ExportRowsCommand(TExportFormat format);
  void ImportFieldCommand();  // a file into the current blob or picture column
  void ExportFieldCommand();  // the current blob or picture column into a file
  void ImportMemoCommand();   // a file into the memo panel's field
  void ExportMemoCommand();   // the memo panel's field into a file
  // A file dialog: open or save, the filter as the interface texts give it
  // ("Text files (*.txt)|*.txt|All files (*.*)|*.*"), the default extension; the chosen
  // path, empty when cancelled.
  std::function<QString(bool save, const QString& filter, const QString& default_ext)> ChooseFile;

  // Hooks the tests replace: showing an error box, and running the code page dialog
  // (true when it was applied).
  std::function<void(const QString& caption, const QString& text)> ShowError;
  std::function<bool(TFormCodepage& dialog)> RunCodepageDialog;
  std::function<void(TFormAbout& dialog)> RunAboutBox;
  // Shows the SQL window (modally; the tests drive it instead).
  std::function<void(TFormSQL& window)> RunSqlWindow;
  // An input box (caption, prompt, value in and out): false when cancelled.
  std::function<bool(const QString& caption, const QString& prompt, QString& value)> AskText;
  // A message window with the information icon.
  std::function<void(const QString& caption, const QString& text)> ShowInfo;
  // Shows the grid's print preview (prepared with its pages) modally.
  std::function<void(TFormPrinthex& preview)> RunPrintPreview;
  // Shows the hex window modally (empty: exec).
  std::function<void(TFormHex& form)> RunHexForm;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;  // Enter moves like Tab

 private:
  struct TLangAction {
    QAction* action;
    int key;
  };
  struct TTableCommand {
    QAction* action;
    bool implemented;
  };

  void BuildMenus();
  void SetUpExportCommands();
  void WriteFieldFile(const std::string& path, const std::string& bytes);
  void BuildButtons(QWidget* bar);
  void BuildStatusBar();
  QAction* AddItem(QMenu* menu, int key, bool table_command, bool implemented);
  QMenu* AddSubmenu(QMenu* parent, int key, bool table_command);
  void AfterOpenSetup();
  void AfterCloseCleanUp();
  void PrepareBackupButton(const std::string& path);
  void SetUpRecordEvents();
  void FillStructure();
  void OpenFromNavigation(const QString& path);
  void FillCounterPanels();
  void SetPanel(int panel, const QString& text);
  void ShowFieldType(int column);
  void ClearPanels();
  void CurrentCellChanged(int row, int column);
  void Navigate(int where);
  void GridContextMenu(const QPoint& pos);
  void PrepareGridPopup();
  QString Text(int key) const;
  TField* CurrentColumnField() const;
  std::vector<uint32_t> PresentedRecords() const;
  // The bulk pattern: the presented records (collected first, in the order shown; the
  // marked ones too with `with_marked`) each get `action`, which says whether it changed
  // the record; grid detached, bookmark kept, progress with Cancel, a failure shown with
  // the count of records changed. Gives that count.
  int WalkPresented(const QString& label, bool with_marked,
                    const std::function<bool(bool marked)>& action);
  int ChangeColumn(TField& field, const std::function<void(TField&, int& counter)>& change);
  // Pack and clean: the table rewritten by `rewrite`, a failure shown, the rows and
  // counters shown again.
  void RewriteTableCommand(int label_key, const std::function<void()>& rewrite);

  int lang_;
  std::string table_path_;
  int deleted_count_ = 0;
  int filtered_count_ = 0;
  std::vector<std::string> non_character_fields_;
  TSnapshots snapshots_;
  TBackups backups_;
  TMemTable structure_;
  int remembered_column_ = 0;  // 1-based as the grid counts; 0: none yet

  std::unique_ptr<TNtxTable> dataset_;
  TTableModel* model_;
  QTableView* grid_;
  TFormCodepage* codepage_dialog_;
  TFormAbout* about_;
  TFormSQL* sql_form_ = nullptr;
  TFormStructure* structure_form_ = nullptr;
  TMemoPanel* memo_;
  TNavPanel* nav_;
  QToolButton* btn_backup_ = nullptr;
  QToolButton* btn_print_ = nullptr;
  std::array<QToolButton*, 4> edit_buttons_{};  // insert, delete, post, cancel
  std::array<QToolButton*, 4> nav_buttons_{};   // first, prior, next, last
  QMenuBar* right_bar_ = nullptr;
  QMenu* grid_popup_ = nullptr;
  std::array<QLabel*, kPanelCount> panels_{};
  std::vector<QMenu*> top_menus_;  // left bar then right bar, by position 0..5
  std::vector<TLangAction> lang_actions_;
  std::vector<std::pair<QMenu*, int>> lang_menus_;
  std::vector<TTableCommand> table_commands_;
  std::vector<std::pair<QToolButton*, int>> hinted_buttons_;
  QAction* act_win_ = nullptr;
  QAction* act_dos_ = nullptr;
  QAction* act_save_as_ = nullptr;
  QAction* act_import_field_ = nullptr;
  QAction* act_export_field_ = nullptr;
  std::array<QAction*, 3> act_langs_{};
  TGridToolButtons tool_buttons_;
  TGridTools* grid_tools_ = nullptr;
  QAction* go_to_ = nullptr;
  TFormHex* hex_ = nullptr;
  std::unique_ptr<QTranslator> qt_translator_;  // Qt's own texts in Russian or Ukrainian
};
