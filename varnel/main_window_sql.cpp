// The SQL button: the open table is closed (the SQL window opens every table of the folder
// exclusively, this one too), the window is shown modally, and the table is reopened after.
#include <QDir>
#include <QFileInfo>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "varnel/form_sql.h"
#include "varnel/main_window.h"
#include "varnel/nav_panel.h"

void TForm1::SqlCommand() {
  if (!sql_form_) sql_form_ = new TFormSQL(this);
  const bool was_open = dataset_->Active();
  const std::string path = table_path_;
  const bool oem = dataset_->OEM();
  const int codepage = model_->TextCodePage();
  if (was_open) CloseCommand();
  if (was_open && dataset_->Active()) return;  // the close failed and was shown
  QString folder = nav_->Root();
  if (folder.isEmpty() && !path.empty())
    folder = QFileInfo(QString::fromStdString(path)).absolutePath();
  QStringList names = QDir(folder).entryList({"*.dbf"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  sql_form_->SetLanguage(lang_);
  sql_form_->RegisterTables(folder, names, oem, codepage);
  if (RunSqlWindow)
    RunSqlWindow(*sql_form_);
  else
    sql_form_->exec();
  sql_form_->ReleaseTables();
  if (was_open) OpenTable(path);
}
