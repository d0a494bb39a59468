// The save dialog of the Convert to and Export commands. Tests (and scripts) answer it
// through SaveFileHook: it gets the filter list and the folder and gives the chosen name
// (empty: cancelled) and, through `selected_filter`, the chosen filter.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

extern std::function<QString(const QString& filter, const QString& folder,
                             QString* selected_filter)>
    SaveFileHook;

QString ChooseSaveFile(QWidget* parent, const QString& filter, const QString& folder,
                       QString* selected_filter);

// The Export dialog's filters, in the order of TGridExportFormat (the table grid's and the
// structure editor's exports).
QStringList GridExportFilters();
// Asks for an export file with those filters: the chosen name with the extension of the
// chosen format, and the format (as an int of TGridExportFormat); empty when cancelled.
QString ChooseGridExportFile(QWidget* parent, int& format);
