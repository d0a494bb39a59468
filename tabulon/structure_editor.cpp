/*
 * Edits a table's field list in a dialog, either to create a new table or to change an existing
 * one. Prepare builds a work table with one record per field; the grid edits it through
 * TStructModel, and a user's post passes BeforeRowPost, which clamps the row and, for an existing
 * table, queues command texts in pending_. Those texts run on OK through ChangeTable, while
 * CreateNewTable builds its text from the rows. The internal_post_ flag lets the dialog's own
 * writes pass the post rules by. Prepare has to run before the rows can be edited, since it opens
 * the work table.
 */
#include "tabulon/structure_editor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include "gui/table_model.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "provider/fox_rewrite.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/structure_apply.h"
#include "tabulon/table_header.h"
#include "tabulon/table_window.h"
#include "tabulon/work_folder.h"
#include "tabulon/zh_db_grid.h"
#include "tabulon/zh_edit.h"

namespace {

// The work table's columns.
enum : int { kName, kType, kWidth, kDecimal, kNull, kNextValue, kStep, kOrigin };
// The enum above must follow the column order in WorkTableText, because fields are reached by
// these positions. The grid shows the columns below this count; next value, step and origin come
// after it and stay hidden.
constexpr int kVisibleColumns = 5;

const char* const kTitles[kVisibleColumns] = {
    QT_TRANSLATE_NOOP("TfrmStruct", "Name"),  QT_TRANSLATE_NOOP("TfrmStruct", "Type"),
    QT_TRANSLATE_NOOP("TfrmStruct", "Width"), QT_TRANSLATE_NOOP("TfrmStruct", "Decimal"),
    QT_TRANSLATE_NOOP("TfrmStruct", "Null"),
};

// The name is both the object name and the key in actions_. The shortcut may be empty but not
// null, since CreateControls dereferences it.
struct TActionDef {
  const char* name;
  const char* caption;
  const char* shortcut;
  const char* hint;  // nullptr: the caption
};

const TActionDef kActions[] = {
    {"acAppIns", QT_TRANSLATE_NOOP("TfrmStruct", "Append/Insert Field"), "Ins",
     QT_TRANSLATE_NOOP("TfrmStruct", "Append New Field")},
    {"acDelete", QT_TRANSLATE_NOOP("TfrmStruct", "Delete Field"), "Ctrl+Del",
     QT_TRANSLATE_NOOP("TfrmStruct", "Delete Field")},
    {"acDown", QT_TRANSLATE_NOOP("TfrmStruct", "Move Field Down (Shift+Down)"), "", nullptr},
    {"acUp", QT_TRANSLATE_NOOP("TfrmStruct", "Move Field Up (Shift+Up)"), "", nullptr},
    {"acExport", QT_TRANSLATE_NOOP("TfrmStruct", "Export Structure..."), "Ctrl+E",
     QT_TRANSLATE_NOOP("TfrmStruct", "Export Structure")},
    {"acPrintPreview", QT_TRANSLATE_NOOP("TfrmStruct", "Print Preview Structure..."), "Ctrl+P",
     QT_TRANSLATE_NOOP("TfrmStruct", "Preview and Print File Structure")},
};

// Looks a text up at run time under the context the QT_TRANSLATE_NOOP marks use, which also covers
// the texts FieldNameProblem returns.
QString Tr(const char* text) {
  return QCoreApplication::translate("TfrmStruct", text);
}

// Typing and pasting into a name keep what FilterFieldName keeps.
class TNameValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& pos) const override {
    const QString kept = FilterFieldName(input);
    if (kept != input) {
      // The cursor moves back by the characters dropped before it: for "ab-c" with the cursor at
      // 3, the part "ab-" filters to "ab", so the cursor goes to 2 in "abc". The second bound
      // keeps it inside the shortened text.
      pos = std::min(static_cast<int>(FilterFieldName(input.left(pos)).size()),
                     static_cast<int>(kept.size()));
      input = kept;
    }
    // Filtering has already repaired the input, so nothing is refused here; an empty name or a
    // leading digit is left for FieldNameProblem to judge.
    return Acceptable;
  }
};

// The type names of a field from its descriptor (the names the table window shows).
QString TypeNameOf(char letter, uint8_t flags) {
  switch (letter) {
    case 'B':
      return QStringLiteral("Double");
    case 'C':
      return QStringLiteral("Character");
    case 'D':
      return QStringLiteral("Date");
    case 'F':
      return QStringLiteral("Float");
    case 'G':
      return QStringLiteral("General");
    case 'I':
      // The flags byte separates the two kinds of Integer, which share one letter.
      return flags == 0x0C ? QStringLiteral("Integer autoinc") : QStringLiteral("Integer");
    case 'L':
      return QStringLiteral("Logical");
    case 'M':
      return QStringLiteral("Memo");
    case 'N':
      return QStringLiteral("Numeric");
    case 'P':
      return QStringLiteral("Picture");
    case 'Q':
      return QStringLiteral("Varbinary");
    case 'T':
      return QStringLiteral("DateTime");
    case 'V':
      return QStringLiteral("Varchar(binary)");
    case 'W':
      return QStringLiteral("Blob");
    case 'Y':
      return QStringLiteral("Currency");
    // This name, like Picture, Varbinary, Varchar(binary) and Blob, is not in StructTypeNames.
    // Such a field can be shown, but ClampStructRow refuses its row when the user posts it.
    default:
      return QStringLiteral("<Unknown>");
  }
}

}  // namespace

// The work table shown with the dialog's titles; a zero Decimal is not shown (the Null
// column's text is drawn as a check mark by the delegate, and printed and exported as it
// is), and names go through the name filter however they arrive (typed, pasted).
class TStructModel : public TTableModel {
 public:
  using TTableModel::TTableModel;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < kVisibleColumns)
      return Tr(kTitles[section]);
    return TTableModel::headerData(section, orientation, role);
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole && index.column() == kDecimal) {
      const QVariant v = TTableModel::data(index, role);
      return v.toString().trimmed() == QLatin1String("0") ? QVariant(QString()) : v;
    }
    return TTableModel::data(index, role);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags fl = TTableModel::flags(index);
    // No text editor opens on this column; the grid's click handler writes True or False through
    // setData instead.
    if (index.column() == kNull) fl &= ~Qt::ItemIsEditable;
    return fl;
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (index.column() == kName && role == Qt::EditRole)
      return TTableModel::setData(index, FilterFieldName(value.toString()), role);
    return TTableModel::setData(index, value, role);
  }
};

