// TForm1: the record and table operations. Marking and unmarking (all, duplicates of the
// visible columns, restore, invert) and the Win/Dos text conversion walk the presented
// records through WalkPresented; duplicate record, pack, clean, append from another table
// and detaching the index flag (header byte 28) work on the table as a whole.
#include <QFileDialog>
#include <QFileInfo>
#include <QTableView>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "platform/codepage.h"
#include "varnel/column_text.h"
#include "varnel/filter_text.h"
#include "varnel/lang_text.h"
#include "varnel/main_window.h"
#include "varnel/memo_panel.h"
#include "varnel/text_set.h"
#include "varnel/user_message.h"

// Changes the open table and keeps the deleted and filtered counters in step with it. Marking and
// text conversion hand WalkPresented a callback that reports whether the record was changed. The
// table-wide operations first commit the memo editor, so that pending text is posted while its
// record is still current, and then refresh the grid, the counters or both. Engine exceptions are
// caught inside these methods, so a caller sees a count or nothing.
int TForm1::MarkRecords(TMarkAction action) {
  if (!dataset_->Active()) return 0;
  // Delete duplicates: the texts of the visible columns, joined without a separator.
  std::vector<TField*> keys;
  for (int c = 0; c < model_->columnCount(); ++c)
    if (!grid_->isColumnHidden(c)) keys.push_back(model_->FieldOfColumn(c));
  TTextSet seen;
  std::string key;
  try {
    return WalkPresented(Text(25), true, [&](bool marked) {
      bool mark = false, recall = false;
      switch (action) {
        case maMarkAll:
          mark = !marked;
          break;
        case maRecallAll:
          recall = marked;
          break;
        case maInvert:
          mark = !marked;
          recall = marked;
          break;
        case maMarkDuplicates: {
          // A record already marked is neither compared nor remembered. With equal records 1
          // (marked), 2 and 3, the key is first stored at 2 and then 3 is marked, so one unmarked
          // copy remains.
          if (marked) return false;
          key.clear();
          for (TField* f : keys) {
            // Blob and null fields add nothing to the key, so a null and a blank text count as
            // equal.
            if (!f || f->IsBlob() || f->IsNull()) continue;
            std::string text = f->AsString();  // the text as shown: trailing blanks go
            // For a text of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the
            // whole text is erased.
            text.erase(text.find_last_not_of(' ') + 1);
            key += text;
          }
          mark = !seen.Insert(key);
          break;
        }
      }
      if (mark) {
        dataset_->DeleteRecord();
        ++deleted_count_;
      } else if (recall) {
        dataset_->RecallRecord();
        --deleted_count_;
      }
      return mark || recall;
    });
  } catch (const std::exception& e) {
    HandleException(e);
    return 0;
  }
}

// Converts the character fields of the presented records in place, posting record by record. The
// field's Tag leads to its DBF definition, and fields without one are left out.
int TForm1::TranslateText(bool to_dos) {
  if (!dataset_->Active()) return 0;
  std::vector<TField*> texts;
  for (int i = 0; i < dataset_->FieldCount(); ++i) {
    TField* f = dataset_->Fields(i);
    const auto* def = static_cast<const TDBFFieldDef*>(f->Tag);
    if (def && def->field_type == 'C') texts.push_back(f);
  }
  try {
    return WalkPresented(Text(7), true, [&](bool) {
      dataset_->Edit();
      bool any = false;
      for (TField* f : texts) {
        if (f->IsNull()) continue;
        std::string bytes = f->Value().Bytes();
        if (bytes.find_first_not_of(' ') == std::string::npos) continue;
        if (to_dos)
          AnsiToOem(dataset_->CodePages, bytes);
        else
          OemToAnsi(dataset_->CodePages, bytes);
        f->SetValue(TValue::FromString(bytes));
        any = true;
      }
      // With nothing but null or blank texts the record leaves edit state unposted and is reported
      // as unchanged.
      if (!any) {
        dataset_->Cancel();
        return false;
      }
      dataset_->Post();
      return true;
    });
  } catch (const std::exception& e) {
    HandleException(e);
    return 0;
  }
}

// Copies the current record through a list of values. They are read before Append, because Append
// makes the new record the current one. The refresh at the end runs after a failure too.
void TForm1::DuplicateRecordCommand() {
  if (!dataset_->Active() || dataset_->RecNo() < 1) return;
  try {
    memo_->Commit();
    dataset_->CheckBrowseMode();
    std::vector<TValue> values;
    for (int i = 0; i < dataset_->FieldCount(); ++i) values.push_back(dataset_->Fields(i)->Value());
    // The editor is detached so that it does not follow the half-filled new record; ShowMemo below
    // brings the panel back.
    memo_->Unbind();
    // A DBF table takes new records at its end: the copy is appended.
    dataset_->Append();
    try {
      for (int i = 0; i < dataset_->FieldCount(); ++i) {
        TField* f = dataset_->Fields(i);
        if (!f->ReadOnly) f->SetValue(values[static_cast<size_t>(i)]);
      }
      dataset_->Post();
    } catch (...) {
      dataset_->Cancel();
      throw;
    }
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    ShowError(Text(139), UserMessage(e, lang_));
  }
  ShowMemo();
  model_->InvalidateCache();
  grid_tools_->ReloadRows(Text(177));
  FillCounterPanels();
}

// Shared frame of pack and clean. The callback resets the counters after its engine call, so a
// throw there leaves them as they were, and the grid is still reloaded.
void TForm1::RewriteTableCommand(int label_key, const std::function<void()>& rewrite) {
  if (!dataset_->Active()) return;
  try {
    memo_->Commit();
    dataset_->CheckBrowseMode();
    rewrite();
  } catch (const std::exception& e) {
    ShowError(Text(139), UserMessage(e, lang_));
  }
  grid_tools_->ReloadRows(Text(label_key));
  FillCounterPanels();
}

