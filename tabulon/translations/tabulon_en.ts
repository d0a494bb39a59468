<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>TFilterPanel</name>
    <message>
        <source> Filter:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Case Sensitive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Partial Compare</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TMessages</name>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TSqlPanel</name>
    <message>
        <source> SQL Panel:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected %1 record(s) in %2 second(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updated %1 record(s) in %2 second(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Altered %1 record(s) in %2 second(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The table was created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted %1 record(s) in %2 second(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added %1 record(s) in %2 second(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The table was packed in %2 second(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File %1 already exists. Overwrite it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Executing a query, please wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file name %1 holds every quote character (&quot;, &apos; and [ ]) or a line break; a command cannot name it. Please rename the file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmAbout</name>
    <message>
        <source>About Tabulon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home page:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Multilingual support created with:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmLogo</name>
    <message>
        <source>Version %1 (Build %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading file, please wait...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>Open a file please</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About %1...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information about %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Con&amp;vert to...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ready</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DBF Files (*.dbf);;Memo-files (*.fpt *.dbt);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File &quot;%1&quot; does not exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not paste the data. Please check the field type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not save the log file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;New...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create new *.DBF file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open *.DBF file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Structure...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show/modify file structure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Current File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close &amp;All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close all files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Import...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Export...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export current file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Print Preview...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview and print current file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close the application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cut selected cell value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy selected cell value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy selected record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Clone Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clone current record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste from clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Find and Replace...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find in current file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Find Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find next record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Go to Record...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go to record #</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Insert Current Filename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert current file&apos;s full name to SQL Panel at the cursor position</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Append/Insert Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert (append) new record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete Field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete current field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete All Records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete all records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Pack Table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pack current table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Recall Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recall current record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cascade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cascade windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tile &amp;Horizontal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tile windows horizontally</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tile &amp;Vertical</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tile windows vertically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Next Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activates the next opened file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Previous Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activates the previous opened file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Auto Fit Columns Width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto fit columns width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Filter Records...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Sorting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced sorting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced &amp;Statistics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Count statistics extended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Statistics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Count statistics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Set Code Page...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set current file code page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options dialog box</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SQL Panel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recall All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recall all records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Find Next</source>
        <comment>menu item</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file has become corrupted. Try to repair? (*.bak-copy will be created)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memo file &quot;%1&quot; is missing. Remove memo-file flag?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opening file, please wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorting file, please wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete current record?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete all records?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to pack the table?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete current field?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmMemoFieldValue</name>
    <message>
        <source>(Ctrl+S to save and close, Esc to cancel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmOptions</name>
    <message>
        <source>Could not create file associations. Administrator privileges required</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please input valid integer font size value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please input valid integer width value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Associate to *.DBF files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Associate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit Hotkey</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit on Escape</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packing and Deleting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pack Immediately</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do not confirm on delete and pack</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grid Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font Size:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grid Colors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odd Rows:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Even Rows:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cursor Color:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tables List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SQL Panel Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmTableForm</name>
    <message>
        <source>Application status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Records</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fields</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only a Visual FoxPro table can be sorted permanently</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file will be sorted permanently (*.bak-copy will be created). Proceed?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