namespace {

// Makes the protected state() of the view readable, so that the dialog's event filter can tell an
// Enter meant for a cell editor from one meant for the row.
class TStructGrid : public TZhDBGrid {
 public:
  using TZhDBGrid::TZhDBGrid;
  bool CellEditing() const { return state() == EditingState; }
};

// Supplies the cell editors and the check mark. Types are picked from a list, so an edit cannot
// bring in a name outside StructTypeNames, and name editors get the filtering validator.
class TStructDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    if (index.column() == kType) {
      auto* list = new QComboBox(parent);
      list->addItems(StructTypeNames());
      list->setMaxVisibleItems(12);
      return list;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && index.column() == kName)
      line->setValidator(new TNameValidator(line));
    return editor;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString value = index.data(Qt::EditRole).toString().trimmed();
    if (auto* list = qobject_cast<QComboBox*>(editor)) {
      // A stored type that is not in the list gives index -1, which is raised to 0, so the list
      // opens on its first entry, Character.
      list->setCurrentIndex(std::max(0, static_cast<int>(StructTypeNames().indexOf(value))));
      return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(value);  // without trailing blanks
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    if (auto* list = qobject_cast<QComboBox*>(editor)) {
      model->setData(index, list->currentText(), Qt::EditRole);
      return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (index.column() != kNull) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // The style draws the cell without its text first, which keeps the background, selection and
    // focus look of the other columns; the mark is then drawn over it. Anything but "True", an
    // empty value included, stays blank.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.text.clear();
    const QWidget* view = cell.widget;
    (view ? view->style() : QApplication::style())
        ->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
    if (index.data(Qt::EditRole).toString().trimmed() != QLatin1String("True")) return;
    // The check mark: two strokes of a 2-pixel pen in the text colour.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(
        QPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), 2));
    const int x = option.rect.left() + option.rect.width() / 3, y = option.rect.top() + 6;
    const QPoint points[3] = {{x, y}, {x + 7, y + 7}, {x + 17, y - 3}};
    painter->drawPolyline(points, 3);
    painter->restore();
  }
};

}  // namespace

TfrmStruct::TfrmStruct(TfrmMain* main) : QDialog(main), main_(main) {
  setObjectName(QStringLiteral("frmStruct"));
  setModal(true);
  setMinimumWidth(392);
  // The controls must exist before RetranslateUi gives them their texts. That call ends in
  // RowChanged, which copes with there being no work table yet.
  CreateControls();
  RetranslateUi();
}

TfrmStruct::~TfrmStruct() {
  // The work table is closed before its file is deleted. The path is empty when Prepare never ran,
  // and then there is no file to remove.
  CloseWorkTable();
  if (!work_path_.isEmpty()) DeleteFileIfExists(QFile::encodeName(work_path_).toStdString());
}

QString TfrmStruct::WorkTablePath() const {
  return work_path_;
}

