// TfrmTableForm: a table window of the MDI area, the table opened through the command
// layer (a TFoxTable on a connection to the table's folder) and shown in a TZhDBGrid over
// the shared table model, with the seven-panel status bar (progress, file, record, field,
// field type, table type, code page), the deleted list that colours deleted records, and
// the sort lists of a title click.
#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

#include "gui/table_model.h"
#include "provider/fox_connection.h"
#include "provider/fox_table.h"
#include "tabulon/table_header.h"

class TStatusPanel;
class QProgressBar;
class TFilterPanel;
class TfrmMemoFieldValue;
class TTableCellPainter;
class TZhDBGrid;

class TfrmTableForm : public QWidget {
  Q_OBJECT

 public:
  // Opens `file` (throws the open's exception; nothing is left open then).
  explicit TfrmTableForm(const QString& file, QWidget* parent = nullptr);
  ~TfrmTableForm() override;

  const QString& FileName() const { return file_; }
  TZhDBGrid* Grid() const { return grid_; }
  TFoxTable& Table() { return *table_; }
  TTableModel& Model() { return model_; }
  TFoxConnection& Connection() { return connection_; }
  QWidget* StatusBar() const { return status_; }
  QProgressBar* ProgressBar() const { return progress_; }
  void SetGridFontSize(int points);
  void SetRowColours(const QColor& odd, const QColor& even, const QColor& cursor);
  // Set while the program pastes: the paste reports its own failure.
  bool quiet_failures = false;
  // Closes the table and the connection (program exit).
  void CloseTable();
  // Opens the table again after a change of its file (the deleted list re-read, the
  // remembered position restored); throws the open's exception.
  void OpenTable();

  // Physical numbers of the records marked deleted; re-read from the file.
  void LoadDeletedList();
  const TDeletedList& DeletedList() const { return deleted_; }
  TDeletedList& DeletedList() { return deleted_; }
  // The current record's physical number (0 when there is none).
  uint32_t CurrentRecNo() const;
  QString PanelText(int panel) const;
  void UpdateStatusBar();
  void SavePosition();
  void RestorePosition();
  // A click on the title of `column`: ascending, or descending when this column is sorted
  // ascending already. False when the table refused the order (the message was shown).
  bool TitleClick(int column);
  // The order of the sort lists ("NAME DESC, ID ASC") as the table's in-memory sort.
  bool ApplySortLists();
  QStringList sort_fields, sort_directions;
  // The table rewritten in `order` through the command layer (the in-memory sort's
  // fallback); the old file is kept as ".bak" (its memo as ".tbk"). Throws the command's
  // failure, the table file then unchanged.
  void SortPermanently(const QString& order);
  // The memo value window on the field of `column` of the current record (memo_window.cpp).
  void ShowMemoWindow(int column);

  TFilterPanel* FilterPanel() const { return filter_; }
  void ToggleFilterPanel();
  // The column edits over the grid's columns (on resizing and on entering a column).
  void LayoutFilterEdits();
  // Filtering on with the free edit's text as the table's filter (OK, Enter), or with the
  // column edits only (Enter in a column edit); off on any change of texts or switches.
  void ApplyFreeFilter();
  void ApplyColumnFilter();
  void SetFilteringOn(bool on);
  TfrmMemoFieldValue* MemoWindow();  // created on first use and kept

 signals:
  void Activated(TfrmTableForm* window);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool ApplySort(const QString& order);

  QString file_;
  TFoxConnection connection_;
  std::unique_ptr<TFoxTable> table_;
  TTableModel model_;
  TZhDBGrid* grid_;
  TTableCellPainter* painter_;
  TFilterPanel* filter_;
  QWidget* status_;
  QProgressBar* progress_;
  TStatusPanel* panels_[7] = {};
  TDeletedList deleted_;
  uint32_t saved_recno_ = 0;
  int saved_column_ = 0;
  TfrmMemoFieldValue* memo_window_ = nullptr;
};
