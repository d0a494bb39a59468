// The interface text table. Rows 69..81, 87..107, 125, 126 and 128 are reserved: no window
// uses them, so they hold empty texts. Quirks of the original wording (a missing "!", a
// Latin "c" for "with" in the Russian key help, "Українска") are kept on purpose: other
// people's scripts and habits depend on the exact texts.
#include "varnel/lang_text.h"

#include <array>
#include <string_view>

namespace {

struct TLangRow {
  std::string_view en, ru, uk;
};

constexpr TLangRow kReserved{"", "", ""};

// clang-format off
constexpr std::array<TLangRow, kLangTextCount> kRows{{
  /*   0 */ {"File", "Файл", "Файл"},
  /*   1 */ {"Create", "Создать", "Створити"},
  /*   2 */ {"Open", "Открыть", "Відкрити"},
  /*   3 */ {"Save as", "Сохранить как", "Зберегти як"},
  /*   4 */ {"Close", "Закрыть", "Закрити"},
  /*   5 */ {"Table", "Таблица", "Таблиця"},
  /*   6 */ {"View as ", "Кодировка", "Кодування"},
  /*   7 */ {"Translate", "Перекодировать", "Перекодувати"},
  /*   8 */ {"Pack", "Упаковать", "Упакувати"},
  /*   9 */ {"Clean", "Очистить", "Очистити"},
  /*  10 */ {"Append from", "Добавить из другой", "Додати з іншої"},
  /*  11 */ {"Edit the header", "Изменить заголовок", "Змінити заголовок"},
  /*  12 */ {"Edit the codepage", "Изменить кодовую страницу", "Змінити кодову сторінку"},
  /*  13 */ {"Disconnect index file", "Отсоединить индексный файл", "Від'єднати індексний файл"},
  /*  14 */ {"Change structure", "Изменить структуру", "Змінити структуру"},
  /*  15 */ {"Column", "Колонка", "Колонка"},
  /*  16 */ {"Replace", "Заменить", "Замінити"},
  /*  17 */ {"Values", "Значения", "значення"},
  /*  18 */ {"Chars", "символы", "символи"},
  /*  19 */ {"Calculate", "Вычислить", "Обчислити"},
  /*  20 */ {"Maximum", "максимум", "максимум"},
  /*  21 */ {"Minimum", "минимум", "мінімум"},
  /*  22 */ {"Sum", "сумму", "суму"},
  /*  23 */ {"Average", "среднее", "середнє"},
  /*  24 */ {"Records", "Записи", "Записи"},
  /*  25 */ {"Delete", "Удалить", "Видалити"},
  /*  26 */ {"all", "все", "всі"},
  /*  27 */ {"duplicates", "дубликаты", "дублікати"},
  /*  28 */ {"Restore", "Восстановить", "Відновити"},
  /*  29 */ {"Invert", "Инвертировать", "Інвертувати"},
  /*  30 */ {"Help", "Справка", "Довідка"},
  /*  31 */ {"About", "О программе", "Про програму"},
  /*  32 */ {"First record", "Первая запись", "Перший запис"},
  /*  33 */ {"Prior record", "Предыдущая запись", "Попередній запис"},
  /*  34 */ {"Next record", "Следующая запись", "Наступний запис"},
  /*  35 */ {"Last record", "Последняя запись", "Останній запис"},
  /*  36 */ {"Insert record", "Вставить запись", "Вставити запис"},
  /*  37 */ {"Delete record", "Удалить запись", "Видалити запис"},
  /*  38 */ {"Post edit", "Сохранить изменения", "Зберегти зміни"},
  /*  39 */ {"Cancel edit", "Отменить изменения", "Скасувати зміни"},
  /*  40 */ {"Find text", "Поиск текста", "Пошук тексту"},
  /*  41 */ {"Filter", "Фильтр", "Фільтр"},
  /*  42 */ {"Sort", "Сортировка", "Сортування"},
  /*  43 */ {"Autofit width of fields", "Автоподбор ширины полей", "Автопідбір ширини полів"},
  /*  44 */ {"Visible fields", "Видимые поля", "Видимі поля"},
  /*  45 */ {"Print", "Печать", "Друк"},
  /*  46 */ {"Backup", "Резервная копия", "Резервна копія"},
  /*  47 */ {"SQL query", "SQL-запрос", "SQL-запит"},
  /*  48 */ {"Rows: %d", "Строк: %d", "Рядків: %d"},
  /*  49 */ {"Deleted: %d", "Удалено: %d", "Видалено: %d"},
  /*  50 */ {"Filtered: %d", "Фильтр: %d", "Фільтр: %d"},
  /*  51 */ {"All rows", "Всего строк", "Усього рядків"},
  /*  52 */ {"Deleted rows", "Удалённых строк", "Видалених рядків"},
  /*  53 */ {"Filtered rows", "Отфильтрованных строк", "Відфільтрованих рядків"},
  /*  54 */ {"Field type", "Тип поля", "Тип поля"},
  /*  55 */ {"Viewer codepage", "Кодировка", "Кодова сторінка відображення"},
  /*  56 */ {"Table type", "Тип таблицы", "Тип таблиці"},
  /*  57 */ {"Creation date", "Дата создания", "Дата створення"},
  /*  58 */ {"Modification date", "Дата модификации", "Дата модифікації"},
  /*  59 */ {"Header codepage", "Кодовая страница заголовка", "Кодова сторінка заголовку"},
  /*  60 */ {"Export to csv", "Экспорт в csv", "Експорт у csv"},
  /*  61 */ {"Export to rtf", "Экспорт в rtf", "Експорт у rtf"},
  /*  62 */ {"Export to htm", "Экспорт в htm", "Експорт у htm"},
  /*  63 */ {"Import into field", "Импорт в поле", "Імпорт у поле"},
  /*  64 */ {"Export from field", "Экспорт поля", "Експорт поля"},
  /*  65 */ {"Import", "Импорт", "Імпорт"},
  /*  66 */ {"Export", "Экспорт", "Експорт"},
  /*  67 */ {"Input field for filter.\n"
             "Filter examples:\n"
             "  ID>1 and (NAME='Со*' or NAME LIKE '%co%')\n"
             "  DATA=NULL or DATA<01.01.2010\n"
             "  ID in (1,4,7,8,10)\n",
             "Поле для ввода фильтра.\n"
             "Примеры фильтра:\n"
             "  KOD>1 and (NAME='Со*' or NAME LIKE '%ко%')\n"
             "  DATA=NULL or DATA<01.01.2010\n"
             "  KOD in (1,4,7,8,10)",
             "Поле для введення фільтру.\n"
             "Приклади фільтру:\n"
             "  KOD>1 and (NAME='Со*' or NAME LIKE '%ко%')\n"
             "  DATA=NULL or DATA<01.01.2010\n"
             "  KOD in (1,4,7,8,10)"},
  /*  68 */ {"F8 - delete record,\n"
             "Ctrl+0 - NULL,\n"
             "Alt+F - filter for field:\n"
             "Alt+Ctrl+F - with \"and\",\n"
             "Alt+Shift+F - with  \"or\".",
             "F8 - удалить запись,\n"
             "Ctrl+0 - NULL,\n"
             "Alt+F - фильтр по полю:\n"
             "Alt+Ctrl+F - c \"and\",\n"
             "Alt+Shift+F - c  \"or\".",
             "F8 - видалити запис,\n"
             "Ctrl+0 - NULL,\n"
             "Alt+F - фільтр по полю:\n"
             "Alt+Ctrl+F - з \"and\",\n"
             "Alt+Shift+F - з  \"or\"."},
  /*  69 */ kReserved, kReserved, kReserved, kReserved, kReserved, kReserved, kReserved,
  /*  76 */ kReserved, kReserved, kReserved, kReserved, kReserved, kReserved,
  /*  82 */ {"Index expression:", "Выражение индекса:", "Вираз індексу:"},
  /*  83 */ {"Apply", "Применить", "Застосувати"},
  /*  84 */ {"Field for input of difficult expression of index.\n"
             "Examples of expression of index:\n"
             "  STR(ID)+NAME\n"
             "  SUBSTR(NAME,3,2)",
             "Поле для ввода сложного выражения индексирования.\n"
             "Примеры выражения индексирования:\n"
             "  STR(KOD)+NAME\n"
             "  SUBSTR(NAME,3,2)",
             "Поле введення складного виразу для створення індексу.\n"
             "Приклади виразу для створення індексу:\n"
             "  STR(KOD)+NAME\n"
             "  SUBSTR(NAME,3,2)"},
  /*  85 */ {"Select all", "Выделить все", "Виділити все"},
  /*  86 */ {"Unselect all", "Снять выделение", "Зняти виділення"},
  /*  87 */ kReserved, kReserved, kReserved, kReserved, kReserved, kReserved, kReserved,
  /*  94 */ kReserved, kReserved, kReserved, kReserved, kReserved, kReserved, kReserved,
  /* 101 */ kReserved, kReserved, kReserved, kReserved, kReserved, kReserved, kReserved,
  /* 108 */ {"Export to dbf", "Экспорт в dbf", "Експорт у dbf"},
  /* 109 */ {"Run: Ctrl + Enter", "Выполнить: Ctrl + Enter", "Виконати: Ctrl + Enter"},
  /* 110 */ {"Ctrl+Enter - Run,\n"
             "Ctrl+Space - list of tables,\n"
             "Ctrl+F - list of functions.",
             "Ctrl+Enter - выполнить запрос,\n"
             "Ctrl+Space - список таблиц,\n"
             "Ctrl+F - список функций.",
             "Ctrl+Enter - виконати запит,\n"
             "Ctrl+Space - список таблиць,\n"
             "Ctrl+F - список функцій."},
  /* 111 */ {"Input a condition of selection of records", "Укажите условие отбора записей",
             "Вкажіть умову відбору записів"},
  /* 112 */ {"Value:", "Значение:", "Значення:"},
  /* 113 */ {"Than to replace?", "Чем заменить?", "Чим замінити?"},
  /* 114 */ {"Codepage:", "Кодовая страница:", "Кодова сторінка:"},
  /* 115 */ {"Change of structure of the dbf file", "Изменение структуры dbf-файла",
             "Зміна структури dbf-файлу"},
  /* 116 */ {"File name:", "Имя файла:", "Ім'я файлу:"},
  /* 117 */ {"File type:", "Тип файла:", "Тип файлу:"},
  /* 118 */ {"N", "N", "N"},
  /* 119 */ {"Field name", "Имя поля", "Ім'я поля"},
  /* 120 */ {"Size", "Размер", "Розмір"},
  /* 121 */ {"Precision", "Точность", "Точність"},
  /* 122 */ {"Enter new value for the field", "Введите новое значение для поля",
             "Введіть нове значення поля"},
  /* 123 */ {"What to replace?", "Что заменить?", "Що замінити?"},
  /* 124 */ {"The DBF editor with support of SQL queries",
             "Редактор DBF-файлов с поддержкой SQL-запросов",
             "Редактор DBF-файлів з підтримкою SQL-запитів"},
  /* 125 */ kReserved, kReserved,
  /* 127 */ {"Free software: use and share it at no charge.",
             "Свободная программа: пользуйтесь и делитесь бесплатно.",
             "Вільна програма: користуйтеся та діліться безкоштовно."},
  /* 128 */ kReserved,
  /* 129 */ {"Can not to set zero in the 28 byte!", "Не удалось обнулить 28 байт!",
             "Не вдалося обнулити 28 байт!"},
  /* 130 */ {"Error in expression: '%s' or before.\nLine %d, Line item %d.",
             "Ошибка в выражении: '%s' или до него.\nСтрока %d, Позиция %d.",
             "Помилка у виразі: '%s' або до нього.\nРядок %d, Позиція %d."},
  /* 131 */ {"Run", "Выполнить", "Виконати"},
  /* 132 */ {"Language", "Язык", "Мова"},
  /* 133 */ {"English", "Английский", "Англійська"},
  /* 134 */ {"Russian", "Русский", "Російська"},
  /* 135 */ {"Ukrainian", "Украинский", "Українска"},
  /* 136 */ {"Bitmaps (*.bmp)|*.bmp", "Рисунки (*.bmp)|*.bmp", "Малюнки (*.bmp)|*.bmp"},
  /* 137 */ {"Pictures JPEG (*.jpg)|*.jpg", "Изображения JPEG (*.jpg)|*.jpg",
             "Зображення JPEG (*.jpg)|*.jpg"},
  /* 138 */ {"All files (*.*)|*.*", "Все файлы (*.*)|*.*", "Усі файли (*.*)|*.*"},
  /* 139 */ {"Message", "Сообщение", "Повідомлення"},
  /* 140 */ {"Import is complete!", "Импорт завершён!", "Імпорт завершено!"},
  /* 141 */ {"Export is complete!", "Экспорт завершён!", "Експорт завершено!"},
  /* 142 */ {"not defined", "не определён", "не визначений"},
  /* 143 */ {"Incorrect filter!", "Неправильный фильтр!", "Неправильний фільтр"},
  /* 144 */ {"New dbf file", "Новый dbf-файл", "Новий dbf-файл"},
  /* 145 */ {"File open error!", "Ошибка открытия файла!", "Помилка відкриття файлу!"},
  /* 146 */ {"Text files (*.txt)|*.txt", "Текстовые файлы (*.txt)|*.txt",
             "Текстові файли (*.txt)|*.txt"},
  /* 147 */ {"Formated text (*.rtf)|*.rtf", "Форматированный текст (*.rtf)|*.rtf",
             "Форматований текст (*.rtf)|*.rtf"},
  /* 148 */ {"DBase files (*.dbf)|*.dbf", "Файлы DBase (*.dbf)|*.dbf",
             "Файли DBase (*.dbf)|*.dbf"},
  /* 149 */ {"Structured text (*.csv)|*.csv", "Текст с разделителями (*.csv)|*.csv",
             "Текст з роздільниками (*.csv)|*.csv"},
  /* 150 */ {"Not all data are entered!", "Заполнены не все данные!", "Заповнено не всі дані!"},
  /* 151 */ {"The field type is not correct!", "Не правильно указан тип поля!",
             "Не вірно вказано тип поля!"},
  /* 152 */ {"The field type is not defined!", "Не указан тип поля!", "Не вказано тип поля!"},
  /* 153 */ {"The field size is not correct!", "Не правильно указан размер поля!",
             "Не вірно вказано розмір поля!"},
  /* 154 */ {"The field type or field size is not defined!", "Не указан тип или размер поля!",
             "Не вказано тип або розмір поля!"},
  /* 155 */ {"Precision is not correct!",
             "Не правильно указано кличество знаков после запятой!",
             "Не вірно вказано кількість знаків після коми!"},
  /* 156 */ {"Formated text", "Форматированный текст", "Форматований текст"},
  /* 157 */ {"View as hex", "Открыть в hex", "Відкрити в hex"},
  /* 158 */ {"Hex editor", "Hex-редактор", "Hex-редактор"},
  /* 159 */ {"Save", "Сохранить", "Зберегти"},
  /* 160 */ {"Cancel", "Отмена", "Скасувати"},
  /* 161 */ {"Print", "Печать", "Друк"},
  /* 162 */ {"Stop", "Стоп", "Стоп"},
  /* 163 */ {"Close", "Закрыть", "Закрити"},
  /* 164 */ {"Printer", "Принтер", "Принтер"},
  /* 165 */ {"Font", "Шрифт", "Шрифт"},
  /* 166 */ {"All pages", "Все страницы", "Усі сторінки"},
  /* 167 */ {"Current page", "Текущая страница", "Поточна сторінка"},
  /* 168 */ {"Page:", "Страница:", "Сторінка:"},
  /* 169 */ {"of %d", "из %d", "з %d"},
  /* 170 */ {"Exit", "Выход", "Вихід"},
  /* 171 */ {"% filling of data", "% заполнения", "% заповнення"},
  /* 172 */ {"Export rows", "Экспорт строк", "Експорт рядків"},
  /* 173 */ {"Export to xml", "Экспорт в xml", "Експорт у xml"},
  /* 174 */ {"Export to cds", "Экспорт в cds", "Експорт у cds"},
  /* 175 */ {"Export to sql", "Экспорт в sql", "Експорт у sql"},
  /* 176 */ {"Go to record", "Перейти на строку", "Перейти до рядка"},
  /* 177 */ {"Duplicate record", "Дублировать запись", "Дублювати запис"},
  /* 178 */ {"Donate", "Поддержать проект", "Підтримати проект"},
}};
// clang-format on

// The reserved runs are easy to miscount: pin the rows that follow each of them.
static_assert(kRows[82].en == "Index expression:" && kRows[108].en == "Export to dbf" &&
              kRows[127].ru.size() > 0 && kRows[129].en == "Can not to set zero in the 28 byte!" &&
              kRows[178].en == "Donate");

}  // namespace

std::string LangText(int key, int lang_id) {
  if (key < 0 || key >= kLangTextCount) return std::string();
  const TLangRow& row = kRows[static_cast<size_t>(key)];
  switch (lang_id) {
    case kLangEnglish:
      return std::string(row.en);
    case kLangRussian:
      return std::string(row.ru);
    case kLangUkrainian:
      return std::string(row.uk);
    default:
      return std::string();
  }
}

std::string LangTextWithNumber(int key, int lang_id, long long value) {
  std::string text = LangText(key, lang_id);
  const size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}
