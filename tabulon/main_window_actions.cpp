// TfrmMain: the actions, menus, toolbar, status bar panels and their texts.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "tabulon/main_window.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"
#include "tabulon/zh_edit.h"

namespace {

// One row of kActions, the source for CreateActions and RetranslateUi. All five texts are given in
// each row and an unused one is empty: the two methods read the first character of a text without
// a null check, so a row that left out a field would dereference null.
struct TActionDef {
  const char* name;
  // Source text for the translation, with & before the access key. Where it is empty, the loop in
  // RetranslateUi sets no text and the lines after the loop do.
  const char* caption;
  const char* shortcut;
  // Shown in the status bar and as the tool tip; when empty, the tool tip falls back to the
  // caption.
  const char* hint;
  const char* icon;  // the icon theme's name, and of our own picture in :/icons
};

// Captions, shortcuts and hints of every action; acHelp's caption and hint are built from
// "%1 Help" with the product name.
const TActionDef kActions[] = {
    {"acNew", QT_TRANSLATE_NOOP("TfrmMain", "&New..."), "Ctrl+N",
     QT_TRANSLATE_NOOP("TfrmMain", "Create new *.DBF file"), "document-new"},
    {"acOpen", QT_TRANSLATE_NOOP("TfrmMain", "&Open"), "Ctrl+O",
     QT_TRANSLATE_NOOP("TfrmMain", "Open *.DBF file"), "document-open"},
    {"acStructure", QT_TRANSLATE_NOOP("TfrmMain", "&Structure..."), "Ctrl+S",
     QT_TRANSLATE_NOOP("TfrmMain", "Show/modify file structure"), "table-structure"},
    {"acCloseFile", QT_TRANSLATE_NOOP("TfrmMain", "&Close"), "Alt+C",
     QT_TRANSLATE_NOOP("TfrmMain", "Close Current File"), "document-close"},
    {"acCloseAll", QT_TRANSLATE_NOOP("TfrmMain", "Close &All"), "",
     QT_TRANSLATE_NOOP("TfrmMain", "Close all files"), "document-close-all"},
    {"acImport", QT_TRANSLATE_NOOP("TfrmMain", "&Import..."), "", "", "document-import"},
    {"acExport", QT_TRANSLATE_NOOP("TfrmMain", "&Export..."), "Ctrl+E",
     QT_TRANSLATE_NOOP("TfrmMain", "Export current file"), "document-export"},
    {"acUTF8ToANSI", "UTF-8 -> ANSI", "", "", ""},
    {"acPrintPreview", QT_TRANSLATE_NOOP("TfrmMain", "&Print Preview..."), "Ctrl+P",
     QT_TRANSLATE_NOOP("TfrmMain", "Preview and print current file"), "document-print-preview"},
    {"acClose", QT_TRANSLATE_NOOP("TfrmMain", "E&xit"), "",
     QT_TRANSLATE_NOOP("TfrmMain", "Close the application"), ""},
    {"acCut", QT_TRANSLATE_NOOP("TfrmMain", "&Cut"), "Ctrl+X",
     QT_TRANSLATE_NOOP("TfrmMain", "Cut selected cell value"), "edit-cut"},
    {"acCopy", QT_TRANSLATE_NOOP("TfrmMain", "&Copy"), "Ctrl+C",
     QT_TRANSLATE_NOOP("TfrmMain", "Copy selected cell value"), "edit-copy"},
    {"acCopyRec", QT_TRANSLATE_NOOP("TfrmMain", "&Copy Record"), "",
     QT_TRANSLATE_NOOP("TfrmMain", "Copy selected record"), ""},
    {"acCloneRec", QT_TRANSLATE_NOOP("TfrmMain", "&Clone Record"), "",
     QT_TRANSLATE_NOOP("TfrmMain", "Clone current record"), ""},
    {"acPaste", QT_TRANSLATE_NOOP("TfrmMain", "&Paste"), "Ctrl+V",
     QT_TRANSLATE_NOOP("TfrmMain", "Paste from clipboard"), "edit-paste"},
    {"acFindDialog", QT_TRANSLATE_NOOP("TfrmMain", "&Find and Replace..."), "Ctrl+F",
     QT_TRANSLATE_NOOP("TfrmMain", "Find in current file"), "edit-find"},
    {"acFindNext", QT_TRANSLATE_NOOP("TfrmMain", "&Find Next"), "F3",
     QT_TRANSLATE_NOOP("TfrmMain", "Find next record"), ""},
    {"acGoTo", QT_TRANSLATE_NOOP("TfrmMain", "&Go to Record..."), "Ctrl+G",
     QT_TRANSLATE_NOOP("TfrmMain", "Go to record #"), "go-jump"},
    {"acInsertFilename", QT_TRANSLATE_NOOP("TfrmMain", "&Insert Current Filename"), "F5",
     QT_TRANSLATE_NOOP("TfrmMain",
                       "Insert current file's full name to SQL Panel at the cursor position"),
     ""},
    {"acAppIns", QT_TRANSLATE_NOOP("TfrmMain", "&Append/Insert Record"), "Ins",
     QT_TRANSLATE_NOOP("TfrmMain", "Insert (append) new record"), "list-add"},
    {"acDelete", QT_TRANSLATE_NOOP("TfrmMain", "&Delete Record"), "Ctrl+Del",
     QT_TRANSLATE_NOOP("TfrmMain", "Delete record"), "list-remove"},
    {"acDeleteField", QT_TRANSLATE_NOOP("TfrmMain", "&Delete Field"), "",
     QT_TRANSLATE_NOOP("TfrmMain", "Delete current field"), "delete-column"},
    {"acDeleteAll", QT_TRANSLATE_NOOP("TfrmMain", "&Delete All Records"), "",
     QT_TRANSLATE_NOOP("TfrmMain", "Delete all records"), ""},
    {"acPack", QT_TRANSLATE_NOOP("TfrmMain", "&Pack Table"), "",
     QT_TRANSLATE_NOOP("TfrmMain", "Pack current table"), ""},
    {"acRecall", QT_TRANSLATE_NOOP("TfrmMain", "&Recall Record"), "Ctrl+R",
     QT_TRANSLATE_NOOP("TfrmMain", "Recall current record"), "edit-undo"},
    {"acCascade", QT_TRANSLATE_NOOP("TfrmMain", "&Cascade"), "Shift+Ctrl+C",
     QT_TRANSLATE_NOOP("TfrmMain", "Cascade windows"), "window-cascade"},
    {"acTileHor", QT_TRANSLATE_NOOP("TfrmMain", "Tile &Horizontal"), "Shift+Ctrl+H",
     QT_TRANSLATE_NOOP("TfrmMain", "Tile windows horizontally"), "window-tile-horizontal"},
    {"acTileVert", QT_TRANSLATE_NOOP("TfrmMain", "Tile &Vertical"), "Shift+Ctrl+V",
     QT_TRANSLATE_NOOP("TfrmMain", "Tile windows vertically"), "window-tile-vertical"},
    {"acNextWindow", QT_TRANSLATE_NOOP("TfrmMain", "&Next Window"), "Shift+Ctrl+N",
     QT_TRANSLATE_NOOP("TfrmMain", "Activates the next opened file"), "go-next"},
    {"acPriorWindow", QT_TRANSLATE_NOOP("TfrmMain", "&Previous Window"), "Shift+Ctrl+P",
     QT_TRANSLATE_NOOP("TfrmMain", "Activates the previous opened file"), "go-previous"},
    {"acAdjustColW", QT_TRANSLATE_NOOP("TfrmMain", "&Auto Fit Columns Width"), "Ctrl+W",
     QT_TRANSLATE_NOOP("TfrmMain", "Auto fit columns width"), "zoom-fit-width"},
    {"acFilter", QT_TRANSLATE_NOOP("TfrmMain", "&Filter Records..."), "Ctrl+L",
     QT_TRANSLATE_NOOP("TfrmMain", "Filter records"), "view-filter"},
    {"acSort", QT_TRANSLATE_NOOP("TfrmMain", "&Sorting..."), "Ctrl+T",
     QT_TRANSLATE_NOOP("TfrmMain", "Advanced sorting"), "view-sort"},
    {"acStatEx", QT_TRANSLATE_NOOP("TfrmMain", "Advanced &Statistics"), "",
     QT_TRANSLATE_NOOP("TfrmMain", "Count statistics extended"), "statistics"},
    {"acStat", QT_TRANSLATE_NOOP("TfrmMain", "&Statistics"), "",
     QT_TRANSLATE_NOOP("TfrmMain", "Count statistics"), ""},
    {"acSetCP", QT_TRANSLATE_NOOP("TfrmMain", "&Set Code Page..."), "",
     QT_TRANSLATE_NOOP("TfrmMain", "Set current file code page"), "code-page"},
    {"acOptions", QT_TRANSLATE_NOOP("TfrmMain", "&Options..."), "F12",
     QT_TRANSLATE_NOOP("TfrmMain", "Options dialog box"), "preferences-system"},
    {"acHelp", "", "F1", "", "help-contents"},
    // Menu items that behave as actions too.
    {"miOpen", QT_TRANSLATE_NOOP("TfrmMain", "&Open..."), "",
     QT_TRANSLATE_NOOP("TfrmMain", "Open *.DBF file"), ""},
    {"miSQLPan", QT_TRANSLATE_NOOP("TfrmMain", "SQL Panel"), "Ctrl+Q", "", ""},
    {"miRecallAll", QT_TRANSLATE_NOOP("TfrmMain", "Recall All"), "",
     QT_TRANSLATE_NOOP("TfrmMain", "Recall all records"), ""},
    {"miAbout", "", "", "", ""},
    {"miFindNext", "", "F3", "", ""},
};

// The context has to be the one named in the QT_TRANSLATE_NOOP marks of kActions, or the lookup
// misses. A text the translators do not hold comes back as it stands.
QString Tr(const char* text) {
  return QCoreApplication::translate("TfrmMain", text);
}

// The desktop theme's picture where it has one, else our own.
QIcon ActionIcon(const char* name) {
  const QString theme_name = QLatin1String(name);
  // The second argument is used when the theme lacks the name: document-new then comes from
  // :/icons/document-new.svg.
  return QIcon::fromTheme(theme_name, QIcon(QStringLiteral(":/icons/") + theme_name + ".svg"));
}

}  // namespace