// Builds the controls and wires them once; the data arrives later through OpenWorkTable. The
// connections stay in place while work tables come and go, so their handlers check work_ or the
// row count before using the data.
void TfrmStruct::CreateControls() {
  lbFileName_ = new QLabel(this);
  edFileName_ = new TZhEdit(this);
  edFileName_->setObjectName(QStringLiteral("edFileName"));
  btnBrowse_ = new QToolButton(this);
  btnBrowse_->setText(QStringLiteral("..."));
  lbFileType_ = new QLabel(this);
  cbFileType_ = new QComboBox(this);
  cbFileType_->addItems({QStringLiteral("Visual FoxPro"), QStringLiteral("dBase III plus")});
  cbFileType_->setObjectName(QStringLiteral("cbFileType"));

  model_ = new TStructModel(this);
  grid_ = new TStructGrid(this);
  grid_->setObjectName(QStringLiteral("grdStruct"));
  grid_->setModel(model_);
  grid_->setItemDelegate(new TStructDelegate(grid_));
  grid_->SetAllowColumnMoved(false);
  grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  // A single click is left out because it toggles the Null column. Enter is not an edit trigger
  // either; eventFilter opens the editor for it.
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
  grid_->installEventFilter(this);
  grid_->viewport()->installEventFilter(this);
  model_->DescribeError = [](const std::exception& e) { return QString::fromUtf8(e.what()); };
  connect(model_, &TTableModel::EditFailed, this, [this](const QString& text) { ShowError(text); });
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now, const QModelIndex& before) {
            // Leaving a new row that was never filled drops it; a filled one is posted.
            if (work_ && work_->State() == TDataSetState::dsInsert && before.isValid() &&
                now.row() != before.row() && before.row() == model_->EditRow()) {
              if (FieldText("NAME").isEmpty())
                CancelRow();
              else
                PostRow();
            }
            RowChanged();
          });
  // A reset (a new row joining the table) keeps the grid on the row it was on.
  auto keep_row = [this] {
    if (!grid_->currentIndex().isValid() && model_->rowCount() > 0) {
      GoToRow(last_row_);
      RowChanged();
    }
  };
  connect(model_, &QAbstractItemModel::modelReset, this, keep_row);
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] { RowChanged(); });
  connect(model_, &QAbstractItemModel::rowsInserted, this, keep_row);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, keep_row);
  connect(model_, &QAbstractItemModel::rowsMoved, this, keep_row);
  connect(grid_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (index.column() != kNull || !work_) return;
    // A click toggles at once: edit and post.
    const bool on = index.data(Qt::EditRole).toString().trimmed() == QLatin1String("True");
    model_->setData(index, on ? QStringLiteral("False") : QStringLiteral("True"), Qt::EditRole);
  });

  gbStructure_ = new QGroupBox(this);
  auto* tools = new QToolBar(gbStructure_);
  for (const TActionDef& def : kActions) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(def.name));
    if (*def.shortcut) {
      action->setShortcut(QKeySequence(QLatin1String(def.shortcut)));
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    // Adding the action to the dialog itself makes its shortcut work wherever the focus is inside
    // the dialog. With the toolbar and menu alone, the shortcut context would cover only those.
    addAction(action);
    // Filled before the icon loop and the toolbar below, which fetch the actions by name and use
    // the pointers unchecked.
    actions_.insert(QLatin1String(def.name), action);
  }
  tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
  const std::pair<const char*, QStyle::StandardPixmap> icons[] = {
      {"acAppIns", QStyle::SP_FileDialogNewFolder},
      {"acDelete", QStyle::SP_TrashIcon},
      {"acUp", QStyle::SP_ArrowUp},
      {"acDown", QStyle::SP_ArrowDown},
      {"acExport", QStyle::SP_DialogSaveButton},
      {"acPrintPreview", QStyle::SP_FileDialogContentsView}};
  for (const auto& [name, pixmap] : icons) Action(name)->setIcon(style()->standardIcon(pixmap));
  tools->addAction(Action("acAppIns"));
  tools->addAction(Action("acDelete"));
  tools->addSeparator();
  tools->addAction(Action("acUp"));
  tools->addAction(Action("acDown"));
  tools->addSeparator();
  tools->addAction(Action("acExport"));
  tools->addAction(Action("acPrintPreview"));
  for (QAction* a : actions_) a->setIconText(a->text());
  auto* menu = new QMenu(this);
  for (const char* name : {"acAppIns", "acDelete", "acUp", "acDown", "acExport", "acPrintPreview"})
    menu->addAction(Action(name));
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& at) { menu->popup(grid_->viewport()->mapToGlobal(at)); });
  connect(Action("acAppIns"), &QAction::triggered, this, [this] { AppendInsertField(); });
  connect(Action("acDelete"), &QAction::triggered, this, [this] { DeleteField(); });
  connect(Action("acUp"), &QAction::triggered, this, [this] { MoveField(-1); });
  connect(Action("acDown"), &QAction::triggered, this, [this] { MoveField(1); });
  connect(Action("acExport"), &QAction::triggered, this, [this] { ExportStructure(); });
  connect(Action("acPrintPreview"), &QAction::triggered, this, [this] { PreviewStructure(); });
  auto* box = new QVBoxLayout(gbStructure_);
  box->addWidget(tools);
  box->addWidget(grid_, 1);

  lbAutoInc_ = new QLabel(this);
  lbNextValue_ = new QLabel(this);
  lbStep_ = new QLabel(this);
  edNextValue_ = new TZhEdit(this);
  edNextValue_->setObjectName(QStringLiteral("edNextValue"));
  edStep_ = new TZhEdit(this);
  edStep_->setObjectName(QStringLiteral("edStep"));
  // The patterns limit the characters and the length, not the value. A step of 300 can be typed
  // and is brought down to 255 by ClampStructRow when the row is posted.
  edNextValue_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("-?[0-9]{0,10}")), edNextValue_));
  edStep_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edStep_));
  edNextValue_->installEventFilter(this);
  edStep_->installEventFilter(this);

  btnOk_ = new QPushButton(this);
  btnOk_->setDefault(true);
  btnCancel_ = new QPushButton(this);
  connect(btnOk_, &QPushButton::clicked, this, [this] { BtnOkClick(); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(btnBrowse_, &QToolButton::clicked, this, [this] {
    const QString folder = QFileInfo(edFileName_->text().trimmed()).absolutePath();
    const QString chosen =
        QFileDialog::getSaveFileName(this, QString(), folder, QStringLiteral("DBF files (*.dbf)"));
    if (chosen.isEmpty()) return;
    // A chosen "orders" becomes "orders.dbf", while "ORDERS.DBF" is kept as it is.
    edFileName_->setText(chosen.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive)
                             ? chosen
                             : chosen + QStringLiteral(".dbf"));
  });

  auto* top = new QGridLayout;
  top->addWidget(lbFileName_, 0, 0);
  top->addWidget(edFileName_, 0, 1);
  top->addWidget(btnBrowse_, 0, 2);
  top->addWidget(lbFileType_, 1, 0);
  top->addWidget(cbFileType_, 1, 1, 1, 2);
  auto* autoinc = new QHBoxLayout;
  autoinc->addWidget(lbAutoInc_);
  autoinc->addWidget(lbNextValue_);
  autoinc->addWidget(edNextValue_);
  autoinc->addWidget(lbStep_);
  autoinc->addWidget(edStep_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(gbStructure_, 1);
  layout->addLayout(autoinc);
  layout->addLayout(buttons);
}

void TfrmStruct::RetranslateUi() {
  setWindowTitle(tr("File Structure"));
  lbFileName_->setText(tr("File Name:"));
  lbFileType_->setText(tr("File Type:"));
  lbAutoInc_->setText(tr("Autoincrement:"));
  lbNextValue_->setText(tr("Next Value"));
  lbStep_->setText(tr("Step"));
  btnOk_->setText(tr("&OK"));
  btnOk_->setToolTip(tr("Save Changes"));
  btnCancel_->setText(tr("&Cancel"));
  btnCancel_->setToolTip(tr("Discard Changes"));
  for (const TActionDef& def : kActions) {
    QAction* a = Action(def.name);
    a->setText(Tr(def.caption));
    a->setToolTip(Tr(def.hint ? def.hint : def.caption));
  }
  // Refreshes the group title, which holds translated text as well as the row numbers.
  RowChanged();
}

void TfrmStruct::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

QAction* TfrmStruct::Action(const char* name) const {
  return actions_.value(QLatin1String(name));
}

int TfrmStruct::FileType() const {
  return cbFileType_->currentIndex();
}

int TfrmStruct::RowCount() const {
  return model_->rowCount();
}

// Opens the work file and attaches the rules to it. The file must already exist, and the handlers
// have to be set again each time because CloseWorkTable destroys the table object they belong to.
// DeleteField relies on this when it reopens the table after packing.
void TfrmStruct::OpenWorkTable() {
  work_ = std::make_unique<TFoxTable>();
  work_->DBFFileName = QFile::encodeName(WorkTablePath()).toStdString();
  work_->TrimCType = true;
  work_->Open();
  work_->BeforePost = [this](TDataSet&) { BeforeRowPost(); };
  // The grid stays on a posted row once the model has placed it (a new row joins the
  // table's rows).
  work_->AfterPost = [this](TDataSet&) {
    if (internal_post_) return;
    // The record number is taken now, because the table may stand on another record by the time
    // the queued call runs.
    const uint32_t recno = static_cast<uint32_t>(work_->RecNo());
    // Each user post takes a new number. If posts 5 and 6 both queue a call, the first finds
    // post_serial_ at 6 and does nothing, so the grid moves once, to the last posted row.
    const int serial = ++post_serial_;
    QMetaObject::invokeMethod(
        this,
        [this, recno, serial] {
          // Only the last post places the grid, and not while a new row is typed.
          if (serial != post_serial_ || Editing()) return;
          const int row = model_->RowOfRecNo(recno);
          if (row >= 0 && row != CurrentRow()) GoToRow(row);
          RowChanged();
        },
        Qt::QueuedConnection);
  };
  work_->OnNewRecord = [this](TDataSet&) {
    // A new row: Character of width 10 that may hold null values.
    const bool was = internal_post_;
    // The earlier value is restored rather than false, because LoadFields and AppendInsertField
    // append while the flag is set. Clearing it here would send their following Post through the
    // rules and queue commands for it.
    internal_post_ = true;
    work_->Fields(kType)->SetAsString("Character");
    work_->Fields(kWidth)->SetAsString("10");
    work_->Fields(kDecimal)->SetAsString("0");
    work_->Fields(kNull)->SetAsString("True");
    work_->Fields(kNextValue)->SetAsString("0");
    work_->Fields(kStep)->SetAsString("0");
    internal_post_ = was;
  };
  model_->SetDataSet(work_.get());
  // The hidden columns stay in the model, where RowChanged and Rows read the next value and step.
  for (int c = kVisibleColumns; c < model_->columnCount(); ++c) grid_->setColumnHidden(c, true);
  grid_->setColumnWidth(kName, 100);
  grid_->setColumnWidth(kType, 130);
  grid_->setColumnWidth(kWidth, 55);
  grid_->setColumnWidth(kDecimal, 60);
  grid_->setColumnWidth(kNull, 50);
}

// The model lets go of the table before the table is destroyed. A row still being edited is
// cancelled, not posted, so closing queues no command. It may be called with no table open, as the
// first Prepare does.
void TfrmStruct::CloseWorkTable() {
  model_->SetDataSet(nullptr);
  if (work_ && work_->Active()) {
    if (Editing()) work_->Cancel();
    work_->Close();
  }
  work_.reset();
  connection_.Close();
}

// Resets the dialog for one use and fills the work table. The old table is closed and its file
// deleted before work_path_ changes, since afterwards the old path is lost. The new file must be
// created before OpenWorkTable, and that must come before LoadFields, which appends to work_.
void TfrmStruct::Prepare(TMode mode, TfrmTableForm* table) {
  CloseWorkTable();
  mode_ = mode;
  table_window_ = table;
  // Stays empty for a new table, whose path comes from the file name edit on OK.
  file_ = mode == TMode::Change && table ? table->FileName() : QString();
  pending_.clear();
  fields_.clear();
  table_fields_.clear();
  changed_ = reordered_ = invalid_name_ = confirmed_ = false;
  if (!work_path_.isEmpty()) DeleteFileIfExists(QFile::encodeName(work_path_).toStdString());
  work_path_ =
      main_->WorkFolder().Path() + QStringLiteral("Struct_") +
      (mode == TMode::NewTable || !table ? QStringLiteral("NewFile") : table->objectName()) +
      QStringLiteral(".dbf");
  connection_.SetConnectionString(main_->WorkConnectionText().toStdString());
  connection_.Open();
  main_->ExecWorkSQL(WorkTableText(WorkTablePath()));
  const bool new_table = mode == TMode::NewTable;
  edFileName_->setEnabled(new_table);
  btnBrowse_->setEnabled(new_table);
  if (new_table) {
    edFileName_->setText(table ? QFileInfo(table->FileName()).absolutePath() + u'/' : QString());
    OpenWorkTable();
  } else {
    const QString type = TableTypeText(file_);
    if (type.contains(QLatin1String("Visual FoxPro"))) cbFileType_->setCurrentIndex(0);
    if (type.contains(QLatin1String("dBase III plus"))) cbFileType_->setCurrentIndex(1);
    edFileName_->setText(file_);
    OpenWorkTable();
    LoadFields(table);
  }
  // Wide enough for the grid's columns (the record numbers and the scroll bar beside them).
  int width = grid_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) +
              style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * grid_->frameWidth() + 4;
  for (int c = 0; c < kVisibleColumns; ++c) width += grid_->columnWidth(c);
  grid_->setMinimumWidth(width);
  // Never narrower than the constructor's minimum of 392, and a height the user has enlarged
  // beyond 420 is kept.
  resize(std::max(392, width + 40), std::max(height(), 420));
  GoToRow(0);
  grid_->setFocus();
  RowChanged();
}

