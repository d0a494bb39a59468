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
#include <QPainter>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "tabulon/main_window.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"
#include "tabulon/zh_edit.h"

namespace {

struct TActionDef {
  const char* name;
  const char* caption;
  const char* shortcut;
  const char* hint;
  const char* glyph;  // letters of the generated toolbar picture
};

#define T(text) QT_TRANSLATE_NOOP("TfrmMain", text)
// Captions, shortcuts and hints of every action; acHelp's caption and hint are built from
// "%1 Help" with the product name.
const TActionDef kActions[] = {
    {"acNew", T("&New..."), "Ctrl+N", T("Create new *.DBF file"), "N"},
    {"acOpen", T("&Open"), "Ctrl+O", T("Open *.DBF file"), "O"},
    {"acStructure", T("&Structure..."), "Ctrl+S", T("Show/modify file structure"), "St"},
    {"acCloseFile", T("&Close"), "Alt+C", T("Close Current File"), "C"},
    {"acCloseAll", T("Close &All"), "", T("Close all files"), "CA"},
    {"acImport", T("&Import..."), "", "", "Im"},
    {"acExport", T("&Export..."), "Ctrl+E", T("Export current file"), "Ex"},
    {"acUTF8ToANSI", "UTF-8 -> ANSI", "", "", ""},
    {"acPrintPreview", T("&Print Preview..."), "Ctrl+P", T("Preview and print current file"), "Pr"},
    {"acClose", T("E&xit"), "", T("Close the application"), ""},
    {"acCut", T("&Cut"), "Ctrl+X", T("Cut selected cell value"), "Ct"},
    {"acCopy", T("&Copy"), "Ctrl+C", T("Copy selected cell value"), "Cp"},
    {"acCopyRec", T("&Copy Record"), "", T("Copy selected record"), ""},
    {"acCloneRec", T("&Clone Record"), "", T("Clone current record"), ""},
    {"acPaste", T("&Paste"), "Ctrl+V", T("Paste from clipboard"), "Ps"},
    {"acFindDialog", T("&Find and Replace..."), "Ctrl+F", T("Find in current file"), "F"},
    {"acFindNext", T("&Find Next"), "F3", T("Find next record"), ""},
    {"acGoTo", T("&Go to Record..."), "Ctrl+G", T("Go to record #"), "G"},
    {"acInsertFilename", T("&Insert Current Filename"), "F5",
     T("Insert current file's full name to SQL Panel at the cursor position"), ""},
    {"acAppIns", T("&Append/Insert Record"), "Ins", T("Insert (append) new record"), "+"},
    {"acDelete", T("&Delete Record"), "Ctrl+Del", T("Delete record"), "-"},
    {"acDeleteField", T("&Delete Field"), "", T("Delete current field"), "DF"},
    {"acDeleteAll", T("&Delete All Records"), "", T("Delete all records"), ""},
    {"acPack", T("&Pack Table"), "", T("Pack current table"), ""},
    {"acRecall", T("&Recall Record"), "Ctrl+R", T("Recall current record"), "R"},
    {"acCascade", T("&Cascade"), "Shift+Ctrl+C", T("Cascade windows"), "Ca"},
    {"acTileHor", T("Tile &Horizontal"), "Shift+Ctrl+H", T("Tile windows horizontally"), "TH"},
    {"acTileVert", T("Tile &Vertical"), "Shift+Ctrl+V", T("Tile windows vertically"), "TV"},
    {"acNextWindow", T("&Next Window"), "Shift+Ctrl+N", T("Activates the next opened file"), ">"},
    {"acPriorWindow", T("&Previous Window"), "Shift+Ctrl+P",
     T("Activates the previous opened file"), "<"},
    {"acAdjustColW", T("&Auto Fit Columns Width"), "Ctrl+W", T("Auto fit columns width"), "W"},
    {"acFilter", T("&Filter Records..."), "Ctrl+L", T("Filter records"), "Fl"},
    {"acSort", T("&Sorting..."), "Ctrl+T", T("Advanced sorting"), "So"},
    {"acStatEx", T("Advanced &Statistics"), "", T("Count statistics extended"), "SE"},
    {"acStat", T("&Statistics"), "", T("Count statistics"), ""},
    {"acSetCP", T("&Set Code Page..."), "", T("Set current file code page"), "CP"},
    {"acOptions", T("&Options..."), "F12", T("Options dialog box"), "Op"},
    {"acHelp", "", "F1", "", "?"},
    // Menu items that are not in the action list of the original but behave as actions here.
    {"miOpen", T("&Open..."), "", T("Open *.DBF file"), ""},
    {"miSQLPan", T("SQL Panel"), "Ctrl+Q", "", ""},
    {"miRecallAll", T("Recall All"), "", T("Recall all records"), ""},
    {"miAbout", "", "", "", ""},
    {"miFindNext", T("&Find Next"), "F3", "", ""},
};
#undef T

QString Tr(const char* text) {
  return QCoreApplication::translate("TfrmMain", text);
}

// A toolbar picture: the glyph letters on a light square.
QIcon GlyphIcon(const char* glyph) {
  QPixmap pixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0xE8, 0xF0, 0xFA));
  p.setPen(QColor(0x4A, 0x6F, 0xA5));
  p.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 3, 3);
  QFont f = QApplication::font();
  f.setPixelSize(strlen(glyph) > 1 ? 9 : 12);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QString::fromLatin1(glyph));
  return QIcon(pixmap);
}

}  // namespace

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