// UpdateActionStates dereferences the action of each name here without a check, so a name has to
// stand in kActions as well. The list is built on the first call and shared afterwards.
const QStringList& TfrmMain::TableActionNames() {
  static const QStringList names = {"acFindDialog",   "acGoTo",     "acAppIns",      "acDelete",
                                    "acDeleteAll",    "acPack",     "acStat",        "acSort",
                                    "acStructure",    "acCascade",  "acTileHor",     "acTileVert",
                                    "acCopyRec",      "acCloneRec", "acAdjustColW",  "acStatEx",
                                    "acPrintPreview", "acFilter",   "acDeleteField", "acCloseFile",
                                    "acExport",       "acCloseAll", "acRecall",      "acNextWindow",
                                    "acPriorWindow",  "acSetCP",    "miRecallAll"};
  return names;
}

// The window owns the action as its parent, and actions_ keeps a plain pointer. Names must be
// unique: a second call with the same name would replace the entry while the first action lived
// on.
QAction* TfrmMain::NewAction(const char* name) {
  auto* action = new QAction(this);
  action->setObjectName(QLatin1String(name));
  actions_.insert(QLatin1String(name), action);
  return action;
}

// Has to run before the menus and the toolbar, which look the actions up by name. Texts are not
// set here: RetranslateUi gives captions and hints, so a language change can run the same code
// again.
void TfrmMain::CreateActions() {
  for (const TActionDef& def : kActions) {
    QAction* action = NewAction(def.name);
    // An empty text is skipped, so acClose starts without a key and gets Escape or none in
    // ApplySettings.
    if (*def.shortcut) action->setShortcut(QKeySequence(QLatin1String(def.shortcut)));
    if (*def.icon) action->setIcon(ActionIcon(def.icon));
    addAction(action);  // shortcuts work in every part of the main window
  }
  Action("acImport")->setEnabled(false);
  Action("miSQLPan")->setCheckable(true);
  // The find dialog binds this item to its own Find Next when it is first created.
  Action("miFindNext")->setEnabled(false);
  // acFindNext holds F3 too, and both belong to the window: two enabled actions with one key make
  // it ambiguous in Qt, and neither is triggered.
  Action("miFindNext")->setShortcut(QKeySequence());
}

