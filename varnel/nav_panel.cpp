// The navigation panel over QFileSystemModel, with a proxy that sorts and hides ".zip".
#include "varnel/nav_panel.h"

#include <QEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QToolButton>

namespace {

// Shows the files of one folder in a collapsible side list and asks for a table to be opened on a
// double click. The file system model applies the name mask, this proxy sorts and hides archives,
// and the list views the proxy. Row numbers and the root index are therefore proxy ones and have
// to be mapped from the file model. The root folder is kept in root_, so it can be set again after
// a refresh or a filter change.
class TNavFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  bool show_zip = false;

  void Changed() { invalidateFilter(); }

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override {
    if (show_zip) return true;
    const QModelIndex i = sourceModel()->index(source_row, 0, source_parent);
    const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
    // Folders stay so that the root can be reached; the list shows files only.
    if (files->isDir(i)) return true;
    return !files->fileName(i).endsWith(".zip", Qt::CaseInsensitive);
  }
};

}  // namespace

TNavPanel::TNavPanel(QWidget* parent)
    : QWidget(parent),
      splitter_(new QToolButton(this)),
      list_(new QListView(this)),
      files_(new QFileSystemModel(this)),
      proxy_(new TNavFilter(this)) {
  splitter_->setCursor(Qt::PointingHandCursor);
  splitter_->setFixedWidth(kSplitterWidth);
  splitter_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  splitter_->setAutoRaise(true);
  connect(splitter_, &QToolButton::clicked, this, &TNavPanel::Toggle);

  files_->setFilter(QDir::Files | QDir::NoDotAndDotDot);
  // Files that do not match the mask are hidden; by default they would be shown disabled.
  files_->setNameFilterDisables(false);
  files_->setNameFilters({mask_});
  files_->setReadOnly(true);
  proxy_->setSourceModel(files_);
  proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
  proxy_->sort(0, Qt::AscendingOrder);
  proxy_->setDynamicSortFilter(true);
  list_->setModel(proxy_);
  list_->setViewMode(QListView::ListMode);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setContextMenuPolicy(Qt::NoContextMenu);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->installEventFilter(this);
  connect(list_, &QListView::doubleClicked, this,
          [this](const QModelIndex& index) { ActivateRow(index.row()); });

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  row->addWidget(splitter_);
  row->addWidget(list_, 1);
  SetExpanded(false);
}

void TNavPanel::SetRoot(const QString& folder) {
  root_ = folder;
  // setRootPath returns an index of the file model, which the list can use only after mapping to
  // the proxy.
  list_->setRootIndex(proxy_->mapFromSource(files_->setRootPath(folder)));
}

void TNavPanel::SetMask(const QString& mask) {
  mask_ = mask;
  files_->setNameFilters({mask});
}

// Archives are listed only while the open table's path itself ends in .zip. The filter and root
// are touched just when that state changes.
void TNavPanel::SetCurrentTablePath(const std::string& path) {
  auto* filter = static_cast<TNavFilter*>(proxy_);
  const QString p = QString::fromStdString(path);
  const bool zip = p.endsWith(".zip", Qt::CaseInsensitive);
  if (filter->show_zip == zip) return;
  filter->show_zip = zip;
  filter->Changed();
  SetRoot(root_);
}

// Collapsing leaves the splitter button visible, so the panel can be opened again. The folder is
// read anew when the panel opens.
void TNavPanel::SetExpanded(bool on) {
  expanded_ = on;
  list_->setVisible(on);
  setFixedWidth(on ? kExpandedWidth : kSplitterWidth + 1);
  splitter_->setText(on ? QString::fromUtf8("\u25B8") : QString::fromUtf8("\u25C2"));
  if (on) Refresh();
}

void TNavPanel::Refresh() {
  if (root_.isEmpty()) return;
  // Re-reading the folder picks up files made since it was listed.
  files_->setRootPath(QString());
  SetRoot(root_);
}

QStringList TNavPanel::Names() const {
  QStringList names;
  const QModelIndex root = list_->rootIndex();
  for (int r = 0; r < proxy_->rowCount(root); ++r)
    names << proxy_->index(r, 0, root).data().toString();
  return names;
}

// The row counts within the filtered, sorted list, as in Names. A row outside it gives an invalid
// index.
void TNavPanel::ActivateRow(int row) {
  const QModelIndex index = proxy_->index(row, 0, list_->rootIndex());
  if (!index.isValid()) return;  // nothing happens without a selected item
  emit OpenRequested(root_ + "/" + index.data().toString());
}

bool TNavPanel::eventFilter(QObject* watched, QEvent* event) {
  // Press and release are both swallowed, so keys neither move the selection nor start a search;
  // the mouse still works.
  if (watched == list_ &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
    return true;  // the list is read-only to the keyboard
  return QWidget::eventFilter(watched, event);
}
