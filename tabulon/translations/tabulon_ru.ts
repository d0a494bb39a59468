<?xml version='1.0' encoding='utf-8'?>
<TS version="2.1" language="ru_RU">
<context>
    <name>TFilterPanel</name>
    <message>
        <source> Filter:</source>
        <translation>Фильтр:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Case Sensitive</source>
        <translation>С учетом регистра</translation>
    </message>
    <message>
        <source>Partial Compare</source>
        <translation>Частичное вхождение</translation>
    </message>
</context>
<context>
    <name>TMessages</name>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Подтвержение</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Да</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Нет</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Помощь</translation>
    </message>
</context>
<context>
    <name>TSqlPanel</name>
    <message>
        <source> SQL Panel:</source>
        <translation> SQL-панель:</translation>
    </message>
    <message>
        <source>Selected %1 record(s) in %2 second(s)</source>
        <translation>Выбрано %1 записей за %2 секунд</translation>
    </message>
    <message>
        <source>Updated %1 record(s) in %2 second(s)</source>
        <translation>Обновлено %1 записей за %2 секунд</translation>
    </message>
    <message>
        <source>Altered %1 record(s) in %2 second(s)</source>
        <translation>Изменено %1 записей за %2 секунд</translation>
    </message>
    <message>
        <source>The table was created</source>
        <translation>Таблица создана</translation>
    </message>
    <message>
        <source>Deleted %1 record(s) in %2 second(s)</source>
        <translation>Удалено %1 записей за %2 секунд</translation>
    </message>
    <message>
        <source>Added %1 record(s) in %2 second(s)</source>
        <translation>Добавлено %1 записей за %2 секунд</translation>
    </message>
    <message>
        <source>The table was packed in %2 second(s)</source>
        <translation>Таблица была упакована за %2 секунд</translation>
    </message>
    <message>
        <source>File %1 already exists. Overwrite it?</source>
        <translation>Файл %1 уже существует. Заменить его?</translation>
    </message>
    <message>
        <source>Executing a query, please wait...</source>
        <translation>Выполнение запроса. Пожалуйста, подождите...</translation>
    </message>
    <message>
        <source>The file name %1 holds every quote character (", ' and [ ]) or a line break; a command cannot name it. Please rename the file</source>
        <translation>Имя файла %1 содержит все символы кавычек (", ' и [ ]) или перевод строки; команда не может его назвать. Пожалуйста, переименуйте файл</translation>
    </message>
</context>
<context>
    <name>TfrmAbout</name>
    <message>
        <source>About Tabulon</source>
        <translation>О Tabulon</translation>
    </message>
    <message>
        <source>Home page:</source>
        <translation>Домашняя страница:</translation>
    </message>
    <message>
        <source>Multilingual support created with:</source>
        <translation>Многоязычность реализована с помощью:</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;ОК</translation>
    </message>
</context>
<context>
    <name>TfrmCodePage</name>
    <message>
        <source>Codepage</source>
        <translation>Кодовая страница</translation>
    </message>
    <message>
        <source>Choose the code page from the list below:</source>
        <translation>Выберите кодовую страницу:</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Просмотр</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;ОК</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Отмена</translation>
    </message>
</context>
<context>
    <name>TfrmFind</name>
    <message>
        <source>Find and Replace</source>
        <translation>Поиск и замена</translation>
    </message>
    <message>
        <source>Find Text:</source>
        <translation>Текст поиска:</translation>
    </message>
    <message>
        <source>Replace with:</source>
        <translation>Заменить на:</translation>
    </message>
    <message>
        <source>Find Fields:</source>
        <translation>Поля поиска:</translation>
    </message>
    <message>
        <source>Case Sensitive</source>
        <translation>С учетом регистра</translation>
    </message>
    <message>
        <source>Partial Compare</source>
        <translation>Частичное вхождение</translation>
    </message>
    <message>
        <source> &amp;Direction: </source>
        <translation> Направление: </translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Вниз</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Вверх</translation>
    </message>
    <message>
        <source>Transparency:</source>
        <translation>Прозрачность:</translation>
    </message>
    <message>
        <source>&amp;Find Next</source>
        <translation>Найти далее</translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation>Заменить</translation>
    </message>
    <message>
        <source>Replace &amp;All</source>
        <translation>Заменить все</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Закрыть</translation>
    </message>
    <message>
        <source>&lt;All&gt;</source>
        <translation>&lt;Все&gt;</translation>
    </message>
    <message>
        <source>Too many fields. Please, bound find fields list (max 26)</source>
        <translation>Слишком много полей. Пожалуйста, ограничьте список полей поиска (26 максимум)</translation>
    </message>
    <message>
        <source>Searching "%1", please wait...</source>
        <translation>Поиск "%1". Пожалуйста, подождите...</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>Найдено</translation>
    </message>
    <message>
        <source>No match found</source>
        <translation>Не найдено</translation>
    </message>
    <message>
        <source>Replaced %1 matches</source>
        <translation>Произведено %1 замен</translation>
    </message>
</context>
<context>
    <name>TfrmGoTo</name>
    <message>
        <source>Record Number</source>
        <translation>Номер записи</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>&amp;Перейти</translation>
    </message>
    <message>
        <source>Please input valid integer record number value</source>
        <translation>Пожалуйста, введите число</translation>
    </message>
</context>
<context>
    <name>TfrmLogo</name>
    <message>
        <source>Version %1 (Build %2)</source>
        <translation>Версия %1 (сборка %2)</translation>
    </message>
    <message>
        <source>Loading file, please wait...</source>
        <translation>Загрузка файла. Пожалуйста, подождите...</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>Open a file please</source>
        <translation>Пожалуйста, откройте файл</translation>
    </message>
    <message>
        <source>%1 Help</source>
        <translation>Справка по %1</translation>
    </message>
    <message>
        <source>About %1...</source>
        <translation>О программе %1...</translation>
    </message>
    <message>
        <source>Information about %1</source>
        <translation>Информация о %1</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Правка</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Инструменты</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <source>Con&amp;vert to...</source>
        <translation>&amp;Конвертировать в...</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Готов</translation>
    </message>
    <message>
        <source>DBF Files (*.dbf);;Memo-files (*.fpt *.dbt);;All files (*)</source>
        <translation>Файлы DBF (*.dbf);;Мемо-файлы (*.fpt *.dbt);;Все файлы (*)</translation>
    </message>
    <message>
        <source>File "%1" does not exists</source>
        <translation>Файл "%1" не существует</translation>
    </message>
    <message>
        <source>Could not paste the data. Please check the field type</source>
        <translation>Не удалось вставить данные. Пожалуйста, проверьте тип поля</translation>
    </message>
    <message>
        <source>Could not save the log file</source>
        <translation>Не удалось сохранить лог-файл</translation>
    </message>
    <message>
        <source>&amp;New...</source>
        <translation>&amp;Новый...</translation>
    </message>
    <message>
        <source>Create new *.DBF file</source>
        <translation>Создать файл *.DBF</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Открыть</translation>
    </message>
    <message>
        <source>Open *.DBF file</source>
        <translation>Открыть файл *.DBF</translation>
    </message>
    <message>
        <source>&amp;Structure...</source>
        <translation>&amp;Структура...</translation>
    </message>
    <message>
        <source>Show/modify file structure</source>
        <translation>Просмотр и редактирование структуры файла</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Закрыть</translation>
    </message>
    <message>
        <source>Close Current File</source>
        <translation>Закрыть текущий файл</translation>
    </message>
    <message>
        <source>Close &amp;All</source>
        <translation>Закрыть &amp;все</translation>
    </message>
    <message>
        <source>Close all files</source>
        <translation>Закрыть все файлы</translation>
    </message>
    <message>
        <source>&amp;Import...</source>
        <translation>&amp;Импорт...</translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation>&amp;Экспорт...</translation>
    </message>
    <message>
        <source>Export current file</source>
        <translation>Экспорт текущего файла</translation>
    </message>
    <message>
        <source>&amp;Print Preview...</source>
        <translation>&amp;Предварительный просмотр...</translation>
    </message>
    <message>
        <source>Preview and print current file</source>
        <translation>Предварительный просмотр и печать текущего файла</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Закрыть</translation>
    </message>
    <message>
        <source>Close the application</source>
        <translation>Закрыть приложение</translation>
    </message>
    <message>
        <source>&amp;Cut</source>
        <translation>&amp;Вырезать</translation>
    </message>
    <message>
        <source>Cut selected cell value</source>
        <translation>Вырезать значение выделенной ячейки</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Копировать</translation>
    </message>
    <message>
        <source>Copy selected cell value</source>
        <translation>Копировать значение выделенной ячейки</translation>
    </message>
    <message>
        <source>&amp;Copy Record</source>
        <translation>&amp;Копировать запись</translation>
    </message>
    <message>
        <source>Copy selected record</source>
        <translation>Копировать выделенную запись</translation>
    </message>
    <message>
        <source>&amp;Clone Record</source>
        <translation>&amp;Дублировать запись</translation>
    </message>
    <message>
        <source>Clone current record</source>
        <translation>Дублировать выделенную запись</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Вставить</translation>
    </message>
    <message>
        <source>Paste from clipboard</source>
        <translation>Вставить из буфера обмена</translation>
    </message>
    <message>
        <source>&amp;Find and Replace...</source>
        <translation>&amp;Поиск и замена...</translation>
    </message>
    <message>
        <source>Find in current file</source>
        <translation>Поиск в текущем файле</translation>
    </message>
    <message>
        <source>&amp;Find Next</source>
        <translation>&amp;Следующий</translation>
    </message>
    <message>
        <source>Find next record</source>
        <translation>Найти следующую запись</translation>
    </message>
    <message>
        <source>&amp;Go to Record...</source>
        <translation>&amp;Перейти к записи...</translation>
    </message>
    <message>
        <source>Go to record #</source>
        <translation>Переход к № записи</translation>
    </message>
    <message>
        <source>&amp;Insert Current Filename</source>
        <translation>&amp;Вставить имя текущего файла</translation>
    </message>
    <message>
        <source>Insert current file's full name to SQL Panel at the cursor position</source>
        <translation>Вставить полное имя текущего файла на позиции курсора в панели SQL</translation>
    </message>
    <message>
        <source>&amp;Append/Insert Record</source>
        <translation>&amp;Добавить запись</translation>
    </message>
    <message>
        <source>Insert (append) new record</source>
        <translation>Добавить новую запись</translation>
    </message>
    <message>
        <source>&amp;Delete Record</source>
        <translation>&amp;Удалить запись</translation>
    </message>
    <message>
        <source>Delete record</source>
        <translation>Удалить запись</translation>
    </message>
    <message>
        <source>&amp;Delete Field</source>
        <translation>&amp;Удалить поле</translation>
    </message>
    <message>
        <source>Delete current field</source>
        <translation>Удалить текущее поле</translation>
    </message>
    <message>
        <source>&amp;Delete All Records</source>
        <translation>&amp;Удалить все записи</translation>
    </message>
    <message>
        <source>Delete all records</source>
        <translation>Удалить все записи</translation>
    </message>
    <message>
        <source>&amp;Pack Table</source>
        <translation>&amp;Паковать таблицу</translation>
    </message>
    <message>
        <source>Pack current table</source>
        <translation>Паковать текущий файл</translation>
    </message>
    <message>
        <source>&amp;Recall Record</source>
        <translation>&amp;Восстановить запись</translation>
    </message>
    <message>
        <source>Recall current record</source>
        <translation>Восстановить текущую запись</translation>
    </message>
    <message>
        <source>&amp;Cascade</source>
        <translation>Расположить &amp;каскадом</translation>
    </message>
    <message>
        <source>Cascade windows</source>
        <translation>Окна каскадом</translation>
    </message>
    <message>
        <source>Tile &amp;Horizontal</source>
        <translation>Расположить сверху &amp;вниз</translation>
    </message>
    <message>
        <source>Tile windows horizontally</source>
        <translation>Окна сверху вниз</translation>
    </message>
    <message>
        <source>Tile &amp;Vertical</source>
        <translation>Расположить слева &amp;направо</translation>
    </message>
    <message>
        <source>Tile windows vertically</source>
        <translation>Окна слева направо</translation>
    </message>
    <message>
        <source>&amp;Next Window</source>
        <translation>&amp;Следующее окно</translation>
    </message>
    <message>
        <source>Activates the next opened file</source>
        <translation>Следующее окно</translation>
    </message>
    <message>
        <source>&amp;Previous Window</source>
        <translation>&amp;Предыдущее окно</translation>
    </message>
    <message>
        <source>Activates the previous opened file</source>
        <translation>Предыдущее окно</translation>
    </message>
    <message>
        <source>&amp;Auto Fit Columns Width</source>
        <translation>&amp;Автоподбор ширины столбцов</translation>
    </message>
    <message>
        <source>Auto fit columns width</source>
        <translation>Автоподбор ширины столбцов</translation>
    </message>
    <message>
        <source>&amp;Filter Records...</source>
        <translation>&amp;Фильтр...</translation>
    </message>
    <message>
        <source>Filter records</source>
        <translation>Фильтровать записи</translation>
    </message>
    <message>
        <source>&amp;Sorting...</source>
        <translation>&amp;Сортировка...</translation>
    </message>
    <message>
        <source>Advanced sorting</source>
        <translation>Расширенная сортировка</translation>
    </message>
    <message>
        <source>Advanced &amp;Statistics</source>
        <translation>Расширенная &amp;статистика</translation>
    </message>
    <message>
        <source>Count statistics extended</source>
        <translation>Подсчет расширенной статистики</translation>
    </message>
    <message>
        <source>&amp;Statistics</source>
        <translation>&amp;Статистика</translation>
    </message>
    <message>
        <source>Count statistics</source>
        <translation>Подсчет статистики</translation>
    </message>
    <message>
        <source>&amp;Set Code Page...</source>
        <translation>&amp;Установить кодовую страницу...</translation>
    </message>
    <message>
        <source>Set current file code page</source>
        <translation>Установить кодовую страницу текущего файла</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Параметры...</translation>
    </message>
    <message>
        <source>Options dialog box</source>
        <translation>Диалоговое окно Параметры</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>&amp;Открыть...</translation>
    </message>
    <message>
        <source>SQL Panel</source>
        <translation>SQL-панель</translation>
    </message>
    <message>
        <source>Recall All</source>
        <translation>&amp;Восстановить все</translation>
    </message>
    <message>
        <source>Recall all records</source>
        <translation>Восстановить все записи</translation>
    </message>
    <message>
        <source>&amp;Find Next</source>
        <comment>menu item</comment>
        <translation>&amp;Найти следующий</translation>
    </message>
    <message>
        <source>The file has become corrupted. Try to repair? (*.bak-copy will be created)</source>
        <translation>Файл поврежден. Попытаться восстановить его? (*.bak-копия будет создана)</translation>
    </message>
    <message>
        <source>Memo file "%1" is missing. Remove memo-file flag?</source>
        <translation>Мемо-файл "%1" не найден. Удалить флаг мемо-файла?</translation>
    </message>
    <message>
        <source>Opening file, please wait...</source>
        <translation>Открытие файла. Пожалуйста, подождите...</translation>
    </message>
    <message>
        <source>Sorting file, please wait...</source>
        <translation>Сортировка. Пожалуйста, подождите...</translation>
    </message>
    <message>
        <source>Are you sure you want to delete current record?</source>
        <translation>Вы действительно хотите удалить текущую запись?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete all records?</source>
        <translation>Вы действительно хотите удалить все записи?</translation>
    </message>
    <message>
        <source>Are you sure you want to pack the table?</source>
        <translation>Вы действительно хотите упаковать таблицу?</translation>
    </message>
    <message>
        <source>Are you sure you want to delete current field?</source>
        <translation>Вы действительно хотите удалить текущее поле?</translation>
    </message>
    <message>
        <source>Current file is a %1-file already</source>
        <translation>Данный файл уже является %1-файлом</translation>
    </message>
    <message>
        <source>DBF Files (*.dbf)</source>
        <translation>Файлы DBF (*.dbf)</translation>
    </message>
    <message>
        <source>This file is currently open. Please type differ file name or close it and try again</source>
        <translation>Этот файл открыт в данный момент. Пожалуйста, закройте его или укажите другое имя файла</translation>
    </message>
    <message>
        <source>Converting file, please wait...</source>
        <translation>Конвертация файла. Пожалуйста, подождите...</translation>
    </message>
    <message>
        <source>The current file's data will be converted. Proceed?</source>
        <translation>Данные в текущем файле будут конвертированы. Продолжить?</translation>
    </message>
    <message>
        <source>Record %1, field %2</source>
        <translation>Запись %1, поле %2</translation>
    </message>
    <message>
        <source>These values are not UTF-8 text and were left as they were:</source>
        <translation>Эти значения не являются текстом UTF-8 и оставлены без изменений:</translation>
    </message>
    <message>
        <source>Microsoft Excel Files (*.xlsx)</source>
        <translation>Файлы Microsoft Excel (*.xlsx)</translation>
    </message>
    <message>
        <source>HTML Files (*.html)</source>
        <translation>Файлы HTML (*.html)</translation>
    </message>
    <message>
        <source>XML Files (*.xml)</source>
        <translation>Файлы XML (*.xml)</translation>
    </message>
    <message>
        <source>Comma Separated Files (*.csv)</source>
        <translation>Файлы CSV (*.csv)</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Минимум</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Максимум</translation>
    </message>
    <message>
        <source>Average</source>
        <translation>Среднее</translation>
    </message>
</context>
<context>
    <name>TfrmMemoFieldValue</name>
    <message>
        <source>(Ctrl+S to save and close, Esc to cancel)</source>
        <translation>(сохранить и закрыть - Ctrl+S, выход - Esc)</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;ОК</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Отмена</translation>
    </message>
</context>
<context>
    <name>TfrmOptions</name>
    <message>
        <source>Could not create file associations. Administrator privileges required</source>
        <translation>Не удалось ассоциировать файлы. Необходимы права администратора</translation>
    </message>
    <message>
        <source>Please input valid integer font size value</source>
        <translation>Пожалуйста, введите верное числовое значение размера шрифта</translation>
    </message>
    <message>
        <source>Please input valid integer width value</source>
        <translation>Пожалуйста, введите верное числовое значение ширины</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Параметры</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Общие</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Внешний вид</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Associate to *.DBF files</source>
        <translation>Ассоциировать с файлами *.DBF</translation>
    </message>
    <message>
        <source>Associate</source>
        <translation>Ассоциировать</translation>
    </message>
    <message>
        <source>Exit Hotkey</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Exit on Escape</source>
        <translation>Выходить по Escape</translation>
    </message>
    <message>
        <source>Packing and Deleting</source>
        <translation>Пакование и удаление</translation>
    </message>
    <message>
        <source>Pack Immediately</source>
        <translation>Паковать сразу</translation>
    </message>
    <message>
        <source>Do not confirm on delete and pack</source>
        <translation>Не запрашивать подтверждение на удаление и пакование</translation>
    </message>
    <message>
        <source>Grid Font</source>
        <translation>Шрифт сетки</translation>
    </message>
    <message>
        <source>Font Size:</source>
        <translation>Размер шрифта:</translation>
    </message>
    <message>
        <source>Grid Colors</source>
        <translation>Цвета ячеек</translation>
    </message>
    <message>
        <source>Odd Rows:</source>
        <translation>Нечетные строки:</translation>
    </message>
    <message>
        <source>Even Rows:</source>
        <translation>Четные строки:</translation>
    </message>
    <message>
        <source>Cursor Color:</source>
        <translation>Цвет выделения:</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>Изменить...</translation>
    </message>
    <message>
        <source>Tables List</source>
        <translation>Список таблиц</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>Ширина:</translation>
    </message>
    <message>
        <source>SQL Panel Location</source>
        <translation>Расположение панели SQL</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>Вверху</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>Внизу</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;ОК</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Отмена</translation>
    </message>
</context>
<context>
    <name>TfrmPrintPreview</name>
    <message>
        <source>Print...</source>
        <translation>Печать...</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>Первая страница</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>Предыдущая страница</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Следующая страница</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>Последняя страница</translation>
    </message>
    <message>
        <source>Vertical page orientation</source>
        <translation>Вертикальная ориентация страницы</translation>
    </message>
    <message>
        <source>Horizontal page orientation</source>
        <translation>Горизонтальная ориентация страницы</translation>
    </message>
    <message>
        <source>Apply row colors while printing</source>
        <translation>Сохранять цвета строк при печати</translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation>Предварительный просмотр</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Страница %1 из %2</translation>
    </message>
</context>
<context>
    <name>TfrmSort</name>
    <message>
        <source>Sorting</source>
        <translation>Сортировка</translation>
    </message>
    <message>
        <source>Press Ctrl+Right/Ctrl+Left (or click the proper speedbutton) to include/exclude the field from the sort order. Then choose the sort directions.</source>
        <translation>Нажмите Ctrl+Вправо/Ctrl+Влево (или соответствующую кнопку) для включения/исключения нужного поля из списка сортировки. Затем выберите направления сортировки.</translation>
    </message>
    <message>
        <source>All Fields</source>
        <translation>Все поля</translation>
    </message>
    <message>
        <source>Field Name</source>
        <translation>Поле</translation>
    </message>
    <message>
        <source>Direction</source>
        <translation>Направление</translation>
    </message>
    <message>
        <source>Move current field to the sort list</source>
        <translation>Переместить указанное поле в список сортировки</translation>
    </message>
    <message>
        <source>Remove current field from the sort list</source>
        <translation>Исключить указанное поле из списка сортировки</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;ОК</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>О&amp;тмена</translation>
    </message>
</context>
<context>
    <name>TfrmStat</name>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Advanced Statistics</source>
        <translation>Расширенная статистика</translation>
    </message>
    <message>
        <source>Press Enter or double click cell to count statistics:</source>
        <translation>Нажмите Enter или дважды щелкните в ячейке для подсчета статистики:</translation>
    </message>
    <message>
        <source>Field Name</source>
        <translation>Поле</translation>
    </message>
    <message>
        <source>Sum</source>
        <translation>Сумма</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Минимум</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Максимум</translation>
    </message>
    <message>
        <source>Average</source>
        <translation>Среднее</translation>
    </message>
    <message>
        <source>Distinct</source>
        <translation>Уникальных</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Закрыть</translation>
    </message>
</context>
<context>
    <name>TfrmStruct</name>
    <message>
        <source>Structure of "%1"</source>
        <translation>Структура "%1"</translation>
    </message>
    <message>
        <source>Converting file, please wait...</source>
        <translation>Конвертация файла. Пожалуйста, подождите...</translation>
    </message>
    <message>
        <source>The name "%1" holds a line break</source>
        <translation>Имя "%1" содержит перевод строки</translation>
    </message>
    <message>
        <source>The name %1 holds every quote character (", ' and [ ]) and cannot be written into a command</source>
        <translation>Имя %1 содержит все символы кавычек (", ' и [ ]) и не может быть записано в команду</translation>
    </message>
    <message>
        <source>"%1" is not a field type of the list</source>
        <translation>"%1" не является типом поля из списка</translation>
    </message>
    <message>
        <source>Empty field name is not allowed</source>
        <translation>Название поля не может быть пустым</translation>
    </message>
    <message>
        <source>Number as field name is not allowed</source>
        <translation>Название поля не может быть числом</translation>
    </message>
    <message>
        <source>Field name must begins with letter or underscore</source>
        <translation>Название поля должно начинаться с буквы или подчеркивания</translation>
    </message>
    <message>
        <source>A field name holds letters, digits and "_" only (at most 10)</source>
        <translation>Название поля содержит только буквы, цифры и "_" (не более 10)</translation>
    </message>
    <message>
        <source>The field name "%1" cannot be moved</source>
        <translation>Поле "%1" нельзя переместить</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Шир.</translation>
    </message>
    <message>
        <source>Decimal</source>
        <translation>Дес.</translation>
    </message>
    <message>
        <source>Null</source>
        <translation>Null</translation>
    </message>
    <message>
        <source>Append/Insert Field</source>
        <translation>Добавить поле</translation>
    </message>
    <message>
        <source>Append New Field</source>
        <translation>Добавить новое поле</translation>
    </message>
    <message>
        <source>Delete Field</source>
        <translation>Удалить поле</translation>
    </message>
    <message>
        <source>Move Field Down (Shift+Down)</source>
        <translation>Переместить поле вниз (Shift+Down)</translation>
    </message>
    <message>
        <source>Move Field Up (Shift+Up)</source>
        <translation>Переместить поле вверх (Shift+Up)</translation>
    </message>
    <message>
        <source>Export Structure...</source>
        <translation>Экспорт структуры...</translation>
    </message>
    <message>
        <source>Export Structure</source>
        <translation>Экспорт структуры</translation>
    </message>
    <message>
        <source>Print Preview Structure...</source>
        <translation>Предварительный просмотр структуры...</translation>
    </message>
    <message>
        <source>Preview and Print File Structure</source>
        <translation>Предварительный просмотр и печать структуры</translation>
    </message>
    <message>
        <source>File Structure</source>
        <translation>Структура файла</translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation>Имя файла:</translation>
    </message>
    <message>
        <source>File Type:</source>
        <translation>Тип файла:</translation>
    </message>
    <message>
        <source>Autoincrement:</source>
        <translation>Автоинкремент:</translation>
    </message>
    <message>
        <source>Next Value</source>
        <translation>Следующее значение</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Шаг</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;ОК</translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation>Сохранить изменения</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Отмена</translation>
    </message>
    <message>
        <source>Discard Changes</source>
        <translation>Отменить изменения</translation>
    </message>
    <message>
        <source>The field %1 already exists</source>
        <translation>Поле %1 уже существует</translation>
    </message>
    <message>
        <source>Structure:</source>
        <translation>Структура:</translation>
    </message>
    <message>
        <source> Fields (%1 of %2) </source>
        <translation> Поля (%1 из %2) </translation>
    </message>
    <message>
        <source>Please type file name</source>
        <translation>Пожалуйста, введите имя файла</translation>
    </message>
    <message>
        <source>Please specify at least one field</source>
        <translation>Пожалуйста, укажите как минимум одно поле</translation>
    </message>
    <message>
        <source>The file %1 is open; close it first</source>
        <translation>Файл %1 открыт; сначала закройте его</translation>
    </message>
    <message>
        <source>File %1 already exists. Overwrite it?</source>
        <translation>Файл %1 уже существует. Заменить его?</translation>
    </message>
    <message>
        <source>File structure changing. Please wait...</source>
        <translation>Изменение структуры файла. Пожалуйста, подождите...</translation>
    </message>
</context>
<context>
    <name>TfrmTableForm</name>
    <message>
        <source>Application status</source>
        <translation>Статус приложения</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>Имя файла</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>Записей</translation>
    </message>
    <message>
        <source>Fields</source>
        <translation>Полей</translation>
    </message>
    <message>
        <source>Field type</source>
        <translation>Тип поля</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>Тип файла</translation>
    </message>
    <message>
        <source>Code page</source>
        <translation>Кодовая страница</translation>
    </message>
    <message>
        <source>Record %1 of %2</source>
        <translation>Запись %1 из %2</translation>
    </message>
    <message>
        <source>Field %1 of %2</source>
        <translation>Поле %1 из %2</translation>
    </message>
    <message>
        <source>Only a Visual FoxPro table can be sorted permanently</source>
        <translation>Физически можно отсортировать только таблицу Visual FoxPro</translation>
    </message>
    <message>
        <source>The file will be sorted permanently (*.bak-copy will be created). Proceed?</source>
        <translation>Файл отсортируется физически (*.bak-копия будет создана). Продолжить?</translation>
    </message>
</context>
</TS>