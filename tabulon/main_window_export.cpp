// TfrmMain: the code page commands (Set Code Page, Convert to, UTF-8 -> ANSI), the export
// of the current grid and its print preview.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>

#include "dataset/dataset.h"
#include "tabulon/code_page_convert.h"
#include "tabulon/code_page_dialog.h"
#include "tabulon/export_dialogs.h"
#include "tabulon/grid_export.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/print_preview.h"
#include "tabulon/table_header.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"

// Converts the current table to other code pages, exports its grid and shows the print preview.
// Each command holds the current table window in a QPointer and returns when there is none. The
// long runs share cancel_: a TLongOperation works on it, TEscapeCancels sets its request from the
// keyboard, and the step callback given to the worker moves the progress bar and hands back
// whether to go on. Runs over the live dataset save the grid position first, switch its controls
// off, and hold an error until everything is restored.
std::function<QString(const QString&, const QString&, QString*)> SaveFileHook;

// selected_filter works both ways: it names the filter shown first and returns the one the user
// picked, while null means the caller has no use for it. An empty result means the dialog was
// cancelled.
QString ChooseSaveFile(QWidget* parent, const QString& filter, const QString& folder,
                       QString* selected_filter) {
  if (SaveFileHook) return SaveFileHook(filter, folder, selected_filter);
  return QFileDialog::getSaveFileName(parent, QString(), folder, filter, selected_filter);
}

namespace {

// The text arrives as a variable, which the translation tools cannot collect, so callers wrap
// their literals in QT_TRANSLATE_NOOP. The context there must be the one used here or the lookup
// falls back to the source text.
QString Tr(const char* text) {
  return QCoreApplication::translate("TfrmMain", text);
}

}  // namespace

// The position in this list is the format number: ChooseGridExportFile casts it to
// TGridExportFormat, so the order here and in that enum must change together.
QStringList GridExportFilters() {
  return {Tr(QT_TRANSLATE_NOOP("TfrmMain", "Microsoft Excel Files (*.xlsx)")),
          Tr(QT_TRANSLATE_NOOP("TfrmMain", "HTML Files (*.html)")),
          Tr(QT_TRANSLATE_NOOP("TfrmMain", "XML Files (*.xml)")),
          Tr(QT_TRANSLATE_NOOP("TfrmMain", "Comma Separated Files (*.csv)"))};
}

QString ChooseGridExportFile(QWidget* parent, int& format) {
  const QStringList filters = GridExportFilters();
  QString selected = filters.first();
  const QString chosen =
      ChooseSaveFile(parent, filters.join(QStringLiteral(";;")), QString(), &selected);
  // On cancel format is left as it was, so the caller has to test the returned name before using
  // it.
  if (chosen.isEmpty()) return {};
  // indexOf gives -1 if the dialog reports a filter that is not in the list, and max turns that
  // into 0, the xlsx entry. The CSV filter gives 3.
  format = std::max<int>(0, static_cast<int>(filters.indexOf(selected)));
  // completeBaseName cuts off the last suffix only: "sales.2020.txt" goes on as "sales.2020".
  const QFileInfo info(chosen);
  return GridExportFileName(info.absoluteDir().filePath(info.completeBaseName()),
                            static_cast<TGridExportFormat>(format));
}

namespace {

// Esc sets the cancel request while a long operation runs.
class TEscapeCancels : public QObject {
 public:
  // The filter sits on the application, so Esc is seen whichever widget the key is sent to. The
  // state is held by reference and must outlive this object.
  explicit TEscapeCancels(TCancelState& state) : state_(state) { qApp->installEventFilter(this); }
  ~TEscapeCancels() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      state_.cancel_request = true;
      // Swallows the key, so that Esc does not also act on the focused widget.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TCancelState& state_;
};

// The table window's progress bar and data controls for the length of a run.
class TWindowBusy {
 public:
  TWindowBusy(TfrmTableForm& window, int maximum) : window_(window) {
    QProgressBar* bar = window_.ProgressBar();
    // A negative count becomes 0, and Qt shows a range of 0 to 0 as a moving busy indicator
    // instead of a percentage.
    bar->setRange(0, std::max(0, maximum));
    bar->setValue(0);
    bar->setGeometry(bar->parentWidget()->rect());
    bar->show();
    // The run lets events through, so the grid is disabled to keep the user from moving or editing
    // the record under it.
    window_.Grid()->setEnabled(false);
  }
  // Also runs when an exception leaves the block, so a failed run cannot leave the grid disabled.
  ~TWindowBusy() {
    window_.ProgressBar()->hide();
    window_.Grid()->setEnabled(true);
  }
  void Progress(int value) { window_.ProgressBar()->setValue(value); }

