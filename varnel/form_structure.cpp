// The structure editor: the field grid, its cell checks, saving and the exports.
#include "varnel/form_structure.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/text_codec.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "varnel/lang_text.h"
#include "varnel/structure_export.h"
#include "varnel/user_message.h"

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Editors of the grid: the TYPE column picks from the list in force; every editor passes
// its key presses through the window's filter (7-bit characters only).
class TStructureDelegate : public QStyledItemDelegate {
 public:
  // The form serves twice: as QObject parent it deletes the delegate, and as form_ it supplies the
  // type list and the key filter.
  TStructureDelegate(TFormStructure* form) : QStyledItemDelegate(form), form_(form) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = nullptr;
    // The list is read anew for each editor, so a file type chosen in between shows up the next
    // time a TYPE cell is opened. The box is editable, so text outside the list can be stored too;
    // CheckStructureType judges it then.
    if (index.column() == TFormStructure::colType) {
      auto* box = new QComboBox(parent);
      box->setEditable(true);
      for (const std::string& e : form_->TypeEntries()) box->addItem(Q(e));
      editor = box;
    } else {
      editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    // The base class may return no editor, hence the test.
    if (editor) editor->installEventFilter(form_);
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      const QString v = index.data().toString();
      // The first entry that begins with the cell's text is picked, so a bare type letter finds
      // its full entry. Every string starts with the empty one, so an empty cell would pick the
      // first entry; it is sent to the edit text instead.
      const int at = v.isEmpty() ? -1 : box->findText(v, Qt::MatchStartsWith);
      if (at >= 0)
        box->setCurrentIndex(at);
      else
        box->setEditText(v);
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
      // The whole text of the box is stored, not an index. Storing it fires cellChanged, and
      // CellChanged then puts the value returned by the check in its place.
      model->setData(index, box->currentText());
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  TFormStructure* form_;
};

}  // namespace

TFormStructure::TFormStructure(int lang_id, QWidget* parent) : QDialog(parent), lang_(lang_id) {
  ShowWarning = [this](const QString& caption, const QString& text) {
    QMessageBox::warning(this, caption, text);
  };
  ShowError = [this](const QString& caption, const QString& text) {
    QMessageBox::critical(this, caption, text);
  };
  ShowInfo = [this](const QString& caption, const QString& text) {
    QMessageBox::information(this, caption, text);
  };
  // The field is read when the dialog opens, not here, so the hook can be set before ed_filename_
  // exists.
  ChooseFileName = [this] {
    return QFileDialog::getSaveFileName(this, QString(), ed_filename_->text(),
                                        QStringLiteral("Файлы DBase (*.dbf)"));
  };

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  lb_filename_ = new QLabel(this);
  ed_filename_ = new QLineEdit(this);
  ed_filename_->setMaxLength(255);
  ed_filename_->installEventFilter(this);  // F1: the save-file dialog
  auto* browse = new QToolButton(this);
  browse->setText("...");
  lb_file_type_ = new QLabel(this);
  cb_file_type_ = new QComboBox(this);
  for (const std::string& t : StructureFileTypes()) cb_file_type_->addItem(Q(t));
  btn_save_ = new QToolButton(this);
  btn_save_->setIcon(QIcon::fromTheme("document-save"));
  btn_save_->setText("Save");
  top->addWidget(lb_filename_);
  top->addWidget(ed_filename_, 1);
  top->addWidget(browse);
  top->addWidget(lb_file_type_);
  top->addWidget(cb_file_type_);
  layout->addLayout(top);

  auto* nav = new QHBoxLayout;
  struct TNavButton {
    const char* icon;
    const char* text;
    std::function<void()> action;
  };
  // The moves keep the current column and stop at the ends: from row 0 "previous" stays on max(0,
  // -1) = 0, and with 3 rows "next" from row 2 stays on min(2, 3) = 2. On an empty grid "next"
  // gives min(-1, 0) = -1, which is no cell.
  const TNavButton buttons[] = {
      {"go-first", "|<", [this] { grid_->setCurrentCell(0, grid_->currentColumn()); }},
      {"go-previous", "<",
       [this] {
         grid_->setCurrentCell(std::max(0, grid_->currentRow() - 1), grid_->currentColumn());
       }},
      {"go-next", ">",
       [this] {
         grid_->setCurrentCell(std::min(grid_->rowCount() - 1, grid_->currentRow() + 1),
                               grid_->currentColumn());
       }},
      {"go-last", ">|",
       [this] { grid_->setCurrentCell(grid_->rowCount() - 1, grid_->currentColumn()); }},
      {"list-add", "+", [this] { InsertRow(); }},
      {"list-remove", "-", [this] { DeleteRow(); }},
  };
  for (const auto& [icon, text, action] : buttons) {
    auto* b = new QToolButton(this);
    b->setIcon(QIcon::fromTheme(icon));
    b->setText(text);  // shown when the theme has no such icon
    // connect keeps its own copy of the action, so the buttons array may end with the constructor.
    connect(b, &QToolButton::clicked, this, action);
    nav->addWidget(b);
  }
  nav->addStretch(1);
  nav->addWidget(btn_save_);
  layout->addLayout(nav);

  grid_ = new QTableWidget(0, kColumnCount, this);
  grid_->setItemDelegate(new TStructureDelegate(this));
  grid_->verticalHeader()->hide();
  // One width per TColumn value, in that order; a new column needs an entry here and a title in
  // ApplyLanguage.
  const int widths[] = {24, 159, 100, 52, 52, 35};
  for (int c = 0; c < kColumnCount; ++c) grid_->setColumnWidth(c, widths[c]);
  // The grid is filtered as well as its editors, because the key press that opens an editor
  // reaches the grid first.
  grid_->installEventFilter(this);
  layout->addWidget(grid_);
  grid_popup_ = new QMenu(this);
  // The order must match popup_keys in ApplyLanguage, which gives the actions their texts by
  // position.
  for (TExportFormat format : {TExportFormat::Csv, TExportFormat::Rtf, TExportFormat::Html,
                               TExportFormat::Xml, TExportFormat::Cds, TExportFormat::Sql}) {
    QAction* item = grid_popup_->addAction(QString());
    connect(item, &QAction::triggered, this, [this, format] { Export(format); });
    export_actions_.push_back(item);
  }
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { grid_popup_->exec(grid_->viewport()->mapToGlobal(pos)); });
  setFixedSize(540, 420);

  connect(browse, &QToolButton::clicked, this, [this] {
    const QString path = ChooseFileName();
    if (!path.isEmpty()) ed_filename_->setText(path);
  });
  // Connected after the combo box was filled: adding the first entry makes it current, which would
  // otherwise call FileTypeChanged while grid_ is not yet created.
  connect(cb_file_type_, &QComboBox::currentIndexChanged, this, &TFormStructure::FileTypeChanged);
  connect(grid_, &QTableWidget::cellChanged, this, &TFormStructure::CellChanged);
  connect(btn_save_, &QToolButton::clicked, this, &TFormStructure::Save);
  // Both calls need every widget and popup action in place. The texts come first, then the empty
  // create mode, which also clears the file type the combo box picked by itself.
  ApplyLanguage(lang_id);
  SetUpCreate();
}

