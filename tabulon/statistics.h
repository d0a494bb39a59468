// The Statistics command: a "Statistics_" table in the work folder with one row per
// statistic (Sum, Distinct, Minimum, Maximum, Average) and one text column per field of the
// current table, built by command texts on the work connection and opened as a table window.
// Sum and Average take the numeric fields only; a table without any gets neither row.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class TField;
class TfrmMain;
class TfrmTableForm;

struct TStatField {
  QString name;
  bool numeric = false;  // takes part in Sum and Average
  int decimals = 0;      // sum, minimum and maximum of a number shown with these
  bool date = false;     // minimum and maximum written as the grid shows dates
  bool logical = false;  // ... and logical values
};

TStatField StatFieldOf(const TField& field);

// "Func", or "Func_1", "Func_2", ... when a field has that name.
QString StatisticsLabelColumn(const std::vector<TStatField>& fields);
QString StatisticsCreateText(const QString& path, const QString& label_column,
                             const std::vector<TStatField>& fields);
// The INSERT ... SELECT of one statistic row; "" when no field qualifies.
QString StatisticsRowText(const QString& path, const QString& file, const QString& label_column,
                          const QString& label, const QString& function,
                          const std::vector<TStatField>& fields, bool numeric_only);
// The distinct values of every field counted in one query.
QString StatisticsDistinctQuery(const QString& file, const std::vector<TStatField>& fields);
QString StatisticsDistinctRowText(const QString& path, const QStringList& counts);
QString StatisticsTrimText(const QString& path, const std::vector<TStatField>& fields);

// The work table's path for a table window's name.
QString StatisticsPath(const QString& work_folder, const QString& window_name);

// Builds the table for `window` and opens it; a failure propagates after the progress bar,
// the cursor and the status text are put back.
void CountStatistics(TfrmMain& main, TfrmTableForm& window);
