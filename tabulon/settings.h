// The settings Tabulon keeps between runs, under the value names of its registry layout
// ("BoundsRect", "IsMaximized", "ShowSQLPanel", ...), in QSettings (organisation and
// application "Tabulon": ~/.config/Tabulon/Tabulon.conf). A missing or unreadable value
// reads as its default.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QSettings;

struct TSettings {
  QRect bounds;  // empty: the screen
  bool is_maximized = true;
  bool show_sql_panel = false;
  bool sql_panel_at_top = false;
  int sql_panel_height = 100;
  bool exit_on_esc = false;
  int grid_font_size = 8;
  bool pack_immediately = false;
  bool not_conf_del = false;
  QString appl_lang = QStringLiteral("English");
  QColor odd_color, even_color, cursor_color;  // invalid: clWindow
  int tables_list_width = 150;
  bool has_cp_preview = false;  // CPPreview is written only when the dialog used it
  bool cp_preview = false;

  void Load(QSettings& settings);
  void Save(QSettings& settings) const;
};

// BoundsRect's 16 bytes: left, top, right, bottom as 32-bit little-endian integers (right
// and bottom exclusive, as the rectangle of the window's outer frame).
QByteArray BoundsRectBytes(const QRect& rect);
// Only a value of 16 bytes is taken; anything else gives nullopt-like empty rect.
QRect BoundsRectFromBytes(const QByteArray& bytes);