void TfrmStruct::LoadFields(TfrmTableForm*) {
  // The descriptors as the file holds them: type letter, width, decimals, flags and the
  // counter of an autoincrement field.
  QFile f(file_);
  if (!f.open(QIODevice::ReadOnly))
    throw Exception("\"" + file_.toStdString() + "\" cannot be read");
  const QByteArray head = f.read(32);
  if (head.size() < 32) throw Exception("\"" + file_.toStdString() + "\" has no header");
  // The length is stored low byte first. Bytes 0xA1 0x00 give 161: the 32 bytes already read, four
  // descriptors of 32 and the end mark.
  const int header_length = static_cast<uint8_t>(head[8]) | static_cast<uint8_t>(head[9]) << 8;
  const QByteArray descriptors = f.read(std::max(0, header_length - 32));
  internal_post_ = true;
  // Clears the flag on every way out. Left set after an exception, it would let later user posts
  // skip the rules without queueing anything.
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{internal_post_};
  // Stops at the end mark or when fewer than 32 bytes remain, so a truncated descriptor is not
  // read.
  for (int at = 0; at + 32 <= descriptors.size() && descriptors[at] != '\r'; at += 32) {
    const auto* d = reinterpret_cast<const uint8_t*>(descriptors.constData() + at);
    const char letter = static_cast<char>(d[11]);
    if (letter == '0') continue;  // _NullFlags
    TStructRow row;
    row.name =
        QString::fromLatin1(reinterpret_cast<const char*>(d),
                            static_cast<int>(qstrnlen(reinterpret_cast<const char*>(d), 11)));
    row.type = TypeNameOf(letter, d[18]);
    row.width = d[16];
    // ClampStructRow holds Currency at 0 decimals. A 4 taken from the descriptor would differ from
    // the clamped row and queue an ALTER the first time the row was posted unchanged.
    row.decimals = letter == 'Y' ? 0 : d[17];
    row.null = d[18] == 2 || d[18] == 6;
    if (IsAutoIncType(row.type)) {
      // The counter is stored low byte first: 05 01 00 00 gives 261. The top byte is widened to
      // unsigned before the shift, so a value of 128 or more does not overflow an int.
      row.next_value = static_cast<int32_t>(d[19] | d[20] << 8 | d[21] << 16 |
                                            static_cast<uint32_t>(d[22]) << 24);
      row.step = d[23];
    }
    work_->Append();
    StoreRow(row);
    // ORIGIN holds the name the field has in the table once the queued commands have run. An empty
    // ORIGIN marks a field the table does not have yet.
    work_->Fields(kOrigin)->SetAsString(row.name.toStdString());
    work_->Post();
    // Keyed in upper case so that names compare without regard to case. The entry is the
    // definition later posts are compared with.
    fields_.insert(row.name.toUpper(), row);
    table_fields_ << row.name;
  }
  model_->Reload();
}

