// TfrmMain: the record operations' actions on the current table window, with their
// confirmations (NotConfDel skips them, except for deleting a field) and the pack that
// follows a delete when PackImmediately is set.
#include <QAction>
#include <QApplication>
#include <QClipboard>

#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/record_ops.h"
#include "tabulon/table_window.h"

namespace {

// The context has to equal the one in the QT_TRANSLATE_NOOP calls below, or the translations are
// not found.
QString Tr(const char* text) {
  return QCoreApplication::translate("TfrmMain", text);
}

}  // namespace

// The actions must exist before this runs. The handlers read current_ when they are triggered, not
// now, so each of them checks for null.
void TfrmMain::ConnectRecordActions() {
  auto on = [this](const char* name, auto slot) {
    connect(Action(QLatin1String(name)), &QAction::triggered, this, slot);
  };
  // Handlers capture this by value because the local is gone by the time they run.
  const TExecCommand exec = [this](const QString& text) { return ExecWorkSQL(text); };
  on("acAppIns", [this] {
    if (current_) AppendOrInsertRecord(*current_);
  });
  on("acDelete", [this] {
    // Record number 0 means no current record, so the question is not asked.
    if (!current_ || current_->CurrentRecNo() == 0) return;
    if (!ConfirmAction(
            Tr(QT_TRANSLATE_NOOP("TfrmMain", "Are you sure you want to delete current record?"))))
      return;
    // Going through the action runs the acPack handler below, with its own confirmation.
    if (DeleteCurrentRecord(*current_) && settings_.pack_immediately) Action("acPack")->trigger();
  });
  on("acDeleteAll", [this, exec] {
    if (!current_ || !ConfirmAction(Tr(QT_TRANSLATE_NOOP(
                         "TfrmMain", "Are you sure you want to delete all records?"))))
      return;
    if (DeleteAllRecords(*current_, exec) && settings_.pack_immediately)
      Action("acPack")->trigger();
  });
  on("acPack", [this, exec] {
    if (!current_ || !ConfirmAction(Tr(QT_TRANSLATE_NOOP(
                         "TfrmMain", "Are you sure you want to pack the table?"))))
      return;
    PackTable(*current_, exec);
  });
  on("acRecall", [this] {
    if (current_) RecallCurrentRecord(*current_);
  });
  on("miRecallAll", [this] {
    if (current_) RecallAllRecords(*current_);
  });
  on("acDeleteField", [this, exec] {
    if (!current_) return;
    // The question is passed as a callback so that it is asked only after the table has been found
    // open with more than one column.
    DeleteCurrentField(*current_, exec, [this] {
      return ShowMessage(
          this, TMessageKind::mkConfirmation,
          Tr(QT_TRANSLATE_NOOP("TfrmMain", "Are you sure you want to delete current field?")));
    });
  });
  on("acCopyRec", [this] {
    if (!current_) return;
    // CurrentRecordText may post a pending edit and lets a failure through, so it is caught and
    // shown here.
    try {
      QApplication::clipboard()->setText(CurrentRecordText(*current_));
    } catch (const std::exception& e) {
      ShowMessage(this, TMessageKind::mkError, QString::fromUtf8(e.what()));
    }
  });
  on("acCloneRec", [this] {
    if (current_) CloneCurrentRecord(*current_);
  });
}
