// TForm1: menus, grid, button bar and status bar of the main window; open, close, the
// viewer and header code pages, the language, and the error policy at every command.
#include "varnel/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "varnel/about_box.h"
#include "varnel/cell_delegate.h"
#include "varnel/code_page_table.h"
#include "varnel/codepage_dialog.h"
#include "varnel/grid_tools.h"
#include "varnel/hex_print_form.h"
#include "varnel/lang_text.h"
#include "varnel/memo_panel.h"
#include "varnel/menu_hints.h"
#include "varnel/nav_panel.h"
#include "varnel/row_heights.h"
#include "varnel/save_as.h"
#include "varnel/structure_table.h"
#include "varnel/user_message.h"

namespace {

// Enter in a cell editor commits the value and moves on like Tab.
class TEnterAsTabDelegate : public TCellDelegate {
 public:
  using TCellDelegate::TCellDelegate;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        auto* editor = qobject_cast<QWidget*>(object);
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (auto* view = qobject_cast<QAbstractItemView*>(parent())) MoveLikeTab(*view);
        return true;
      }
    }
    return TCellDelegate::eventFilter(object, event);
  }

 public:
  // The next cell to the right, or the first cell of the next row after the last column.
  static void MoveLikeTab(QAbstractItemView& view) {
    const QModelIndex cur = view.currentIndex();
    const QAbstractItemModel* m = view.model();
    if (!cur.isValid() || !m) return;
    QModelIndex next = m->index(cur.row(), cur.column() + 1);
    if (!next.isValid()) next = m->index(cur.row() + 1, 0);
    if (next.isValid()) view.setCurrentIndex(next);
  }
};

// A status panel: it asks for room for its widest text, but gives way when the window is
// narrow and then shows its text cut with "...".
class TPanelLabel : public QLabel {
 public:
  TPanelLabel(QWidget* parent, int preferred) : QLabel(parent), preferred_(preferred) {}
  QSize sizeHint() const override { return {preferred_, QLabel::sizeHint().height()}; }
  QSize minimumSizeHint() const override {
    return {std::min(preferred_, 24), QLabel::minimumSizeHint().height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(3, 0, -3, 0);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, static_cast<int>(alignment() | Qt::AlignVCenter), shown);
  }

 private:
  int preferred_;
};

// Status panel widths of the window definition; a panel grows when its text needs more.
constexpr std::array<int, TForm1::kPanelCount - 1> kPanelWidths{90, 105, 100, 60, 35, 75, 70, 115};
constexpr std::array<int, TForm1::kPanelCount> kPanelHints{51, 52, 53, 54, 55, 56, 57, 58, 59};

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Qt file dialog filter from "Name (*.x)|*.x" texts.
QString DialogFilter(const std::string& a, const std::string& b) {
  const auto part = [](const std::string& t) { return Q(t.substr(0, t.find('|'))); };
  return part(a) + ";;" + part(b);
}

// "N(10,2)", "C(20)": type letter, length, and decimals for N and F.
QString FieldTypeText(const TDBFFieldDef& def) {
  const int len = def.field_type == 'C' ? def.len + 256 * def.dec : def.len;
  QString t = QString(QChar(def.field_type)) + "(" + QString::number(len);
  if (def.field_type == 'N' || def.field_type == 'F') t += "," + QString::number(def.dec);
  return t + ")";
}

// Room for long names and translated column titles in Qt's own file dialog.
void SizeFileDialog(QFileDialog& dialog) {
  const QFontMetrics fm(dialog.font());
  dialog.resize(std::max(dialog.width(), fm.horizontalAdvance(QString(70, 'n'))),
                std::max(dialog.height(), fm.height() * 26));
}

}  // namespace

std::string TableTypeName(xBaseVersion version, int lang_id) {
  switch (version) {
    case xClipper:
      return "Clipper";
    case xBaseIII:
      return "dBaseIII";
    case xBaseIV:
      return "dBaseIV";
    case xBaseV:
      return "dBaseV";
    case xBaseVII:
      return "dBaseVII";
    case xFoxPro:
      return "FoxPro";
    case xVisualFoxPro:
      return "VisualFoxPro";
    default:
      return LangText(142, lang_id);
  }
}

std::string HeaderDateText(uint8_t year, uint8_t month, uint8_t day) {
  int y = year < 50 ? 2000 + year : 1900 + year;
  if (y > 2100) y -= 108;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", static_cast<unsigned>(day),
                static_cast<unsigned>(month), y);
  return buf;
}