 private:
  TfrmTableForm& window_;
};

// Closes the window's table, runs `work` and opens the table again (also when it fails).
void WithTableClosed(TfrmTableForm& window, const std::function<void()>& work) {
  window.SavePosition();
  window.Table().Close();
  // The failure is held back so that the reopening steps run first; the caller then gets the
  // original exception.
  std::exception_ptr failure;
  try {
    work();
  } catch (...) {
    failure = std::current_exception();
  }
  window.Table().Open();
  // Rows and deleted list are rebuilt from the reopened table before the position is restored on
  // top of them. The flag is true when the table has a sort.
  window.Model().Reload(!window.Table().Sort().empty());
  window.LoadDeletedList();
  window.RestorePosition();
  window.UpdateStatusBar();
  if (failure) std::rethrow_exception(failure);
}

// Removes the mnemonic mark, so "&Windows" gives "Windows". ConvertToAction searches code page
// names for this text, where the ampersand would spoil the match.
QString MenuDirection(const QMenu* menu) {
  QString title = menu->title();
  const qsizetype amp = title.indexOf(u'&');
  if (amp >= 0) title.remove(amp, 1);
  return title;
}

}  // namespace

void TfrmMain::ConnectExportActions() {
  const QStringList& names = CodePageNames();
  // The numbers index CodePageNames() and are passed on to ConvertToAction, so a change of order
  // in that list means changing the lists below as well.
  auto add_entries = [&](QMenu* menu, std::initializer_list<int> indexes, bool active) {
    for (int index : indexes) {
      QAction* entry = menu->addAction(names[index]);
      entry->setData(index);
      if (active)
        connect(entry, &QAction::triggered, this,
                [this, menu, index] { ConvertToAction(index, MenuDirection(menu)); });
    }
  };
  add_entries(mnWindows_, {9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, true);
  add_entries(mnDos_, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}, true);
  add_entries(mnMac_, {22, 23, 24, 25}, false);
  connect(Action("acSetCP"), &QAction::triggered, this, &TfrmMain::SetCodePageAction);
  connect(Action("acUTF8ToANSI"), &QAction::triggered, this, &TfrmMain::Utf8ToAnsiAction);
  connect(Action("acExport"), &QAction::triggered, this, &TfrmMain::ExportAction);
  connect(Action("acPrintPreview"), &QAction::triggered, this, &TfrmMain::PrintPreviewAction);
}

// Created on first use and then reused; the main window is its parent and deletes it.
TfrmCodePage* TfrmMain::CodePageDialog() {
  if (!code_page_) code_page_ = new TfrmCodePage(this);
  return code_page_;
}

TfrmPrintPreview* TfrmMain::PrintPreviewWindow() {
  if (!preview_) preview_ = new TfrmPrintPreview(this);
  return preview_;
}

void TfrmMain::SetCodePageAction() {
  QPointer<TfrmTableForm> window = current_;
  if (!window) return;
  TfrmCodePage* dialog = CodePageDialog();
  // The dialog calls this while it is open. The captured QPointer turns null if the table window
  // goes away, and the call then throws instead of using a dead window.
  dialog->ApplyEntry = [window](int index) {
    if (!window) throw std::runtime_error("The table was closed");
    WithTableClosed(*window, [&] { WriteCodePageByte(window->FileName(), index); });
  };
  dialog->Prepare(CodePageName(window->FileName()),
                  settings_.has_cp_preview ? settings_.cp_preview : true);
  dialog->exec();
  settings_.cp_preview = dialog->Preview()->isChecked();
  settings_.has_cp_preview = true;
  // The dialog object lives on, so the handler bound to this window is taken away from it.
  dialog->ApplyEntry = nullptr;
}

void TfrmMain::ConvertToAction(int index, const QString& direction) {
  QPointer<TfrmTableForm> window = current_;
  if (!window) return;
  const QString source = window->FileName();
  if (CodePageName(source).contains(direction)) {
    ShowMessage(
        this, TMessageKind::mkInformation,
        Tr(QT_TRANSLATE_NOOP("TfrmMain", "Current file is a %1-file already")).arg(direction));
    return;
  }
  QString chosen = ChooseSaveFile(this, Tr(QT_TRANSLATE_NOOP("TfrmMain", "DBF Files (*.dbf)")),
                                  QFileInfo(source).absolutePath(), nullptr);
  if (chosen.isEmpty()) return;
  const QFileInfo info(chosen);
  // Whatever suffix was typed is replaced: "clients" and "clients.txt" both become "clients.dbf".
  // The check below therefore has to use this name and not the typed one.
  const QString target =
      info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".dbf"));
  // The comparison ignores case and covers the source's own window too, so a table cannot be
  // converted onto itself.
  for (TfrmTableForm* w : TableWindows())
    if (w->FileName().toUpper() == target.toUpper()) {
      ShowMessage(this, TMessageKind::mkWarning,
                  Tr(QT_TRANSLATE_NOOP("TfrmMain",
                                       "This file is currently open. Please type differ file "
                                       "name or close it and try again")));
      return;
    }
  TLongOperation operation(cancel_, true);
  TEscapeCancels escape(cancel_);
  SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Converting file, please wait...")));
  // Lets the new status text be painted before the run takes over the thread.
  QCoreApplication::processEvents();
  try {
    // Lives inside the try, so the bar is hidden and the grid enabled again before the handler
    // shows its message.
    TWindowBusy busy(*window, window->Table().RecordCount());
    ConvertRecords(source, target, SourceCodePage(source, direction), CodePageNumberOfEntry(index),
                   index, [&](uint32_t done) {
                     busy.Progress(static_cast<int>(done));
                     return operation.Step();
                   });
  } catch (const std::exception& e) {
    ShowMessage(this, TMessageKind::mkError, QString::fromUtf8(e.what()));
  }
  SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Ready")));
}

