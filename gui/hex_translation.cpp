// THexCharMap: 256 characters per translation, read from the code page maps of platform/.
#include "gui/hex_translation.h"

#include <string>

#include "platform/byte_view_code_pages.h"

QString HexTranslationName(THexTranslation translation) {
  switch (translation) {
    case THexTranslation::Win:
      return QStringLiteral("WIN");
    case THexTranslation::Dos:
      return QStringLiteral("DOS");
    case THexTranslation::Asc:
      return QStringLiteral("ASC");
    case THexTranslation::Mac:
      return QStringLiteral("MAC");
    case THexTranslation::Bcd:
      return QStringLiteral("BCD");
  }
  return {};
}

namespace {

int CodePageOf(THexTranslation translation, const TCodePagePair& pair) {
  switch (translation) {
    case THexTranslation::Dos:
      return pair.oem;
    case THexTranslation::Mac:
      return MacCodePageOf(pair);
    case THexTranslation::Bcd:
      return EbcdicCodePageOf(pair);
    default:
      return pair.ansi;
  }
}

}  // namespace

THexCharMap::THexCharMap(THexTranslation translation, const TCodePagePair& pair)
    : translation_(translation) {
  chars_.fill(kNonPrintable);
  printable_.fill(false);
  if (translation == THexTranslation::Asc) {
    for (int b = 0x20; b < 0x7F; ++b) {
      chars_[b] = QChar(b);
      printable_[b] = true;
    }
    return;
  }
  const int codepage = CodePageOf(translation, pair);
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    std::string utf8;
    try {
      utf8 = ToUtf8(one, codepage);
    } catch (const std::exception&) {
      // A page this system's iconv lacks: its bytes show as ASCII where they are ASCII.
      utf8 = b >= 0x20 && b < 0x7F ? one : std::string();
    }
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (s.size() != 1) continue;
    const QChar ch = s.at(0);
    // Undefined bytes come as private-use characters; controls and blanks other than the
    // space have nothing to show.
    if (!ch.isPrint() || ch.category() == QChar::Other_PrivateUse) continue;
    chars_[b] = ch;
    printable_[b] = true;
  }
}

std::optional<uint8_t> THexCharMap::Byte(QChar ch) const {
  for (int b = 0; b < 256; ++b)
    if (printable_[b] && chars_[b] == ch) return static_cast<uint8_t>(b);
  return std::nullopt;
}
