// TForm1: the structure editor ("Создать" and "Изменить структуру").
#include <QToolButton>

#include "engine/ntx_table.h"
#include "varnel/form_structure.h"
#include "varnel/main_window.h"
#include "varnel/structure_rebuild.h"
#include "varnel/user_message.h"

TFormStructure& TForm1::StructureForm() {
  if (!structure_form_) {
    structure_form_ = new TFormStructure(lang_, this);
    // The window's message boxes (the tests answer them).
    structure_form_->ShowError = [this](const QString& caption, const QString& text) {
      ShowError(caption, text);
    };
    structure_form_->ShowInfo = [this](const QString& caption, const QString& text) {
      ShowInfo(caption, text);
    };
  }
  return *structure_form_;
}

void TForm1::CreateTableCommand() {
  TFormStructure& form = StructureForm();
  form.ApplyLanguage(lang_);
  form.SetUpCreate();
  // The window reports its own failures; the new table is not opened.
  if (RunStructureForm)
    RunStructureForm(form);
  else
    form.exec();
}

void TForm1::ChangeStructureCommand() {
  if (!dataset_->Active()) return;
  std::vector<TStructureRow> rows;
  for (structure_.First(); !structure_.Eof(); structure_.Next()) {
    TStructureRow row;
    row.n = static_cast<int>(structure_.FieldByName("N")->AsInteger());
    row.name = structure_.FieldByName("NAME")->AsString();
    row.type = structure_.FieldByName("TYPE")->AsString();
    const TField* size = structure_.FieldByName("SIZE");
    const TField* precision = structure_.FieldByName("PRECISION");
    if (!size->IsNull()) row.size = std::to_string(size->AsInteger());
    if (!precision->IsNull() && precision->AsInteger())
      row.precision = std::to_string(precision->AsInteger());
    const TField* null = structure_.FieldByName("NULL");
    row.null = !null->IsNull() && null->AsBoolean();
    row.data = row.n;
    rows.push_back(row);
  }
  TFormStructure& form = StructureForm();
  form.ApplyLanguage(lang_);
  form.SetUpChange(table_path_, dataset_->DbfVersion(), rows);
  form.Rebuild = [this](xBaseVersion dialect, const std::vector<TStructureRow>& edited) {
    const std::string path = table_path_;
    const xBaseVersion old_dialect = dataset_->DbfVersion();
    const bool keep_backups = btn_backup_->isEnabled() && btn_backup_->isChecked();
    CloseCommand();
    if (dataset_->Active()) return false;  // the close failed and was shown
    bool done = true;
    try {
      // With the backup toggle down the table before the change becomes the backup.
      TRebuildOptions options;
      TBackups::TNames names;
      if (keep_backups) {
        names = backups_.NamesFor(path, ExistingMemoOf(path, old_dialect));
        options.backup_table = names.table;
        options.backup_memo = names.memo;
        options.mark_backup = [&path](const std::string& copy) { TBackups::Mark(copy, path); };
      }
      RebuildTableStructure(path, dialect, edited, options);
      backups_.Adopt(names);
    } catch (const std::exception& e) {
      // The old files are untouched; the user learns why nothing changed.
      ShowError(Text(139), UserMessage(e, lang_));
      done = false;
    }
    OpenTable(path);
    return done;
  };
  if (RunStructureForm)
    RunStructureForm(form);
  else
    form.exec();
}