bool TfrmStruct::Editing() const {
  return work_ && work_->Active() &&
         (work_->State() == TDataSetState::dsEdit || work_->State() == TDataSetState::dsInsert);
}

int TfrmStruct::CurrentRow() const {
  return grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
}

// Moves to the nearest existing row: after deleting the last of three rows, index 2 becomes 1. The
// column is kept, or taken from last_column_ when the grid has no current cell, and is never a
// hidden one.
void TfrmStruct::GoToRow(int row) {
  if (model_->rowCount() == 0) return;
  row = std::clamp(row, 0, model_->rowCount() - 1);
  const int column =
      grid_->currentIndex().isValid() ? grid_->currentIndex().column() : last_column_;
  grid_->setCurrentIndex(model_->index(row, std::min(column, kVisibleColumns - 1)));
}

// Reads the record work_ stands on, which need not be the grid's current row; DeleteField sets the
// record number first for that reason. A missing field and a null value both give an empty text.
QString TfrmStruct::FieldText(const char* field) const {
  TField* f = work_ ? work_->FindField(field) : nullptr;
  return f && !f->IsNull() ? QString::fromLatin1(f->AsString()).trimmed() : QString();
}

// Blank numbers become 0 through toInt, and a Null text other than "False" counts as nullable.
TStructRow TfrmStruct::RowOf() const {
  TStructRow row;
  row.name = FieldText("NAME");
  row.name.remove(u' ');
  row.type = FieldText("TYPE");
  row.width = FieldText("WIDTH").toInt();
  row.decimals = FieldText("DECIMAL").toInt();
  row.null = FieldText("NULL") != QLatin1String("False");
  row.next_value = FieldText("NEXTVALUE").toLongLong();
  row.step = FieldText("STEP").toInt();
  return row;
}

// Leaves ORIGIN alone; the callers decide when a field counts as known to the table. The work
// table must be in edit or insert state.
void TfrmStruct::StoreRow(const TStructRow& row) {
  work_->Fields(kName)->SetAsString(row.name.toStdString());
  work_->Fields(kType)->SetAsString(row.type.toStdString());
  work_->Fields(kWidth)->SetAsString(std::to_string(row.width));
  work_->Fields(kDecimal)->SetAsString(std::to_string(row.decimals));
  work_->Fields(kNull)->SetAsString(row.null ? "True" : "False");
  work_->Fields(kNextValue)->SetAsString(std::to_string(row.next_value));
  work_->Fields(kStep)->SetAsString(std::to_string(row.step));
}

void TfrmStruct::ShowError(const QString& text) {
  ShowMessage(this, TMessageKind::mkError, text);
}

