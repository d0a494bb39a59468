// TForm1: exporting the grid's rows ("Export rows" in the grid popup: csv, rtf, htm, xml,
// cds, sql) through the writers of export/, and moving single blob, picture and memo values
// to and from files (grid popup and the memo panel's buttons).
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <fstream>
#include <iterator>

#include "engine/ntx_table.h"
#include "export/export_output.h"
#include "export/export_writers.h"
#include "gui/table_model.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "varnel/long_work.h"
#include "varnel/main_window.h"
#include "varnel/memo_panel.h"
#include "varnel/user_message.h"

namespace {

// "Bitmaps (*.bmp)|*.bmp|All files (*.*)|*.*" as the file dialog's filters; "*.*" means
// every file, which Qt writes "*".
QStringList DialogFilters(const QString& filter) {
  // The filter text alternates label and pattern, so the loop takes parts two by two; a last part
  // without a partner is dropped.
  const QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString text = parts[i];
    // Qt reads the patterns from the parentheses in the label: "All files (*.*)" becomes "All
    // files (*)", and a label without parentheses gets its pattern added, so "Text|*.txt" gives
    // "Text (*.txt)".
    if (parts[i + 1] == "*.*") text.replace("(*.*)", "(*)");
    if (!text.contains('(')) text += " (" + parts[i + 1] + ")";
    out << text;
  }
  return out;
}

// Binary mode keeps line ends and zero bytes as they are in the file. An empty file gives an empty
// string; a file that cannot be opened throws.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception("Cannot open file " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Exception("Cannot read file " + path);
  return bytes;
}

// The size test comes first because compare throws when the position lies past the end. At offset
// 8 the value needs at least 10 bytes.
bool BitmapAt(const std::string& bytes, size_t at) {
  return bytes.size() >= at + 2 && bytes.compare(at, 2, "BM") == 0;
}

}  // namespace

// Call this once: connect adds a further connection each time, so a second call would run a
// command twice per click.
void TForm1::SetUpExportCommands() {
  // A chooser that is already set is kept, so the dialog can be replaced beforehand. A replacement
  // must also return an empty string for a cancelled choice, since the callers stop on that.
  if (!ChooseFile)
    ChooseFile = [this](bool save, const QString& filter, const QString& default_ext) {
      QFileDialog dialog(this);
      dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
      dialog.setNameFilters(DialogFilters(filter));
      dialog.setDefaultSuffix(default_ext);
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
      return dialog.selectedFiles().first();
    };
  // Pairs an action's language text key with the format it exports. Actions with other keys are
  // left as they are.
  const std::pair<int, TExportFormat> formats[] = {
      {60, TExportFormat::Csv},  {61, TExportFormat::Rtf},  {62, TExportFormat::Html},
      {173, TExportFormat::Xml}, {174, TExportFormat::Cds}, {175, TExportFormat::Sql}};
  for (const TLangAction& item : lang_actions_) {
    for (const auto& [key, format] : formats)
      if (item.key == key) {
        item.action->setEnabled(true);
        // The format is copied into the lambda because it must outlive the loop, and a structured
        // binding cannot be captured directly in C++17.
        connect(item.action, &QAction::triggered, this,
                [this, format = format] { ExportRowsCommand(format); });
      }
  }
  act_import_field_->setEnabled(true);
  act_export_field_->setEnabled(true);
  connect(act_import_field_, &QAction::triggered, this, &TForm1::ImportFieldCommand);
  connect(act_export_field_, &QAction::triggered, this, &TForm1::ExportFieldCommand);
  memo_->LoadButton()->setEnabled(true);
  memo_->SaveButton()->setEnabled(true);
  connect(memo_->LoadButton(), &QPushButton::clicked, this, &TForm1::ImportMemoCommand);
  connect(memo_->SaveButton(), &QPushButton::clicked, this, &TForm1::ExportMemoCommand);
}