// Places the actions in the menu bar and in two pop-up menus. The toolbar uses the same objects,
// so enabling or renaming one shows everywhere. Titles are empty until RetranslateUi sets them.
// Runs before CreateToolBar, which needs pmRecent_. A name has to match kActions, since Action
// gives null for others.
void TfrmMain::CreateMenus() {
  auto A = [this](const char* name) { return Action(QLatin1String(name)); };
  mnFile_ = menuBar()->addMenu(QString());
  mnFile_->addActions(
      {A("acNew"), A("miOpen"), A("acStructure"), A("acCloseFile"), A("acCloseAll")});
  mnFile_->addSeparator();
  mnFile_->addActions({A("acImport"), A("acExport")});
  miConvertTo_ = mnFile_->addMenu(QString());
  miConvertTo_->menuAction()->setObjectName(QStringLiteral("miConvertTo"));
  mnWindows_ = miConvertTo_->addMenu(QStringLiteral("Windows"));
  mnDos_ = miConvertTo_->addMenu(QStringLiteral("MS-DOS"));
  mnMac_ = miConvertTo_->addMenu(QStringLiteral("Macintosh"));
  mnMac_->menuAction()->setVisible(false);
  miConvertTo_->addSeparator();
  miConvertTo_->addAction(A("acUTF8ToANSI"));
  mnFile_->addSeparator();
  mnFile_->addAction(A("acPrintPreview"));
  mnFile_->addSeparator();
  mnFile_->addAction(A("acClose"));

  mnEdit_ = menuBar()->addMenu(QString());
  mnEdit_->addActions({A("acCut"), A("acCopy"), A("acCopyRec"), A("acCloneRec"), A("acPaste")});
  mnEdit_->addSeparator();
  mnEdit_->addActions({A("acFindDialog"), A("miFindNext"), A("acGoTo"), A("acInsertFilename")});
  mnEdit_->addSeparator();
  mnEdit_->addActions(
      {A("acAppIns"), A("acDelete"), A("acDeleteField"), A("acDeleteAll"), A("acPack")});
  mnEdit_->addSeparator();
  mnEdit_->addActions({A("acRecall"), A("miRecallAll")});

  mnView_ = menuBar()->addMenu(QString());
  mnView_->addAction(A("miSQLPan"));
  mnView_->addSeparator();
  mnView_->addActions({A("acCascade"), A("acTileHor"), A("acTileVert")});
  mnView_->addSeparator();
  mnView_->addActions({A("acNextWindow"), A("acPriorWindow")});

  mnTools_ = menuBar()->addMenu(QString());
  mnTools_->addActions(
      {A("acAdjustColW"), A("acFilter"), A("acSort"), A("acStatEx"), A("acStat"), A("acSetCP")});
  mnTools_->addSeparator();
  mnTools_->addAction(A("acOptions"));

  mnHelp_ = menuBar()->addMenu(QString());
  mnHelp_->addAction(A("acHelp"));
  mnHelp_->addSeparator();
  mnHelp_->addAction(A("miAbout"));

  // Not in the menu bar: GridMenu() hands it out for the grids of the table windows. The main
  // window is its parent and deletes it, so users of the pointer must not.
  pmGrid_ = new QMenu(this);
  pmGrid_->setObjectName(QStringLiteral("pmGrid"));
  pmGrid_->addActions({A("acCut"), A("acCopy"), A("acCopyRec"), A("acCloneRec"), A("acPaste")});
  pmGrid_->addSeparator();
  pmGrid_->addActions({A("acAppIns"), A("acDelete"), A("acDeleteField")});
  pmGrid_->addSeparator();
  pmGrid_->addAction(A("acRecall"));

  // Left empty here; the constructor calls RebuildRecentMenu once the stored list is read.
  pmRecent_ = new QMenu(this);
  pmRecent_->setObjectName(QStringLiteral("pmRecent"));
}