QAction* TfrmMain::NewAction(const char* name) {
  auto* action = new QAction(this);
  action->setObjectName(QLatin1String(name));
  actions_.insert(QLatin1String(name), action);
  return action;
}

void TfrmMain::CreateActions() {
  for (const TActionDef& def : kActions) {
    QAction* action = NewAction(def.name);
    if (*def.shortcut) action->setShortcut(QKeySequence(QLatin1String(def.shortcut)));
    if (*def.glyph) action->setIcon(GlyphIcon(def.glyph));
    addAction(action);  // shortcuts work in every part of the main window
  }
  Action("acImport")->setEnabled(false);
  Action("miSQLPan")->setCheckable(true);
  // The find dialog binds this item to its own Find Next when it is first created.
  Action("miFindNext")->setEnabled(false);
  Action("miFindNext")->setShortcut(QKeySequence());
  Action("acOpen")->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  Action("acNew")->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
}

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
  cbTables_->setMinimumWidth(100);
  cbTables_->installEventFilter(this);
  tbMain_->addWidget(cbTables_);
}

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

void TfrmMain::CreateSqlPanel() {
  dkSQL_ = new QDockWidget(this);
  dkSQL_->setObjectName(QStringLiteral("dkSQL"));
  dkSQL_->setFeatures(QDockWidget::NoDockWidgetFeatures);
  dkSQL_->setTitleBarWidget(new QWidget(dkSQL_));
  seQuery_ = new QPlainTextEdit(dkSQL_);
  seQuery_->setObjectName(QStringLiteral("seQuery"));
  seQuery_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  dkSQL_->setWidget(seQuery_);
  addDockWidget(Qt::BottomDockWidgetArea, dkSQL_);
  dkSQL_->hide();
}

void TfrmMain::UpdateActionStates() {
  const bool has = !TableWindows().isEmpty();
  for (const QString& name : TableActionNames()) Action(name)->setEnabled(has);
  miConvertTo_->menuAction()->setEnabled(has);
  Action("acInsertFilename")->setEnabled(has && dkSQL_ && !dkSQL_->isHidden());
}

void TfrmMain::RetranslateUi() {
  for (const TActionDef& def : kActions) {
    QAction* action = Action(QLatin1String(def.name));
    if (*def.caption) action->setText(Tr(def.caption));
    const QString hint = *def.hint ? Tr(def.hint) : QString();
    action->setStatusTip(hint);
    action->setToolTip(hint.isEmpty() ? action->text().remove(u'&') : hint);
  }
  const QString product = QStringLiteral("Tabulon");
  Action("acHelp")->setText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "%1 Help")).arg(product));
  Action("acHelp")->setStatusTip(Action("acHelp")->text());
  Action("acHelp")->setToolTip(Action("acHelp")->text());
  Action("miAbout")->setText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "About %1...")).arg(product));
  Action("miAbout")->setStatusTip(
      Tr(QT_TRANSLATE_NOOP("TfrmMain", "Information about %1")).arg(product));
  mnFile_->setTitle(Tr(QT_TRANSLATE_NOOP("TfrmMain", "&File")));
  mnEdit_->setTitle(Tr(QT_TRANSLATE_NOOP("TfrmMain", "&Edit")));
  mnView_->setTitle(Tr(QT_TRANSLATE_NOOP("TfrmMain", "&View")));
  mnTools_->setTitle(Tr(QT_TRANSLATE_NOOP("TfrmMain", "&Tools")));
  mnHelp_->setTitle(Tr(QT_TRANSLATE_NOOP("TfrmMain", "&Help")));
  miConvertTo_->setTitle(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Con&vert to...")));
  if (TableWindows().isEmpty())
    SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Open a file please")));
  else
    SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Ready")));
}

void TfrmMain::RefreshLockPanels() {
  // The keyboard LEDs of the kernel's input devices (readable by every user); where there
  // are none (remote sessions) the panels stay empty.
  auto led_on = [](const char* kind) {
    QDir dir(QStringLiteral("/sys/class/leds"));
    for (const QString& name : dir.entryList({QStringLiteral("*::%1").arg(QLatin1String(kind))},
                                             QDir::Dirs | QDir::System)) {
      QFile file(dir.filePath(name + QStringLiteral("/brightness")));
      if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed() != "0") return true;
    }
    return false;
  };
  panels_[1]->setText(led_on("capslock") ? QStringLiteral("CAPS") : QString());
  panels_[2]->setText(led_on("numlock") ? QStringLiteral("NUM") : QString());
}
