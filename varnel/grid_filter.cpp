// TGridTools: the filter button and box, their keys, and the conditions Alt+F writes.
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "gui/text_codec.h"
#include "varnel/filter_text.h"
#include "varnel/grid_header.h"
#include "varnel/grid_tools.h"

// The button's state is the request: checked filters by the box's text, unchecked shows all rows.
// Callers set the button first. Whatever the outcome, the layout, the header markers and the
// current column are put back at the end.
void TGridTools::ApplyFilter() {
  QToolButton* button = buttons_.filter;
  if (!button || !buttons_.filter_box) return;
  if (!ds_.Active()) {
    button->setChecked(false);
    return;
  }
  const QModelIndex cur = grid_.currentIndex();
  const int column = cur.isValid() ? cur.column() : 0;
  // Taken before ReloadRows, since they are put back after the rows have been rebuilt.
  const TLayout layout = SaveLayout();
  const std::vector<TGridHeader::TMarker> markers = header_->Markers();
  // What a cancelled run puts back: the rows stay as they were (the model keeps its
  // mapping when the work stops), so the dataset and the button follow them.
  const std::string previous_text = ds_.Filter;
  const bool previous_on = ds_.Filtered();
  const int previous_count = filtered_count_;
  const auto restore = [&] {
    ds_.SetFilterText(previous_text);
    ds_.SetFiltered(previous_on);
    button->setChecked(previous_on);
    filtered_count_ = previous_count;
    host_.set_filtered_count(previous_count);
  };
  // The count stays 0 unless a filter runs to its end or restore() brings back the earlier one.
  filtered_count_ = 0;
  host_.set_filtered_count(0);
  try {
    if (button->isChecked()) {
      const QString text = buttons_.filter_box->currentText();
      // The record number is kept, not the row: filtering gives the same record another row. 0
      // stands for no current cell.
      const uint32_t mark = cur.isValid() ? model_.RecNoOfRow(cur.row()) : 0;
      try {
        // Values in the filter compare with the table's bytes: its ANSI code page.
        ds_.SetFilterText(FilterWithNullGuards(QStringToBytes(text, model_.TextCodePage()),
                                               host_.non_character_fields()));
        ds_.SetFiltered(true);
        ReloadRows(Text(41));
        // Valid only after ReloadRows, when the model holds just the rows that passed.
        filtered_count_ = model_.rowCount();
        // Reached only when the filter worked, so a text that failed or was cancelled does not
        // enter the list, and a repeated one is not added twice.
        if (!filter_history_.contains(text)) {
          filter_history_ << text;
          buttons_.filter_box->addItem(text);
          buttons_.filter_box->setCurrentText(text);
        }
        host_.set_filtered_count(filtered_count_);
      } catch (const EAbort&) {
        // A cancelled run is no error: no message, and the earlier filter stays in force.
        restore();
      } catch (const std::exception&) {
        // Unlike a cancelled run, a failed filter does not bring back the earlier one: filtering
        // goes off and all rows are loaded again.
        filtered_count_ = 0;
        ShowMessage(QMessageBox::Critical, Text(139), Text(143));
        ds_.SetFiltered(false);
        button->setChecked(false);
        ReloadRows(Text(41));
      }
      SelectRecord(mark, column);
    } else {
      try {
        ds_.SetFiltered(false);
        ReloadRows(Text(41));
      } catch (const EAbort&) {
        restore();
      }
    }
  } catch (const std::exception& e) {
    // Also takes what the inner handlers throw, for instance when the reload after a failed filter
    // fails itself.
    host_.handle_exception(e);
  }
  RestoreLayout(layout);
  header_->SetMarkers(markers);
  if (model_.rowCount() > 0) {
    const QModelIndex now = grid_.currentIndex();
    grid_.setCurrentIndex(model_.index(now.isValid() ? now.row() : 0, column));
  }
  grid_.setFocus();
}

void TGridTools::SwitchFilterOff() {
  if (!buttons_.filter) return;
  // The button must be changed first, because ApplyFilter reads it to choose between filtering and
  // showing all.
  buttons_.filter->setChecked(false);
  ApplyFilter();
}

void TGridTools::FilterBoxEnter() {
  if (!ds_.Active() || !buttons_.filter || !buttons_.filter_box) return;
  try {
    ds_.SetFiltered(false);
  } catch (const std::exception& e) {
    host_.handle_exception(e);
  }
  // An empty box means no filter, so the button goes up and ApplyFilter loads all rows.
  const bool empty = buttons_.filter_box->currentText().isEmpty();
  buttons_.filter->setChecked(!empty);
  ApplyFilter();
  // ApplyFilter leaves the focus in the grid; with a text in the box it returns there for further
  // typing.
  if (!empty) buttons_.filter_box->setFocus();
}

// Only writes into the box; the filter is not run. With "A=1" in the box, kAnd gives "A=1 and "
// plus the new condition, while kSet drops the old text.
void TGridTools::WriteCondition(TConditionJoin join) {
  QComboBox* box = buttons_.filter_box;
  const QModelIndex cur = grid_.currentIndex();
  if (!box || !ds_.Active() || !cur.isValid()) return;
  const TField* field = model_.FieldOfColumn(cur.column());
  if (!field) return;
  const auto* def = static_cast<const TDBFFieldDef*>(field->Tag);
  // A column without a field definition is treated as character.
  const char type = def ? def->field_type : 'C';
  const std::string condition = FieldCondition(field->FieldName(), type);
  std::string text = box->currentText().toStdString();
  if (join == kSet)
    text = condition;
  else
    text += (join == kAnd ? " and " : " or ") + condition;
  box->setCurrentText(QString::fromStdString(text));
  box->setFocus();
  box->lineEdit()->deselect();
  // The caret is worked out from the whole joined text, so it lands in the condition just added.
  box->lineEdit()->setCursorPosition(ConditionCaret(text, type));
}