QString TFormStructure::Text(int key) const {
  return Q(LangText(key, lang_));
}

// Can be called at any time: rows and mode stay as they are, and the title follows the current
// mode.
void TFormStructure::ApplyLanguage(int lang_id) {
  lang_ = lang_id;
  setWindowTitle(Text(change_mode_ ? 115 : 144));
  lb_filename_->setText(Text(116));
  lb_file_type_->setText(Text(117));
  // The titles stand in TColumn order. Export reads them back from the header, so exported files
  // carry the language in force.
  grid_->setHorizontalHeaderLabels(
      {Text(118), Text(119), Text(54), Text(120), Text(121), QStringLiteral("Null")});
  const int popup_keys[] = {60, 61, 62, 173, 174, 175};
  for (size_t i = 0; i < export_actions_.size(); ++i)
    export_actions_[i]->setText(Text(popup_keys[i]));
}

void TFormStructure::SetUpCreate() {
  change_mode_ = false;
  setWindowTitle(Text(144));
  grid_->setRowCount(0);
  ed_filename_->clear();
  ed_filename_->setEnabled(true);
  cb_file_type_->setCurrentIndex(-1);
  btn_save_->setEnabled(true);
  // Called directly because the combo box signals only a change of index; if it was already at -1,
  // nothing would refresh the type list and the NULL column.
  FileTypeChanged();
  type_entries_ = StructureTypeEntries(-1);  // all sixteen until a type is chosen
}

void TFormStructure::FileTypeChanged() {
  type_entries_ = StructureTypeEntries(cb_file_type_->currentIndex());
  // The comparison is with the entry's text, so it must stay the same as in StructureFileTypes().
  // Hiding the column keeps its check marks, and Rows() still returns them.
  grid_->setColumnHidden(colNull, cb_file_type_->currentText() != "xVisualFoxPro");
}

// Every check and Rows() read cells through here: outer spaces are gone, the text is UTF-8, and a
// cell without an item counts as empty.
std::string TFormStructure::Cell(int row, int column) const {
  const QTableWidgetItem* item = grid_->item(row, column);
  return item ? item->text().trimmed().toStdString() : std::string();
}