// Collects the visible columns and a walk callback into the source, then lets ExportRows pull the
// rows through it. Returns true when the writer finished, false without an open table, on cancel
// or on an error.
bool TForm1::ExportRowsCommand(TExportFormat format) {
  if (!dataset_->Active()) return false;
  try {
    // Pending edits are settled before the walk moves the cursor; if that fails, the export ends
    // before a target is touched.
    memo_->Commit();
    dataset_->CheckBrowseMode();
  } catch (const std::exception& e) {
    ShowError(Text(139), UserMessage(e, lang_));
    return false;
  }
  TExportSource source;
  // The file name without folder and extension: "data/clients.dbf" gives "clients".
  source.table_name = std::filesystem::path(table_path_).stem().string();
  source.codepage = model_->TextCodePage();
  // The visible columns in the order the grid shows them, with the titles it shows.
  const QHeaderView& header = *grid_->horizontalHeader();
  for (int visual = 0; visual < header.count(); ++visual) {
    // A dragged column keeps its logical index. With column 2 moved to the front, visual 0 gives
    // 2, so it is exported first.
    const int column = header.logicalIndex(visual);
    TField* field = model_->FieldOfColumn(column);
    if (!field || grid_->isColumnHidden(column)) continue;
    TExportColumn c = ColumnOfField(*field);
    c.title = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
    source.columns.push_back(std::move(c));
  }
  const std::vector<uint32_t> recnos = PresentedRecords();
  const int bookmark = dataset_->RecNo();
  const QString label = Text(172);
  bool done = false;
  dataset_->DisableControls();
  {
    TFrozenView frozen(*grid_->viewport());
    TLongWork work(this, label, Text(160));
    // The rows in the order shown; marked records stay out of every export.
    source.walk = [&](const std::function<void()>& row) {
      // The walk holds references to recnos and work, and work ends with this block, so
      // source.walk must not be called after it.
      for (size_t i = 0; i < recnos.size(); ++i) {
        // True for i = 0, 1024, 2048 and so on, which keeps progress updates and the check for a
        // cancel cheap.
        if ((i & 0x3FF) == 0) work.Step(i, recnos.size());
        const int recno = static_cast<int>(recnos[i]);
        // Next is tried before a jump. For records 5, 6, 9 in record order, 5 is a jump, 6 is
        // reached by Next, and for 9 Next lands on 7, so it jumps.
        if (i == 0 || (dataset_->Next(), dataset_->Eof() || dataset_->RecNo() != recno))
          dataset_->SetRecNo(recno);
        // The number is compared again after the jump, so a record that could not be reached is
        // left out instead of another one being written in its place.
        if (dataset_->RecNo() != recno || dataset_->GetDeleted()) continue;
        row();
      }
    };
    TSqlScriptOptions sql;
    sql.codepage = SystemCodePagePair().ansi;  // the table script is ANSI text
    try {
      const std::string target = ReplaceExtension(table_path_, ExportExtension(format));
      // The result is not used, so this can stop the export only by throwing; it has to stand
      // before ExportRows.
      CheckExportTarget(target, table_path_);
      ExportRows(source, format, target, sql);
      done = true;
    } catch (const EAbort&) {
      // Cancelled: the earlier file (if any) stays as it was.
    } catch (const std::exception& e) {
      ShowError(Text(139), UserMessage(e, lang_));
    }
    try {
      // Going back has its own try: a failure here is shown but leaves done alone, since the
      // export itself has already ended.
      if (bookmark > 0) dataset_->SetRecNo(bookmark);
    } catch (const std::exception& e) {
      ShowError(Text(139), UserMessage(e, lang_));
    }
  }
  dataset_->EnableControls();
  if (done) ShowInfo(Text(139), Text(141));
  return done;
}

// Commit comes last, so an exception from Write leaves the output uncommitted.
void TForm1::WriteFieldFile(const std::string& path, const std::string& bytes) {
  TExportOutput out(path);
  out.Write(bytes);
  out.Commit();
}

void TForm1::ImportFieldCommand() {
  TField* field = CurrentColumnField();
  if (!dataset_->Active() || !field || !field->IsBlob()) return;
  try {
    memo_->Commit();
    // Posting the user's own edit first means that the Cancel after a failed import drops the
    // imported value and not that edit.
    if (dataset_->State() != TDataSetState::dsBrowse) dataset_->Post();
  } catch (const std::exception& e) {
    ShowError(Text(139), UserMessage(e, lang_));
    return;
  }
  const QString path = ChooseFile(false, Text(136) + "|" + Text(137) + "|" + Text(138), "bmp");
  if (path.isEmpty()) return;
  try {
    // The file is read before Edit, so an unreadable one leaves the record untouched.
    const std::string bytes = ReadWholeFile(path.toStdString());
    dataset_->Edit();
    field->SetValue(TValue::FromBlob(bytes));
    dataset_->Post();
  } catch (const std::exception& e) {
    // A second exception from Cancel must not replace the first or leave this handler.
    try {
      if (dataset_->State() != TDataSetState::dsBrowse) dataset_->Cancel();
    } catch (const std::exception&) {
      // The first failure is the one to show.
    }
    ShowError(Text(139), UserMessage(e, lang_));
    return;
  }
  ShowInfo(Text(139), Text(140));
}