TForm1::TForm1(int lang_id, QWidget* parent)
    : QMainWindow(parent),
      lang_(lang_id),
      dataset_(std::make_unique<TNtxTable>()),
      model_(new TTableModel(this)),
      grid_(new QTableView(this)),
      codepage_dialog_(new TFormCodepage(this)),
      about_(new TFormAbout(this)),
      memo_(new TMemoPanel(this)),
      nav_(new TNavPanel(this)) {
  ShowError = [this](const QString& caption, const QString& text) {
    QMessageBox::critical(this, caption, text);
  };
  RunCodepageDialog = [](TFormCodepage& dialog) {
    dialog.exec();
    return dialog.Applied();
  };
  RunAboutBox = [](TFormAbout& dialog) { dialog.exec(); };
  AskText = [this](const QString& caption, const QString& prompt, QString& value) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok) value = text;
    return ok;
  };
  ShowInfo = [this](const QString& caption, const QString& text) {
    QMessageBox::information(this, caption, text);
  };
  RunPrintPreview = [](TFormPrinthex& preview) { preview.exec(); };

  // The dataset settings the main window fixes: read-write exclusive, deleted records
  // shown, no trimming, dBase III by default, Clipper lock protocol.
  dataset_->AccessMode = TAccessMode(18);
  dataset_->SetSetDeleted(false);
  dataset_->BufferSize = 4096;
  dataset_->WaitBusyRes = 3000;
  dataset_->TrimInLocate = false;
  dataset_->TrimCType = false;
  dataset_->SetDbfVersion(xBaseIII);
  dataset_->SetLobBlockSize(512);
  dataset_->SetLockProtocol(lpClipperLock);
  dataset_->SetLobLockProtocol(lpClipperLock);
  dataset_->FastPostRecord = false;
  dataset_->AfterOpen = [this](TDataSet&) { AfterOpenSetup(); };
  // A text pending in the memo panel is written before the table closes, whoever closes it.
  dataset_->BeforeClose = [this](TDataSet&) { memo_->Commit(); };
  SetUpRecordEvents();
  SetUpStructureTable(structure_);
  memo_->SetDataSet(dataset_.get());
  memo_->hide();
  connect(memo_, &TMemoPanel::EditFailed, this,
          [this](const QString& message) { ShowError(Text(139), message); });
  connect(nav_, &TNavPanel::OpenRequested, this, &TForm1::OpenFromNavigation);

  model_->SetDataSet(dataset_.get());
  grid_->setModel(model_);
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  grid_->horizontalHeader()->setSectionsMovable(false);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  grid_->setItemDelegate(new TEnterAsTabDelegate(grid_));
  new TRowHeights(*grid_, *model_);
  grid_->installEventFilter(this);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid_, &QWidget::customContextMenuRequested, this, &TForm1::GridContextMenu);
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now, const QModelIndex&) {
            CurrentCellChanged(now.row(), now.column());
          });
  model_->DescribeError = [this](const std::exception& e) { return UserMessage(e, lang_); };
  connect(model_, &TTableModel::EditFailed, this,
          [this](const QString& message) { ShowError(Text(139), message); });

  auto* central = new QWidget(this);
  auto* box = new QVBoxLayout(central);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  auto* data_row = new QHBoxLayout;
  data_row->setContentsMargins(0, 0, 0, 0);
  data_row->setSpacing(0);
  data_row->addWidget(grid_, 1);
  data_row->addWidget(nav_);
  box->addLayout(data_row, 1);
  box->addWidget(memo_);
  auto* bar = new QWidget(central);
  BuildButtons(bar);
  box->addWidget(bar);
  setCentralWidget(central);

  BuildMenus();
  BuildStatusBar();
  grid_tools_ =
      new TGridTools(this, *dataset_, *model_, *grid_, tool_buttons_,
                     {[this] { return lang_; }, [this] { return table_path_; },
                      [this]() -> const std::vector<std::string>& { return non_character_fields_; },
                      [this](int count) {
                        filtered_count_ = count;
                        SetPanel(2, Q(LangTextWithNumber(50, lang_, filtered_count_)));
                      },
                      [this](const std::exception& e) { HandleException(e); }});
  dataset_->AfterClose = [this](TDataSet&) {
    grid_tools_->AfterClose();
    AfterCloseCleanUp();
  };
  connect(go_to_, &QAction::triggered, grid_tools_, &TGridTools::ShowGoTo);

  setWindowTitle("Orvel ");
  setMinimumSize(545, 300);
  // The client area of the window definition, widened when this system's fonts need more
  // room for the status panels and a usual header code page caption.
  const int status_width = statusBar()->sizeHint().width() + 48;
  resize(std::max(829, status_width),
         527 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
  if (const QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // Window keys, seen before the controls: Alt+Enter maximises or restores, Alt+Down closes.
  for (const char* keys : {"Alt+Return", "Alt+Enter"})
    connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, this,
            [this] { isMaximized() ? showNormal() : showMaximized(); });
  // In the filter box Alt+Down keeps its usual meaning: it opens the history list.
  connect(new QShortcut(QKeySequence("Alt+Down"), this), &QShortcut::activated, this, [this] {
    QComboBox* box = tool_buttons_.filter_box;
    QWidget* focus = QApplication::focusWidget();
    if (box && focus && (focus == box || box->isAncestorOf(focus)))
      box->showPopup();
    else
      close();
  });
  // Record keys of the grid (not while a cell editor has the focus).
  for (const char* keys : {"F8", "Del"}) {
    auto* shortcut = new QShortcut(QKeySequence(keys), grid_);
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, &TForm1::ToggleDeleteCurrent);
  }

  ApplyLanguage(lang_);
  EnableTableCommands(false);
}

