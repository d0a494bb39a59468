// TfrmMain: the actions' effects that belong to the shell: opening (dialog, command line,
// drop, recent files), closing, the Exit steps, window management, clipboard dispatch.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QUrl>

#include "dataset/dataset.h"
#include "tabulon/about_box.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/options_dialog.h"
#include "tabulon/table_header.h"
#include "tabulon/table_window.h"
#include "tabulon/window_name.h"
#include "tabulon/work_folder.h"
#include "tabulon/zh_db_grid.h"
#include "tabulon/zh_edit.h"

namespace {

// Wires the shell's actions and looks after the table windows in the MDI area from opening to
// exit. The open dialog, dropped files and recent files all lead to OpenTableFile, which activates
// the window already showing the file or builds a new one. current_ and the cbTables_ list follow
// the MDI windows through ActivateTable and RefreshTablesList, and a destroyed table window
// reports to TableWindowClosed. Exit has to pass ExitMayClose; then closing_ is set, which
// silences those reports, and CloseSteps saves and closes everything once.
QString Tr(const char* text) {
  return QCoreApplication::translate("TfrmMain", text);
}

}  // namespace

void TfrmMain::ConnectActions() {
  auto on = [this](const char* name, auto slot) {
    connect(Action(QLatin1String(name)), &QAction::triggered, this, slot);
  };
  on("acOpen", [this] {
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QString(), QString(),
        Tr(QT_TRANSLATE_NOOP("TfrmMain",
                             "DBF Files (*.dbf);;Memo-files (*.fpt *.dbt);;All files (*)")));
    if (files.isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    OpenFiles(files);
    QApplication::restoreOverrideCursor();
  });
  on("miOpen", [this] { Action("acOpen")->trigger(); });
  on("acCloseFile", [this] {
    if (QMdiSubWindow* sub = mdi_->activeSubWindow()) sub->close();
  });
  on("acCloseAll", [this] {
    while (QMdiSubWindow* sub =
               mdi_->activeSubWindow()
                   ? mdi_->activeSubWindow()
                   : (mdi_->subWindowList().isEmpty() ? nullptr : mdi_->subWindowList().first())) {
      // A window that refuses to close ends the loop; without the break it would be picked again
      // and again.
      if (!sub->close()) break;
    }
  });
  on("acClose", [this] { ExitAction(); });
  on("acCut", [this] { ClipboardCommand(Qt::Key_X); });
  on("acCopy", [this] { ClipboardCommand(Qt::Key_C); });
  on("acPaste", [this] { ClipboardCommand(Qt::Key_V); });
  on("acCascade", [this] { mdi_->cascadeSubWindows(); });
  on("acTileHor", [this] {
    // Tiled one above the other, each as wide as the area.
    const QList<QMdiSubWindow*> subs = mdi_->subWindowList();
    // With no windows the division below would be by zero.
    if (subs.isEmpty()) return;
    const QSize area = mdi_->viewport()->size();
    // Whole pixels only: a height of 700 for 3 windows gives 233 each and leaves 1 pixel free at
    // the bottom.
    const int h = area.height() / static_cast<int>(subs.size());
    for (int i = 0; i < subs.size(); ++i) {
      // Brings a maximized or minimized window back to its normal state, so that the geometry set
      // next is the one it shows.
      subs[i]->showNormal();
      subs[i]->setGeometry(0, i * h, area.width(), h);
    }
  });
  on("acTileVert", [this] {
    const QList<QMdiSubWindow*> subs = mdi_->subWindowList();
    if (subs.isEmpty()) return;
    const QSize area = mdi_->viewport()->size();
    // The same split across the width: 1000 for 3 windows gives 333 each, placed at 0, 333 and
    // 666.
    const int w = area.width() / static_cast<int>(subs.size());
    for (int i = 0; i < subs.size(); ++i) {
      subs[i]->showNormal();
      subs[i]->setGeometry(i * w, 0, w, area.height());
    }
  });
  on("acNextWindow", [this] { mdi_->activateNextSubWindow(); });
  on("acPriorWindow", [this] { mdi_->activatePreviousSubWindow(); });
  on("acAdjustColW", [this] {
    if (current_) current_->Grid()->FitColumnWidths();
  });
  on("acFilter", [this] {
    if (current_) current_->ToggleFilterPanel();
  });
  on("acOptions", [this] { OptionsDialog()->exec(); });
  on("miAbout", [this] { AboutBox()->exec(); });
  on("acHelp", [] { QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFile())); });
  ConnectFindActions();
  ConnectExportActions();
  ConnectRecordActions();
  ConnectStructureActions();
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    // The signal carries null when no subwindow is active; current_ then keeps its value.
    if (auto* w = sub ? qobject_cast<TfrmTableForm*>(sub->widget()) : nullptr) ActivateTable(w);
  });
  ConnectSqlPanelActions();
  // Qt sends activated for the user's choices only, so the setCurrentIndex call in ActivateTable
  // does not come back here. Windows are found by object name, which is why OpenTableFile asks for
  // one that is not taken.
  connect(cbTables_, &QComboBox::activated, this, [this](int index) {
    const QString name = cbTables_->itemText(index);
    for (QMdiSubWindow* sub : mdi_->subWindowList())
      if (sub->widget() && sub->widget()->objectName() == name) {
        sub->showNormal();
        mdi_->setActiveSubWindow(sub);
      }
  });
}

