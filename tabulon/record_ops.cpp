/*
 * Carries out the record operations on a table window and brings its grid, deleted list and status
 * bar back in line with the file. Operations on single records go through the open table. Packing,
 * recalling and dropping a field work on the closed file instead, between CloseTableForChange,
 * which saves the position, and ReopenTable, which restores it. Recalling clears deletion marks
 * directly in the file's bytes. The functions returning bool show their own failures, and false
 * can also mean that there was nothing to do.
 */
#include "tabulon/record_ops.h"

#include <QApplication>
#include <QFile>
#include <QtEndian>

#include "dataset/field.h"
#include "gui/table_model.h"
#include "gui/text_codec.h"
#include "tabulon/messages.h"
#include "tabulon/structure_commands.h"
#include "tabulon/table_window.h"
#include "tabulon/zh_db_grid.h"

namespace {

void ShowFailure(TfrmTableForm& window, const std::exception& e) {
  ShowMessage(&window, TMessageKind::mkError, QString::fromUtf8(e.what()));
}

// A pending edit is posted first, so an operation starts from stored records.
void FinishEdit(TFoxTable& table) {
  if (table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert)
    table.Post();
}

// Puts the table's cursor on the grid's current record; false when there is none.
bool GoToCurrent(TfrmTableForm& window) {
  // The edit is posted before the record number is read. Post may throw, which is left to the
  // caller.
  TFoxTable& table = window.Table();
  if (!table.Active()) return false;
  FinishEdit(table);
  const uint32_t recno = window.CurrentRecNo();
  if (recno == 0) return false;
  if (static_cast<uint32_t>(table.RecNo()) != recno) table.SetRecNo(static_cast<int>(recno));
  // The number is read back, so a cursor that ended up elsewhere gives false and the caller does
  // not act on the wrong record.
  return static_cast<uint32_t>(table.RecNo()) == recno;
}

void SelectRecord(TfrmTableForm& window, uint32_t recno) {
  const int row = window.Model().RowOfRecNo(recno);
  // A record without a row in the grid leaves the selection as it is.
  if (row < 0) return;
  // With no current cell the column is -1, so the first column is used.
  const int column = std::max(0, window.Grid()->currentIndex().column());
  window.Grid()->setCurrentIndex(window.Model().index(row, column));
}

void CancelPending(TFoxTable& table) {
  try {
    if (table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert)
      table.Cancel();
  } catch (const std::exception&) {
    // The failure being reported already tells the user the change was not made.
  }
}

// The header numbers a deletion flag's place is worked out from.
struct TFlagLayout {
  uint32_t count = 0;
  uint32_t header_length = 0;
  uint32_t record_length = 0;
};

// Reads the little-endian header fields: the record count at byte 4, the header length at 8 and
// the record length at 10. Throws when the header is cut short.
TFlagLayout ReadFlagLayout(QFile& file) {
  uchar head[12];
  if (!file.seek(0) || file.read(reinterpret_cast<char*>(head), 12) != 12)
    throw std::runtime_error(file.errorString().toStdString());
  TFlagLayout layout;
  layout.count = qFromLittleEndian<quint32>(head + 4);
  layout.header_length = qFromLittleEndian<quint16>(head + 8);
  layout.record_length = qFromLittleEndian<quint16>(head + 10);
  // RecallAllRecords divides by this length.
  if (layout.record_length == 0) throw std::runtime_error("Invalid record length");
  return layout;
}

// Overwrites a "*" at `offset` with " "; false when no "*" is there (or the file ends).
bool ClearFlagAt(QFile& file, qint64 offset) {
  char flag = 0;
  if (offset >= file.size() || !file.seek(offset) || file.read(&flag, 1) != 1 || flag != '*')
    return false;
  // Reading the flag moved the position on by one byte, so it is set back before the write.
  if (!file.seek(offset) || file.write(" ", 1) != 1)
    throw std::runtime_error(file.errorString().toStdString());
  return true;
}

// Shows the wait cursor for the life of the object, so early returns restore it too. A copy would
// restore it twice, hence the deleted copy operations.
class THourglass {
 public:
  THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~THourglass() { QApplication::restoreOverrideCursor(); }
  THourglass(const THourglass&) = delete;
  THourglass& operator=(const THourglass&) = delete;
};

// Text and memo bytes are in the table's code page; the text of other types is taken as UTF-8.
QString FieldText(const TField& field, int codepage) {
  const std::string bytes = field.AsString();
  if (IsStringType(field.DataType()) || field.DataType() == TFieldType::ftMemo ||
      field.DataType() == TFieldType::ftFmtMemo)
    return BytesToQString(bytes, codepage);
  return QString::fromStdString(bytes);
}

}  // namespace