// setItem and setText both emit cellChanged at once. With checking_ set, CellChanged returns
// immediately; without it, storing a check's result would start the next check. The earlier value
// is put back rather than false, so a call made inside a guarded stretch does not end the guard.
void TFormStructure::SetCell(int row, int column, const std::string& value) {
  const bool was = checking_;
  checking_ = true;
  QTableWidgetItem* item = grid_->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    grid_->setItem(row, column, item);
  }
  item->setText(Q(value));
  checking_ = was;
}

void TFormStructure::Warn(int key) {
  // Key 0 means that the check had nothing to report.
  if (key) ShowWarning(Text(139), Text(key));
}

// Runs after a cell is stored by an editor. The check gets the trimmed text, and for SIZE and
// PRECISION the cells they depend on too; its value replaces what was typed. For example " 10 " in
// SIZE reaches CheckStructureSize as "10". N and NULL are not checked.
void TFormStructure::CellChanged(int row, int column) {
  if (checking_) return;
  TCellCheck check;
  switch (column) {
    case colName:
      check = CheckStructureName(Cell(row, colName));
      break;
    case colType:
      check = CheckStructureType(Cell(row, colType));
      // Size and precision belong to a type, so they are emptied when the type draws a message.
      if (check.message) {
        SetCell(row, colSize, "");
        SetCell(row, colPrecision, "");
      }
      break;
    case colSize:
      check = CheckStructureSize(Cell(row, colType), Cell(row, colSize));
      break;
    case colPrecision:
      check =
          CheckStructurePrecision(Cell(row, colType), Cell(row, colSize), Cell(row, colPrecision));
      break;
    default:
      return;
  }
  // The value is stored before the message appears, so the grid already shows the result while the
  // box is open.
  SetCell(row, column, check.value);
  Warn(check.message);
}

void TFormStructure::SetUpChange(const std::string& path, xBaseVersion dialect,
                                 const std::vector<TStructureRow>& rows) {
  // Set before the rows are added, because AddRow looks at it to decide whether N can be edited.
  change_mode_ = true;
  setWindowTitle(Text(115));
  grid_->setRowCount(0);
  ed_filename_->setText(Q(path));
  ed_filename_->setEnabled(false);
  // The list counts from 0 and the dialects from 1, so dialect value 1 selects entry 0. Save goes
  // the other way through DialectOfFileTypeIndex.
  cb_file_type_->setCurrentIndex(static_cast<int>(dialect) - 1);
  // Not for a working copy or a memo file opened as a table.
  const QString ext = QFileInfo(Q(path)).suffix();
  btn_save_->setEnabled(ext != "tmp" && ext != "dbt" && ext != "fpt");
  FileTypeChanged();
  for (const TStructureRow& row : rows) AddRow(row);
  if (!rows.empty()) grid_->setCurrentCell(0, colName);
}

