// The interface text table: languages, the exact quoted texts (quirks included), the
// reserved rows and the counters' number substitution.
#include <gtest/gtest.h>

#include "varnel/lang_text.h"

// Pins the interface text table by looking rows up by key and language and comparing them with
// literal strings. An unknown language (1031, 0) or a key outside the table (-1, 179) gives an
// empty string, with no fallback to English. The later tests cover exact wording, which rows are
// empty in all three languages, and how a number is placed into a text.
TEST(LangText, LanguagesAndUnknownIdentifiers) {
  EXPECT_EQ(LangText(0, kLangEnglish), "File");
  EXPECT_EQ(LangText(5, kLangRussian), "Таблица");
  EXPECT_EQ(LangText(5, kLangUkrainian), "Таблиця");
  EXPECT_EQ(LangText(0, 1031), "");
  EXPECT_EQ(LangText(0, 0), "");
  EXPECT_EQ(LangText(-1, kLangEnglish), "");
  EXPECT_EQ(LangText(179, kLangEnglish), "");
}

// The comparison is exact, so trailing blanks ("View as "), the two spaces before "or" in key 68
// and the unusual spellings count as well. Changing such a row in the table means changing it
// here.
TEST(LangText, QuotedTextsAreExact) {
  struct Case {
    int key, lang;
    const char* text;
  };
  const Case cases[] = {
      {6, kLangEnglish, "View as "},
      {17, kLangRussian, "Значения"},
      {28, kLangRussian, "Восстановить"},
      {47, kLangRussian, "SQL-запрос"},
      {55, kLangUkrainian, "Кодова сторінка відображення"},
      {135, kLangUkrainian, "Українска"},
      {143, kLangUkrainian, "Неправильний фільтр"},
      {155, kLangRussian, "Не правильно указано кличество знаков после запятой!"},
      {145, kLangEnglish, "File open error!"},
      {145, kLangRussian, "Ошибка открытия файла!"},
      {139, kLangUkrainian, "Повідомлення"},
      {171, kLangEnglish, "% filling of data"},
      {178, kLangEnglish, "Donate"},
      {68, kLangEnglish,
       "F8 - delete record,\nCtrl+0 - NULL,\nAlt+F - filter for field:\n"
       "Alt+Ctrl+F - with \"and\",\nAlt+Shift+F - with  \"or\"."},
      {68, kLangRussian,
       "F8 - удалить запись,\nCtrl+0 - NULL,\nAlt+F - фильтр по полю:\n"
       "Alt+Ctrl+F - c \"and\",\nAlt+Shift+F - c  \"or\"."},
      {130, kLangUkrainian, "Помилка у виразі: '%s' або до нього.\nРядок %d, Позиція %d."},
  };
  for (const Case& c : cases) EXPECT_EQ(LangText(c.key, c.lang), c.text) << c.key << "/" << c.lang;
  // The English filter help ends with a line feed; the others do not.
  EXPECT_EQ(LangText(67, kLangEnglish).back(), '\n');
  EXPECT_NE(LangText(67, kLangRussian).back(), '\n');
}

TEST(LangText, UkrainianMenuBar) {
  // Keys are table rows, not menu positions; the array follows the captions from left to right.
  const int keys[] = {0, 5, 15, 24, 132, 30};
  const char* expected[] = {"Файл", "Таблиця", "Колонка", "Записи", "Мова", "Довідка"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(LangText(keys[i], kLangUkrainian), expected[i]);
}

TEST(LangText, RowsInUseHaveTextInEveryLanguage) {
  for (int key = 0; key < kLangTextCount; ++key) {
    // A reserved row must be empty and a row in use must not, so a text missing in just one
    // language fails as surely as one added to a reserved row.
    const bool reserved = (key >= 69 && key <= 81) || (key >= 87 && key <= 107) || key == 125 ||
                          key == 126 || key == 128;
    for (int lang : {kLangEnglish, kLangRussian, kLangUkrainian})
      EXPECT_EQ(LangText(key, lang).empty(), reserved) << key << "/" << lang;
  }
}

// The number is written without digit grouping. Key 0 has no place for one, so its text comes back
// unchanged.
TEST(LangText, NumberSubstitution) {
  EXPECT_EQ(LangTextWithNumber(48, kLangEnglish, 1000000), "Rows: 1000000");
  EXPECT_EQ(LangTextWithNumber(49, kLangRussian, 3), "Удалено: 3");
  EXPECT_EQ(LangTextWithNumber(169, kLangUkrainian, 7), "з 7");
  EXPECT_EQ(LangTextWithNumber(0, kLangEnglish, 7), "File");
}