void TForm1::ExportFieldCommand() {
  TField* field = CurrentColumnField();
  if (!dataset_->Active() || !field || !field->IsBlob()) return;
  std::string bytes;
  try {
    // The value is read before the dialog opens because its first bytes choose the filter and the
    // extension.
    bytes = field->Value().Bytes();
  } catch (const std::exception& e) {
    ShowError(Text(139), UserMessage(e, lang_));
    return;
  }
  // The contents decide what the dialog offers.
  QString filter = Text(138), ext;
  // "BM" marks a bitmap, at the start or behind 8 bytes; FF D8 marks a JPEG. The casts below
  // matter where char is signed, as 0xFF would then compare as -1. Other contents, including an
  // empty value, keep the general filter and no default extension.
  if (BitmapAt(bytes, 0) || BitmapAt(bytes, 8)) {
    filter = Text(136);
    ext = "bmp";
  } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
             static_cast<unsigned char>(bytes[1]) == 0xD8) {
    filter = Text(137);
    ext = "jpg";
  }
  const QString path = ChooseFile(true, filter, ext);
  if (path.isEmpty()) return;
  try {
    // A picture stored behind an 8-byte prefix is saved as the bitmap file it holds.
    WriteFieldFile(path.toStdString(),
                   !BitmapAt(bytes, 0) && BitmapAt(bytes, 8) ? bytes.substr(8) : bytes);
  } catch (const std::exception& e) {
    ShowError(Text(139), UserMessage(e, lang_));
    return;
  }
  ShowInfo(Text(139), Text(141));
}

void TForm1::ImportMemoCommand() {
  const std::string name = memo_->FieldName();
  if (!dataset_->Active() || name.empty()) return;
  const QString path = ChooseFile(false, Text(146) + "|" + Text(147) + "|" + Text(138), "txt");
  if (path.isEmpty()) return;
  try {
    const std::string bytes = ReadWholeFile(path.toStdString());
    // Unbinding comes before Edit, so a pending edit in the panel is settled first and cannot
    // overwrite the imported text.
    memo_->Unbind();
    try {
      dataset_->Edit();
      dataset_->FieldByName(name)->SetValue(TValue::FromString(bytes));
      dataset_->Post();
    } catch (...) {
      // The record leaves edit state before the panel is bound again; the rethrow then passes the
      // error to the outer handler, which shows it.
      if (dataset_->State() != TDataSetState::dsBrowse) dataset_->Cancel();
      memo_->Bind(name);
      throw;
    }
    memo_->Bind(name);
  } catch (const std::exception& e) {
    ShowError(Text(139), UserMessage(e, lang_));
  }
}

void TForm1::ExportMemoCommand() {
  const std::string name = memo_->FieldName();
  if (!dataset_->Active() || name.empty()) return;
  const QString path = ChooseFile(true, Text(146) + "|" + Text(147) + "|" + Text(138), "txt");
  if (path.isEmpty()) return;
  try {
    memo_->Unbind();  // writes a pending edit of the editor
    try {
      // An edit still open in the record is posted, so the file matches the stored value.
      if (dataset_->State() != TDataSetState::dsBrowse) dataset_->Post();
      const TValue v = dataset_->FieldByName(name)->Value();
      // A null memo is written as an empty file.
      WriteFieldFile(path.toStdString(), v.IsNull() ? std::string() : v.Bytes());
    } catch (...) {
      // The panel is bound again on failure as well as on success; otherwise it would stay
      // detached from the memo.
      memo_->Bind(name);
      throw;
    }
    memo_->Bind(name);
  } catch (const std::exception& e) {
    ShowError(Text(139), UserMessage(e, lang_));
  }
}
