// TfrmMain: the New and Structure actions (the structure editor TfrmStruct, created on
// first use and kept) and the format switch after a confirmed structure change.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

#include "platform/exception.h"
#include "platform/files.h"
#include "provider/fox_table_files.h"
#include "tabulon/dbase3_convert.h"
#include "tabulon/long_operation.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/structure_commands.h"
#include "tabulon/structure_editor.h"
#include "tabulon/table_header.h"
#include "tabulon/table_window.h"

namespace {

// Free functions have no tr(), so the translation context is named here; it must match the context
// in the QT_TRANSLATE_NOOP marks below.
QString Tr(const char* text) {
  return QCoreApplication::translate("TfrmStruct", text);
}

QString Ready() {
  return QCoreApplication::translate("TfrmMain", "Ready");
}

// Only direct children named "frmStruct" count, so the name the dialog carries decides whether it
// is found again or a second one is built.
TfrmStruct* StructureDialog(TfrmMain* main) {
  auto* dialog =
      main->findChild<TfrmStruct*>(QStringLiteral("frmStruct"), Qt::FindDirectChildrenOnly);
  return dialog ? dialog : new TfrmStruct(main);
}

std::string Local(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// A dBase III plus table made a Visual FoxPro one: every record (deleted ones marked) into
// a new table beside it, moved over it when complete; the ".dbt" memo file goes with the
// old table.
void ConvertToVisualFoxPro(TfrmMain* main, const QString& file) {
  main->SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmStruct", "Converting file, please wait...")));
  // The memo path is looked up while the old table is still in place, and the file is deleted only
  // as the last step. A failed query or replacement rethrows before that, so the memo file is
  // still there.
  const std::optional<std::string> dbt = FindCompanionFile(Local(file), ".dbt");
  const QString tmp = QFile::decodeName(QByteArray::fromStdString(FoxTempTablePath(Local(file))));
  try {
    // The condition holds for every record, so it filters none out.
    main->ExecWorkSQL(QStringLiteral("SELECT * FROM ") + QuotedFileName(file) +
                      QStringLiteral(" WHERE DELETED() OR NOT DELETED() INTO TABLE ") +
                      QuotedFileName(tmp));
    ReplaceFoxTable(Local(file), Local(tmp));
  } catch (...) {
    DeleteFileIfExists(Local(tmp));
    DeleteFileIfExists(CompanionPath(Local(tmp), ".fpt"));
    throw;
  }
  if (dbt) DeleteFileIfExists(*dbt);
}

}  // namespace

// A range of 0 to 0 makes the bar a busy indicator until the first Step brings a real total. The
// window is disabled for the lifetime of this object; with a null window only the cancellable
// operation is run.
TStructureProgress::TStructureProgress(TfrmMain* main, TfrmTableForm* window)
    : operation_(main->CancelState(), true), window_(window) {
  if (!window_) return;
  QProgressBar* bar = window_->ProgressBar();
  bar->setRange(0, 0);
  bar->setValue(0);
  bar->show();
  window_->setEnabled(false);
}

// Being a destructor, this also runs when the conversion throws, so the window can't stay
// disabled.
TStructureProgress::~TStructureProgress() {
  if (!window_) return;
  window_->ProgressBar()->hide();
  window_->setEnabled(true);
}

// Returns the answer of operation_.Step(), which RunConvertToDBase3 hands on to the converter.
bool TStructureProgress::Step(uint32_t done, uint32_t total) {
  if (window_) {
    QProgressBar* bar = window_->ProgressBar();
    // The bar counts in int, so larger totals are capped: 3000000000 becomes 2147483647. The
    // maximum goes first because a bar ignores a value above its current maximum.
    bar->setMaximum(static_cast<int>(std::min<uint32_t>(total, INT32_MAX)));
    bar->setValue(static_cast<int>(std::min<uint32_t>(done, INT32_MAX)));
  }
  return operation_.Step();
}

// Failures end here as a message and a false result, so the caller's own handler doesn't see them.
// The progress object lives outside the try block, so the window stays disabled until the message
// is closed.
bool RunConvertToDBase3(TfrmMain* main, TfrmTableForm* window, const QString& file) {
  main->SetStatusText(Tr(QT_TRANSLATE_NOOP("TfrmStruct", "Converting file, please wait...")));
  TStructureProgress progress(main, window);
  try {
    return ConvertToDBase3(
        Local(file), [&](uint32_t done, uint32_t total) { return progress.Step(done, total); });
  } catch (const std::exception& e) {
    ShowMessage(main, TMessageKind::mkError, QString::fromUtf8(e.what()));
    return false;
  }
}

void TfrmMain::ConnectStructureActions() {
  connect(Action("acNew"), &QAction::triggered, this, [this] {
    TfrmStruct* dialog = StructureDialog(this);
    try {
      // A failed Prepare returns before exec, so a half-filled dialog is not shown.
      dialog->Prepare(TfrmStruct::TMode::NewTable, current_);
    } catch (const std::exception& e) {
      ShowMessage(this, TMessageKind::mkError, QString::fromUtf8(e.what()));
      return;
    }
    dialog->exec();
  });
  connect(Action("acStructure"), &QAction::triggered, this, [this] {
    TfrmTableForm* table = current_;
    if (!table) return;
    TfrmStruct* dialog = StructureDialog(this);
    // The position is saved before the dialog runs, because the table is opened again at the end
    // of this action.
    table->SavePosition();
    try {
      dialog->Prepare(TfrmStruct::TMode::Change, table);
      dialog->exec();
      if (dialog->Confirmed()) {
        // Name and type are read after the dialog has ended but before CloseTable, so the choice
        // below rests on the file as the dialog left it.
        const QString file = table->FileName();
        const QString type = TableTypeText(file);
        table->CloseTable();
        // A conversion runs only when the chosen type differs from the file's. With FileType() 0,
        // a dBase III plus file is converted and a Visual FoxPro file matches neither branch; with
        // 1 it is the other way round.
        if (dialog->FileType() == 0 && type.contains(QLatin1String("dBase III plus")))
          ConvertToVisualFoxPro(this, file);
        else if (dialog->FileType() == 1 && type.startsWith(QLatin1String("Visual FoxPro")))
          RunConvertToDBase3(this, table, file);
      }
    } catch (const std::exception& e) {
      ShowMessage(this, TMessageKind::mkError, QString::fromUtf8(e.what()));
    }
    try {
      // Reached after a confirmed, a cancelled and a failed change alike. It has its own try block
      // so that a failed open still lets the status bar and the actions be brought up to date
      // below.
      table->OpenTable();
    } catch (const std::exception& e) {
      ShowMessage(this, TMessageKind::mkError, QString::fromUtf8(e.what()), 5);
    }
    table->UpdateStatusBar();
    SetStatusText(Ready());
    UpdateActionStates();
  });
}
