/*
 * Builds a modal message box for one of four kinds and turns the pressed button into a bool. A set
 * MessageHook is asked first and then answers in place of any box. The kind picks title and icon,
 * and after that the code splits between the Yes/No question and the plain notice.
 */
#include "tabulon/messages.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

std::function<bool(TMessageKind, const QString&)> MessageHook;

namespace {

// The context "TMessages" must match the one in the marks below, or the texts stay untranslated.
QString Tr(const char* text) {
  return QCoreApplication::translate("TMessages", text);
}

}  // namespace

bool ShowMessage(QWidget* parent, TMessageKind kind, const QString& text, int help_context) {
  if (MessageHook) return MessageHook(kind, text);
  QMessageBox box(parent);
  box.setText(text);
  switch (kind) {
    case TMessageKind::mkWarning:
      box.setWindowTitle(Tr(QT_TRANSLATE_NOOP("TMessages", "Warning")));
      box.setIcon(QMessageBox::Warning);
      break;
    case TMessageKind::mkError:
      box.setWindowTitle(Tr(QT_TRANSLATE_NOOP("TMessages", "Error")));
      box.setIcon(QMessageBox::Critical);
      break;
    case TMessageKind::mkInformation:
      box.setWindowTitle(Tr(QT_TRANSLATE_NOOP("TMessages", "Information")));
      box.setIcon(QMessageBox::Information);
      break;
    case TMessageKind::mkConfirmation:
      box.setWindowTitle(Tr(QT_TRANSLATE_NOOP("TMessages", "Confirm")));
      box.setIcon(QMessageBox::Question);
      break;
  }
  if (kind == TMessageKind::mkConfirmation) {
    QPushButton* yes =
        box.addButton(Tr(QT_TRANSLATE_NOOP("TMessages", "&Yes")), QMessageBox::YesRole);
    QPushButton* no = box.addButton(Tr(QT_TRANSLATE_NOOP("TMessages", "&No")), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Esc and the close button count as No, so the answer is true only after a press on Yes.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
  }
  QPushButton* ok =
      box.addButton(Tr(QT_TRANSLATE_NOOP("TMessages", "OK")), QMessageBox::AcceptRole);
  if (help_context != 0)
    box.addButton(Tr(QT_TRANSLATE_NOOP("TMessages", "&Help")), QMessageBox::HelpRole);
  box.setDefaultButton(ok);
  // With OK and Help both present Qt can't pick an escape button by itself, and Esc would do
  // nothing.
  box.setEscapeButton(ok);
  box.exec();
  return true;
}