TForm1::~TForm1() {
  // Qt children go first with the window; the dataset outlives the model's last use.
  // The dataset's events reach into the window: none may run once it is going.
  dataset_->AfterOpen = dataset_->BeforeClose = dataset_->AfterClose = nullptr;
  dataset_->BeforeDelete = dataset_->BeforePost = dataset_->AfterPost = nullptr;
  dataset_->AfterInsert = nullptr;
  // The grid tools hold the model and the grid: they go before Qt deletes the children in
  // the order they were made (the model first).
  delete grid_tools_;
  grid_tools_ = nullptr;
  grid_->setModel(nullptr);
  model_->SetDataSet(nullptr);
  memo_->SetDataSet(nullptr);
}

QString TForm1::Text(int key) const {
  return Q(LangText(key, lang_));
}

QMenuBar* TForm1::LeftMenuBar() const {
  return menuBar();
}

QAction* TForm1::AddItem(QMenu* menu, int key, bool table_command, bool implemented) {
  QAction* a = menu->addAction(QString());
  lang_actions_.push_back({a, key});
  if (table_command)
    table_commands_.push_back({a, implemented});
  else
    a->setEnabled(implemented);
  return a;
}

QMenu* TForm1::AddSubmenu(QMenu* parent, int key, bool table_command) {
  QMenu* m = parent->addMenu(QString());
  lang_menus_.emplace_back(m, key);
  if (table_command) table_commands_.push_back({m->menuAction(), true});
  return m;
}

