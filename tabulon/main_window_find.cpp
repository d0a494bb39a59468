// The main window's sort, find, go-to and statistics actions.
#include <QAction>

#include "tabulon/find_dialog.h"
#include "tabulon/goto_dialog.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tabulon/sort_dialog.h"
#include "tabulon/stat_dialog.h"
#include "tabulon/statistics.h"
#include "tabulon/table_window.h"

// The dialog is looked up by type among this window's child objects, so no pointer member is kept
// for it. The wiring below runs only when a dialog is built; if it ran on each call, miFindNext
// would be connected again and one click would search several times.
TfrmFind* TfrmMain::FindDialog() {
  if (auto* dialog = findChild<TfrmFind*>()) return dialog;
  auto* dialog = new TfrmFind(*this);
  // The Edit menu's Find Next runs the dialog's own action from now on.
  QAction* item = Action("miFindNext");
  // The state is copied once by hand, because the changed signal tells only of later changes.
  item->setEnabled(dialog->FindNextAction()->isEnabled());
  // The menu item is the context object, so the connection ends with it and the lambda can't run
  // on a deleted item.
  connect(dialog->FindNextAction(), &QAction::changed, item,
          [item, dialog] { item->setEnabled(dialog->FindNextAction()->isEnabled()); });
  connect(item, &QAction::triggered, dialog->FindNextAction(), &QAction::trigger);
  return dialog;
}

void TfrmMain::ConnectFindActions() {
  // Failures end at this boundary as a message box.
  auto guarded = [this](auto body) {
    // body is captured by value: the returned slot runs long after this method has ended.
    return [this, body] {
      try {
        body();
      } catch (const std::exception& e) {
        ShowMessage(this, TMessageKind::mkError, QString::fromUtf8(e.what()));
      }
    };
  };
  auto on = [this](const char* name, auto slot) {
    connect(Action(QLatin1String(name)), &QAction::triggered, this, slot);
  };
  on("acFindDialog", guarded([this] {
       if (current_) FindDialog()->ShowDialog();
     }));
  on("acFindNext", guarded([this] {
       // Unlike acFindDialog, this creates no dialog: without an earlier one there is no search to
       // repeat.
       if (auto* dialog = findChild<TfrmFind*>(); dialog && dialog->FindNextAction()->isEnabled())
         dialog->FindNextAction()->trigger();
     }));
  on("acGoTo", guarded([this] {
       if (!current_) return;
       auto* dialog = findChild<TfrmGoTo*>();
       if (!dialog) dialog = new TfrmGoTo(this);
       dialog->Run(current_);
     }));
  on("acSort", guarded([this] {
       if (!current_) return;
       auto* dialog = findChild<TfrmSort*>();
       if (!dialog) dialog = new TfrmSort(*this);
       dialog->Run(*current_);
       SetStatusText(tr("Ready"));
     }));
  on("acStat", guarded([this] {
       if (current_) CountStatistics(*this, *current_);
     }));
  on("acStatEx", guarded([this] {
       if (!current_) return;
       auto* dialog = findChild<TfrmStat*>();
       if (!dialog) dialog = new TfrmStat(this);
       dialog->Run(*current_);
     }));
}
