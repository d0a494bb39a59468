// TfrmTableForm: a table window of the MDI area, the table opened through the command
// layer (a TFoxTable on a connection to the table's folder) and shown in a TZhDBGrid over
// the shared table model. The full window (filter panel, status bar, progress, record
// operations) grows around this core.
#pragma once

#include <QWidget>
#include <memory>

#include "gui/table_model.h"
#include "provider/fox_connection.h"
#include "provider/fox_table.h"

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
  void SetGridFontSize(int points);
  // Set while the program pastes: the paste reports its own failure.
  bool quiet_failures = false;
  // Closes the table and the connection (program exit).
  void CloseTable();

 signals:
  void Activated(TfrmTableForm* window);

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  QString file_;
  TFoxConnection connection_;
  std::unique_ptr<TFoxTable> table_;
  TTableModel model_;
  TZhDBGrid* grid_;
};