void TForm1::BuildMenus() {
  // The menus a later step of the program fills stay disabled; no item pretends to work.
  QMenu* file = menuBar()->addMenu(QString());
  connect(AddItem(file, 1, false, true), &QAction::triggered, this, &TForm1::CreateTableCommand);
  connect(AddItem(file, 2, false, true), &QAction::triggered, this, &TForm1::OpenCommand);
  act_save_as_ = AddItem(file, 3, true, true);
  connect(act_save_as_, &QAction::triggered, this, &TForm1::SaveAsCommand);
  connect(AddItem(file, 4, true, true), &QAction::triggered, this, &TForm1::CloseCommand);
  file->addSeparator();
  connect(AddItem(file, 170, false, true), &QAction::triggered, this, &QWidget::close);

  QMenu* table = menuBar()->addMenu(QString());
  QMenu* view_as = AddSubmenu(table, 6, true);
  auto* viewer = new QActionGroup(this);
  act_win_ = view_as->addAction("Win");
  act_dos_ = view_as->addAction("Dos");
  for (QAction* a : {act_win_, act_dos_}) {
    a->setCheckable(true);
    viewer->addAction(a);
  }
  act_win_->setShortcut(QKeySequence("Ctrl+W"));
  act_dos_->setShortcut(QKeySequence("Ctrl+D"));
  act_win_->setChecked(true);
  connect(act_win_, &QAction::triggered, this, [this] { SetViewerCodePage(false); });
  connect(act_dos_, &QAction::triggered, this, [this] { SetViewerCodePage(true); });
  QMenu* translate = AddSubmenu(table, 7, true);
  connect(translate->addAction("Win - Dos"), &QAction::triggered, this,
          [this] { TranslateText(true); });
  connect(translate->addAction("Dos - Win"), &QAction::triggered, this,
          [this] { TranslateText(false); });
  connect(AddItem(table, 8, true, true), &QAction::triggered, this, &TForm1::PackCommand);
  connect(AddItem(table, 9, true, true), &QAction::triggered, this, &TForm1::CleanCommand);
  connect(AddItem(table, 10, true, true), &QAction::triggered, this, &TForm1::AppendFromCommand);
  QMenu* header = AddSubmenu(table, 11, true);
  connect(AddItem(header, 12, false, true), &QAction::triggered, this, &TForm1::EditHeaderCodePage);
  connect(AddItem(header, 13, false, true), &QAction::triggered, this, &TForm1::DetachIndexCommand);
  connect(AddItem(table, 14, true, true), &QAction::triggered, this,
          &TForm1::ChangeStructureCommand);

  QMenu* column = menuBar()->addMenu(QString());
  QMenu* replace = AddSubmenu(column, 16, true);
  connect(AddItem(replace, 17, false, true), &QAction::triggered, this,
          &TForm1::ReplaceValuesCommand);
  connect(AddItem(replace, 18, false, true), &QAction::triggered, this,
          &TForm1::ReplaceCharsCommand);
  QMenu* calc = AddSubmenu(column, 19, true);
  const std::pair<int, TColumnAggregate> aggregates[] = {
      {20, caMaximum}, {21, caMinimum}, {22, caSum}, {23, caAverage}, {171, caFilled}};
  for (const auto& [key, kind] : aggregates)
    connect(AddItem(calc, key, false, true), &QAction::triggered, this,
            [this, kind = kind] { ColumnAggregateCommand(kind); });

  QMenu* records = menuBar()->addMenu(QString());
  QMenu* del = AddSubmenu(records, 25, true);
  connect(AddItem(del, 26, false, true), &QAction::triggered, this,
          [this] { MarkRecords(maMarkAll); });
  connect(AddItem(del, 27, false, true), &QAction::triggered, this,
          [this] { MarkRecords(maMarkDuplicates); });
  connect(AddItem(records, 28, true, true), &QAction::triggered, this,
          [this] { MarkRecords(maRecallAll); });
  connect(AddItem(records, 29, true, true), &QAction::triggered, this,
          [this] { MarkRecords(maInvert); });

  // "Language" and "Help" stand at the right end of the bar.
  right_bar_ = new QMenuBar(menuBar());
  QMenu* language = right_bar_->addMenu(QString());
  auto* langs = new QActionGroup(this);
  const int ids[] = {kLangEnglish, kLangRussian, kLangUkrainian};
  for (int i = 0; i < 3; ++i) {
    act_langs_[static_cast<size_t>(i)] = AddItem(language, 133 + i, false, true);
    act_langs_[static_cast<size_t>(i)]->setCheckable(true);
    langs->addAction(act_langs_[static_cast<size_t>(i)]);
    const int id = ids[i];
    connect(act_langs_[static_cast<size_t>(i)], &QAction::triggered, this,
            [this, id] { ApplyLanguage(id); });
  }
  QMenu* help = right_bar_->addMenu(QString());
  connect(AddItem(help, 31, false, true), &QAction::triggered, this, &TForm1::AboutCommand);
  menuBar()->setCornerWidget(right_bar_, Qt::TopRightCorner);
  top_menus_ = {file, table, column, records, language, help};
  for (QMenu* menu : {replace, records, del}) menu->setToolTipsVisible(true);

  grid_popup_ = new QMenu(this);
  QMenu* export_rows = grid_popup_->addMenu(QString());
  lang_menus_.emplace_back(export_rows, 172);
  for (int key : {60, 61, 62, 173, 174, 175}) AddItem(export_rows, key, false, false);
  connect(grid_popup_, &QMenu::aboutToShow, this, &TForm1::PrepareGridPopup);
  act_import_field_ = AddItem(grid_popup_, 63, false, false);
  act_export_field_ = AddItem(grid_popup_, 64, false, false);
  connect(AddItem(grid_popup_, 157, false, true), &QAction::triggered, this, &TForm1::HexCommand);
  go_to_ = AddItem(grid_popup_, 176, false, true);
  connect(AddItem(grid_popup_, 177, false, true), &QAction::triggered, this,
          &TForm1::DuplicateRecordCommand);
  SetUpExportCommands();
}

// The resource lives in a static library: it is initialised by name, outside any
// namespace.
static void InitIconResource() {
  Q_INIT_RESOURCE(varnel_icons);
}