void TfrmMain::Utf8ToAnsiAction() {
  QPointer<TfrmTableForm> window = current_;
  if (!window) return;
  if (!ShowMessage(
          this, TMessageKind::mkConfirmation,
          Tr(QT_TRANSLATE_NOOP("TfrmMain", "The current file's data will be converted. Proceed?"))))
    return;
  // Busy: Exit then asks the run to stop instead of closing the table under it.
  TLongOperation operation(cancel_, true);
  TEscapeCancels escape(cancel_);
  SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Converting file, please wait...")));
  QCoreApplication::processEvents();
  TFoxTable& table = window->Table();
  std::vector<TUtf8Failure> failures;
  QString error;
  window->SavePosition();
  {
    TWindowBusy busy(*window, table.RecordCount());
    table.DisableControls();
    int done = 0;
    try {
      // failures is assigned only if the call returns; after an exception it stays empty and just
      // the error is shown.
      failures = ConvertUtf8Values(table, table.CodePages.ansi, [&] {
        busy.Progress(++done);
        return operation.Step();
      });
    } catch (const std::exception& e) {
      // An exception can leave the record in an edit state; Cancel drops the unfinished change
      // before the controls are switched on again.
      if (table.State() != TDataSetState::dsBrowse) table.Cancel();
      error = QString::fromUtf8(e.what());
    }
    table.EnableControls();
  }
  // The model may still hold values read before the conversion, so its cache is dropped before the
  // grid is repainted.
  window->Model().InvalidateCache();
  window->RestorePosition();
  window->Grid()->viewport()->update();
  SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Ready")));
  if (!error.isEmpty()) ShowMessage(this, TMessageKind::mkError, error);
  if (!failures.empty()) {
    QStringList lines;
    // At most 20 values are listed: 23 failures give 20 lines and then "...".
    for (size_t i = 0; i < failures.size() && i < 20; ++i)
      lines << Tr(QT_TRANSLATE_NOOP("TfrmMain", "Record %1, field %2"))
                   .arg(failures[i].recno)
                   .arg(QString::fromStdString(failures[i].field));
    if (failures.size() > 20) lines << QStringLiteral("...");
    ShowMessage(this, TMessageKind::mkWarning,
                Tr(QT_TRANSLATE_NOOP("TfrmMain",
                                     "These values are not UTF-8 text and were left as they "
                                     "were:")) +
                    u'\n' + lines.join(u'\n'));
  }
}

void TfrmMain::ExportAction() {
  QPointer<TfrmTableForm> window = current_;
  if (!window) return;
  int filter = 0;
  const QString file = ChooseGridExportFile(this, filter);
  if (file.isEmpty()) return;
  const TGridExportFormat format = static_cast<TGridExportFormat>(filter);
  TFoxTable& table = window->Table();
  TLongOperation operation(cancel_, true);
  TEscapeCancels escape(cancel_);
  window->SavePosition();
  QString error;
  {
    TWindowBusy busy(*window, window->Model().rowCount());
    TGridExportSource source;
    source.dataset = &table;
    source.columns = GridExportColumns(*window->Grid(), window->Model());
    source.codepage = window->Model().TextCodePage();
    int done = 0;
    // With 600 records the bar moves at 256 and 512, and the other calls return true straight
    // away. A cancel request is checked on each call and answered with false.
    source.step = [&] {
      if (cancel_.cancel_request) return false;
      // Events and the bar every few records: a step per record would cost more than the
      // export itself.
      if (++done % 256 != 0) return true;
      busy.Progress(done);
      return operation.Step();
    };
    table.DisableControls();
    try {
      ExportGrid(source, format, file);
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    table.EnableControls();
  }
  window->RestorePosition();
  SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Ready")));
  if (!error.isEmpty()) ShowMessage(this, TMessageKind::mkError, error);
}

void TfrmMain::PrintPreviewAction() {
  QPointer<TfrmTableForm> window = current_;
  if (!window) return;
  TfrmPrintPreview* preview = PrintPreviewWindow();
  TfrmPrintPreview::TSource source;
  source.grid = window->Grid();
  source.title = window->FileName();
  source.odd = settings_.odd_color;
  source.even = settings_.even_color;
  TTableModel* model = &window->Model();
  source.recno = [model](int row) { return model->RecNoOfRow(row); };
  // The deleted list is keyed by record number, which need not equal the grid row, so the row is
  // translated first. The window is tested before the model is used, as the model belongs to it.
  source.is_deleted = [window, model](int row) {
    return window && window->DeletedList().count(model->RecNoOfRow(row)) > 0;
  };
  preview->SetSource(source);
  preview->exec();
}
