// MenuHint: the hint texts of the "Column" and "Records" menu items.
#include "varnel/menu_hints.h"

#include <array>

#include "varnel/lang_text.h"

namespace {

// Looks up a menu item's hint in a small table by its interface text key and picks the text by
// language.
struct THint {
  int key;
  // The order is fixed by the index computed in MenuHint: 0, 1, 2.
  std::array<const char*, 3> texts;  // English, Russian, Ukrainian
};

const THint kHints[] = {
    {17,
     {"Allowed: +, -, *, /, ^, (), with tags [field name]",
      "Допустимы +, -, *, /, ^, (), с тегами [имя поля]",
      "Допустимі +, -, *, /, ^, (), з тегами [ім'я поля]"}},
    {18,
     {"A substring is replaced by a substring", "Заменяется подстрока на подстроку",
      "Замінюється підрядок на підрядок"}},
    {25, {"Mark for deletion", "Пометить на удаление", "Позначити на видалення"}},
    {27,
     {"Marks duplicates of the fields visible in the grid",
      "Удаляются дубликаты видимых в гриде полей", "Видаляються дублікати видимих у гріді полів"}},
    {28, {"Remove the deletion marks", "Снять пометки на удаление", "Зняти позначки на видалення"}},
    {29, {"Invert the deletion marks", "Инвертировать пометки", "Інвертувати позначки"}},
};

}  // namespace

// Scans the table for the key. A language other than Russian or Ukrainian gets index 0, so it
// falls back to English; an unknown key gives an empty string.
QString MenuHint(int key, int lang_id) {
  const size_t lang = lang_id == kLangRussian ? 1 : lang_id == kLangUkrainian ? 2 : 0;
  for (const THint& h : kHints)
    if (h.key == key) return QString::fromUtf8(h.texts[lang]);
  return QString();
}
