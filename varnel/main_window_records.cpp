// TForm1: start-up, the record events of the dataset, the navigator's edit buttons, the
// memo and navigation panels, the structure table, the backup toggle and the About box.
#include <QApplication>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include <QToolButton>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "varnel/about_box.h"
#include "varnel/grid_print.h"
#include "varnel/lang_text.h"
#include "varnel/main_window.h"

#include "varnel/memo_panel.h"
#include "varnel/nav_panel.h"
#include "varnel/structure_table.h"
#include "varnel/user_message.h"

void TForm1::StartUp(const std::string& first_argument) {
  if (!first_argument.empty()) {
    OpenTable(first_argument);
    if (dataset_->Active())
      nav_->SetRoot(QFileInfo(QString::fromStdString(first_argument)).absolutePath());
  } else {
    nav_->SetRoot(QCoreApplication::applicationDirPath());
  }
  nav_->SetExpanded(false);
}

void TForm1::OpenFromNavigation(const QString& path) {
  OpenTable(path.toStdString());
  grid_->setFocus();
}

void TForm1::SetUpRecordEvents() {
  // Deleting a record that carries the mark removes the mark instead, silently.
  dataset_->BeforeDelete = [this](TDataSet&) {
    if (dataset_->GetDeleted()) {
      dataset_->RecallRecord();
      --deleted_count_;
      SetPanel(1, QString::fromStdString(LangTextWithNumber(49, lang_, deleted_count_)));
      throw EAbort();
    }
    ++deleted_count_;
    SetPanel(1, QString::fromStdString(LangTextWithNumber(49, lang_, deleted_count_)));
  };
  // Visual FoxPro: an empty or NULL value in a field that cannot hold NULL keeps the record
  // in edit state. Autoincrement fields get their value from the post itself.
  dataset_->BeforePost = [this](TDataSet&) {
    if (dataset_->DbfVersion() != xVisualFoxPro) return;
    for (int i = 0; i < dataset_->FieldCount(); ++i) {
      const TField* f = dataset_->Fields(i);
      const auto* def = static_cast<const TDBFFieldDef*>(f->Tag);
      if (!def || def->CanStoreNull() || def->AutoIncrement() || f->Calculated()) continue;
      if (f->IsNull() || f->AsString().empty()) throw EAbort();
    }
  };
  dataset_->AfterPost = [this](TDataSet&) {
    // Bulk operations run with the controls disabled and fill the panels and reload the
    // grid once at the end.
    if (dataset_->ControlsDisabled()) return;
    SetPanel(0, QString::fromStdString(LangTextWithNumber(48, lang_, dataset_->RecordCount())));
    model_->InvalidateCache();
  };
  dataset_->AfterInsert = [this](TDataSet&) {
    const int row = model_->EditRow();
    if (row >= 0 && model_->columnCount() > 0 && !grid_->isColumnHidden(0)) {
      grid_->setCurrentIndex(model_->index(row, 0));
      grid_->setFocus();
    }
  };
}

void TForm1::InsertRecord() {
  if (!dataset_->Active()) return;
  try {
    memo_->Commit();
    dataset_->CheckBrowseMode();
    if (dataset_->State() == TDataSetState::dsBrowse) dataset_->Insert();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    HandleException(e);
  }
}

void TForm1::PostRecord() {
  if (!dataset_->Active()) return;
  try {
    if (memo_->Commit() && dataset_->State() != TDataSetState::dsBrowse) dataset_->Post();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    HandleException(e);
  }
  model_->InvalidateCache();
}

void TForm1::CancelRecord() {
  if (!dataset_->Active()) return;
  try {
    dataset_->Cancel();
  } catch (const std::exception& e) {
    HandleException(e);
  }
  model_->InvalidateCache();
}

void TForm1::ShowMemo() {
  try {
    const TField* f =
        dataset_->Active() ? model_->FieldOfColumn(grid_->currentIndex().column()) : nullptr;
    if (f && f->DataType() == TFieldType::ftMemo) {
      memo_->Bind(f->FieldName());
      memo_->show();
    } else {
      memo_->Unbind();
      memo_->hide();
    }
  } catch (const std::exception& e) {
    // Errors while showing the memo panel are ignored.
    std::fprintf(stderr, "varnel: %s\n", e.what());
  }
}

void TForm1::RestoreColumn() {
  if (remembered_column_ <= 0) return;
  const int row = std::max(0, grid_->currentIndex().row());
  grid_->setCurrentIndex(model_->index(row, remembered_column_ - 1));
  grid_->setFocus();
}

void TForm1::FillStructure() {
  non_character_fields_.clear();
  for (const TDBFFieldDef& def : dataset_->DBFFieldDefs)
    if (def.field_type != 'C' && !def.IsNullFlagsField()) non_character_fields_.push_back(def.Name);
  FillStructureTable(structure_, *dataset_);
}

void TForm1::AfterCloseCleanUp() {
  EnableTableCommands(false);
  memo_->Unbind();
  memo_->hide();
}

void TForm1::PrepareBackupButton(const std::string& path) {
  const bool bak = LowerExtension(path) == ".bak";
  btn_backup_->setEnabled(!bak);
  btn_backup_->setChecked(!bak && backups_.Exists(path));
}

void TForm1::SetBackup(bool down) {
  if (!dataset_->Active()) {
    btn_backup_->setChecked(!down);  // nothing happens without a table, not even the click
    return;
  }
  const std::string path = dataset_->DBFFileName;
  const bool fox = dataset_->DbfVersion() == xFoxPro || dataset_->DbfVersion() == xVisualFoxPro;
  if (!down) {
    try {
      backups_.Remove(path, fox);
    } catch (const std::exception& e) {
      ShowError(Text(139), UserMessage(e, lang_));
    }
    btn_backup_->setChecked(backups_.Exists(path));
    return;
  }
  // The copy is taken of the closed files; the cursor comes back to its record.
  const int recno = dataset_->RecNo();
  const int column = std::max(0, grid_->currentIndex().column());
  try {
    memo_->Commit();
    dataset_->Close();
    backups_.Make(path, fox);
  } catch (const std::exception& e) {
    ShowError(Text(139), UserMessage(e, lang_));
  }
  btn_backup_->setChecked(backups_.Exists(path));
  if (!ReopenTable()) return;
  const int row = model_->RowOfRecNo(static_cast<uint32_t>(std::max(0, recno)));
  if (row >= 0) grid_->setCurrentIndex(model_->index(row, column));
}

void TForm1::AboutCommand() {
  about_->Prepare(lang_);
  RunAboutBox(*about_);
}

void TForm1::PrintCommand() {
  if (!dataset_->Active()) return;
  const QString title = QFileInfo(QString::fromStdString(table_path_)).fileName();
  // Pages are drawn when shown or printed, so the preview of a large table opens at once.
  TFormPrinthex preview(this);
  preview.SetRangeAllowed(true);
  preview.SetDocumentTitle(title);
  preview.Prepare(std::make_unique<TGridPageSource>(*grid_, title), lang_);
  RunPrintPreview(preview);
}