// Checks a user's row just before it is written and queues the commands it implies. Throwing
// EAbort stops the post and leaves the row in edit. ORIGIN decides the case: the same name means a
// changed definition, a different name means a rename, and an empty ORIGIN means an added field.
void TfrmStruct::BeforeRowPost() {
  if (internal_post_) return;
  TStructRow row = RowOf();
  row.name = FilterFieldName(row.name);
  if (row.type.isEmpty()) row.type = QStringLiteral("Character");
  // Without this an empty Character width would be clamped to 1. Other types take their minimum
  // from ClampStructRow.
  if (row.width == 0 && row.type == QLatin1String("Character")) row.width = 10;
  const QString origin = FieldText("ORIGIN");
  try {
    ClampStructRow(row);
    StoreRow(row);
    // For a new table the row is clamped and stored but its name is not judged yet; CreateNewTable
    // checks the names when OK is pressed.
    if (mode_ != TMode::Change) return;
    const QString key = row.name.toUpper();
    if (!origin.isEmpty() && key == origin.toUpper()) {
      // A field of the table: its definition changed.
      invalid_name_ = false;
      // Compared with the last queued definition, not with the file. Posting an unchanged row
      // queues nothing, while a width going from 10 to 12 and back queues two commands.
      if (!SameDefinition(fields_.value(key), row)) {
        pending_ << AlterColumnText(file_, row);
        changed_ = true;
        fields_.insert(key, row);
      }
      return;
    }
    QString problem;
    if (const char* text = FieldNameProblem(row.name))
      problem = Tr(text);
    else if (fields_.contains(key))
      problem = tr("The field %1 already exists").arg(row.name);
    if (!problem.isEmpty()) {
      // Remembered so that BtnOkClick will not go on while the refused name stands; a valid post
      // or CancelRow clears it.
      invalid_name_ = true;
      ShowError(problem);
      grid_->setFocus();
      throw EAbort();
    }
    invalid_name_ = false;
    if (!origin.isEmpty()) {
      // Renamed: the field is found by the name the queued commands left it, and a changed
      // definition in the same post is queued after the rename.
      const TStructRow before = fields_.take(origin.toUpper());
      // If QTY becomes AMOUNT and its width goes from 5 to 8, the queue gets the rename first and
      // then an ALTER of [AMOUNT]. In the other order the ALTER would name a field that does not
      // exist yet.
      pending_ << RenameColumnText(file_, origin, row.name);
      if (!SameDefinition(before, row)) pending_ << AlterColumnText(file_, row);
    } else {
      pending_ << AddColumnText(file_, row);
    }
    // The old key was taken out above, so a later field may use the freed name; its ADD stands
    // after the rename in the queue.
    fields_.insert(key, row);
    // Set before the record is written, so the same post saves it. A second rename then starts
    // from this name and not from the one in the file.
    work_->Fields(kOrigin)->SetAsString(row.name.toStdString());
    changed_ = true;
  } catch (const EStructureError& e) {
    ShowError(QString::fromUtf8(e.what()));
    throw EAbort();
  }
}

// Brings the title, the actions and the autoincrement edits in line with the current row. It is
// called after data changes as well as cursor moves, because a new type can switch the
// autoincrement edits on or off.
void TfrmStruct::RowChanged() {
  if (!work_ || !work_->Active()) {
    gbStructure_->setTitle(tr("Structure:"));
    return;
  }
  const int row = CurrentRow(), rows = model_->rowCount();
  if (row >= 0) {
    // Kept for the handler that restores the position when a model reset leaves the grid without a
    // current cell.
    last_row_ = row;
    last_column_ = grid_->currentIndex().column();
  }
  gbStructure_->setTitle(tr(" Fields (%1 of %2) ").arg(row + 1).arg(rows));
  // The last remaining field cannot be deleted; DeleteField tests the same limit itself.
  Action("acDelete")->setEnabled(rows > 1);
  Action("acExport")->setEnabled(rows > 0);
  Action("acPrintPreview")->setEnabled(rows > 0);
  Action("acUp")->setEnabled(row > 0 && row < rows);
  Action("acDown")->setEnabled(row >= 0 && row < rows - 1);
  const QModelIndex type = model_->index(row, kType);
  const bool autoinc = row >= 0 && IsAutoIncType(type.data(Qt::EditRole).toString().trimmed());
  for (QWidget* w :
       std::initializer_list<QWidget*>{lbAutoInc_, lbNextValue_, lbStep_, edNextValue_, edStep_})
    w->setEnabled(autoinc);
  edNextValue_->setText(
      autoinc ? model_->index(row, kNextValue).data(Qt::EditRole).toString().trimmed() : QString());
  edStep_->setText(autoinc ? model_->index(row, kStep).data(Qt::EditRole).toString().trimmed()
                           : QString());
}

// Has no result, so callers test Editing() afterwards. A refused row is still in edit, whereas
// another error cancels the row and shows its message. With nothing in edit it returns at once.
void TfrmStruct::PostRow() {
  if (!Editing()) return;
  try {
    work_->Post();
  } catch (const EAbort&) {
    // refused by the post rules, which said why
  } catch (const std::exception& e) {
    work_->Cancel();
    ShowError(QString::fromUtf8(e.what()));
  }
  model_->InvalidateCache();
  grid_->viewport()->update();
}

void TfrmStruct::CancelRow() {
  if (Editing()) work_->Cancel();
  // The refused name went away with the cancelled edit; a flag left set would keep OK from
  // working.
  invalid_name_ = false;
  model_->InvalidateCache();
  grid_->viewport()->update();
  RowChanged();
}

// Writes a nameless record with the default values and opens its name cell. Raising post_serial_
// makes placements queued by earlier posts do nothing, so they cannot pull the grid away from the
// new row. The record goes in without the rules because its name is still empty; with ORIGIN
// empty, the first post under a valid name queues the ADD.
void TfrmStruct::AppendInsertField() {
  if (!work_) return;
  PostRow();
  if (Editing()) return;  // the row being edited was refused
  // A table file has no room between records: a new field is appended, and the row is
  // written at once (its name then posts it again through the rules).
  ++post_serial_;
  internal_post_ = true;
  try {
    work_->Append();
    work_->Post();
  } catch (const std::exception& e) {
    internal_post_ = false;
    if (Editing()) work_->Cancel();
    ShowError(QString::fromUtf8(e.what()));
    return;
  }
  // Off again before the user can type, so the post that brings the name goes through
  // BeforeRowPost.
  internal_post_ = false;
  model_->Reload();
  const int row = model_->rowCount() - 1;
  grid_->setCurrentIndex(model_->index(row, kName));
  grid_->edit(model_->index(row, kName));
  RowChanged();
}

