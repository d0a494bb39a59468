/*
 * Applies queued command texts to a temporary copy of a table and its memo file, then puts the
 * finished copy in the table's place. ApplyStructureChange goes from the copy through the pending
 * commands to an optional rewrite into a second copy. TTableCopy deletes an unkept copy on every
 * way out, exceptions included.
 */
#include "tabulon/structure_apply.h"

#include <QFile>
#include <QFileInfo>

#include "platform/files.h"
#include "provider/fox_table_files.h"
#include "tabulon/table_header.h"

namespace {

std::string Local(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

QString FromLocal(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

// A table and the memo file beside it under a temporary name, deleted unless kept.
class TTableCopy {
 public:
  explicit TTableCopy(const QString& beside) : table_(FromLocal(FoxTempTablePath(Local(beside)))) {}
  ~TTableCopy() {
    if (keep_) return;
    DeleteFileIfExists(Local(table_));
    for (const char* ext : {".fpt", ".dbt"}) DeleteFileIfExists(CompanionPath(Local(table_), ext));
  }
  // A copied object would delete the same files a second time.
  TTableCopy(const TTableCopy&) = delete;
  TTableCopy& operator=(const TTableCopy&) = delete;

  const QString& Table() const { return table_; }
  void Keep() { keep_ = true; }

 private:
  QString table_;
  bool keep_ = false;
};

}  // namespace

QString RetargetCommand(const QString& text, const QString& file, const QString& other) {
  for (const QString& verb : {QStringLiteral("ALTER TABLE "), QStringLiteral("PACK ")}) {
    // The match includes the closing delimiter, so only the table name at the front is exchanged
    // and the rest of the text stays as written.
    const QString prefix = verb + QuotedFileName(file);
    if (text.startsWith(prefix)) return verb + QuotedFileName(other) + text.mid(prefix.size());
  }
  return text;
}

void ApplyStructureChange(const TStructureChange& change, const TRunCommand& run,
                          const TRunCommand& log) {
  // The pending texts must spell the table's path exactly like this, or RetargetCommand returns
  // them unchanged and they run against the original table.
  const QString file = QFileInfo(change.file).absoluteFilePath();
  TTableCopy work(file);
  CopyFileOver(Local(file), Local(work.Table()));
  if (MemoFileExists(file)) {
    const QString memo = MemoFileName(file);
    CopyFileOver(Local(memo), CompanionPath(Local(work.Table()),
                                            "." + Local(QFileInfo(memo).suffix().toLower())));
  }
  for (const QString& text : WithoutRepeats(change.pending)) {
    log(text);
    run(AdjustPendingCommand(RetargetCommand(text, file, work.Table())));
  }
  if (change.order.isEmpty()) {
    ReplaceFoxTable(Local(file), Local(work.Table()));
    work.Keep();  // moved in
    return;
  }
  TTableCopy ordered(file);
  run(ReorderText(work.Table(), change.order, ordered.Table()));
  for (const TStructRow& row : change.autoinc_rows) run(AutoIncText(ordered.Table(), row));
  ReplaceFoxTable(Local(file), Local(ordered.Table()));
  ordered.Keep();
}