void TFormStructure::AddRow(const TStructureRow& row) {
  const int r = grid_->rowCount();
  // Each setItem below emits cellChanged; unguarded, the checks would run on a row that is only
  // half filled.
  checking_ = true;
  grid_->insertRow(r);
  auto* number = new QTableWidgetItem(QString::number(row.n));
  // The field's number travels with the N cell, out of sight, so it survives edits of N and of the
  // name. Rows() hands it back as data, which ties a row to its field in the open table; inserted
  // rows have 0.
  number->setData(Qt::UserRole, row.data);
  // N can be edited only in change mode.
  if (!change_mode_) number->setFlags(number->flags() & ~Qt::ItemIsEditable);
  grid_->setItem(r, colN, number);
  grid_->setItem(r, colName, new QTableWidgetItem(Q(row.name)));
  grid_->setItem(r, colType, new QTableWidgetItem(Q(row.type)));
  grid_->setItem(r, colSize, new QTableWidgetItem(Q(row.size)));
  grid_->setItem(r, colPrecision, new QTableWidgetItem(Q(row.precision)));
  auto* null = new QTableWidgetItem;
  // A check box without editable text. Toggling it emits cellChanged too, which CellChanged passes
  // over.
  null->setFlags((null->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
  null->setCheckState(row.null ? Qt::Checked : Qt::Unchecked);
  grid_->setItem(r, colNull, null);
  checking_ = false;
}

// Numbers follow the largest N, not the row count: rows 1, 2 and 5 give 6 and the name "F6", an
// empty grid gives 1 and "F1". An N that is not a number counts as 0.
void TFormStructure::InsertRow() {
  int n = 0;
  for (int r = 0; r < grid_->rowCount(); ++r) n = std::max(n, std::atoi(Cell(r, colN).c_str()));
  ++n;
  AddRow({n, "F" + std::to_string(n), "C", "10", "", false, 0});
  // In change mode the cursor goes to N, which can be edited there; otherwise to the name.
  grid_->setCurrentCell(grid_->rowCount() - 1, change_mode_ ? colN : colName);
  grid_->setFocus();
}

void TFormStructure::DeleteRow() {
  // The current row is -1 when no cell is current.
  if (grid_->currentRow() >= 0) grid_->removeRow(grid_->currentRow());
}

// The cells are taken as they stand, with no further check. An N that is not a number becomes 0,
// and a missing item gives empty text, data 0 or null false.
std::vector<TStructureRow> TFormStructure::Rows() const {
  std::vector<TStructureRow> rows;
  for (int r = 0; r < grid_->rowCount(); ++r) {
    TStructureRow row;
    const std::string n = Cell(r, colN);
    row.n = std::atoi(n.c_str());
    row.data = grid_->item(r, colN) ? grid_->item(r, colN)->data(Qt::UserRole).toInt() : 0;
    row.name = Cell(r, colName);
    row.type = Cell(r, colType);
    row.size = Cell(r, colSize);
    row.precision = Cell(r, colPrecision);
    const QTableWidgetItem* null = grid_->item(r, colNull);
    row.null = null && null->checkState() == Qt::Checked;
    rows.push_back(row);
  }
  return rows;
}

void TFormStructure::Save() {
  // Moving the current cell stores the value being edited (and checks it).
  const QModelIndex current = grid_->currentIndex();
  // This must come before Rows() is read, or the text in an open editor would be left out.
  grid_->setCurrentIndex(QModelIndex());
  grid_->setCurrentIndex(current);
  if (grid_->rowCount() == 0) return;
  if (ed_filename_->text().isEmpty() || cb_file_type_->currentIndex() < 0) {
    Warn(150);
    return;
  }
  if (change_mode_) {
    // The window closes only when Rebuild returns true; if the hook is unset or returns false, it
    // stays open with the rows as they are.
    if (Rebuild && Rebuild(DialectOfFileTypeIndex(cb_file_type_->currentIndex()), Rows())) accept();
    return;
  }
  try {
    QString path = ed_filename_->text();
    // "people" becomes "people.dbf"; a name that already has an extension is kept.
    if (QFileInfo(path).suffix().isEmpty()) path += ".dbf";
    CreateTableFromStructure(path.toStdString(),
                             DialectOfFileTypeIndex(cb_file_type_->currentIndex()), Rows());
  } catch (const std::exception& e) {
    // The table was not made: say why and keep the rows for a correction.
    ShowWarning(Text(139), UserMessage(e, lang_));
    return;
  }
  accept();
}

bool TFormStructure::Export(TExportFormat format) {
  // Moving the current cell stores the value being edited (and checks it).
  const QModelIndex current = grid_->currentIndex();
  grid_->setCurrentIndex(QModelIndex());
  grid_->setCurrentIndex(current);
  // Without a table name there is no place beside it to write to.
  if (ed_filename_->text().isEmpty()) {
    Warn(150);
    return false;
  }
  TStructureExport what;
  what.rows = Rows();
  // Names and types come from the grid as UTF-8 and are turned into bytes of the system's ANSI
  // code page, the one passed along in what.codepage.
  what.codepage = SystemCodePagePair().ansi;
  for (TStructureRow& row : what.rows) {
    row.name = QStringToBytes(Q(row.name), what.codepage);
    row.type = QStringToBytes(Q(row.type), what.codepage);
  }
  for (int c = 0; c < kColumnCount; ++c)
    what.titles.push_back(grid_->horizontalHeaderItem(c)->text().toStdString());
  // Follows the column on screen, so NULL is exported only for the file type that shows it.
  what.with_null = !grid_->isColumnHidden(colNull);
  try {
    ExportStructure(
        what, format,
        StructureExportTarget(QFile::encodeName(ed_filename_->text()).toStdString(), format));
  } catch (const std::exception& e) {
    ShowError(Text(139), UserMessage(e, lang_));
    return false;
  }
  ShowInfo(Text(139), Text(141));
  return true;
}

// Watches the file name field, the grid and every cell editor. Returning true swallows the key, so
// it reaches neither the widget nor the dialog.
bool TFormStructure::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == ed_filename_ && key->key() == Qt::Key_F1) {
      const QString path = ChooseFileName();
      if (!path.isEmpty()) ed_filename_->setText(path);
      return true;
    }
    // The file name may hold any letter; the grid and its editors may not. "A" (65) passes and "é"
    // (233) is dropped, while keys without text, such as the arrows, go through.
    if (watched != ed_filename_) {
      const QString text = key->text();
      if (!text.isEmpty() && text[0].unicode() >= 128) return true;  // 7-bit only
    }
  }
  return QDialog::eventFilter(watched, event);
}