// Discards a pending edit instead of posting it. The position is saved first, while the table is
// still open, for RestorePosition in ReopenTable. What is needed from the table afterwards has to
// be copied before this call.
void CloseTableForChange(TfrmTableForm& window) {
  window.SavePosition();
  TFoxTable& table = window.Table();
  CancelPending(table);
  if (table.Active()) table.Close();
}

// Opens without an order, then without the filter if that fails, and sets the order last. Returns
// false only when the table cannot be opened; losing the filter or the order still counts as
// success.
bool ReopenTable(TfrmTableForm& window) {
  TFoxTable& table = window.Table();
  // The order is built again once the fields exist.
  const std::string sort = table.Sort();
  try {
    table.SetSort("");
    try {
      table.Open();
    } catch (const std::exception&) {
      // The filter may name what the change removed: open without it.
      table.SetFiltered(false);
      table.SetFilterText("");
      table.Open();
    }
  } catch (const std::exception& e) {
    // The model is reloaded here too, so the grid does not go on showing rows of the table that
    // was closed.
    window.Model().Reload();
    ShowFailure(window, e);
    return false;
  }
  try {
    table.SetSort(sort);
  } catch (const std::exception&) {
    // The order names a field the change removed: the table stays in file order.
    window.sort_fields.clear();
    window.sort_directions.clear();
  }
  // The table is asked for its order instead of using the saved one, which may have been refused.
  window.Model().Reload(!table.Sort().empty());
  window.RestorePosition();
  window.UpdateStatusBar();
  window.Grid()->viewport()->update();
  return true;
}

bool AppendOrInsertRecord(TfrmTableForm& window) {
  TFoxTable& table = window.Table();
  if (!table.Active()) return false;
  try {
    FinishEdit(table);
    const uint32_t current = window.CurrentRecNo();
    // On the last record, or with none current, the new one goes at the end: with 10 records,
    // current 10 appends, while current 4 moves the cursor there and inserts.
    if (current == 0 || current == static_cast<uint32_t>(table.RecordCount())) {
      table.Append();
    } else {
      table.SetRecNo(static_cast<int>(current));
      table.Insert();
    }
    table.Post();
  } catch (const std::exception& e) {
    // Leaves the edit state, so the next operation does not try to post the failed record again.
    CancelPending(table);
    window.Model().InvalidateCache();
    ShowFailure(window, e);
    return false;
  }
  SelectRecord(window, static_cast<uint32_t>(table.RecNo()));
  window.UpdateStatusBar();
  return true;
}

bool DeleteCurrentRecord(TfrmTableForm& window) {
  TFoxTable& table = window.Table();
  uint32_t recno = 0;
  window.SavePosition();
  try {
    if (!GoToCurrent(window)) return false;
    // Noted before the deletion, so the list and the model get the right number wherever the
    // cursor stands afterwards.
    recno = static_cast<uint32_t>(table.RecNo());
    table.Delete();
  } catch (const std::exception& e) {
    // The record buffer may carry the mark that was not written: read it again.
    try {
      if (table.Active()) table.Refresh();
    } catch (const std::exception&) {
    }
    window.Model().InvalidateCache();
    window.RestorePosition();
    ShowFailure(window, e);
    return false;
  }
  // Record the mark here without reading the file's marks again.
  window.DeletedList().insert(recno);
  window.Model().FollowRecord(recno);
  window.Model().InvalidateCache();
  window.RestorePosition();
  window.UpdateStatusBar();
  return true;
}