void TfrmStruct::DeleteField() {
  if (!work_ || model_->rowCount() <= 1) return;
  // A row still being inserted is not in the work table yet, so cancelling it is the whole
  // deletion.
  if (work_->State() == TDataSetState::dsInsert) {
    CancelRow();
    return;
  }
  CancelRow();
  const int row = CurrentRow();
  if (row < 0) return;
  // FieldText and Delete act on the table's current record, so it is set to the record behind the
  // grid row.
  work_->SetRecNo(static_cast<int>(model_->RecNoOfRow(row)));
  const QString origin = FieldText("ORIGIN");
  // A field without ORIGIN was never queued as an ADD, so there is nothing to drop from the table.
  if (mode_ == TMode::Change && !origin.isEmpty()) {
    if (table_window_) {
      // Runs from the end, so a removal does not shift entries still to be checked.
      for (int i = table_window_->sort_fields.size() - 1; i >= 0; --i)
        if (table_window_->sort_fields[i].compare(origin, Qt::CaseInsensitive) == 0) {
          table_window_->sort_fields.removeAt(i);
          if (i < table_window_->sort_directions.size()) table_window_->sort_directions.removeAt(i);
        }
    }
    fields_.remove(origin.toUpper());
    // Drops the field by its name at this point of the queue, whatever unposted name the row was
    // showing.
    pending_ << DropColumnText(file_, origin);
    changed_ = true;
  }
  work_->Delete();
  // The row leaves the work table for good.
  CloseWorkTable();
  // PACK rewrites the file, so the table and the connection are closed for it and opened again
  // afterwards.
  main_->ExecWorkSQL(PackText(WorkTablePath()));
  connection_.Open();
  OpenWorkTable();
  GoToRow(row);
  RowChanged();
}

// Swaps the contents of two records, since the order of records in the work table is the order of
// the fields. A pending edit is posted first, and a refused one stops the move.
void TfrmStruct::MoveField(int by) {
  if (!work_) return;
  PostRow();
  if (Editing()) return;
  const int row = CurrentRow(), other = row + by;
  if (row < 0 || other < 0 || other >= model_->rowCount()) return;
  const uint32_t a = model_->RecNoOfRow(row), b = model_->RecNoOfRow(other);
  auto values = [this](uint32_t recno) {
    work_->SetRecNo(static_cast<int>(recno));
    std::vector<TValue> out;
    for (int c = 0; c < work_->FieldCount(); ++c) out.push_back(work_->Fields(c)->Value());
    return out;
  };
  // Both records are read before either is written, or the first store would destroy the values
  // the second needs.
  const std::vector<TValue> va = values(a), vb = values(b);
  auto store = [this](uint32_t recno, const std::vector<TValue>& v) {
    work_->SetRecNo(static_cast<int>(recno));
    work_->Edit();
    // ORIGIN moves with the other values, so each field keeps its identity in its new place.
    for (int c = 0; c < work_->FieldCount(); ++c)
      work_->Fields(c)->SetValue(v[static_cast<size_t>(c)]);
    work_->Post();
  };
  // With the rules active, a record receiving another field's name would be taken for a duplicate
  // or a rename.
  internal_post_ = true;
  try {
    store(a, vb);
    store(b, va);
  } catch (const std::exception& e) {
    internal_post_ = false;
    if (Editing()) work_->Cancel();
    ShowError(QString::fromUtf8(e.what()));
    return;
  }
  internal_post_ = false;
  model_->InvalidateCache();
  GoToRow(other);
  grid_->viewport()->update();
  // A move queues no command. It sets the flag that makes ChangeTable pass the whole field order
  // for a rewrite. A new table needs no flag, because its text follows the rows anyway.
  changed_ = reordered_ = mode_ == TMode::Change;
  RowChanged();
}

void TfrmStruct::PostAutoIncEdit(TZhEdit* edit, int column) {
  const int row = CurrentRow();
  if (row < 0 || !edit->isEnabled()) return;
  const QString text = edit->text().trimmed();
  // An emptied edit is stored as 0, and the post rules then raise a step of 0 to 1. RowChanged
  // below shows the value as it was stored.
  model_->setData(model_->index(row, column), text.isEmpty() ? QStringLiteral("0") : text,
                  Qt::EditRole);
  RowChanged();
}

TTableModel& TfrmStruct::GridModel() const {
  return *model_;
}

// Reads the fields in grid order through the model, where RowOf reads only the work table's
// current record.
std::vector<TStructRow> TfrmStruct::Rows() const {
  std::vector<TStructRow> rows;
  for (int r = 0; r < model_->rowCount(); ++r) {
    TStructRow row;
    auto text = [&](int c) { return model_->index(r, c).data(Qt::EditRole).toString().trimmed(); };
    row.name = text(kName).remove(u' ');
    row.type = text(kType);
    row.width = text(kWidth).toInt();
    row.decimals = text(kDecimal).toInt();
    row.null = text(kNull) != QLatin1String("False");
    row.next_value = text(kNextValue).toLongLong();
    row.step = text(kStep).toInt();
    rows.push_back(row);
  }
  return rows;
}

// Handles the keys of the grid and the two autoincrement edits before the widgets see them.
// Returning true ends the key there, which keeps Enter from reaching the dialog's default button.
bool TfrmStruct::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) {
    return QDialog::eventFilter(watched, event);
  }
  auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (watched == edNextValue_ || watched == edStep_) {
    if (enter) {
      PostAutoIncEdit(static_cast<TZhEdit*>(watched), watched == edNextValue_ ? kNextValue : kStep);
      return true;
    }
    return QDialog::eventFilter(watched, event);
  }
  if (watched != grid_) return QDialog::eventFilter(watched, event);
  if (key->modifiers() == Qt::ShiftModifier &&
      (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
    // Triggering the action, not calling MoveField, respects its enabled state: on the first row
    // Shift+Up does nothing.
    Action(key->key() == Qt::Key_Up ? "acUp" : "acDown")->trigger();
    return true;
  }
  // An Enter a cell editor left goes no further: the editor hands its text in.
  if (enter && static_cast<TStructGrid*>(grid_)->CellEditing()) return true;
  // Enter works in two steps: a row in edit is posted, and on a posted row the current cell is
  // opened for editing.
  if (enter) {
    if (Editing()) {
      PostRow();
      RowChanged();
    } else if (grid_->currentIndex().isValid()) {
      grid_->edit(grid_->currentIndex());
    }
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Escape first cancels the row in edit and leaves the dialog open; pressed again with nothing in
// edit, it reaches QDialog and closes it.
void TfrmStruct::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && Editing()) {
    CancelRow();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      focusWidget() != btnOk_ && focusWidget() != btnCancel_ && focusWidget() != edFileName_)
    return;  // Enter belongs to the grid and the autoincrement edits
  QDialog::keyPressEvent(event);
}

