// TfrmMain: creation, first showing, settings, languages, the work folder and its commands.
#include "tabulon/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "provider/fox_connection.h"
#include "tabulon/about_box.h"
#include "tabulon/logo_window.h"
#include "tabulon/messages.h"
#include "tabulon/options_dialog.h"
#include "tabulon/table_window.h"
#include "tabulon/translation_files.h"
#include "tabulon/work_folder.h"
#include "tabulon/zh_db_grid.h"

namespace {

QString Tr(const char* text) {
  return QCoreApplication::translate("TfrmMain", text);
}

}  // namespace

// The steps depend on each other: the menus and the toolbar look up the actions, the toolbar takes
// pmRecent_ from the menus, and LoadSettings, RetranslateUi and UpdateActionStates use what these
// steps built. The work folder comes first, so a failure there leaves before the widgets are made.
TfrmMain::TfrmMain(const QString& work_base, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Tabulon"));
  work_ = std::make_unique<TWorkFolder>(work_base);
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("MDIArea"));
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  CreateSqlPanel();
  ConnectActions();
  {
    QSettings settings;
    recent_.Read(settings);
  }
  RebuildRecentMenu();
  setAcceptDrops(true);
  LoadSettings();
  RetranslateUi();
  SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Open a file please")));
  UpdateActionStates();
  // From here eventFilter sees the events of the whole application, so it goes in after the
  // widgets exist.
  qApp->installEventFilter(this);
  // The lock panels follow the keyboard while the program is idle.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &TfrmMain::RefreshLockPanels);
  timer->start(500);
  RefreshLockPanels();
}

TfrmMain::~TfrmMain() {
  qApp->removeEventFilter(this);
  // The table windows go while the members they report to still exist.
  closing_ = true;
  // subWindowList returns a list of its own, so deleting the windows does not upset the loop;
  // work_ and the other members are destroyed only after this body.
  for (QMdiSubWindow* sub : mdi_->subWindowList()) delete sub;
}

QString TfrmMain::WorkConnectionText() const {
  return QStringLiteral(
             "Provider=VFPOLEDB.1;Data Source=%1;Password=\"\";"
             "Collating Sequence=MACHINE")
      .arg(work_->Path());
}

// Each call makes a connection of its own on the work folder; when Open or Execute throws, the
// local objects are destroyed on the way out.
int TfrmMain::ExecWorkSQL(const QString& text) {
  TFoxConnection connection(WorkConnectionText().toStdString());
  connection.Open();
  TFoxCommand command(connection);
  command.CommandText = text.toStdString();
  return command.Execute();
}

void TfrmMain::SetStatusText(const QString& text) {
  status_text_ = text;
  panels_[0]->setText(QStringLiteral(" ") + text);
  // Draws the panel now instead of at the next return to the event loop, so the text also shows
  // before a long step.
  panels_[0]->repaint();
}

QString TfrmMain::StatusText() const {
  return status_text_;
}

bool TfrmMain::ConfirmAction(const QString& question) {
  if (settings_.not_conf_del) return true;
  return ShowMessage(this, TMessageKind::mkConfirmation, question);
}

QString TfrmMain::LogFileName() const {
  // Base() is joined without a slash, so it has to end with one.
  return work_->Base() + QStringLiteral("Tabulon.log");
}

QString TfrmMain::HelpFile() {
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/tabulon.html");
  if (QFileInfo::exists(beside)) return beside;
  // Returned without a check, so the caller may get the name of a file that does not exist.
  return QCoreApplication::applicationDirPath() +
         QStringLiteral("/../share/doc/tabulon/tabulon.html");
}

void TfrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_once_) return;
  // Set before FirstShow: later show events, even one that arrives while files open, then skip it,
  // and ApplySettings switches the language from now on.
  shown_once_ = true;
  FirstShow();
}

void TfrmMain::FirstShow() {
  // ApplySettings skips the language before the first showing, so it is set here, ahead of the
  // logo, whose labels take their texts once in its constructor.
  SetLanguage(settings_.appl_lang);
  auto logo = std::make_unique<TfrmLogo>();
  logo->show();
  // The logo is drawn at once rather than left to the event loop, which FirstShow holds up while
  // the files open.
  logo->repaint();
  window_counter_ = 0;
  QFile log(LogFileName());
  if (log.open(QIODevice::ReadOnly | QIODevice::Text)) {
    seQuery_->setPlainText(QString::fromUtf8(log.readAll()));
  } else {
    seQuery_->clear();
  }
  for (const QString& file : startup_files_)
    if (!file.isEmpty()) OpenTableFile(file);
  // logo goes here, also when an open failed (OpenTableFile shows and swallows failures)
}

void TfrmMain::LoadSettings() {
  QSettings settings;
  settings_.Load(settings);
  ApplySettings();
}