void TfrmMain::CreateToolBar() {
  auto A = [this](const char* name) { return Action(QLatin1String(name)); };
  tbMain_ = addToolBar(QStringLiteral("Tabulon"));
  tbMain_->setObjectName(QStringLiteral("tbMain"));
  tbMain_->setMovable(false);
  tbMain_->setIconSize(QSize(20, 20));
  tbMain_->addAction(A("acNew"));
  tbMain_->addAction(A("acOpen"));
  // The toolbar creates the button when the action is added, so it can be fetched only after that
  // line; the cast gives null if the widget is of another kind.
  btnOpen_ = qobject_cast<QToolButton*>(tbMain_->widgetForAction(A("acOpen")));
  if (btnOpen_) {
    btnOpen_->setMenu(pmRecent_);
    btnOpen_->setPopupMode(QToolButton::MenuButtonPopup);
  }
  tbMain_->addActions({A("acStructure"), A("acCloseFile"), A("acCloseAll")});
  tbMain_->addSeparator();
  tbMain_->addActions({A("acExport"), A("acPrintPreview")});
  tbMain_->addSeparator();
  tbMain_->addActions({A("acCut"), A("acCopy"), A("acPaste")});
  tbMain_->addSeparator();
  tbMain_->addActions({A("acFindDialog"), A("acGoTo"), A("acAppIns"), A("acDelete"),
                       A("acDeleteField"), A("acRecall")});
  tbMain_->addSeparator();
  tbMain_->addActions(
      {A("acCascade"), A("acTileHor"), A("acTileVert"), A("acNextWindow"), A("acPriorWindow")});
  tbMain_->addSeparator();
  tbMain_->addActions({A("acAdjustColW"), A("acFilter"), A("acSort"), A("acStatEx"), A("acSetCP")});
  tbMain_->addSeparator();
  tbMain_->addAction(A("acOptions"));
  tbMain_->addSeparator();
  tbMain_->addAction(A("acHelp"));
  tbMain_->addSeparator();
  cbTables_ = new QComboBox(tbMain_);
  cbTables_->setObjectName(QStringLiteral("cbTables"));
  // The same lower limit as in ApplySettings, which then fixes the width: a stored 40 gives 100, a
  // stored 250 stays 250.
  cbTables_->setMinimumWidth(100);
  cbTables_->installEventFilter(this);
  tbMain_->addWidget(cbTables_);
}

