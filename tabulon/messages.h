// The program's one message box: four kinds with their captions and the button texts of
// the interface language. Tests (and scripts) may answer boxes through MessageHook.
#pragma once

#include <QString>
#include <functional>

class QWidget;

enum class TMessageKind { mkWarning, mkError, mkInformation, mkConfirmation };

// Shows `text`; a confirmation has Yes and No and answers true only for Yes, the others have
// OK (and Help when `help_context` is not 0) and answer true.
bool ShowMessage(QWidget* parent, TMessageKind kind, const QString& text, int help_context = 0);

// When set, boxes are not shown: the hook gets kind and text and gives the answer.
extern std::function<bool(TMessageKind, const QString&)> MessageHook;
