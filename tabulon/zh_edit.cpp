/*
 * Implements a line edit that shares its clipboard keys with program-wide shortcuts. The override
 * event decides who gets a key, and keyPressEvent then acts on those that arrive. Focus changes
 * only switch the palette.
 */
#include "tabulon/zh_edit.h"

#include <QKeyEvent>

#include "tabulon/colour_text.h"

namespace {

bool IsClipboardKey(int key) {
  return key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V;
}

}  // namespace

TZhEdit::TZhEdit(QWidget* parent) : QLineEdit(parent) {}

void TZhEdit::ClipboardKey(int key, bool ctrl_held) {
  if (UseGlobalHotkeys || !ctrl_held) return;
  if (key == Qt::Key_C)
    copy();
  else if (key == Qt::Key_X)
    cut();
  else if (key == Qt::Key_V)
    paste();
}

bool TZhEdit::event(QEvent* event) {
  // Ctrl+A is always the edit's; the clipboard keys are its own only with UseGlobalHotkeys
  // off, otherwise the program's actions take them.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::ControlModifier &&
        (key->key() == Qt::Key_A || (!UseGlobalHotkeys && IsClipboardKey(key->key())))) {
      // Accepting the override makes Qt deliver the combination as a key press instead of
      // triggering a matching shortcut.
      event->accept();
      return true;
    }
  }
  return QLineEdit::event(event);
}

void TZhEdit::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() & Qt::ControlModifier) {
    if (event->key() == Qt::Key_A) {
      selectAll();
      return;
    }
    if (IsClipboardKey(event->key())) {
      ClipboardKey(event->key(), true);
      // Returns even when ClipboardKey did nothing, so QLineEdit's built-in handling cannot act on
      // a key left to the program.
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void TZhEdit::focusInEvent(QFocusEvent* event) {
  QPalette p = palette();
  p.setColor(QPalette::Base, EffectiveColour(OnEnterColor));
  setPalette(p);
  QLineEdit::focusInEvent(event);
}

void TZhEdit::focusOutEvent(QFocusEvent* event) {
  // An empty palette drops the focus colour and lets the inherited colours apply again.
  setPalette(QPalette());
  QLineEdit::focusOutEvent(event);
}
