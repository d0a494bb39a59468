// Colours as the settings store them: a colour constant name ("clWindow", "clRed", ...) or
// "$" and eight hexadecimal digits 00BBGGRR. An invalid QColor stands for "clWindow", the
// system window colour, which follows the desktop's palette.
#pragma once

#include <QColor>
#include <QString>

// nullopt-like: an unknown text gives `fallback`.
QColor ColourFromText(const QString& text, const QColor& fallback = QColor());
QString ColourToText(const QColor& colour);
// The colour to paint with: the palette's window (base) colour for clWindow.
QColor EffectiveColour(const QColor& colour);