bool DeleteAllRecords(TfrmTableForm& window, const TExecCommand& exec) {
  TFoxTable& table = window.Table();
  if (!table.Active()) return false;
  THourglass hourglass;
  window.SavePosition();
  try {
    // A pending edit is stored before the command works on the file, as the table stays open
    // meanwhile.
    FinishEdit(table);
    exec(QStringLiteral("DELETE FROM ") + QuotedFileName(window.FileName()));
  } catch (const std::exception& e) {
    ShowFailure(window, e);
    return false;
  }
  // The marks now in the file, whatever part of them the command wrote.
  window.LoadDeletedList();
  try {
    table.Refresh();
  } catch (const std::exception&) {
    // The grid is laid out again below in any case.
  }
  window.Model().Reload(!table.Sort().empty());
  window.RestorePosition();
  window.UpdateStatusBar();
  window.Grid()->viewport()->update();
  return true;
}

// Closes the table for the command and opens it again whether or not the pack worked. The result
// is true only if both succeeded.
bool PackTable(TfrmTableForm& window, const TExecCommand& exec) {
  if (!window.Table().Active()) return false;
  THourglass hourglass;
  bool packed = true;
  CloseTableForChange(window);
  try {
    exec(QStringLiteral("PACK ") + QuotedFileName(window.FileName()));
  } catch (const std::exception& e) {
    packed = false;
    ShowFailure(window, e);
  }
  // The pack writes its files completely before they replace the table, so after a failure
  // the table is as it was and opens again.
  window.LoadDeletedList();
  const bool opened = ReopenTable(window);
  return packed && opened;
}

bool RecallCurrentRecord(TfrmTableForm& window) {
  TFoxTable& table = window.Table();
  if (!table.Active()) return false;
  const uint32_t recno = window.CurrentRecNo();
  // Checked before closing, so a record that is not marked costs no reopening.
  if (recno == 0 || !window.DeletedList().count(recno)) return false;
  bool recalled = false;
  CloseTableForChange(window);
  try {
    // The file object belongs to the try block, so it is closed again before ReopenTable opens the
    // table.
    QFile file(window.FileName());
    if (!file.open(QIODevice::ReadWrite))
      throw std::runtime_error(file.errorString().toStdString());
    const TFlagLayout layout = ReadFlagLayout(file);
    // Records count from 1: with a header of 296 bytes and records of 50, the flag of record 3 is
    // at 296 + 2 x 50 = 396. The 64-bit factors keep the product from overflowing in large files.
    if (recno <= layout.count &&
        ClearFlagAt(file, qint64(layout.header_length) +
                              qint64(recno - 1) * qint64(layout.record_length))) {
      // Writes are buffered and may fail only here, so the list is changed after the flush.
      if (!file.flush()) throw std::runtime_error(file.errorString().toStdString());
      window.DeletedList().erase(recno);
      recalled = true;
    }
  } catch (const std::exception& e) {
    ShowFailure(window, e);
  }
  // ReopenTable stands first so that it runs even when nothing was recalled.
  return ReopenTable(window) && recalled;
}

bool RecallAllRecords(TfrmTableForm& window) {
  TFoxTable& table = window.Table();
  if (!table.Active()) return false;
  THourglass hourglass;
  // Taken now because the table is closed below. The smaller of this and the header's count limits
  // the loop.
  const uint32_t count = static_cast<uint32_t>(std::max(0, table.RecordCount()));
  bool recalled = true;
  CloseTableForChange(window);
  try {
    QFile file(window.FileName());
    if (!file.open(QIODevice::ReadWrite))
      throw std::runtime_error(file.errorString().toStdString());
    const TFlagLayout layout = ReadFlagLayout(file);
    const uint32_t records = std::min(count, layout.count);
    // The flags are read in blocks of whole records; only the "*" bytes are written.
    const uint32_t per_block = std::max<uint32_t>(1, (1u << 20) / layout.record_length);
    for (uint32_t first = 0; first < records; first += per_block) {
      const uint32_t n = std::min(per_block, records - first);
      const qint64 at = qint64(layout.header_length) + qint64(first) * layout.record_length;
      // The position is set for each block because writing flags in the previous one moved it.
      if (!file.seek(at)) break;
      const QByteArray block = file.read(qint64(n) * layout.record_length);
      for (uint32_t i = 0; i < n; ++i) {
        const qint64 in = qint64(i) * layout.record_length;
        if (in >= block.size()) break;
        if (block[in] != '*') continue;
        if (!file.seek(at + in) || file.write(" ", 1) != 1)
          throw std::runtime_error(file.errorString().toStdString());
      }
      // A short block means that the end of the file was reached, so no later block can hold a
      // record.
      if (block.size() < qint64(n) * layout.record_length) break;  // the file ends early
    }
    if (!file.flush()) throw std::runtime_error(file.errorString().toStdString());
  } catch (const std::exception& e) {
    recalled = false;
    ShowFailure(window, e);
  }
  // What is still marked (all of it, after a failure part of it) stays in the list.
  window.LoadDeletedList();
  return ReopenTable(window) && recalled;
}

