// The record operations of a table window: append or insert, delete, delete all, pack,
// recall and recall all, delete field, copy and clone record. Every operation finds its
// record by the physical record number of the grid's current row, so a filter or an
// in-memory sort never makes it act on another record, and keeps the window's deleted
// list in step with the file: a number joins the list only after its delete was written.
// Whole-table commands (DELETE FROM, PACK, ALTER TABLE) run through `exec` (the main
// window's work connection); recalls write the deletion flag bytes of the file directly.
// Failures are shown in the window's error box and leave record, list and grid as they
// were; each operation answers whether it did its work.
#pragma once

#include <QString>
#include <functional>

class TfrmTableForm;

using TExecCommand = std::function<int(const QString& text)>;

// Appends a blank record when the current record is the last one, else inserts one (the
// table adds it at the end of the file either way); the new record becomes current.
bool AppendOrInsertRecord(TfrmTableForm& window);
bool DeleteCurrentRecord(TfrmTableForm& window);
bool DeleteAllRecords(TfrmTableForm& window, const TExecCommand& exec);
bool PackTable(TfrmTableForm& window, const TExecCommand& exec);
// Writes " " over the "*" of the current record; nothing happens (the table stays open)
// when the record is not in the deleted list.
bool RecallCurrentRecord(TfrmTableForm& window);
bool RecallAllRecords(TfrmTableForm& window);
// Drops the field of the grid's current column; false without asking when the table has
// a single field. `confirm` is asked first (always, whatever NotConfDel says).
bool DeleteCurrentField(TfrmTableForm& window, const TExecCommand& exec,
                        const std::function<bool()>& confirm);
// Every field of the current record, trimmed, each followed by ";".
QString CurrentRecordText(TfrmTableForm& window);
// Appends a copy of the current record in one post; autoincrement and read-only fields
// are left to the table wherever they stand.
bool CloneCurrentRecord(TfrmTableForm& window);

// Closes the window's table for a change of its file, and opens it again with the
// window's filter, sort and position; a filter or sort the changed file no longer allows
// is dropped. False (with the message shown) when the table could not be opened.
void CloseTableForChange(TfrmTableForm& window);
bool ReopenTable(TfrmTableForm& window);
