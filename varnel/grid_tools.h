// TGridTools: how the user narrows, finds, orders and moves through the open table in the
// main window's grid: the filter box and button with their history, the keys that write
// filter conditions, the find button and dialog, title sorting through the temporary sort
// index, the sort and visible-columns dialogs, width auto-fit, the go-to-record field and
// the grid's record keys (Ctrl+0, F1, Alt+Right, ...). The main window owns it and tells it
// when a table opens and closes.
//
// Long work (a filter over a large table, a sort index, auto-fit) runs under TLongWork:
// the grid is detached from the data meanwhile (its rows read as empty), so a repaint in
// between never moves the dataset's cursor.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "varnel/find_text.h"
#include "varnel/sort_index.h"

class QComboBox;
class QDialog;
class QSpinBox;
class QTableView;
class QToolButton;
class QWidget;
class TFindDialog;
class TFormColumns;
class TFormSort;
class TGridHeader;
class TLongWork;
class TTableModel;
class TNtxTable;

// The controls of the button bar the tools drive (made by the main window).
struct TGridToolButtons {
  QToolButton* find = nullptr;
  QToolButton* filter = nullptr;
  QComboBox* filter_box = nullptr;
  QToolButton* sort = nullptr;
  QToolButton* width = nullptr;
  QToolButton* columns = nullptr;
  QWidget* bar = nullptr;  // the go-to field lies over its left end, the navigator
};

class TGridTools : public QObject {
  Q_OBJECT

 public:
  // What the tools need from the main window.
  struct THost {
    std::function<int()> language;
    std::function<std::string()> table_path;
    std::function<const std::vector<std::string>&()> non_character_fields;
    std::function<void(int count)> set_filtered_count;  // the counter and status panel 2
    std::function<void(const std::exception&)> handle_exception;
  };

  TGridTools(QWidget* window, TNtxTable& dataset, TTableModel& model, QTableView& grid,
             const TGridToolButtons& buttons, THost host);
  ~TGridTools() override;

  void AfterOpen();
  void AfterClose();
  // The interface language changed: an open find dialog follows at once.
  void ApplyLanguage(int lang_id);

  // ---- filter ----
  // BtnFilter was clicked: its new state decides (down applies the box's text).
  void ApplyFilter();
  // Enter in the filter box.
  void FilterBoxEnter();
  // Releases the filter button and shows every record.
  void SwitchFilterOff();
  // Alt+F (kSet), Alt+Ctrl+F (kAnd), Alt+Shift+F (kOr) on the current column.
  enum TConditionJoin { kSet, kAnd, kOr };
  void WriteCondition(TConditionJoin join);
  const QStringList& FilterHistory() const { return filter_history_; }
  int FilteredCount() const { return filtered_count_; }

  // ---- sorting ----
  void SortButtonToggled(bool down);
  // A click on a column title (sorts while the sort button is down).
  void TitleClick(int column);
  // Orders the table by an index expression through the sort index; false on failure.
  bool SortBy(const std::string& expression, bool desc);
  // Alt and a mouse press on the sort button: down, then the sort dialog.
  void OpenSortDialog();
  const TSortIndex& SortIndex() const { return sort_index_; }

  // ---- columns and widths ----
  void OpenColumnsDialog();
  void AutoFitWidths();

  // ---- find, go to, record keys ----
  // BtnFind: opens the find dialog while the grid has the focus.
  void FindButtonClicked();
  void OpenFindDialog();
  // Finds from the current cell; selects the cell found, or tells that nothing was.
  bool FindNext(const TFindRequest& request);
  void ShowGoTo();
  // Enter in the go-to field with `value`: true when it moved (a value above the record
  // count is ignored and leaves the field open).
  bool GoTo(int value);
  // Ctrl+0: the current cell's field becomes NULL and the record is posted.
  void SetCurrentNull();

  // Rebuilds the rows under long work, keeping widths, hidden columns, markers, the current
  // record and column (after a bulk change of the records).
  void ReloadRows(const QString& work_label);

  TGridHeader& Header() const { return *header_; }
  TFindDialog& FindDialog() const { return *find_dialog_; }
  TFormSort& SortDialog() const { return *sort_dialog_; }
  TFormColumns& ColumnsDialog() const { return *columns_dialog_; }
  QSpinBox& GoToField() const { return *goto_; }
  const TGridToolButtons& Buttons() const { return buttons_; }

  // Hooks the tests replace: a message box, and running a modal dialog.
  std::function<void(QMessageBox::Icon icon, const QString& caption, const QString& text)>
      ShowMessage;
  std::function<void(QDialog& dialog)> RunDialog;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TLayout {
    std::vector<int> widths;
    std::vector<bool> hidden;
  };
  TLayout SaveLayout() const;
  void RestoreLayout(const TLayout& layout);
  void SelectRecord(uint32_t recno, int column);
  bool GridKey(int key, Qt::KeyboardModifiers mods);
  QString Text(int key) const;
  void Progress(uint64_t done, uint64_t total);

  QWidget* window_;
  TNtxTable& ds_;
  TTableModel& model_;
  QTableView& grid_;
  TGridToolButtons buttons_;
  THost host_;
  TGridHeader* header_;
  TFindDialog* find_dialog_;
  TFormSort* sort_dialog_;
  TFormColumns* columns_dialog_;
  QSpinBox* goto_;
  TSortIndex sort_index_;
  QStringList filter_history_;
  int filtered_count_ = 0;
  TLongWork* work_ = nullptr;  // the long work in progress, if any
};
