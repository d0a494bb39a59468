// TGridTools: the sort button, title sorting and the sort dialog, the visible-columns
// dialog and width auto-fit.
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "varnel/columns_dialog.h"
#include "varnel/grid_header.h"
#include "varnel/grid_tools.h"
#include "varnel/long_work.h"
#include "varnel/sort_dialog.h"
#include "varnel/width_fit.h"

void TGridTools::SortButtonToggled(bool down) {
  if (down) {
    // Record numbers no longer follow the rows: only the current row shows its number.
    if (ds_.Active()) model_.SetOnlyRecNoRow(std::max(0, grid_.currentIndex().row()));
    grid_.viewport()->update();
    return;
  }
  try {
    ds_.Indexes.Clear();
  } catch (const std::exception& e) {
    host_.handle_exception(e);
  }
  header_->ClearMarkers();
  model_.SetOnlyRecNoRow(-1);
  if (!ds_.Active()) return;
  try {
    ds_.Refresh();
    ReloadRows(Text(42));
  } catch (const std::exception& e) {
    host_.handle_exception(e);
  }
}

void TGridTools::TitleClick(int column) {
  if (!buttons_.sort || !buttons_.sort->isChecked() || !ds_.Active()) return;
  const TField* field = model_.FieldOfColumn(column);
  if (!field) return;
  // none or down: ascending and up; up: descending and down. Other markers stay.
  const TGridHeader::TMarker before = header_->Marker(column);
  const bool desc = before == TGridHeader::smUp;
  header_->SetMarker(column, desc ? TGridHeader::smDown : TGridHeader::smUp);
  // A build that fails or is cancelled leaves the previous order, and so its marker.
  if (!SortBy(field->FieldName(), desc)) header_->SetMarker(column, before);
}

bool TGridTools::SortBy(const std::string& expression, bool desc) {
  if (!ds_.Active()) return false;
  bool built = true;
  {
    TFrozenView frozen(*grid_.viewport());
    TLongWork work(window_, Text(42), Text(160));
    work_ = &work;
    model_.SetSuspended(true);
    ds_.OnScanProgress = [&work](uint32_t done, uint32_t total) { work.Step(done, total); };
    try {
      work.Step(0, 1);
      sort_index_.Build(ds_, host_.table_path(), expression, desc);
    } catch (const EAbort&) {
      built = false;  // cancelled: the previous order (if any) stays in force
    } catch (const std::exception& e) {
      // The failure goes to the error policy; the table shows what the dataset then
      // presents.
      built = false;
      host_.handle_exception(e);
    }
    ds_.OnScanProgress = nullptr;
    model_.SetSuspended(false);
    work_ = nullptr;
  }
  try {
    ReloadRows(Text(42));
  } catch (const std::exception& e) {
    host_.handle_exception(e);
  }
  return built;
}

void TGridTools::OpenSortDialog() {
  if (!ds_.Active() || !buttons_.sort) return;
  buttons_.sort->setChecked(true);
  sort_dialog_->Prepare(host_.language());
  RunDialog(*sort_dialog_);
}

void TGridTools::OpenColumnsDialog() {
  if (!ds_.Active()) return;
  columns_dialog_->Prepare(host_.language(), grid_);
  RunDialog(*columns_dialog_);
}

void TGridTools::AutoFitWidths() {
  if (!ds_.Active()) return;
  std::vector<TFitTitle> titles;
  for (int c = 0; c < model_.columnCount(); ++c)
    titles.push_back({model_.headerData(c, Qt::Horizontal).toString(),
                      header_->Marker(c) != TGridHeader::smNone});
  std::vector<int> widths;
  {
    TLongWork work(window_, Text(43), Text(160));
    try {
      widths = FitWidths(ds_, model_, grid_.fontMetrics(), titles,
                         [&work](uint64_t done, uint64_t total) { work.Step(done, total); });
    } catch (const EAbort&) {
      return;  // cancelled: the widths stay as they were
    } catch (const std::exception& e) {
      host_.handle_exception(e);
      return;
    }
  }
  // The widths count a text and 4 pixels; this grid's cells keep a text margin on each
  // side and a grid line, which the 4 pixels do not cover.
  const int margin = grid_.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid_) + 1;
  const int extra = std::max(0, 2 * margin + 1 + (grid_.showGrid() ? 1 : 0) - 4) + 2;
  for (size_t c = 0; c < widths.size(); ++c)
    grid_.setColumnWidth(static_cast<int>(c), widths[c] + extra);
  const std::vector<bool> checks = columns_dialog_->Checks();
  for (size_t c = 0; c < checks.size() && c < widths.size(); ++c)
    grid_.setColumnHidden(static_cast<int>(c), !checks[c]);
}
