// TFormColumns: the check list, its popup (check all, uncheck all) and "Apply".
#include "varnel/columns_dialog.h"

#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "varnel/lang_text.h"

// The button and the popup actions get no text here; Prepare sets them, so it has to run before
// the dialog is shown.
TFormColumns::TFormColumns(QWidget* parent) : QDialog(parent) {
  list_ = new QListWidget(this);
  list_->setObjectName("CheckListBox1");
  list_->setFixedSize(220, 260);
  apply_ = new QPushButton(this);
  auto* box = new QVBoxLayout(this);
  box->addWidget(list_);
  box->addWidget(apply_, 0, Qt::AlignHCenter);
  box->setSizeConstraint(QLayout::SetFixedSize);
  popup_ = new QMenu(this);
  select_all_ = popup_->addAction(QString());
  unselect_all_ = popup_->addAction(QString());
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The signal's position is relative to the list's viewport, so the viewport and not the list
  // maps it to the screen.
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popup_->popup(list_->viewport()->mapToGlobal(pos)); });
  connect(select_all_, &QAction::triggered, this, [this] { CheckAll(true); });
  connect(unselect_all_, &QAction::triggered, this, [this] { CheckAll(false); });
  connect(apply_, &QPushButton::clicked, this, [this] {
    if (grid_) Apply(*grid_);
  });
}

void TFormColumns::Prepare(int lang_id, const QTableView& grid) {
  // The constness is dropped because the "Apply" button later changes column visibility through
  // this pointer. It is not owned, so the grid has to outlive its use here.
  grid_ = const_cast<QTableView*>(&grid);
  setWindowTitle(QString::fromStdString(LangText(44, lang_id)));
  apply_->setText(QString::fromStdString(LangText(83, lang_id)));
  select_all_->setText(QString::fromStdString(LangText(85, lang_id)));
  unselect_all_->setText(QString::fromStdString(LangText(86, lang_id)));
  list_->clear();
  const QAbstractItemModel* m = grid.model();
  const int columns = m ? m->columnCount() : 0;
  for (int c = 0; c < columns; ++c) {
    // Passing list_ to the constructor appends the item, so item number and column number stay
    // equal; Checks and Apply rely on that.
    auto* item = new QListWidgetItem(m->headerData(c, Qt::Horizontal).toString(), list_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(grid.isColumnHidden(c) ? Qt::Unchecked : Qt::Checked);
  }
  if (parentWidget())
    move(parentWidget()->geometry().center() -
         QPoint(sizeHint().width() / 2, sizeHint().height() / 2));
}

// With checks of true, false, true only column 1 is hidden. An empty list changes no column, but
// the dialog still closes as accepted.
void TFormColumns::Apply(QTableView& grid) {
  const std::vector<bool> checks = Checks();
  for (size_t c = 0; c < checks.size(); ++c) grid.setColumnHidden(static_cast<int>(c), !checks[c]);
  accept();
}

void TFormColumns::CheckAll(bool on) {
  for (int i = 0; i < list_->count(); ++i)
    list_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

std::vector<bool> TFormColumns::Checks() const {
  std::vector<bool> out;
  for (int i = 0; i < list_->count(); ++i)
    out.push_back(list_->item(i)->checkState() == Qt::Checked);
  return out;
}

// After this Checks returns an empty vector until Prepare fills the list again.
void TFormColumns::Clear() {
  list_->clear();
}
