// How the character pane of a hex view shows bytes: WIN (the ANSI page of the table's pair,
// bytes as they are), DOS (the OEM page), ASC (7-bit ASCII), MAC (the Macintosh page of the
// same script) and BCD (the EBCDIC page of the same script).
#pragma once

#include <QChar>
#include <QString>
#include <array>
#include <optional>

#include "platform/codepage.h"

enum class THexTranslation { Win, Dos, Asc, Mac, Bcd };

// "WIN", "DOS", "ASC", "MAC", "BCD".
QString HexTranslationName(THexTranslation translation);

// Byte <-> character of one translation. Bytes without a printable character (controls,
// bytes the page leaves undefined, and for ASC every byte from 0x80) show as '.' and no
// character types them.
class THexCharMap {
 public:
  THexCharMap() : THexCharMap(THexTranslation::Win, TCodePagePair{}) {}
  THexCharMap(THexTranslation translation, const TCodePagePair& pair);

  THexTranslation Translation() const { return translation_; }
  // The character shown for `byte`.
  QChar Char(uint8_t byte) const { return chars_[byte]; }
  bool Printable(uint8_t byte) const { return printable_[byte]; }
  // The byte a typed character stands for; none when the translation has no such byte.
  std::optional<uint8_t> Byte(QChar ch) const;

  static constexpr QChar kNonPrintable = QChar('.');

 private:
  THexTranslation translation_;
  std::array<QChar, 256> chars_{};
  std::array<bool, 256> printable_{};
};