void TForm1::BuildButtons(QWidget* bar) {
  InitIconResource();
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(1);
  // Each button shows the desktop theme's icon of that name, else the bundled picture.
  const auto button = [&](const char* icon, int hint_key, bool enabled) {
    auto* b = new QToolButton(bar);
    const QString name = QString::fromLatin1(icon);
    b->setIcon(QIcon::fromTheme(name, QIcon(":/icons/" + name + ".svg")));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setMinimumSize(26, 26);
    b->setEnabled(enabled);
    b->setAccessibleName(name);
    hinted_buttons_.emplace_back(b, hint_key);
    row->addWidget(b);
    return b;
  };
  // The navigator: first, prior, next, last move the grid; editing comes with the record
  // events of the dataset.
  const char* const nav[] = {"go-first", "go-previous", "go-next", "go-last"};
  for (int i = 0; i < 4; ++i) {
    nav_buttons_[static_cast<size_t>(i)] = button(nav[i], 32 + i, false);
    connect(nav_buttons_[static_cast<size_t>(i)], &QToolButton::clicked, this,
            [this, i] { Navigate(i); });
  }
  const char* const edit[] = {"list-add", "list-remove", "dialog-ok", "dialog-cancel"};
  // Delete toggles the mark; post and cancel end an edit the grid or memo panel began.
  void (TForm1::*const edit_commands[])() = {&TForm1::InsertRecord, &TForm1::ToggleDeleteCurrent,
                                             &TForm1::PostRecord, &TForm1::CancelRecord};
  for (size_t i = 0; i < 4; ++i) {
    edit_buttons_[i] = button(edit[i], 36 + static_cast<int>(i), false);
    connect(edit_buttons_[i], &QToolButton::clicked, this, edit_commands[i]);
  }
  row->addSpacing(6);
  tool_buttons_.bar = bar;
  tool_buttons_.find = button("edit-find", 40, false);
  tool_buttons_.filter = button("view-filter", 41, false);
  auto* filter = new QComboBox(bar);
  filter->setEditable(true);
  filter->setEnabled(false);
  row->addWidget(filter, 1);
  tool_buttons_.filter_box = filter;
  tool_buttons_.sort = button("view-sort", 42, false);
  tool_buttons_.width = button("zoom-fit-width", 43, false);
  tool_buttons_.columns = button("view-columns", 44, false);
  btn_print_ = button("document-print", 45, false);
  connect(btn_print_, &QToolButton::clicked, this, &TForm1::PrintCommand);
  btn_backup_ = button("document-backup", 46, false);
  btn_backup_->setCheckable(true);
  connect(btn_backup_, &QToolButton::clicked, this, &TForm1::SetBackup);
  connect(button("sql", 47, true), &QToolButton::clicked, this, &TForm1::SqlCommand);
}

void TForm1::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(true);
  // A size smaller than the grid's, as status bars usually have; the panels fit their
  // widest texts at the window's initial width.
  QFont small = bar->font();
  if (small.pointSizeF() > 8) small.setPointSizeF(small.pointSizeF() - 1);
  bar->setFont(small);
  const QFontMetrics fm(small);
  // Texts each panel may have to hold at its widest.
  const auto widest = [&](int key, const char* number) {
    int w = 0;
    for (int lang : {kLangEnglish, kLangRussian, kLangUkrainian})
      w = std::max(w,
                   fm.horizontalAdvance(Q(LangTextWithNumber(key, lang, 0)).replace("0", number)));
    return w;
  };
  const int need[] = {widest(48, "1000000"),
                      widest(49, "1000000"),
                      widest(50, "1000000"),
                      fm.horizontalAdvance("N(20,10)"),
                      fm.horizontalAdvance("DOS"),
                      fm.horizontalAdvance("VisualFoxPro"),
                      fm.horizontalAdvance("88.88.8888"),
                      fm.horizontalAdvance("88.88.8888 88:88:88")};
  for (int i = 0; i < kPanelCount; ++i) {
    const bool last = i == kPanelCount - 1;
    const int preferred = last ? fm.horizontalAdvance("03 - 1252 Windows ANSI Latin I") + 12
                               : std::max(kPanelWidths[static_cast<size_t>(i)], need[i] + 8);
    auto* label = new TPanelLabel(bar, preferred);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setToolTip(QString());
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (!last) {
      if (i >= 3) label->setAlignment(Qt::AlignCenter);
      bar->addWidget(label);
    } else {
      bar->addWidget(label, 1);
    }
    panels_[static_cast<size_t>(i)] = label;
  }
}

QString TForm1::PanelText(int panel) const {
  return panel >= 0 && panel < kPanelCount ? panels_[static_cast<size_t>(panel)]->text()
                                           : QString();
}

void TForm1::SetPanel(int panel, const QString& text) {
  panels_[static_cast<size_t>(panel)]->setText(text);
}

void TForm1::ClearPanels() {
  for (QLabel* l : panels_) l->clear();
}

void TForm1::FillCounterPanels() {
  SetPanel(0, Q(LangTextWithNumber(48, lang_, dataset_->RecordCount())));
  SetPanel(1, Q(LangTextWithNumber(49, lang_, deleted_count_)));
  SetPanel(2, Q(LangTextWithNumber(50, lang_, filtered_count_)));
}