// Leaves out subwindows marked "closed". OpenTableFile's destroyed handler sets that mark while
// the subwindow can still be in the MDI list, so callers do not meet a table that is going away.
QList<TfrmTableForm*> TfrmMain::TableWindows() const {
  QList<TfrmTableForm*> out;
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (auto* w = qobject_cast<TfrmTableForm*>(sub->widget());
        w && !sub->property("closed").toBool())
      out << w;
  return out;
}

void TfrmMain::ActivateTable(TfrmTableForm* window) {
  current_ = window;
  const int index = cbTables_->findText(window->objectName());
  // A new window can be activated before its name is in the list; the selection then stays as it
  // is until RefreshTablesList has added the name.
  if (index >= 0) cbTables_->setCurrentIndex(index);
}

TfrmTableForm* TfrmMain::OpenTableFile(const QString& name) {
  // Made absolute so that a relative name matches the window that already has the file open.
  const QString file = QFileInfo(TableFileOfName(name)).absoluteFilePath();
  for (TfrmTableForm* w : TableWindows())
    if (w->FileName().compare(file, Qt::CaseInsensitive) == 0) {
      if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        mdi_->setActiveSubWindow(sub);
      ActivateTable(w);
      return w;
    }
  TfrmTableForm* window = nullptr;
  try {
    // Both repairs come before the table is opened, because they change the file itself. Declining
    // a question does not stop the opening; it goes on with the file as it is.
    if (IsTailDamaged(file) &&
        ShowMessage(this, TMessageKind::mkConfirmation,
                    Tr(QT_TRANSLATE_NOOP("TfrmMain",
                                         "The file has become corrupted. Try to "
                                         "repair? (*.bak-copy will be created)"))))
      RepairTail(file);
    if (HasMemoFlag(file) && !MemoFileExists(file) &&
        ShowMessage(
            this, TMessageKind::mkConfirmation,
            Tr(QT_TRANSLATE_NOOP("TfrmMain", "Memo file \"%1\" is missing. Remove memo-file flag?"))
                .arg(MemoFileName(file))))
      ClearMemoFlag(file);
    SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Opening file, please wait...")));
    // Built without a parent and handed to the MDI area further down. If a repair or the
    // constructor throws, nothing has been added to the shell yet and the caller gets null.
    window = new TfrmTableForm(file);
  } catch (const std::exception& e) {
    ShowMessage(this, TMessageKind::mkError, QString::fromLocal8Bit(e.what()), 5);
    SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Ready")));
    UpdateActionStates();
    return nullptr;
  }
  QStringList taken;
  // The new window is not in the MDI area yet, so the list holds just the names of the others.
  for (TfrmTableForm* w : TableWindows()) taken << w->objectName();
  window->setObjectName(TableWindowName(file, taken, window_counter_));
  window->setWindowTitle(window->objectName());
  window->SetRowColours(settings_.odd_color, settings_.even_color, settings_.cursor_color);
  window->SetGridFontSize(settings_.grid_font_size);
  QMdiSubWindow* sub = mdi_->addSubWindow(window);
  // Closing the subwindow deletes it together with the table window inside, and that sets off the
  // destroyed handler below.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowIcon(QIcon(QStringLiteral(":/icons/table-window.svg")));
  connect(window, &TfrmTableForm::Activated, this, &TfrmMain::ActivateTable);
  TZhDBGrid* grid = window->Grid();
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid, &QWidget::customContextMenuRequested, this,
          [this, grid](const QPoint& at) { pmGrid_->popup(grid->viewport()->mapToGlobal(at)); });
  // destroyed is sent from the QObject destructor, when the table window's own part is already
  // gone, so the handler works with the subwindow. The mark has to be set before
  // TableWindowClosed, which builds its lists through TableWindows.
  connect(window, &QObject::destroyed, this, [this, sub] {
    sub->setProperty("closed", true);
    TableWindowClosed();
  });
  // Three quarters of the area each way: 1200 by 800 gives 900 by 600.
  sub->resize(mdi_->viewport()->size() * 3 / 4);
  sub->show();
  window->Grid()->FitColumnWidths();
  mdi_->setActiveSubWindow(sub);
  // Set before RefreshTablesList, which selects current_ again after refilling the list.
  current_ = window;
  recent_.Add(window->FileName());
  RebuildRecentMenu();
  RefreshTablesList();
  ActivateTable(window);
  SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Ready")));
  UpdateActionStates();
  return window;
}

