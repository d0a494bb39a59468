/*
 * Loads and saves the program's settings through a QSettings object the caller passes in, checking
 * stored texts and numbers on the way. Load resets the whole struct before it reads, so nothing of
 * a former state survives, and Save writes the fields back under the same names, leaving out the
 * window rectangle and CPPreview when there is nothing to keep. The two rectangle helpers are
 * inverses for a non-empty rectangle. A value name changed in Load must be changed in Save too, or
 * the setting no longer carries over.
 */
#include "tabulon/settings.h"

#include <QSettings>
#include <QtEndian>

#include "tabulon/colour_text.h"

namespace {

// Accepts the four texts in any letter case and with blanks around them; another text, such as
// "yes", gives the fallback rather than false.
bool ReadBool(QSettings& s, const char* name, bool fallback) {
  const QVariant v = s.value(QLatin1String(name));
  if (!v.isValid()) return fallback;
  const QString t = v.toString().trimmed().toLower();
  if (t == QLatin1String("true") || t == QLatin1String("1")) return true;
  if (t == QLatin1String("false") || t == QLatin1String("0")) return false;
  return fallback;
}

int ReadInt(QSettings& s, const char* name, int fallback) {
  bool ok = false;
  const int value = s.value(QLatin1String(name)).toString().trimmed().toInt(&ok);
  return ok ? value : fallback;
}

}  // namespace

// Right and bottom are computed from the size because QRect::right() is one less than left plus
// width: a 300 by 200 rectangle at (10, 20) is stored as 10, 20, 310, 220.
QByteArray BoundsRectBytes(const QRect& rect) {
  QByteArray bytes(16, '\0');
  const qint32 values[4] = {rect.left(), rect.top(), rect.left() + rect.width(),
                            rect.top() + rect.height()};
  for (int i = 0; i < 4; ++i) qToLittleEndian<qint32>(values[i], bytes.data() + 4 * i);
  return bytes;
}

QRect BoundsRectFromBytes(const QByteArray& bytes) {
  if (bytes.size() != 16) return {};
  qint32 v[4];
  for (int i = 0; i < 4; ++i) v[i] = qFromLittleEndian<qint32>(bytes.constData() + 4 * i);
  // An empty or inverted rectangle counts as no stored bounds.
  if (v[2] <= v[0] || v[3] <= v[1]) return {};
  return QRect(QPoint(v[0], v[1]), QSize(v[2] - v[0], v[3] - v[1]));
}

void TSettings::Load(QSettings& s) {
  *this = TSettings();
  bounds = BoundsRectFromBytes(s.value(QStringLiteral("BoundsRect")).toByteArray());
  sql_panel_height = ReadInt(s, "SQLPanelHeight", 100);
  show_sql_panel = ReadBool(s, "ShowSQLPanel", false);
  sql_panel_at_top = ReadBool(s, "SQLPanelIsAtTop", false);
  exit_on_esc = ReadBool(s, "ExitOnEsc", false);
  pack_immediately = ReadBool(s, "PackImmediately", false);
  not_conf_del = ReadBool(s, "NotConfDel", false);
  is_maximized = ReadBool(s, "IsMaximized", true);
  grid_font_size = ReadInt(s, "GridFontSize", 8);
  // A number that reads well but is out of range goes back to the default, not to the nearest
  // limit: 500 becomes 8.
  if (grid_font_size < 1 || grid_font_size > 200) grid_font_size = 8;
  odd_color = ColourFromText(s.value(QStringLiteral("OddColor")).toString());
  even_color = ColourFromText(s.value(QStringLiteral("EvenColor")).toString());
  cursor_color = ColourFromText(s.value(QStringLiteral("CursorColor")).toString());
  tables_list_width = ReadInt(s, "TablesListWidth", 150);
  appl_lang = s.value(QStringLiteral("ApplLang"), QStringLiteral("English")).toString();
  has_cp_preview = s.contains(QStringLiteral("CPPreview"));
  cp_preview = ReadBool(s, "CPPreview", false);
}

void TSettings::Save(QSettings& s) const {
  // Invalid bounds are not written, so a rectangle saved earlier stays in the store.
  if (bounds.isValid()) s.setValue(QStringLiteral("BoundsRect"), BoundsRectBytes(bounds));
  s.setValue(QStringLiteral("IsMaximized"), is_maximized);
  s.setValue(QStringLiteral("ShowSQLPanel"), show_sql_panel);
  s.setValue(QStringLiteral("SQLPanelIsAtTop"), sql_panel_at_top);
  s.setValue(QStringLiteral("ExitOnEsc"), exit_on_esc);
  s.setValue(QStringLiteral("GridFontSize"), grid_font_size);
  s.setValue(QStringLiteral("PackImmediately"), pack_immediately);
  s.setValue(QStringLiteral("NotConfDel"), not_conf_del);
  s.setValue(QStringLiteral("ApplLang"), appl_lang);
  s.setValue(QStringLiteral("SQLPanelHeight"), sql_panel_height);
  if (has_cp_preview) s.setValue(QStringLiteral("CPPreview"), cp_preview);
  s.setValue(QStringLiteral("OddColor"), ColourToText(odd_color));
  s.setValue(QStringLiteral("EvenColor"), ColourToText(even_color));
  s.setValue(QStringLiteral("CursorColor"), ColourToText(cursor_color));
  s.setValue(QStringLiteral("TablesListWidth"), tables_list_width);
}
