// Text at the edge of the windows: table bytes in an 8-bit code page to QString and back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// Bytes of `codepage` as a QString; undefined bytes survive the round trip (see ToUtf8).
QString BytesToQString(std::string_view bytes, int codepage);
// The text encoded in `codepage`; characters the code page lacks become '?'.
std::string QStringToBytes(const QString& text, int codepage);
