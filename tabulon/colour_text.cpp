/*
 * Converts colours to text and back, using a table of sixteen names or else hex digits with blue
 * in the high byte and red in the low one. An invalid QColor stands for "clWindow" in both
 * directions, and EffectiveColour replaces it with the palette's base colour when a real one is
 * needed.
 */
#include "tabulon/colour_text.h"

#include <QApplication>
#include <QPalette>

namespace {

struct TNamedColour {
  const char* name;
  unsigned bgr;
};
constexpr TNamedColour kNamed[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
};

QColor FromBgr(unsigned bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace

QColor ColourFromText(const QString& text, const QColor& fallback) {
  const QString t = text.trimmed();
  if (t.compare(QStringLiteral("clWindow"), Qt::CaseInsensitive) == 0) return QColor();
  for (const TNamedColour& n : kNamed)
    if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) return FromBgr(n.bgr);
  if (t.startsWith(u'$') && t.size() == 9) {
    bool ok = false;
    const unsigned value = t.mid(1).toUInt(&ok, 16);
    // $000080FF gives red 255, green 128, blue 0; $010080FF has a nonzero top byte and yields the
    // fallback.
    if (ok && (value >> 24) == 0) return FromBgr(value);
  }
  return fallback;
}

QString ColourToText(const QColor& colour) {
  if (!colour.isValid()) return QStringLiteral("clWindow");
  const unsigned bgr = static_cast<unsigned>(colour.red()) |
                       (static_cast<unsigned>(colour.green()) << 8) |
                       (static_cast<unsigned>(colour.blue()) << 16);
  // Names win over digits: pure red is 0x0000FF and becomes clRed, while red 255 with green 128
  // matches no name and becomes $000080FF.
  for (const TNamedColour& n : kNamed)
    if (n.bgr == bgr) return QLatin1String(n.name);
  return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

QColor EffectiveColour(const QColor& colour) {
  return colour.isValid() ? colour : QApplication::palette().color(QPalette::Base);
}