bool DeleteCurrentField(TfrmTableForm& window, const TExecCommand& exec,
                        const std::function<bool()>& confirm) {
  TFoxTable& table = window.Table();
  // The only remaining column cannot be dropped.
  if (!table.Active() || window.Model().columnCount() <= 1) return false;
  if (!confirm()) return false;
  const TField* field = window.Model().FieldOfColumn(window.Grid()->currentIndex().column());
  if (!field) return false;
  // Copied now because the field is not to be used once the table is closed.
  const QString name = QString::fromStdString(field->FieldName());
  // Created after the question, so the dialog is shown with the normal cursor.
  THourglass hourglass;
  CloseTableForChange(window);
  bool dropped = true;
  try {
    // The two-argument arg fills both places in one pass, so a "%2" inside the file name is not
    // taken for a placeholder.
    exec(QStringLiteral("ALTER TABLE %1 DROP %2")
             .arg(QuotedFileName(window.FileName()), BracketedName(name)));
  } catch (const std::exception& e) {
    dropped = false;
    ShowFailure(window, e);
  }
  // An order that uses the dropped field is cleared before ReopenTable would try to set it. If the
  // command failed, the order stays.
  if (dropped && window.sort_fields.contains(name, Qt::CaseInsensitive)) {
    table.SetSort("");
    window.sort_fields.clear();
    window.sort_directions.clear();
  }
  window.LoadDeletedList();
  return ReopenTable(window) && dropped;
}

// Every visible field is followed by a semicolon, the last one too, as in "Ann;42;". Gives an
// empty text when there is no current record; failures to post a pending edit go to the caller.
QString CurrentRecordText(TfrmTableForm& window) {
  if (!GoToCurrent(window)) return {};
  TFoxTable& table = window.Table();
  const int codepage = window.Model().TextCodePage();
  QString text;
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TField* field = table.Fields(i);
    if (!field->Visible) continue;
    text += FieldText(*field, codepage).trimmed() + u';';
  }
  return text;
}

bool CloneCurrentRecord(TfrmTableForm& window) {
  TFoxTable& table = window.Table();
  try {
    if (!GoToCurrent(window)) return false;
    std::vector<TValue> values;
    // Values are copied before Append, after which the fields stand for the new record. Fields
    // that are skipped below are copied as well, so that indexes match.
    for (int i = 0; i < table.FieldCount(); ++i) values.push_back(table.Fields(i)->Value());
    table.Append();
    for (int i = 0; i < table.FieldCount(); ++i) {
      TField* field = table.Fields(i);
      const auto* def = static_cast<const TDBFFieldDef*>(field->Tag);
      // Read-only, calculated and auto-increment fields are left alone, so the clone does not take
      // over the original's counter value. The definition in Tag may be null.
      if (field->ReadOnly || field->Calculated() || (def && def->AutoIncrement())) continue;
      field->SetValue(values[static_cast<size_t>(i)]);
    }
    table.Post();
  } catch (const std::exception& e) {
    CancelPending(table);
    window.Model().InvalidateCache();
    ShowFailure(window, e);
    return false;
  }
  SelectRecord(window, static_cast<uint32_t>(table.RecNo()));
  window.UpdateStatusBar();
  return true;
}
