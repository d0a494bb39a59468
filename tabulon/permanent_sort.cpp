// TfrmTableForm::SortPermanently: the table written again in a given order through the
// command layer, when the in-memory sort refuses the order. The sorted copy is complete
// before anything is renamed; the old table stays as ".bak" (its memo file as ".tbk").
#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include "provider/fox_connection.h"
#include "tabulon/main_window.h"
#include "tabulon/record_ops.h"
#include "tabulon/structure_commands.h"
#include "tabulon/table_header.h"
#include "tabulon/table_window.h"

namespace {

void RemoveIfThere(const QString& path) {
  if (QFile::exists(path) && !QFile::remove(path))
    throw std::runtime_error(("Could not delete " + path).toStdString());
}

void Rename(const QString& from, const QString& to) {
  if (!QFile::rename(from, to))
    throw std::runtime_error(("Could not rename " + from + " to " + to).toStdString());
}

QString WithExtension(const QString& file, const QString& extension) {
  const QFileInfo info(file);
  return info.path() + u'/' + info.completeBaseName() + extension;
}

uint8_t ByteAt(const QString& file, int offset) {
  QFile f(file);
  char byte = 0;
  if (!f.open(QIODevice::ReadOnly) || !f.seek(offset) || f.read(&byte, 1) != 1)
    throw std::runtime_error(("Could not read " + file).toStdString());
  return static_cast<uint8_t>(byte);
}

void WriteByteAt(const QString& file, int offset, uint8_t value) {
  QFile f(file);
  const char byte = static_cast<char>(value);
  if (!f.open(QIODevice::ReadWrite) || !f.seek(offset) || f.write(&byte, 1) != 1)
    throw std::runtime_error(("Could not write " + file).toStdString());
}

}  // namespace

void TfrmTableForm::SortPermanently(const QString& order) {
  auto* main = qobject_cast<TfrmMain*>(window());
  if (main)
    main->SetStatusText(QCoreApplication::translate("TfrmMain", "Sorting file, please wait..."));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The cursor and the status text come back on every way out, failures included.
  struct TRestore {
    TfrmMain* main;
    ~TRestore() {
      QApplication::restoreOverrideCursor();
      if (main) main->SetStatusText(QCoreApplication::translate("TfrmMain", "Ready"));
    }
  } restore{main};
  const QString sorted = file_ + u'~';
  // The command layer names the copy's memo file after the copy: "t.fpt~" beside "t.dbf~".
  const QString sorted_memo = WithExtension(file_, QStringLiteral(".fpt~"));
  const uint8_t code_page = ByteAt(file_, 29);
  // The sorted copy is a Visual FoxPro table: other file types are not rewritten that way.
  if (!TableTypeText(file_).startsWith(QStringLiteral("Visual FoxPro")))
    throw std::runtime_error(
        tr("Only a Visual FoxPro table can be sorted permanently").toStdString());
  try {
    RemoveIfThere(sorted);
    RemoveIfThere(sorted_memo);
    TFoxCommand command(connection_);
    command.CommandText = QStringLiteral("SELECT * FROM %1 INTO TABLE %2 ORDER BY %3")
                              .arg(QuotedFileName(file_), QuotedFileName(sorted), order)
                              .toStdString();
    command.Execute();
  } catch (...) {
    QFile::remove(sorted);
    QFile::remove(sorted_memo);
    throw;
  }
  CloseTableForChange(*this);
  connection_.Close();
  const QString memo = MemoFileExists(file_) ? MemoFileName(file_) : QString();
  const QString bak = WithExtension(file_, QStringLiteral(".bak"));
  const QString tbk = WithExtension(file_, QStringLiteral(".tbk"));
  const QString new_memo = memo.isEmpty() ? WithExtension(file_, QStringLiteral(".fpt")) : memo;
  bool table_moved = false, memo_moved = false, sorted_in = false;
  try {
    RemoveIfThere(bak);
    if (!memo.isEmpty()) RemoveIfThere(tbk);
    Rename(file_, bak);
    table_moved = true;
    if (!memo.isEmpty()) {
      Rename(memo, tbk);
      memo_moved = true;
    }
    Rename(sorted, file_);
    sorted_in = true;
    if (QFile::exists(sorted_memo)) Rename(sorted_memo, new_memo);
    if (ByteAt(file_, 29) != code_page) WriteByteAt(file_, 29, code_page);
  } catch (...) {
    // The old files go back in place and the table opens as it was.
    if (sorted_in) QFile::remove(file_);
    if (memo_moved) {
      QFile::remove(memo);
      QFile::rename(tbk, memo);
    }
    if (table_moved) QFile::rename(bak, file_);
    QFile::remove(sorted);
    QFile::remove(sorted_memo);
    connection_.Open();
    ReopenTable(*this);
    throw;
  }
  table_->SetSort("");
  connection_.Open();
  LoadDeletedList();
  ReopenTable(*this);
}