// OpenTableFile reports its own errors and returns null, so one bad file does not keep the rest
// from opening.
void TfrmMain::OpenFiles(const QStringList& files) {
  for (const QString& file : files)
    if (!file.isEmpty()) OpenTableFile(file);
}

void TfrmMain::TableWindowClosed() {
  // During exit CloseSteps does the cleaning, and the lists of a shell that is going away need no
  // refresh.
  if (closing_) return;
  const QList<TfrmTableForm*> windows = TableWindows();
  // If the closed window was the current one, the last remaining window takes over; closing
  // another one leaves current_ alone.
  if (!windows.contains(current_)) current_ = windows.isEmpty() ? nullptr : windows.last();
  RefreshTablesList();
  CleanWorkFolder();
  UpdateActionStates();
  if (windows.isEmpty()) SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Open a file please")));
}

void TfrmMain::RefreshTablesList() {
  cbTables_->clear();
  for (TfrmTableForm* w : TableWindows()) cbTables_->addItem(w->objectName());
  // Clearing the list lost the selection, so the current window is selected again.
  if (current_) ActivateTable(current_);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  DropFiles(*event->mimeData());
}

void TfrmMain::DropFiles(const QMimeData& data) {
  QStringList files;
  for (const QUrl& url : data.urls())
    if (url.isLocalFile() && url.toLocalFile().size() <= 1024) files << url.toLocalFile();
  OpenFiles(files);
}

void TfrmMain::CleanWorkFolder() {
  QStringList open;
  for (TfrmTableForm* w : TableWindows()) open << w->FileName();
  work_->Clean(open);
}

void TfrmMain::RebuildRecentMenu() {
  pmRecent_->clear();
  for (const QString& file : recent_.Files()) {
    // A single ampersand in a menu text marks a shortcut letter, so it is doubled: "R&D.dbf" is
    // added as "R&&D.dbf" and reads as the real name. The entry's data keeps the name unchanged.
    QAction* entry = pmRecent_->addAction(QString(file).replace(u'&', QStringLiteral("&&")));
    entry->setData(file);
    connect(entry, &QAction::triggered, this, [this, file] { OpenRecentFile(file); });
  }
}

void TfrmMain::OpenRecentFile(const QString& file) {
  if (QFileInfo::exists(file)) {
    OpenTableFile(file);
    return;
  }
  ShowMessage(this, TMessageKind::mkWarning,
              Tr(QT_TRANSLATE_NOOP("TfrmMain", "File \"%1\" does not exists")).arg(file));
  // The file is gone from the disk, so its entry is removed and the menu rebuilt to match.
  recent_.Remove(file);
  RebuildRecentMenu();
}

