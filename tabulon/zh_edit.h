// TZhEdit: the program's single-line edit. Its background takes OnEnterColor while it has
// the focus. Ctrl+A selects all; Ctrl+C, Ctrl+X and Ctrl+V are left to the program's
// actions while UseGlobalHotkeys is on, and handled by the edit itself when it is off, and
// then only while Ctrl is physically held (a Paste chosen from the menu never pastes here).
#pragma once

#include <QColor>
#include <QLineEdit>

class TZhEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TZhEdit(QWidget* parent = nullptr);

  QColor OnEnterColor;  // invalid: the system window colour
  bool UseGlobalHotkeys = true;

  // The handling of Ctrl+C (Qt::Key_C), Ctrl+X and Ctrl+V, from the keyboard or handed over
  // by the program's Cut, Copy and Paste actions; `ctrl_held` says whether Ctrl is down.
  void ClipboardKey(int key, bool ctrl_held);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};