void TForm1::PackCommand() {
  RewriteTableCommand(8, [this] {
    dataset_->Pack(true);
    dataset_->First();
    deleted_count_ = 0;
  });
}

void TForm1::CleanCommand() {
  RewriteTableCommand(9, [this] {
    dataset_->Truncate();
    deleted_count_ = 0;
    filtered_count_ = 0;
  });
}

void TForm1::AppendFromCommand() {
  if (!dataset_->Active()) return;
  QFileDialog dialog(
      this, Text(10), QFileInfo(QString::fromStdString(table_path_)).absolutePath(),
      QString::fromStdString(LangText(148, lang_).substr(0, LangText(148, lang_).find('|'))));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix("dbf");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  QString condition;
  // Cancelling the question does not cancel the append: the condition becomes empty and the
  // records are taken unfiltered.
  if (!AskText(Text(111), Text(112), condition)) condition.clear();
  AppendFrom(dialog.selectedFiles().first().toStdString(), condition.toStdString());
}

// Returns the number of records posted, which after a failure is the number reached before it.
int TForm1::AppendFrom(const std::string& path, const std::string& condition) {
  if (!dataset_->Active()) return 0;
  std::error_code ec;
  // Compares the files themselves, so another spelling of the same path is caught. If the
  // comparison fails it yields false, and a bad path is then reported by Open below.
  if (std::filesystem::equivalent(path, dataset_->DBFFileName, ec)) {
    // Appending a table to itself would never reach the end of it.
    ShowError(Text(139), AppendToItselfText(lang_));
    return 0;
  }
  int appended = 0;
  int source_recno = 0;
  try {
    memo_->Commit();
    dataset_->CheckBrowseMode();
    TNtxTable source;
    source.DBFFileName = path;
    // Other programs may read the source during the copy but not write to it.
    source.AccessMode = TAccessMode(TAccessMode::OpenRead | TAccessMode::ShareDenyWrite);
    source.SetOEM(dataset_->OEM());
    source.Open();
    if (!condition.empty()) {
      std::vector<std::string> non_character;
      for (const TDBFFieldDef& def : source.DBFFieldDefs)
        if (def.field_type != 'C' && !def.IsNullFlagsField()) non_character.push_back(def.Name);
      try {
        source.SetFilterText(FilterWithNullGuards(condition, non_character));
        source.SetFiltered(true);
      } catch (const std::exception&) {
        return 0;  // a condition the table cannot evaluate appends nothing
      }
    }
    // Fields of the same name (letter case ignored) are copied.
    std::vector<std::pair<TField*, TField*>> pairs;
    for (int i = 0; i < source.FieldCount(); ++i) {
      TField* from = source.Fields(i);
      for (int j = 0; j < dataset_->FieldCount(); ++j) {
        TField* to = dataset_->Fields(j);
        if (!to->ReadOnly && UpperAscii(from->FieldName()) == UpperAscii(to->FieldName()))
          pairs.emplace_back(from, to);
      }
    }
    dataset_->DisableControls();
    try {
      for (source.First(); !source.Eof(); source.Next()) {
        if (source.GetDeleted()) continue;
        // Remembered for the error message; it is still 0 when the failure comes before the first
        // record is copied.
        source_recno = source.RecNo();
        dataset_->Append();
        try {
          for (const auto& [from, to] : pairs)
            if (!from->IsNull()) to->SetValue(from->Value());
          dataset_->Post();
        } catch (...) {
          // Drops the partly filled record; those posted before it stay.
          dataset_->Cancel();
          throw;
        }
        ++appended;
      }
    } catch (...) {
      // The controls are enabled again on the failing path as well, otherwise the grid would stay
      // frozen.
      dataset_->EnableControls();
      throw;
    }
    dataset_->EnableControls();
  } catch (const std::exception& e) {
    ShowError(Text(139), AppendFailedText(source_recno, UserMessage(e, lang_), lang_));
  }
  // The main table's filter is switched off afterwards; the new records are shown.
  grid_tools_->SwitchFilterOff();
  try {
    dataset_->Last();
  } catch (const std::exception& e) {
    HandleException(e);
  }
  filtered_count_ = 0;
  FillCounterPanels();
  return appended;
}

// Edits the header byte directly in the file, so the table is closed first. Path, dialect and
// record number are taken while it is still open.
void TForm1::DetachIndexCommand() {
  if (!dataset_->Active()) return;
  const std::string path = dataset_->DBFFileName;
  const bool vfp = dataset_->DbfVersion() == xVisualFoxPro;
  const int recno = dataset_->RecNo();
  try {
    memo_->Commit();
    dataset_->Close();
  } catch (const std::exception& e) {
    HandleException(e);
    return;
  }
  {
    // The inner block closes the stream before ReopenTable opens the same file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    char flags = 0;
    if (file && file.seekg(28) && file.read(&flags, 1)) {
      // 1 becomes 0 and, for Visual FoxPro, 3 becomes 2; other values stay, so 3 in another
      // dialect is not written.
      const char cleared = flags == 1 ? 0 : (flags == 3 && vfp) ? 2 : flags;
      if (cleared != flags) {
        file.seekp(28);
        // The flush brings a delayed write error to light here, while it can still be shown.
        if (!file.write(&cleared, 1) || !file.flush()) ShowError(Text(139), Text(129));
      }
    }
  }
  if (ReopenTable() && recno > 0) dataset_->SetRecNo(recno);
}
