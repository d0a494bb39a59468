/*
 * Builds a work table of statistics for a table window and opens it like any other table.
 * CountStatistics drives the run: it describes the fields with StatFieldOf, creates a table with a
 * label column and one character column per field, then adds the rows Sum, Distinct, Minimum,
 * Maximum and Average, trims the values and opens the result. The text functions only compose
 * commands and run nothing themselves. They share one field list, whose order must stay the same
 * throughout, because the Distinct row is inserted by position.
 */
#include "tabulon/statistics.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QProgressBar>

#include <algorithm>

#include "dataset/field.h"
#include "provider/fox_connection.h"
#include "tabulon/find_conditions.h"
#include "tabulon/main_window.h"
#include "tabulon/table_window.h"
#include "tabulon/work_folder.h"

namespace {

// Looks texts up in the main window's translation context, the one the QT_TRANSLATE_NOOP marks
// below name.
QString Tr(const char* text) {
  return QCoreApplication::translate("TfrmMain", text);
}

// The statistic of one field as the grid would show its value.
QString Expression(const QString& function, const TStatField& f) {
  // The results go into character columns, so dates, logicals and most numbers are turned into
  // text inside the query. Dates are cut from DTOS: 20100305 becomes 2010, 03 and 05, joined as
  // 2010-03-05.
  const QString value = function + u'(' + f.name + u')';
  if (f.date)
    return QStringLiteral(
               "LEFT(DTOS(%1), 4) + '-' + SUBSTR(DTOS(%1), 5, 2) + '-' + RIGHT(DTOS(%1), 2)")
        .arg(value);
  if (f.logical) return QStringLiteral("IIF(%1, 'T', 'F')").arg(value);
  // Numbers as the grid shows them (1000000, not 1e+06); the average keeps its digits.
  if (f.numeric && function != QLatin1String("AVG"))
    return f.decimals > 0 ? QStringLiteral("ALLTRIM(STR(%1, 40, %2))").arg(value).arg(f.decimals)
                          : QStringLiteral("ALLTRIM(STR(%1, 40))").arg(value);
  return value;
}

}  // namespace

// Sets at most one of the kind flags. Types outside the cases keep none, so they are left out of
// the numeric rows and their minimum and maximum are inserted without conversion.
TStatField StatFieldOf(const TField& field) {
  TStatField f;
  f.name = QString::fromStdString(field.FieldName());
  switch (field.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftLargeint:
      f.numeric = true;
      // Currency without a stated precision counts as two decimals; other types use their
      // precision, with negative values raised to 0.
      f.decimals = field.DataType() == TFieldType::ftCurrency && field.Precision() <= 0
                       ? 2
                       : std::max(0, field.Precision());
      break;
    case TFieldType::ftDate:
      f.date = true;
      break;
    case TFieldType::ftBoolean:
      f.logical = true;
      break;
    default:
      break;
  }
  return f;
}