// Builds the panels that SetStatusText, RefreshLockPanels and resizeEvent address by index: 0 is
// the status text or hint, 1 and 2 the lock keys. They use the pointers unchecked, so this has to
// run first.
void TfrmMain::CreateStatusBar() {
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setObjectName(QStringLiteral("SBPanel%1").arg(i));
    panels_[i]->setFrameShape(QFrame::Panel);
    panels_[i]->setFrameShadow(QFrame::Sunken);
    if (i > 0) {
      panels_[i]->setAlignment(Qt::AlignCenter);
      panels_[i]->setMinimumWidth(i == 3 ? 50 : 50);
    }
  }
  panels_[0]->setMinimumWidth(400);
  statusBar()->addWidget(panels_[0], 1);
  for (int i = 1; i < 4; ++i) statusBar()->addPermanentWidget(panels_[i]);
}

// Builds the dock with the SQL editor. Place and visibility set here are only a start:
// LoadSettings applies the stored ones through ApplySettings, later in the constructor.
void TfrmMain::CreateSqlPanel() {
  dkSQL_ = new QDockWidget(this);
  dkSQL_->setObjectName(QStringLiteral("dkSQL"));
  // The user cannot close, move or float the dock, so its place comes from ApplySettings.
  dkSQL_->setFeatures(QDockWidget::NoDockWidgetFeatures);
  dkSQL_->setTitleBarWidget(new QWidget(dkSQL_));
  seQuery_ = new TSqlPanelEditor(dkSQL_);
  dkSQL_->setWidget(seQuery_);
  addDockWidget(Qt::BottomDockWidgetArea, dkSQL_);
  dkSQL_->hide();
}

