// UserMessage: the text of a failure in the interface language. The engine's messages are
// English; the failures a user causes by typing (a value that is no number or date, a
// number wider than its field) are said again in the current language, others keep the
// engine's text.
#pragma once

#include <QString>
#include <exception>

QString UserMessage(const std::exception& e, int lang_id);

// A bulk change stopped by `error` after `changed` records had their new values.
QString ChangedBeforeFailure(int changed, const QString& error, int lang_id);

// "Append from": the table chosen is the open table itself.
QString AppendToItselfText(int lang_id);
// "Append from" stopped at record `source_recno` of the other table by `error`.
QString AppendFailedText(int source_recno, const QString& error, int lang_id);