// Finds a label column name that no field uses, in any letter case, since the table cannot hold
// two columns of one name. With fields FUNC and func_1, Func and Func_1 are both taken and the
// result is Func_2.
QString StatisticsLabelColumn(const std::vector<TStatField>& fields) {
  auto taken = [&](const QString& name) {
    for (const TStatField& f : fields)
      if (f.name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  QString label = QStringLiteral("Func");
  for (int n = 1; taken(label); ++n) label = QStringLiteral("Func_%1").arg(n);
  return label;
}

// Every field gets a character column whatever its own type, because one column holds sums,
// counts, dates and text alike. The label column comes first, which StatisticsDistinctRowText
// relies on.
QString StatisticsCreateText(const QString& path, const QString& label_column,
                             const std::vector<TStatField>& fields) {
  QStringList columns{label_column + QStringLiteral(" c(10)")};
  for (const TStatField& f : fields) columns << u'[' + f.name + QStringLiteral("] c(254)");
  return QStringLiteral("CREATE TABLE %1 (%2)")
      .arg(QuotedFileName(path), columns.join(QStringLiteral(", ")));
}

// One aggregate row, computed and inserted by a single command. With numeric_only the other fields
// are left out of both lists, so names and expressions stay in step and the omitted columns
// receive no value.
QString StatisticsRowText(const QString& path, const QString& file, const QString& label_column,
                          const QString& label, const QString& function,
                          const std::vector<TStatField>& fields, bool numeric_only) {
  QStringList names, expressions;
  for (const TStatField& f : fields) {
    if (numeric_only && !f.numeric) continue;
    names << f.name;
    expressions << Expression(function, f) + QStringLiteral(" AS ") + f.name;
  }
  // No field qualifies, for instance the sum of a table with text fields only. The caller then
  // leaves the row out.
  if (names.isEmpty()) return {};
  // All values go into one arg call, so a percent sign followed by a digit in a path or name is
  // not taken for another placeholder.
  return QStringLiteral("INSERT INTO %1 (%2, %3) SELECT \"%4\", %5 FROM %6")
      .arg(QuotedFileName(path), label_column, names.join(QStringLiteral(", ")), label,
           expressions.join(QStringLiteral(", ")), QuotedFileName(file));
}

QString StatisticsDistinctQuery(const QString& file, const std::vector<TStatField>& fields) {
  QStringList counts;
  for (const TStatField& f : fields) counts << QStringLiteral("CNT(DISTINCT(%1))").arg(f.name);
  return QStringLiteral("SELECT %1 FROM %2")
      .arg(counts.join(QStringLiteral(", ")), QuotedFileName(file));
}

// Has no column list, so the counts must come in field order, one for each field, behind the
// label.
QString StatisticsDistinctRowText(const QString& path, const QStringList& counts) {
  QStringList quoted;
  for (const QString& c : counts) quoted << u'\'' + c + u'\'';
  return QStringLiteral("INSERT INTO %1 VALUES (\"Distinct\", %2)")
      .arg(QuotedFileName(path), quoted.join(QStringLiteral(", ")));
}

// Without a WHERE clause this changes every row, so it has to run after the last insert. The label
// column is not touched.
QString StatisticsTrimText(const QString& path, const std::vector<TStatField>& fields) {
  QStringList sets;
  for (const TStatField& f : fields) sets << f.name + QStringLiteral("=ALLTRIM(") + f.name + u')';
  return QStringLiteral("UPDATE %1 SET %2")
      .arg(QuotedFileName(path), sets.join(QStringLiteral(", ")));
}

// The name depends on the window alone: CUSTOMERS gives Statistics_CUSTOMERS.dbf, and a second run
// for that window meets the same file.
QString StatisticsPath(const QString& work_folder, const QString& window_name) {
  return QDir(work_folder)
      .filePath(QStringLiteral("Statistics_") + window_name + QStringLiteral(".dbf"));
}

void CountStatistics(TfrmMain& main, TfrmTableForm& window) {
  const QString file = window.FileName();
  const QString path = StatisticsPath(main.WorkFolder().Path(), window.objectName());
  std::vector<TStatField> fields;
  TTableModel& model = window.Model();
  for (int c = 0; c < model.columnCount(); ++c)
    if (const TField* f = model.FieldOfColumn(c)) fields.push_back(StatFieldOf(*f));
  if (fields.empty()) return;
  // A window still showing the table of an earlier run is closed first: it would keep the
  // old rows, and opening the new table would only activate it.
  for (TfrmTableForm* w : main.TableWindows())
    if (w->FileName() == QFileInfo(path).absoluteFilePath())
      if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();

  QProgressBar* progress = window.ProgressBar();
  // Its destructor puts the progress bar, status text and cursor back on every way out, including
  // an exception from one of the commands, which goes on to the caller.
  struct TRestore {
    TfrmMain& main;
    QProgressBar* progress;
    ~TRestore() {
      progress->hide();
      main.SetStatusText(Tr("Ready"));
      QApplication::restoreOverrideCursor();
    }
  } restore{main, progress};
  progress->setRange(0, 100);
  progress->setValue(0);
  progress->show();
  QApplication::setOverrideCursor(Qt::WaitCursor);

  const QString label = StatisticsLabelColumn(fields);
  main.ExecWorkSQL(StatisticsCreateText(path, label, fields));
  auto row = [&](const QString& caption, const char* function, bool numeric_only) {
    const QString text = StatisticsRowText(path, file, label, caption, QLatin1String(function),
                                           fields, numeric_only);
    // An empty text means that no field takes part in this row.
    if (!text.isEmpty()) main.ExecWorkSQL(text);
  };
  row(QStringLiteral("Sum"), "SUM", true);
  progress->setValue(20);
  QStringList counts;
  TFoxConnection connection(main.WorkConnectionText().toStdString());
  {
    // One pass counts every field's distinct values.
    TFoxResultQuery query(connection);
    query.CommandText = StatisticsDistinctQuery(file, fields).toStdString();
    query.Open();
    // One result column per field, in the order of the field list, as the positional insert below
    // needs.
    for (int i = 0; i < query.FieldCount(); ++i)
      counts << QString::fromStdString(query.Fields(i)->AsString());
  }
  main.ExecWorkSQL(StatisticsDistinctRowText(path, counts));
  progress->setValue(40);
  row(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Minimum")), "MIN", false);
  progress->setValue(60);
  row(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Maximum")), "MAX", false);
  progress->setValue(80);
  row(Tr(QT_TRANSLATE_NOOP("TfrmMain", "Average")), "AVG", true);
  // Has to follow the Average row, the last one added.
  main.ExecWorkSQL(StatisticsTrimText(path, fields));
  // Opened last, so the new window shows the finished table.
  main.OpenTableFile(path);
  progress->setValue(100);
}
