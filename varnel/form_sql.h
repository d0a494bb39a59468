// TFormSQL: the SQL window. While shown, every DBF file of the main window's folder is
// registered with SqlQuery1 under its name without extension (opened only when a statement
// names it). Ctrl+Enter runs the editor's text: SELECT and TRANSFORM open the result in the
// read-only grid, other statements go to ExecSQL. Errors are shown with their text; a syntax
// error also selects the offending token. The grid's popup runs and exports the result.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sql/program_functions.h"
#include "sql/query.h"

class QAction;
class QGroupBox;
class QMenu;
class QTableView;
class TNtxTable;
class TQueryModel;
class TSqlEditor;

class TFormSQL : public QDialog {
  Q_OBJECT

 public:
  enum TExportKind { ekDbf, ekCsv, ekRtf, ekHtm, ekXml, ekCds, ekSql, ekCount };

  explicit TFormSQL(QWidget* parent = nullptr);
  ~TFormSQL() override;

  void SetLanguage(int lang_id);
  // FormShow: the files (bare names, in list order) of `folder` registered; texts of the
  // tables read as the main table reads them (OEM) and shown in `codepage`.
  void RegisterTables(const QString& folder, const QStringList& names, bool oem, int codepage);
  // FormClose: the query closed, its datasets cleared and every table closed.
  void ReleaseTables();

  void Run();
  void Export(TExportKind kind);
  // Alt+Right: columns as wide as their widest text (title and cells) + 4, below 256.
  void FitWidths();
  void PrepareGridPopup();

  TSqlEditor& Editor() const { return *editor_; }
  QTableView& Grid() const { return *grid_; }
  TQueryModel& Model() const { return *model_; }
  TSqlQuery& Query() { return SqlQuery1; }
  QMenu* GridPopup() const { return grid_popup_; }
  QAction* RunAction() const { return run_; }
  QAction* ExportAction(TExportKind kind) const { return exports_[kind]; }
  const std::vector<std::unique_ptr<TNtxTable>>& Tables() const { return tables_; }

  // Hooks the tests replace: message boxes and the save dialog (empty: cancelled).
  std::function<void(const QString&caption, const QString&text)> ShowError, ShowInfo;
  std::function<QString(const QString& default_suffix, const QString& filter)> AskSaveFile;

 protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString Text(int key) const;
  void SyntaxError(const TSqlSyntaxError& error);
  void ShowFailure(const std::exception& e);
  void ShowResult();
  // The field names of a registered table, for the editor's field list (read from the
  // file's header when the table is not open; empty when it cannot be read).
  QStringList FieldNamesOf(const QString& alias) const;

  TProgramFunctions functions_;  // before the query: it serves the query's runs
  TSqlQuery SqlQuery1;
  int lang_ = 0;
  int codepage_ = 1252;         // of the editor's text and the aliases
  int result_codepage_ = 1252;  // of the result's texts
  std::vector<std::unique_ptr<TNtxTable>> tables_;
  TSqlEditor* editor_;
  QGroupBox* editor_box_;
  QTableView* grid_;
  TQueryModel* model_;
  QMenu* grid_popup_;
  QAction* run_;
  std::array<QAction*, ekCount> exports_{};
};

// A filter of the text table ("Name (*.x)|*.x|...") as the file dialog takes it.
QString DialogFilter(const QString& pairs);
