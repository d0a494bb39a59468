// Table bytes <-> QString through the platform's code page tables.
#include "gui/text_codec.h"

#include "platform/codepage.h"

QString BytesToQString(std::string_view bytes, int codepage) {
  return QString::fromStdString(ToUtf8(bytes, codepage));
}

std::string QStringToBytes(const QString& text, int codepage) {
  return FromUtf8(text.toStdString(), codepage);
}
