// TForm1: the hex window over the current field ("Открыть в hex").
#include <QTableView>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "varnel/hex_form.h"
#include "varnel/main_window.h"
#include "varnel/memo_panel.h"

TFormHex& TForm1::HexForm() {
  if (!hex_) hex_ = new TFormHex(this);
  return *hex_;
}

void TForm1::HexCommand() {
  TField* field = CurrentColumnField();
  if (!field || dataset_->IsEmpty()) return;
  const QModelIndex cur = grid_->currentIndex();
  const uint32_t recno = cur.isValid() ? model_->RecNoOfRow(cur.row()) : 0;
  // The memo panel lets go of the data while the hex window may write the field.
  memo_->Commit();
  memo_->Unbind();
  try {
    if (recno && static_cast<uint32_t>(dataset_->RecNo()) != recno)
      dataset_->SetRecNo(static_cast<int>(recno));
    HexForm().Prepare(*dataset_, field->FieldName(), dataset_->OEM(), lang_);
  } catch (const std::exception& e) {
    HandleException(e);
    ShowMemo();
    return;
  }
  if (RunHexForm)
    RunHexForm(*hex_);
  else
    hex_->exec();
  // A saved value may move the record (index order, filter).
  if (recno) model_->FollowRecord(recno);
  model_->InvalidateCache();
  ShowMemo();
}