// Accepting and rejecting both end here, so the work table is closed either way. Its file stays
// until the next Prepare or the destructor. ChangeTable must have finished with changed_ and
// reordered_ before it calls accept, and confirmed_ keeps its value.
void TfrmStruct::done(int result) {
  CloseWorkTable();
  changed_ = reordered_ = invalid_name_ = false;
  QDialog::done(result);
}

void TfrmStruct::BtnCancelClick() {
  // The queued commands are dropped; the table was never touched.
  pending_.clear();
  reject();
}

void TfrmStruct::BtnOkClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Puts the cursor and the status text back on every return, including those after a refused row
  // or a failed change.
  struct TRestore {
    TfrmMain* main;
    ~TRestore() {
      main->SetStatusText(QCoreApplication::translate("TfrmMain", "Ready"));
      QApplication::restoreOverrideCursor();
    }
  } restore{main_};
  // A cell editor that still has the focus hands its text in as it loses it.
  if (QWidget* focus = QApplication::focusWidget();
      focus && focus->parentWidget() == grid_->viewport())
    grid_->setFocus();
  PostRow();
  // PostRow reports a refusal only through these two states; going on would leave the row the user
  // is still correcting out of the result.
  if (invalid_name_ || Editing()) return;
  if (mode_ == TMode::NewTable)
    CreateNewTable();
  else
    ChangeTable();
}

// Checks the name, the rows, the open windows and an existing file before anything is written, and
// leaves the dialog open when a check fails.
bool TfrmStruct::CreateNewTable() {
  const QString typed = edFileName_->text().trimmed();
  if (typed.isEmpty() || typed.endsWith(u'/')) {
    ShowMessage(this, TMessageKind::mkWarning, tr("Please type file name"), 4);
    edFileName_->setFocus();
    return false;
  }
  const std::vector<TStructRow> rows = Rows();
  if (rows.empty()) {
    ShowMessage(this, TMessageKind::mkWarning, tr("Please specify at least one field"), 4);
    grid_->setFocus();
    return false;
  }
  QStringList names;
  for (const TStructRow& row : rows) {
    QString problem;
    if (const char* text = FieldNameProblem(row.name))
      problem = Tr(text);
    else if (names.contains(row.name, Qt::CaseInsensitive))
      problem = tr("The field %1 already exists").arg(row.name);
    if (!problem.isEmpty()) {
      ShowError(problem);
      // Each accepted row added one name, so the count is the index of the failing row: with a
      // duplicate in the third row, names holds two and the grid goes to row 2.
      GoToRow(static_cast<int>(names.size()));
      grid_->setFocus();
      return false;
    }
    names << row.name;
  }
  const QFileInfo info(typed);
  // The last suffix is replaced, so "orders.txt" becomes "orders.dbf", and a relative name is made
  // absolute.
  const QString file =
      info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".dbf"));
  for (TfrmTableForm* w : main_->TableWindows())
    if (w->FileName().compare(file, Qt::CaseInsensitive) == 0) {
      ShowError(tr("The file %1 is open; close it first").arg(file));
      return false;
    }
  if (QFileInfo::exists(file) &&
      !ShowMessage(this, TMessageKind::mkConfirmation,
                   tr("File %1 already exists. Overwrite it?").arg(file)))
    return false;
  try {
    const QString text = CreateTableText(file, rows);
    // The text goes into the SQL editor before it runs, so it can be read there even if the
    // command fails.
    main_->SqlEditor()->appendPlainText(text);
    main_->ExecWorkSQL(text);
    if (FileType() == 1 && !RunConvertToDBase3(main_, nullptr, file)) return false;
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
    return false;
  }
  confirmed_ = true;
  // The modal dialog closes before the new table is opened in the main window.
  accept();
  main_->OpenTableFile(file);
  return true;
}

// Runs the queued commands against the table, or closes at once when nothing changed and the
// chosen file type is the table's own. In that last case confirmed_ stays false.
bool TfrmStruct::ChangeTable() {
  main_->SetStatusText(tr("File structure changing. Please wait..."));
  const QString chosen = cbFileType_->currentText();
  if (!changed_ && TableTypeText(file_).contains(chosen)) {
    accept();
    return true;
  }
  if (changed_) {
    TStructureChange change;
    change.file = file_;
    change.pending = pending_;
    for (const TStructRow& row : Rows()) {
      // The same test keeps such a row out of both lists, as no ADD was queued for it.
      if (row.name.isEmpty()) continue;  // a new row never named
      // Stays empty without a move, and ApplyStructureChange then skips the rewrite. After a move
      // it holds all named fields, not only the moved ones.
      if (reordered_) change.order << row.name;
      if (IsAutoIncType(row.type)) change.autoinc_rows.push_back(row);
    }
    // The window gives up the file before it is replaced.
    if (table_window_) table_window_->CloseTable();
    // The rewrites show their progress and let events run: the dialog takes no input
    // meanwhile.
    setEnabled(false);
    // Enables the dialog again on every way out of the block, the early returns included.
    struct TEnable {
      QWidget* dialog;
      ~TEnable() { dialog->setEnabled(true); }
    } enable{this};
    try {
      TStructureProgress progress(main_, table_window_);
      // Routes the progress of the rewrites to the progress object while this scope lives, so it
      // has to be set up before ApplyStructureChange starts.
      TFoxProgressScope scope(
          [&progress](uint32_t done, uint32_t total) { return progress.Step(done, total); });
      ApplyStructureChange(
          change, [this](const QString& text) { main_->ExecWorkSQL(text); },
          [this](const QString& text) { main_->SqlEditor()->appendPlainText(text); });
    } catch (const EAbort&) {
      return false;  // stopped (the program is closing): the table is as it was
    } catch (const std::exception& e) {
      // The table is as it was; the dialog stays open with its queued commands.
      setEnabled(true);  // before the message box it owns
      ShowError(QString::fromUtf8(e.what()));
      return false;
    }
    // Emptied only after success, so that after an error OK can run the same queue again.
    pending_.clear();
  }
  // Also reached when only the file type was changed, in which case no command has run here.
  confirmed_ = true;
  accept();
  return true;
}
