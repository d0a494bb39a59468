#!/usr/bin/env python3
"""Fills tabulon_ru.ts with the Russian texts of the program (run after lupdate)."""
import sys
import xml.etree.ElementTree as ET

RU = {
    "Warning": "Предупреждение", "Error": "Ошибка", "Information": "Информация",
    "Confirm": "Подтвержение", "&Yes": "&Да", "&No": "&Нет", "OK": "ОК", "&Help": "&Справка",
    "About Tabulon": "О Tabulon", "Home page:": "Домашняя страница:",
    "Multilingual support created with:": "Многоязычность реализована с помощью:",
    "&OK": "&ОК", "&Cancel": "&Отмена", "Version %1 (Build %2)": "Версия %1 (сборка %2)",
    "Loading file, please wait...": "Загрузка файла. Пожалуйста, подождите...",
    "Open a file please": "Пожалуйста, откройте файл", "Ready": "Готов",
    "%1 Help": "Справка по %1", "About %1...": "О программе %1...",
    "Information about %1": "Информация о %1",
    "&File": "&Файл", "&Edit": "&Правка", "&View": "&Вид", "&Tools": "&Инструменты",
    "Con&vert to...": "&Конвертировать в...",
    "DBF Files (*.dbf);;Memo-files (*.fpt *.dbt);;All files (*)":
        "Файлы DBF (*.dbf);;Мемо-файлы (*.fpt *.dbt);;Все файлы (*)",
    'File "%1" does not exists': 'Файл "%1" не существует',
    "Could not paste the data. Please check the field type":
        "Не удалось вставить данные. Пожалуйста, проверьте тип поля",
    "Could not save the log file": "Не удалось сохранить лог-файл",
    "Could not create file associations. Administrator privileges required":
        "Не удалось ассоциировать файлы. Необходимы права администратора",
    "Please input valid integer font size value":
        "Пожалуйста, введите верное числовое значение размера шрифта",
    "Please input valid integer width value":
        "Пожалуйста, введите верное числовое значение ширины",
    "Options": "Параметры", "General": "Общие", "Appearance": "Внешний вид",
    "Language": "Язык", "Associate to *.DBF files": "Ассоциировать с файлами *.DBF",
    "Associate": "Ассоциировать", "Exit Hotkey": "Выход", "Exit on Escape": "Выходить по Escape",
    "Packing and Deleting": "Пакование и удаление", "Pack Immediately": "Паковать сразу",
    "Do not confirm on delete and pack": "Не запрашивать подтверждение на удаление и пакование",
    "Grid Font": "Шрифт сетки", "Font Size:": "Размер шрифта:", "Grid Colors": "Цвета ячеек",
    "Odd Rows:": "Нечетные строки:", "Even Rows:": "Четные строки:",
    "Cursor Color:": "Цвет выделения:", "Change...": "Изменить...", "Tables List": "Список таблиц",
    "Width:": "Ширина:", "SQL Panel Location": "Расположение панели SQL", "Top": "Вверху",
    "Bottom": "Внизу",
    # Table window: open questions, status panels, filter panel.
    "The file has become corrupted. Try to repair? (*.bak-copy will be created)":
        "Файл поврежден. Попытаться восстановить его? (*.bak-копия будет создана)",
    'Memo file "%1" is missing. Remove memo-file flag?':
        'Мемо-файл "%1" не найден. Удалить флаг мемо-файла?',
    "Opening file, please wait...": "Открытие файла. Пожалуйста, подождите...",
    "Record %1 of %2": "Запись %1 из %2", "Field %1 of %2": "Поле %1 из %2",
    "Application status": "Статус приложения", "File name": "Имя файла", "Records": "Записей",
    "Fields": "Полей", "Field type": "Тип поля", "File type": "Тип файла",
    "Code page": "Кодовая страница", " Filter:": "Фильтр:",
    "Case Sensitive": "С учетом регистра", "Partial Compare": "Частичное вхождение",
    # Actions: captions and hints.
    "&New...": "&Новый...", "Create new *.DBF file": "Создать файл *.DBF",
    "&Open": "&Открыть", "&Open...": "&Открыть...", "Open *.DBF file": "Открыть файл *.DBF",
    "&Structure...": "&Структура...",
    "Show/modify file structure": "Просмотр и редактирование структуры файла",
    "&Close": "&Закрыть", "Close Current File": "Закрыть текущий файл",
    "Close &All": "Закрыть &все", "Close all files": "Закрыть все файлы",
    "&Import...": "&Импорт...", "&Export...": "&Экспорт...",
    "Export current file": "Экспорт текущего файла",
    "&Print Preview...": "&Предварительный просмотр...",
    "Preview and print current file": "Предварительный просмотр и печать текущего файла",
    "E&xit": "&Закрыть", "Close the application": "Закрыть приложение",
    "&Cut": "&Вырезать", "Cut selected cell value": "Вырезать значение выделенной ячейки",
    "&Copy": "&Копировать", "Copy selected cell value": "Копировать значение выделенной ячейки",
    "&Copy Record": "&Копировать запись", "Copy selected record": "Копировать выделенную запись",
    "&Clone Record": "&Дублировать запись", "Clone current record": "Дублировать выделенную запись",
    "&Paste": "&Вставить", "Paste from clipboard": "Вставить из буфера обмена",
    "&Find and Replace...": "&Поиск и замена...", "Find in current file": "Поиск в текущем файле",
    "&Find Next": "&Следующий", "Find next record": "Найти следующую запись",
    "&Go to Record...": "&Перейти к записи...", "Go to record #": "Переход к № записи",
    "&Insert Current Filename": "&Вставить имя текущего файла",
    "Insert current file's full name to SQL Panel at the cursor position":
        "Вставить полное имя текущего файла на позиции курсора в панели SQL",
    "&Append/Insert Record": "&Добавить запись", "Insert (append) new record": "Добавить новую запись",
    "&Delete Record": "&Удалить запись", "Delete record": "Удалить запись",
    "&Delete Field": "&Удалить поле", "Delete current field": "Удалить текущее поле",
    "&Delete All Records": "&Удалить все записи", "Delete all records": "Удалить все записи",
    "&Pack Table": "&Паковать таблицу", "Pack current table": "Паковать текущий файл",
    "&Recall Record": "&Восстановить запись", "Recall current record": "Восстановить текущую запись",
    "Recall All": "&Восстановить все", "Recall all records": "Восстановить все записи",
    "SQL Panel": "SQL-панель",
    "&Cascade": "Расположить &каскадом", "Cascade windows": "Окна каскадом",
    "Tile &Horizontal": "Расположить сверху &вниз", "Tile windows horizontally": "Окна сверху вниз",
    "Tile &Vertical": "Расположить слева &направо", "Tile windows vertically": "Окна слева направо",
    "&Next Window": "&Следующее окно", "Activates the next opened file": "Следующее окно",
    "&Previous Window": "&Предыдущее окно", "Activates the previous opened file": "Предыдущее окно",
    "&Auto Fit Columns Width": "&Автоподбор ширины столбцов",
    "Auto fit columns width": "Автоподбор ширины столбцов",
    "&Filter Records...": "&Фильтр...", "Filter records": "Фильтровать записи",
    "&Sorting...": "&Сортировка...", "Advanced sorting": "Расширенная сортировка",
    "Advanced &Statistics": "Расширенная &статистика",
    "Count statistics extended": "Подсчет расширенной статистики",
    "&Statistics": "&Статистика", "Count statistics": "Подсчет статистики",
    "&Set Code Page...": "&Установить кодовую страницу...",
    "Set current file code page": "Установить кодовую страницу текущего файла",
    "&Options...": "&Параметры...", "Options dialog box": "Диалоговое окно Параметры",
    # Record operations, the permanent sort and the memo value window.
    "Are you sure you want to delete current record?":
        "Вы действительно хотите удалить текущую запись?",
    "Are you sure you want to delete all records?": "Вы действительно хотите удалить все записи?",
    "Are you sure you want to pack the table?": "Вы действительно хотите упаковать таблицу?",
    "Are you sure you want to delete current field?":
        "Вы действительно хотите удалить текущее поле?",
    "The file will be sorted permanently (*.bak-copy will be created). Proceed?":
        "Файл отсортируется физически (*.bak-копия будет создана). Продолжить?",
    "Sorting file, please wait...": "Сортировка. Пожалуйста, подождите...",
    "Only a Visual FoxPro table can be sorted permanently":
        "Физически можно отсортировать только таблицу Visual FoxPro",
    "(Ctrl+S to save and close, Esc to cancel)": "(сохранить и закрыть - Ctrl+S, выход - Esc)",
}
# The SQL panel.
RU.update({
    " SQL Panel:": " SQL-панель:",
    "Executing a query, please wait...": "Выполнение запроса. Пожалуйста, подождите...",
    "File %1 already exists. Overwrite it?": "Файл %1 уже существует. Заменить его?",
    "Selected %1 record(s) in %2 second(s)": "Выбрано %1 записей за %2 секунд",
    "Updated %1 record(s) in %2 second(s)": "Обновлено %1 записей за %2 секунд",
    "Altered %1 record(s) in %2 second(s)": "Изменено %1 записей за %2 секунд",
    "The table was created": "Таблица создана",
    "Deleted %1 record(s) in %2 second(s)": "Удалено %1 записей за %2 секунд",
    "Added %1 record(s) in %2 second(s)": "Добавлено %1 записей за %2 секунд",
    "The table was packed in %2 second(s)": "Таблица была упакована за %2 секунд",
    "The file name %1 holds every quote character (\", ' and [ ]) or a line break; a command "
    "cannot name it. Please rename the file":
        "Имя файла %1 содержит все символы кавычек (\", ' и [ ]) или перевод строки; команда "
        "не может его назвать. Пожалуйста, переименуйте файл",
})
# The structure editor.
RU.update({
    "File Structure": "Структура файла", "File Name:": "Имя файла:", "File Type:": "Тип файла:",
    "Structure:": "Структура:", " Fields (%1 of %2) ": " Поля (%1 из %2) ",
    "Autoincrement:": "Автоинкремент:", "Next Value": "Следующее значение", "Step": "Шаг",
    "Save Changes": "Сохранить изменения", "Discard Changes": "Отменить изменения",
    "Name": "Имя", "Type": "Тип", "Width": "Шир.", "Decimal": "Дес.", "Null": "Null",
    "Append/Insert Field": "Добавить поле", "Append New Field": "Добавить новое поле",
    "Delete Field": "Удалить поле",
    "Move Field Down (Shift+Down)": "Переместить поле вниз (Shift+Down)",
    "Move Field Up (Shift+Up)": "Переместить поле вверх (Shift+Up)",
    "Export Structure...": "Экспорт структуры...", "Export Structure": "Экспорт структуры",
    "Print Preview Structure...": "Предварительный просмотр структуры...",
    "Preview and Print File Structure": "Предварительный просмотр и печать структуры",
    "Structure of \"%1\"": "Структура \"%1\"",
    "Please type file name": "Пожалуйста, введите имя файла",
    "Please specify at least one field": "Пожалуйста, укажите как минимум одно поле",
    "Empty field name is not allowed": "Название поля не может быть пустым",
    "Number as field name is not allowed": "Название поля не может быть числом",
    "Field name must begins with letter or underscore":
        "Название поля должно начинаться с буквы или подчеркивания",
    "A field name holds letters, digits and \"_\" only (at most 10)":
        "Название поля содержит только буквы, цифры и \"_\" (не более 10)",
    "The field %1 already exists": "Поле %1 уже существует",
    "The field name \"%1\" cannot be moved": "Поле \"%1\" нельзя переместить",
    "\"%1\" is not a field type of the list": "\"%1\" не является типом поля из списка",
    "The name \"%1\" holds a line break": "Имя \"%1\" содержит перевод строки",
    "The name %1 holds every quote character (\", ' and [ ]) and cannot be written into a "
    "command":
        "Имя %1 содержит все символы кавычек (\", ' и [ ]) и не может быть записано в команду",
    "The file %1 is open; close it first": "Файл %1 открыт; сначала закройте его",
    "File structure changing. Please wait...":
        "Изменение структуры файла. Пожалуйста, подождите...",
    "Converting file, please wait...": "Конвертация файла. Пожалуйста, подождите...",
})
# Sorting, find and replace, go to record, statistics.
RU.update({
    "Sorting": "Сортировка",
    "Press Ctrl+Right/Ctrl+Left (or click the proper speedbutton) to include/exclude the field "
    "from the sort order. Then choose the sort directions.":
        "Нажмите Ctrl+Вправо/Ctrl+Влево (или соответствующую кнопку) для включения/исключения "
        "нужного поля из списка сортировки. Затем выберите направления сортировки.",
    "All Fields": "Все поля", "Field Name": "Поле", "Direction": "Направление",
    "Move current field to the sort list": "Переместить указанное поле в список сортировки",
    "Remove current field from the sort list": "Исключить указанное поле из списка сортировки",
    "Find and Replace": "Поиск и замена", "Find Text:": "Текст поиска:",
    "Replace with:": "Заменить на:", "Find Fields:": "Поля поиска:",
    " &Direction: ": " Направление: ", "Down": "Вниз", "Up": "Вверх",
    "Transparency:": "Прозрачность:", "&Replace": "Заменить", "Replace &All": "Заменить все",
    "<All>": "<Все>",
    "Too many fields. Please, bound find fields list (max 26)":
        "Слишком много полей. Пожалуйста, ограничьте список полей поиска (26 максимум)",
    "Searching \"%1\", please wait...": "Поиск \"%1\". Пожалуйста, подождите...",
    "Found": "Найдено", "No match found": "Не найдено", "Replaced %1 matches": "Произведено %1 замен",
    "Record Number": "Номер записи", "&Go": "&Перейти",
    "Please input valid integer record number value": "Пожалуйста, введите число",
    "Advanced Statistics": "Расширенная статистика",
    "Press Enter or double click cell to count statistics:":
        "Нажмите Enter или дважды щелкните в ячейке для подсчета статистики:",
    "Sum": "Сумма", "Min": "Минимум", "Max": "Максимум", "Average": "Среднее",
    "Distinct": "Уникальных", "Copy": "Копировать",
    "Minimum": "Минимум", "Maximum": "Максимум",
})
# Code pages, exports and the print preview.
RU.update({
    "Codepage": "Кодовая страница", "Choose the code page from the list below:":
        "Выберите кодовую страницу:", "Preview": "Просмотр",
    "Current file is a %1-file already": "Данный файл уже является %1-файлом",
    "This file is currently open. Please type differ file name or close it and try again":
        "Этот файл открыт в данный момент. Пожалуйста, закройте его или укажите другое имя файла",
    "The current file's data will be converted. Proceed?":
        "Данные в текущем файле будут конвертированы. Продолжить?",
    "These values are not UTF-8 text and were left as they were:":
        "Эти значения не являются текстом UTF-8 и оставлены без изменений:",
    "Record %1, field %2": "Запись %1, поле %2",
    "DBF Files (*.dbf)": "Файлы DBF (*.dbf)",
    "Microsoft Excel Files (*.xlsx)": "Файлы Microsoft Excel (*.xlsx)",
    "HTML Files (*.html)": "Файлы HTML (*.html)", "XML Files (*.xml)": "Файлы XML (*.xml)",
    "Comma Separated Files (*.csv)": "Файлы CSV (*.csv)",
    "Print Preview": "Предварительный просмотр", "Page %1 of %2": "Страница %1 из %2",
    "Print...": "Печать...", "First page": "Первая страница",
    "Previous page": "Предыдущая страница", "Next page": "Следующая страница",
    "Last page": "Последняя страница",
    "Vertical page orientation": "Вертикальная ориентация страницы",
    "Horizontal page orientation": "Горизонтальная ориентация страницы",
    "Apply row colors while printing": "Сохранять цвета строк при печати",
})
# Texts whose translation depends on the context.
BY_CONTEXT = {
    ("TMessages", "&Help"): "&Помощь",
    ("TfrmFind", "&Find Next"): "Найти далее",
    ("TfrmSort", "&Cancel"): "О&тмена",
}
FIND_NEXT_MENU = "&Найти следующий"

path = sys.argv[1]
tree = ET.parse(path)
missing = []
for context in tree.getroot().iter("context"):
    cname = context.find("name").text
    for message in context.iter("message"):
        source = message.find("source").text
        comment = message.find("comment")
        tr = message.find("translation")
        text = BY_CONTEXT.get((cname, source), RU.get(source))
        if comment is not None and comment.text == "menu item" and source == "&Find Next":
            text = FIND_NEXT_MENU
        if text is None:
            missing.append(source)
            continue
        tr.text = text
        tr.attrib.pop("type", None)
tree.write(path, encoding="utf-8", xml_declaration=True)
if missing:
    print("untranslated:", missing)
    sys.exit(1)