void TfrmMain::ApplySettings() {
  if (settings_.bounds.isValid()) setGeometry(settings_.bounds);
  dkSQL_->setMinimumHeight(0);
  dkSQL_->setVisible(settings_.show_sql_panel);
  Action("miSQLPan")->setChecked(settings_.show_sql_panel);
  removeDockWidget(dkSQL_);
  addDockWidget(settings_.sql_panel_at_top ? Qt::TopDockWidgetArea : Qt::BottomDockWidgetArea,
                dkSQL_);
  // removeDockWidget hides the dock, so its visibility is set again once it is back.
  dkSQL_->setVisible(settings_.show_sql_panel);
  resizeDocks({dkSQL_}, {settings_.sql_panel_height}, Qt::Vertical);
  Action("acClose")->setShortcut(settings_.exit_on_esc ? QKeySequence(Qt::Key_Escape)
                                                       : QKeySequence());
  if (settings_.is_maximized) setWindowState(windowState() | Qt::WindowMaximized);
  cbTables_->setFixedWidth(std::max(100, settings_.tables_list_width));
  for (TfrmTableForm* w : TableWindows()) {
    w->SetGridFontSize(settings_.grid_font_size);
    w->SetRowColours(settings_.odd_color, settings_.even_color, settings_.cursor_color);
  }
  if (shown_once_) SetLanguage(settings_.appl_lang);
  UpdateActionStates();
}

void TfrmMain::SaveSettings() {
  settings_.is_maximized = isMaximized();
  // While the window is maximized the earlier bounds are kept, so the screen-filling size is not
  // saved as the normal one.
  if (!isMaximized()) settings_.bounds = geometry();
  // isHidden tells the panel's own state; isVisible would also be false while the main window is
  // not shown.
  settings_.show_sql_panel = !dkSQL_->isHidden();
  // Once the options dialog exists its choice is the setting; before, the panel's place.
  if (!options_) settings_.sql_panel_at_top = dockWidgetArea(dkSQL_) == Qt::TopDockWidgetArea;
  if (!dkSQL_->isHidden()) settings_.sql_panel_height = dkSQL_->height();
  settings_.tables_list_width = cbTables_->width();
  QSettings settings;
  settings_.Save(settings);
}

void TfrmMain::SetLanguage(const QString& name) {
  // The comparison ignores case, and a name other than Russian becomes English, so language_ and
  // the stored setting hold one of these two spellings.
  const QString lang = name.compare(QStringLiteral("Russian"), Qt::CaseInsensitive) == 0
                           ? QStringLiteral("Russian")
                           : QStringLiteral("English");
  // Both are taken out before loading, so the earlier language does not stay in force when a new
  // file fails to load.
  QCoreApplication::removeTranslator(&translator_);
  QCoreApplication::removeTranslator(&qt_translator_);
  if (lang == QStringLiteral("Russian")) {
    if (LoadTranslation(translator_, QStringLiteral("tabulon_ru")))
      QCoreApplication::installTranslator(&translator_);
    if (qt_translator_.load(QStringLiteral("qtbase_ru"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QCoreApplication::installTranslator(&qt_translator_);
  } else if (LoadTranslation(translator_, QStringLiteral("tabulon_en"))) {
    QCoreApplication::installTranslator(&translator_);
  }
  language_ = lang;
  settings_.appl_lang = lang;
  // Installing a translator posts LanguageChange to every widget: delivered now, so every
  // open window is re-labelled at once.
  // (the application's own event posts one to each top-level window in turn).
  QCoreApplication::sendPostedEvents(qApp, QEvent::LanguageChange);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  RetranslateUi();
}

void TfrmMain::changeEvent(QEvent* event) {
  // The menus are null until CreateMenus runs, and RetranslateUi uses them unchecked.
  if (event->type() == QEvent::LanguageChange && mnFile_) RetranslateUi();
  QMainWindow::changeEvent(event);
}

bool TfrmMain::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    // Panel 0 shows the hint of the control under the mouse, else the status text.
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    panels_[0]->setText(QStringLiteral(" ") + (tip.isEmpty() ? status_text_ : tip));
    // Answering here keeps the event from QMainWindow, whose status bar message would hide panel
    // 0.
    return true;
  }
  return QMainWindow::event(event);
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Every panel after the first: its text width plus 10 (plus 40 for the last), at least 40.
  for (int i = 1; i < 4; ++i) {
    const int text = panels_[i]->fontMetrics().horizontalAdvance(panels_[i]->text());
    // An empty text gives 40, or 50 in panel 3; one 25 pixels wide gives 40 in panels 1 and 2 and
    // 75 in panel 3.
    panels_[i]->setFixedWidth(std::max(40, text + 10 + (i == 3 ? 40 : 0)));
  }
}

TfrmOptions* TfrmMain::OptionsDialog() {
  // Made once and owned by the window. From then on SaveSettings no longer reads the panel's place
  // from the dock.
  if (!options_) options_ = new TfrmOptions(this);
  return options_;
}

TfrmAbout* TfrmMain::AboutBox() {
  if (!about_) about_ = new TfrmAbout(this);
  return about_;
}
