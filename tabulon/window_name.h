// The name of a new table window: the file's base name, "Table_" in front of a leading
// digit, blanks as "_"; a name the tables list holds already (letter case aside) gets "_"
// and the next counter value; a name that is still not an identifier becomes "Table_" and
// the counter. The result is compared after all of this, so it is always unique.
#pragma once

#include <QString>
#include <QStringList>

QString TableWindowName(const QString& file, const QStringList& taken, int& counter);
// Removes double quotes; a memo file (".fpt", ".dbt", any case) names its table (".dbf").
QString TableFileOfName(const QString& name);