void TForm1::ApplyLanguage(int lang_id) {
  lang_ = lang_id;
  // Qt's own dialogs and buttons (file dialogs, message box buttons) speak it too.
  if (qt_translator_) QCoreApplication::removeTranslator(qt_translator_.get());
  qt_translator_.reset();
  if (lang_id == kLangRussian || lang_id == kLangUkrainian) {
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(lang_id == kLangRussian ? "qtbase_ru" : "qtbase_uk",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(translator.get());
      qt_translator_ = std::move(translator);
    }
  }
  for (const TLangAction& la : lang_actions_) {
    la.action->setText(Text(la.key));
    la.action->setToolTip(MenuHint(la.key, lang_id));
  }
  for (const auto& [menu, key] : lang_menus_) {
    menu->setTitle(Text(key));
    menu->menuAction()->setToolTip(MenuHint(key, lang_id));
  }
  const int top_keys[] = {0, 5, 15, 24, 132, 30};
  for (size_t i = 0; i < top_menus_.size(); ++i) top_menus_[i]->setTitle(Text(top_keys[i]));
  right_bar_->adjustSize();
  // "Language" and "Help" keep their room; the left menus give way (into the bar's
  // extension button) when the window is narrow.
  right_bar_->setMinimumWidth(right_bar_->sizeHint().width());
  menuBar()->setCornerWidget(right_bar_, Qt::TopRightCorner);
  for (const auto& [b, key] : hinted_buttons_) b->setToolTip(Text(key));
  for (int i = 0; i < kPanelCount; ++i)
    panels_[static_cast<size_t>(i)]->setToolTip(Text(kPanelHints[static_cast<size_t>(i)]));
  const int ids[] = {kLangEnglish, kLangRussian, kLangUkrainian};
  for (size_t i = 0; i < 3; ++i) act_langs_[i]->setChecked(ids[i] == lang_id);
  memo_->ApplyLanguage(lang_id);
  if (grid_tools_) grid_tools_->ApplyLanguage(lang_id);
  if (dataset_->Active()) FillCounterPanels();
}

void TForm1::EnableTableCommands(bool on) {
  for (const TTableCommand& c : table_commands_) c.action->setEnabled(on && c.implemented);
  for (QToolButton* b : edit_buttons_) b->setEnabled(on);
  for (QToolButton* b : nav_buttons_) b->setEnabled(on);
  btn_print_->setEnabled(on);
  if (on) {
    PrepareBackupButton(table_path_);
  } else {
    btn_backup_->setEnabled(false);
    setWindowTitle("Orvel ");
  }
  const std::string ext = LowerExtension(table_path_);
  if (on && (ext == ".tmp" || ext == ".dbt" || ext == ".fpt")) act_save_as_->setEnabled(false);
  UpdateMenuStates();
}

// A menu whose items are all disabled is disabled itself (so is a submenu).
void TForm1::UpdateMenuStates() {
  const std::function<bool(QMenu*)> any_enabled = [&](QMenu* menu) {
    bool any = false;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      if (QMenu* sub = a->menu()) {
        const bool sub_on = any_enabled(sub) && a->isEnabled();
        sub->setEnabled(sub_on);
        any = any || sub_on;
      } else {
        any = any || a->isEnabled();
      }
    }
    return any;
  };
  for (QMenu* menu : top_menus_) menu->menuAction()->setEnabled(any_enabled(menu));
}