void TfrmMain::FlashUntilForeground() {
  // With no duration given, the alert lasts until the window becomes active; on a window that is
  // already active it does nothing.
  QApplication::alert(this);
}

void TfrmMain::ClipboardCommand(int key) {
  QWidget* focused = QApplication::focusWidget();
  if (auto* grid = qobject_cast<TZhDBGrid*>(focused)) {
    // Finds the table window only if it is the grid's direct parent; otherwise the command still
    // runs, without the window's flag and edit handling.
    auto* window = qobject_cast<TfrmTableForm*>(grid->parentWidget());
    if (window) window->quiet_failures = true;
    const bool ok = grid->CommandKey(key);
    if (window) window->quiet_failures = false;
    // Only a failed paste gets a message. An edit it left open is cancelled first, so the record
    // is not left half changed behind the message.
    if (!ok && key == Qt::Key_V) {
      if (window) {
        TFoxTable& table = window->Table();
        if (table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert)
          table.Cancel();
      }
      ShowMessage(this, TMessageKind::mkError,
                  Tr(QT_TRANSLATE_NOOP("TfrmMain",
                                       "Could not paste the data. Please check the field type")),
                  24);
    }
  } else if (auto* edit = qobject_cast<TZhEdit*>(focused)) {
    // The Ctrl state is asked from the keyboard at this moment, not taken from the last event.
    edit->ClipboardKey(key, QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
  } else if (focused == seQuery_) {
    if (key == Qt::Key_X)
      seQuery_->cut();
    else if (key == Qt::Key_C)
      seQuery_->copy();
    else
      seQuery_->paste();
  }
}

// An open edit uses up the request: it is cancelled and the answer is false, so the user has to
// ask again to leave. A running operation is asked to stop and also gives false.
bool TfrmMain::ExitMayClose() {
  if (current_) {
    TFoxTable& table = current_->Table();
    if (table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert) {
      table.Cancel();
      // One record away and back so the grid shows the stored values.
      if (table.Active() && !table.IsEmpty()) {
        // At the start of the table there is no record before this one, so the step goes forward
        // first and then back.
        if (table.Bof()) {
          table.Next();
          table.Prior();
        } else {
          table.Prior();
          table.Next();
        }
      }
      // The cache may still hold the values of the cancelled edit.
      current_->Model().InvalidateCache();
      return false;
    }
  }
  if (cancel_.busy) {
    cancel_.cancel_request = true;
    return false;
  }
  return true;
}

void TfrmMain::ExitAction() {
  if (!ExitMayClose()) return;
  // Set before close(), so closeEvent does not repeat the check that has just passed.
  closing_ = true;
  close();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    // The close box: an export in progress does not keep the window open.
    cancel_.busy = false;
    // With busy cleared above, only an open edit can still refuse here.
    if (!ExitMayClose()) {
      event->ignore();
      return;
    }
    closing_ = true;
  }
  CloseSteps();
  event->accept();
}

void TfrmMain::CloseSteps() {
  // Makes a second close event harmless: settings and log are written once.
  if (close_steps_done_) return;
  close_steps_done_ = true;
  // Tells a run that is still going to stop before its table is closed below.
  cancel_.cancel_request = true;
  SaveSettings();
  // Tables are closed before the work folder is cleaned, so that they no longer hold files open by
  // then.
  for (TfrmTableForm* w : TableWindows()) w->CloseTable();
  CleanWorkFolder();
  {
    QSettings settings;
    recent_.Write(settings);
  }
  QFile log(LogFileName());
  bool saved = log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
  // write may only fill a buffer, so flush is needed to learn of a disk error. An empty query box
  // writes 0 bytes and counts as saved; -1 does not.
  if (saved) saved = log.write(seQuery_->toPlainText().toUtf8()) >= 0 && log.flush();
  if (!saved)
    ShowMessage(this, TMessageKind::mkError,
                Tr(QT_TRANSLATE_NOOP("TfrmMain", "Could not save the log file")));
}
