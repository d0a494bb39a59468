// TfrmMain: Ctrl+Tab anywhere in the program moves the focus between the SQL panel editor,
// the tables list and the current table's grid.
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QToolBar>

#include "tabulon/main_window.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"

void TfrmMain::CycleFocus() {
  QWidget* focused = QApplication::focusWidget();
  const bool panel = !dkSQL_->isHidden();
  // The tables list counts as shown only when the toolbar has room for it.
  const bool toolbar = !tbMain_->isHidden() && cbTables_->isVisible();
  QWidget* grid = current_ ? current_->Grid() : nullptr;
  QWidget* target = nullptr;
  if (focused == seQuery_) {
    target = toolbar ? static_cast<QWidget*>(cbTables_) : grid;
  } else if (focused == cbTables_) {
    target = grid ? grid : (panel ? seQuery_ : nullptr);
  } else {
    target = panel ? static_cast<QWidget*>(seQuery_) : (toolbar ? cbTables_ : nullptr);
  }
  if (target) target->setFocus(Qt::TabFocusReason);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
      // Only for this program's windows that are not modal dialogs over it.
      QWidget* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget->window() == this && !QApplication::activeModalWidget()) {
        if (type == QEvent::ShortcutOverride) {
          event->accept();
          return true;
        }
        CycleFocus();
        return true;
      }
    }
  }
  if (watched == cbTables_ && type == QEvent::MouseButtonPress && TableWindows().isEmpty()) {
    // The drop-down of an empty tables list opens files instead.
    Action("acOpen")->trigger();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}