void TForm1::SaveAsCommand() {
  if (!dataset_->Active()) return;
  QFileDialog dialog(this, Text(3), QString(),
                     DialogFilter(LangText(148, lang_), LangText(138, lang_)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("dbf");
  SizeFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SaveAs(dialog.selectedFiles().first().toStdString());
}

void TForm1::SaveAs(const std::string& new_path) {
  if (!dataset_->Active()) return;
  const std::string old_path = dataset_->DBFFileName;
  try {
    dataset_->Close();
  } catch (const std::exception& e) {
    HandleException(e);
  }
  EnableTableCommands(false);
  ClearPanels();
  try {
    SaveTableAs(old_path, new_path, snapshots_.CopiesOf(old_path));
  } catch (const std::exception& e) {
    // Nothing is lost (see SaveTableAs), but the user must know the new file is missing.
    ShowError(Text(139), UserMessage(e, lang_));
  }
}

void TForm1::HandleException(const std::exception& e) {
  if (std::strstr(e.what(), "InternalOpen")) {
    ShowError(Text(139), Text(145));
    return;
  }
  std::fprintf(stderr, "varnel: %s\n", e.what());
}

void TForm1::OpenCommand() {
  QFileDialog dialog(this, QString::fromUtf8("Выбор файла"), QString(),
                     DialogFilter(LangText(148, lang_), LangText(138, lang_)));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix("dbf");
  SizeFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  OpenTable(path.toStdString());
  if (dataset_->Active()) nav_->SetRoot(QFileInfo(path).absolutePath());
}

void TForm1::OpenTable(const std::string& path) {
  try {
    table_path_ = path;
    try {
      snapshots_.Take(path);
    } catch (const std::exception& e) {
      // A failed copy is not reported: the open goes on, and fails itself if the table
      // cannot be read.
      std::fprintf(stderr, "varnel: %s\n", e.what());
    }
    dataset_->Close();
    model_->Reload();
    dataset_->DBFFileName = path;
    nav_->SetCurrentTablePath(path);
    dataset_->Open();
  } catch (const std::exception& e) {
    try {
      dataset_->Close();
    } catch (const std::exception& inner) {
      std::fprintf(stderr, "varnel: %s\n", inner.what());
    }
    model_->Reload();
    EnableTableCommands(false);
    HandleException(e);
  }
}

void TForm1::AfterOpenSetup() {
  // Every open (a reopen after a backup or a header change too) shows the path again.
  setWindowTitle(Q("Orvel " + table_path_));
  deleted_count_ = 0;
  filtered_count_ = 0;
  FillCounterPanels();
  dataset_->SetOEM(false);
  SetPanel(4, "WIN");
  act_win_->setChecked(true);
  SetPanel(5, Q(TableTypeName(dataset_->DbfVersion(), lang_)));
  const dbf::DBF_HEAD& h = dataset_->Header();
  SetPanel(8, Q(CodePageCaption(h.CodePage())));
  SetPanel(6, Q(HeaderDateText(h.raw[dbf::kYearAt], h.raw[dbf::kMonthAt], h.raw[dbf::kDayAt])));
  const QFileInfo info(Q(dataset_->DBFFileName));
  if (info.exists()) SetPanel(7, info.lastModified().toString("dd.MM.yyyy hh:mm:ss"));
  FillStructure();
  model_->Reload();
  ShowFieldType(0);
  // Count the records carrying the deletion mark in one sequential pass.
  dataset_->OnDBEval = [this](TDbfTable& ds, uint32_t, int&) {
    if (ds.GetDeleted()) ++deleted_count_;
  };
  dataset_->DBEval();
  dataset_->OnDBEval = nullptr;
  SetPanel(1, Q(LangTextWithNumber(49, lang_, deleted_count_)));
  EnableTableCommands(true);
  grid_tools_->AfterOpen();
  nav_->SetMask("*" + Q(std::filesystem::path(table_path_).extension().string()));
  if (h.CodePage() == 0x65) {
    dataset_->SetOEM(true);
    SetPanel(4, "DOS");
    act_dos_->setChecked(true);
  }
  model_->InvalidateCache();
  const QFontMetrics fm(grid_->font());
  for (int c = 0; c < model_->columnCount(); ++c) {
    const TField* f = model_->FieldOfColumn(c);
    const auto* def = static_cast<const TDBFFieldDef*>(f->Tag);
    // Characters a value takes on screen: dates and date-times are shown in ISO form.
    int value_chars = def ? def->len : 10;
    if (def && def->field_type == 'D') value_chars = 10;
    if (def && (def->field_type == 'T' || def->field_type == '@')) value_chars = 19;
    if (def && def->field_type == 'M') value_chars = 20;
    const int chars =
        std::min(40, std::max<int>(static_cast<int>(f->FieldName().size()) + 1, value_chars));
    grid_->setColumnWidth(c, fm.horizontalAdvance(QString(chars, QChar('0'))) + 12);
  }
  if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 0));
  ShowMemo();
}

void TForm1::ShowFieldType(int column) {
  const TField* f = model_->FieldOfColumn(column);
  const auto* def = f ? static_cast<const TDBFFieldDef*>(f->Tag) : nullptr;
  if (def) SetPanel(3, FieldTypeText(*def));
}

void TForm1::CloseCommand() {
  try {
    dataset_->Close();
    structure_.Close();
  } catch (const std::exception& e) {
    HandleException(e);
  }
  model_->Reload();
  EnableTableCommands(false);
  ClearPanels();
}

void TForm1::SetViewerCodePage(bool dos) {
  (dos ? act_dos_ : act_win_)->setChecked(true);
  if (!dataset_->Active()) return;
  try {
    dataset_->SetOEM(dos);
    dataset_->Refresh();
    SetPanel(4, dos ? "DOS" : "WIN");
  } catch (const std::exception& e) {
    HandleException(e);
  }
  model_->InvalidateCache();
}

void TForm1::EditHeaderCodePage() {
  if (!dataset_->Active()) return;
  const std::string path = dataset_->DBFFileName;
  try {
    dataset_->Close();
  } catch (const std::exception& e) {
    HandleException(e);
  }
  model_->Reload();
  // A header that cannot be read or written is not reported; the table opens again.
  QFile file(Q(path));
  if (file.open(QIODevice::ReadWrite)) {
    QByteArray head = file.read(32);
    if (head.size() == 32) {
      codepage_dialog_->Prepare(lang_, CodePagePreselectName(static_cast<uint8_t>(head[29])));
      if (RunCodepageDialog(*codepage_dialog_)) {
        head[29] = static_cast<char>(CodePageByte(codepage_dialog_->SelectedName()));
        if (file.seek(0)) file.write(head);
      }
    }
    file.close();
  }
  ReopenTable();
}

