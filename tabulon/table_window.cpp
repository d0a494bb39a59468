#include "tabulon/table_window.h"

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

#include "tabulon/messages.h"
#include "tabulon/zh_db_grid.h"

namespace {

// The connection text of a folder, as every table window and the work connection use it.
std::string ConnectionText(const QString& folder) {
  QString path = QDir::cleanPath(folder);
  if (!path.endsWith(u'/')) path += u'/';
  return "Provider=VFPOLEDB.1;Data Source=" + path.toStdString() +
         ";Password=\"\";Collating Sequence=MACHINE";
}

}  // namespace

TfrmTableForm::TfrmTableForm(const QString& file, QWidget* parent)
    : QWidget(parent), file_(QFileInfo(file).absoluteFilePath()) {
  setAttribute(Qt::WA_DeleteOnClose);
  const QFileInfo info(file_);
  connection_.SetConnectionString(ConnectionText(info.absolutePath()));
  connection_.Open();
  table_ = std::make_unique<TFoxTable>();
  table_->DBFFileName = QFile::encodeName(file_).toStdString();
  table_->Open();
  grid_ = new TZhDBGrid(this);
  grid_->setModel(&model_);
  model_.SetDataSet(table_.get());
  connect(&model_, &TTableModel::EditFailed, this, [this](const QString& message) {
    if (!quiet_failures) ShowMessage(this, TMessageKind::mkError, message);
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid_);
  setFocusProxy(grid_);
  setWindowTitle(file_);
  if (model_.rowCount() > 0) grid_->setCurrentIndex(model_.index(0, 0));
}

TfrmTableForm::~TfrmTableForm() {
  CloseTable();
}

void TfrmTableForm::CloseTable() {
  model_.SetDataSet(nullptr);
  if (table_ && table_->Active()) table_->Close();
  connection_.Close();
}

void TfrmTableForm::SetGridFontSize(int points) {
  grid_->SetGridFontSize(points);
}

void TfrmTableForm::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  emit Activated(this);
}
