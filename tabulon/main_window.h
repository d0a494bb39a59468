// TfrmMain: Tabulon's main window. It holds the table windows in an MDI area, the actions
// every window of the program shares (captions, shortcuts, hints and the enabling rule of
// UpdateActionStates), the menus, the toolbar with the tables list, the status bar panels,
// the SQL panel with its log, the work folder of this instance (ExecWorkSQL runs command
// texts there through the command layer), the settings and the recent files, the two
// interface languages, opening from the command line and by drop, focus cycling and the
// cancel protocol of long operations.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTranslator>
#include <memory>

#include "tabulon/long_operation.h"
#include "tabulon/recent_files.h"
#include "tabulon/settings.h"
#include "tabulon/sql_panel.h"
#include "tabulon/table_window.h"

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMimeData;
class QMenu;
class QToolBar;
class QToolButton;
class TfrmAbout;
class TfrmFind;
class TfrmCodePage;
class TfrmPrintPreview;
class TfrmLogo;
class TfrmOptions;
class TfrmTableForm;
class TWorkFolder;

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // `work_base`: where the instance work folders go (the application data folder when
  // empty). Throws Exception when the work folder cannot be made.
  explicit TfrmMain(const QString& work_base = QString(), QWidget* parent = nullptr);
  ~TfrmMain() override;

  // The actions that UpdateActionStates enables only while a table window is open.
  static const QStringList& TableActionNames();

  // Files to open when the window is first shown (the command line).
  void SetStartupFiles(const QStringList& files) { startup_files_ = files; }

  // Runs a command text without a result on the work connection; the command layer's
  // failure propagates. Returns the records affected.
  int ExecWorkSQL(const QString& text);
  QString WorkConnectionText() const;
  void SetStatusText(const QString& text);
  QString StatusText() const;
  bool ConfirmAction(const QString& question);
  void UpdateActionStates();
  // Opens a table window; a failure is shown and gives nullptr.
  TfrmTableForm* OpenTableFile(const QString& file);
  // Opens every file in turn (drop, open dialog, recent entries).
  void OpenFiles(const QStringList& files);
  void LoadSettings();
  void SaveSettings();
  void CleanWorkFolder();
  // The Exit action's steps; closes the window when nothing else is to be stopped first.
  void ExitAction();
  // Switches every window to "English" or "Russian".
  void SetLanguage(const QString& name);
  const QString& Language() const { return language_; }
  void OpenRecentFile(const QString& file);
  // Asks the desktop to draw the user's attention to the window (it never waits).
  void FlashUntilForeground();
  // The context menu of every table window's grid.
  QMenu* GridMenu() const { return pmGrid_; }
  // Opens the local files of a drop, in the order given (names up to 1024 characters).
  void DropFiles(const QMimeData& data);

  QAction* Action(const QString& name) const { return actions_.value(name); }
  QAction* Action(const char* name) const { return actions_.value(QLatin1String(name)); }
  QList<TfrmTableForm*> TableWindows() const;
  TfrmTableForm* CurrentTable() const { return current_; }
  const TWorkFolder& WorkFolder() const { return *work_; }
  TSettings& Settings() { return settings_; }
  TRecentFiles& RecentFiles() { return recent_; }
  TCancelState& CancelState() { return cancel_; }
  QMdiArea* MdiArea() const { return mdi_; }
  QComboBox* TablesList() const { return cbTables_; }
  TSqlPanelEditor* SqlEditor() const { return seQuery_; }
  QMenu* RecentMenu() const { return pmRecent_; }
  QLabel* StatusPanel(int i) const { return panels_[i]; }
  TfrmOptions* OptionsDialog();  // created on first use
  TfrmAbout* AboutBox();
  TfrmFind* FindDialog();  // created on first use; binds the Find Next menu item
  // Code pages, export and print preview (main_window_export.cpp).
  TfrmCodePage* CodePageDialog();  // created on first use
  TfrmPrintPreview* PrintPreviewWindow();
  void SetCodePageAction();
  void ConvertToAction(int index, const QString& direction);
  void Utf8ToAnsiAction();
  void ExportAction();
  void PrintPreviewAction();
  // The log of the SQL panel (in the folder of every instance's work folder).
  QString LogFileName() const;
  // Where the manual is looked for.
  static QString HelpFile();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  void CreateSqlPanel();
  void ConnectActions();
  void ConnectSqlPanelActions();  // sql_panel.cpp
  void ConnectFindActions();  // sort, find, go to, statistics (main_window_find.cpp)
  void ConnectExportActions();
  void ConnectRecordActions();  // record_actions.cpp
  void ConnectStructureActions();  // main_window_structure.cpp
  void RetranslateUi();
  void FirstShow();
  void ClipboardCommand(int key);
  void CycleFocus();
  void RefreshLockPanels();
  void RebuildRecentMenu();
  void RefreshTablesList();
  void ApplySettings();
  void TableWindowClosed();
  void ActivateTable(TfrmTableForm* window);
  // The Exit steps short of closing; true when the window may close.
  bool ExitMayClose();
  void CloseSteps();
  QAction* NewAction(const char* name);

  std::unique_ptr<TWorkFolder> work_;
  QMdiArea* mdi_ = nullptr;
  QHash<QString, QAction*> actions_;
  QMenu *mnFile_ = nullptr, *mnEdit_ = nullptr, *mnView_ = nullptr, *mnTools_ = nullptr,
        *mnHelp_ = nullptr, *miConvertTo_ = nullptr, *mnWindows_ = nullptr, *mnDos_ = nullptr,
        *mnMac_ = nullptr, *pmRecent_ = nullptr, *pmGrid_ = nullptr;
  QToolBar* tbMain_ = nullptr;
  QToolButton* btnOpen_ = nullptr;
  QComboBox* cbTables_ = nullptr;
  QDockWidget* dkSQL_ = nullptr;
  TSqlPanelEditor* seQuery_ = nullptr;
  QLabel* panels_[4] = {};
  QString status_text_;
  TSettings settings_;
  TRecentFiles recent_;
  TCancelState cancel_;
  int window_counter_ = 0;
  QPointer<TfrmTableForm> current_;
  QStringList startup_files_;
  bool shown_once_ = false;
  bool closing_ = false;
  bool close_steps_done_ = false;
  QString language_ = QStringLiteral("English");
  QTranslator translator_, qt_translator_;
  TfrmOptions* options_ = nullptr;
  TfrmAbout* about_ = nullptr;
  TfrmCodePage* code_page_ = nullptr;
  TfrmPrintPreview* preview_ = nullptr;
};
