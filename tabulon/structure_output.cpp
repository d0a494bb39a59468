// TfrmStruct: Export Structure and Print Preview Structure. The field grid goes out as a
// table grid does: its shown columns in the order shown, through the main window's export
// dialog and formats, and its print preview window.
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "tabulon/export_dialogs.h"
#include "tabulon/grid_export.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/print_preview.h"
#include "tabulon/settings.h"
#include "tabulon/structure_editor.h"
#include "tabulon/zh_db_grid.h"
#include "tabulon/zh_edit.h"

QString TfrmStruct::StructureTitle() const {
  const QString file = mode_ == TMode::Change ? file_ : edFileName_->text().trimmed();
  return tr("Structure of \"%1\"").arg(file);
}

void TfrmStruct::ExportStructure() {
  if (!work_ || GridModel().rowCount() == 0) return;
  PostRow();
  if (Editing()) return;  // the row was refused, and said why
  int chosen_format = 0;
  const QString file = ChooseGridExportFile(this, chosen_format);
  if (file.isEmpty()) return;
  const auto format = static_cast<TGridExportFormat>(chosen_format);
  const int row = CurrentRow();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TGridExportSource source;
  source.dataset = work_.get();
  source.columns = GridExportColumns(*grid_, GridModel());
  source.codepage = GridModel().TextCodePage();
  QString error;
  work_->DisableControls();
  try {
    ExportGrid(source, format, file);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  work_->EnableControls();
  QApplication::restoreOverrideCursor();
  GoToRow(row);
  if (!error.isEmpty()) ShowError(error);
}

void TfrmStruct::PreviewStructure() {
  if (!work_ || GridModel().rowCount() == 0) return;
  PostRow();
  if (Editing()) return;
  TfrmPrintPreview* preview = main_->PrintPreviewWindow();
  TfrmPrintPreview::TSource source;
  source.grid = grid_;
  source.title = StructureTitle();
  source.odd = main_->Settings().odd_color;
  source.even = main_->Settings().even_color;
  source.recno = [model = &GridModel()](int row) { return model->RecNoOfRow(row); };
  preview->SetSource(source);
  preview->exec();
}
