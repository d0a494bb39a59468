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
    <name>TfrmCodePage</name>
    <message>
        <source>Codepage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the code page from the list below:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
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
    <name>TfrmFind</name>
    <message>
        <source>Find and Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find Text:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace with:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find Fields:</source>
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
    <message>
        <source> &amp;Direction: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transparency:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Find Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace &amp;All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;All&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too many fields. Please, bound find fields list (max 26)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching &quot;%1&quot;, please wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No match found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replaced %1 matches</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmGoTo</name>
    <message>
        <source>Record Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please input valid integer record number value</source>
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
    <message>
        <source>Current file is a %1-file already</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DBF Files (*.dbf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This file is currently open. Please type differ file name or close it and try again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Converting file, please wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The current file&apos;s data will be converted. Proceed?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record %1, field %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These values are not UTF-8 text and were left as they were:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Microsoft Excel Files (*.xlsx)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HTML Files (*.html)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XML Files (*.xml)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comma Separated Files (*.csv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Average</source>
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
    <name>TfrmPrintPreview</name>
    <message>
        <source>Print...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vertical page orientation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Horizontal page orientation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply row colors while printing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmSort</name>
    <message>
        <source>Sorting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press Ctrl+Right/Ctrl+Left (or click the proper speedbutton) to include/exclude the field from the sort order. Then choose the sort directions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Fields</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Direction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move current field to the sort list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove current field from the sort list</source>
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
    <name>TfrmStat</name>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced Statistics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press Enter or double click cell to count statistics:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Min</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Average</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Distinct</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmStruct</name>
    <message>
        <source>Structure of &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Converting file, please wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; holds a line break</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name %1 holds every quote character (&quot;, &apos; and [ ]) and cannot be written into a command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a field type of the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty field name is not allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number as field name is not allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Field name must begins with letter or underscore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A field name holds letters, digits and &quot;_&quot; only (at most 10)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The field name &quot;%1&quot; cannot be moved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decimal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Null</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Append/Insert Field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Append New Field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Field Down (Shift+Down)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Field Up (Shift+Up)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Structure...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Structure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Preview Structure...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview and Print File Structure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Structure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Type:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autoincrement:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Step</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discard Changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The field %1 already exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Structure:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Fields (%1 of %2) </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please type file name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please specify at least one field</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file %1 is open; close it first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File %1 already exists. Overwrite it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File structure changing. Please wait...</source>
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