// Reads the present state and keeps nothing, so it has to be called after a table window opens or
// closes and after the SQL panel is shown or hidden.
void TfrmMain::UpdateActionStates() {
  const bool has = !TableWindows().isEmpty();
  for (const QString& name : TableActionNames()) Action(name)->setEnabled(has);
  miConvertTo_->menuAction()->setEnabled(has);
  // Needs both a table, whose name is inserted, and a panel to receive it: with a table open and
  // the panel hidden the action is off. isHidden also answers rightly before the main window is
  // shown.
  Action("acInsertFilename")->setEnabled(has && dkSQL_ && !dkSQL_->isHidden());
}

// Works from the source texts, so it can run repeatedly: the constructor, SetLanguage and
// changeEvent call it. The loop covers what the table holds; the lines after it set the texts with
// the product name and the menu titles. Menus and panels must exist.
void TfrmMain::RetranslateUi() {
  for (const TActionDef& def : kActions) {
    QAction* action = Action(QLatin1String(def.name));
    if (*def.caption) action->setText(Tr(def.caption));
    const QString hint = *def.hint ? Tr(def.hint) : QString();
    action->setStatusTip(hint);
    // acImport has no hint, so its caption "&Import..." gives the tool tip "Import..."; text()
    // returns a copy, so the caption keeps its access key.
    action->setToolTip(hint.isEmpty() ? action->text().remove(u'&') : hint);
  }
  const QString product = QStringLiteral("Tabulon");
  // Has to follow the loop, which gives acHelp an empty hint. The product name is put in after the
  // translation, so the translators hold the pattern with %1.
  Action("acHelp")->setText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "%1 Help")).arg(product));
  Action("acHelp")->setStatusTip(Action("acHelp")->text());
  Action("acHelp")->setToolTip(Action("acHelp")->text());
  Action("miAbout")->setText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "About %1...")).arg(product));
  Action("miAbout")->setStatusTip(
      Tr(QT_TRANSLATE_NOOP("TfrmMain", "Information about %1")).arg(product));
  // The extra "menu item" keeps this entry apart from the equal source text of acFindNext, so the
  // two can be translated differently.
  Action("miFindNext")->setText(QCoreApplication::translate("TfrmMain", "&Find Next", "menu item"));
  mnFile_->setTitle(Tr(QT_TRANSLATE_NOOP("TfrmMain", "&File")));
  mnEdit_->setTitle(Tr(QT_TRANSLATE_NOOP("TfrmMain", "&Edit")));
  mnView_->setTitle(Tr(QT_TRANSLATE_NOOP("TfrmMain", "&View")));
  mnTools_->setTitle(Tr(QT_TRANSLATE_NOOP("TfrmMain", "&Tools")));
  mnHelp_->setTitle(Tr(QT_TRANSLATE_NOOP("TfrmMain", "&Help")));
  miConvertTo_->setTitle(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Con&vert to...")));
  // A language change replaces the status text, whatever it was, with the idle text for the
  // present state.
  if (TableWindows().isEmpty())
    SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Open a file please")));
  else
    SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Ready")));
}

// Runs every 500 ms from the constructor's timer. It reads the LED state and not key events, so a
// lock key pressed while another program has the keyboard shows as well.
void TfrmMain::RefreshLockPanels() {
  // The keyboard LEDs of the kernel's input devices (readable by every user); where there
  // are none (remote sessions) the panels stay empty.
  auto led_on = [](const char* kind) {
    QDir dir(QStringLiteral("/sys/class/leds"));
    // For capslock the pattern is *::capslock, which matches an entry such as input3::capslock.
    // There can be one for each keyboard, and a single lit one is enough.
    for (const QString& name : dir.entryList({QStringLiteral("*::%1").arg(QLatin1String(kind))},
                                             QDir::Dirs | QDir::System)) {
      QFile file(dir.filePath(name + QStringLiteral("/brightness")));
      // The content ends in a line break: 0 is left after trimming and counts as off, 1 counts as
      // on. A file that cannot be opened is passed over.
      if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed() != "0") return true;
    }
    return false;
  };
  panels_[1]->setText(led_on("capslock") ? QStringLiteral("CAPS") : QString());
  panels_[2]->setText(led_on("numlock") ? QStringLiteral("NUM") : QString());
}