bool TForm1::ReopenTable() {
  try {
    dataset_->Open();
    return true;
  } catch (const std::exception& e) {
    model_->Reload();
    EnableTableCommands(false);
    HandleException(e);
    return false;
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        key->modifiers() == Qt::NoModifier) {  // a cell editor gets its keys itself
      TEnterAsTabDelegate::MoveLikeTab(*grid_);
      return true;
    }
    // Esc outside a cell editor drops a new row not yet posted (or a pending edit), as the
    // navigator's cancel button does.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && dataset_->Active() &&
        (dataset_->State() == TDataSetState::dsInsert ||
         dataset_->State() == TDataSetState::dsEdit)) {
      CancelRecord();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::ToggleDeleteCurrent() {
  if (!dataset_->Active() || dataset_->IsEmpty()) return;
  const QModelIndex cur = grid_->currentIndex();
  const uint32_t recno = cur.isValid() ? model_->RecNoOfRow(cur.row()) : 0;
  try {
    // The before-delete event recalls a marked record instead (see SetUpRecordEvents).
    dataset_->Delete();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    HandleException(e);
  }
  // With deleted records hidden (or a filter on the mark) the row goes or comes back.
  model_->FollowRecord(recno);
  const int row = model_->RowOfRecNo(recno);
  if (row >= 0) model_->InvalidateRow(row);
}

void TForm1::CurrentCellChanged(int row, int column) {
  if (!dataset_->Active() || row < 0) return;
  if (column >= 0) remembered_column_ = column + 1;
  if (dataset_->State() != TDataSetState::dsBrowse && row != model_->EditRow()) {
    // Leaving the record being edited posts it; a refused post keeps the grid on it.
    try {
      memo_->Commit();
      dataset_->CheckBrowseMode();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
      HandleException(e);
    }
    if (dataset_->State() != TDataSetState::dsBrowse) {
      QTimer::singleShot(0, this, [this, column] {
        const int edit_row = model_->EditRow();
        if (edit_row >= 0) grid_->setCurrentIndex(model_->index(edit_row, std::max(0, column)));
      });
      return;
    }
    // The posted record may have moved to its new place, shifting the row gone to.
    if (grid_->currentIndex().isValid()) row = grid_->currentIndex().row();
  }
  const uint32_t recno = model_->RecNoOfRow(row);
  try {
    // A text pending in the memo panel belongs to the record being left.
    if (recno && static_cast<uint32_t>(dataset_->RecNo()) != recno) memo_->Commit();
    if (recno && dataset_->State() == TDataSetState::dsBrowse &&
        static_cast<uint32_t>(dataset_->RecNo()) != recno)
      dataset_->SetRecNo(static_cast<int>(recno));
  } catch (const std::exception& e) {
    HandleException(e);
  }
  ShowFieldType(column);
  ShowMemo();
}

void TForm1::Navigate(int where) {
  const int rows = model_->rowCount();
  if (rows == 0) return;
  const QModelIndex cur = grid_->currentIndex();
  const int col = cur.isValid() ? cur.column() : 0;
  int row = cur.isValid() ? cur.row() : 0;
  switch (where) {
    case 0:
      row = 0;
      break;
    case 1:
      row = std::max(0, row - 1);
      break;
    case 2:
      row = std::min(rows - 1, row + 1);
      break;
    default:
      row = rows - 1;
      break;
  }
  grid_->setCurrentIndex(model_->index(row, col));
  grid_->setFocus();
}

void TForm1::GridContextMenu(const QPoint& pos) {
  if (!dataset_->Active()) return;  // without a table the popup does not open
  grid_popup_->popup(grid_->viewport()->mapToGlobal(pos));
}

void TForm1::PrepareGridPopup() {
  // The field items only for a binary or picture column, export only with a value there.
  act_import_field_->setVisible(false);
  act_export_field_->setVisible(false);
  const TField* f = model_->FieldOfColumn(grid_->currentIndex().column());
  if (!f || !f->IsBlob() || f->DataType() == TFieldType::ftMemo) return;
  act_import_field_->setVisible(true);
  try {
    act_export_field_->setVisible(!f->IsNull());
  } catch (const std::exception& e) {
    HandleException(e);
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  try {
    memo_->Commit();
    dataset_->Close();
  } catch (const std::exception& e) {
    HandleException(e);
  }
  model_->Reload();
  snapshots_.DeleteAll();
  QMainWindow::closeEvent(event);
}
