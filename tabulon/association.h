// The ".dbf" association on Linux: a desktop entry for this program in the user's own
// applications folder (its Exec line quoted for the desktop entry format) and xdg-mime
// making it the default of DBF files. Raises Exception when either step fails.
#pragma once

#include <QString>

// The desktop entry's text for the program at `program`.
QString DesktopEntryText(const QString& program);
// Writes the entry as `tabulon.desktop` under `applications_dir` and runs `xdg_mime`
// ("xdg-mime" from PATH normally) to make it the default of the DBF types.
void AssociateDbfFiles(const QString& program, const QString& applications_dir,
                       const QString& xdg_mime = QStringLiteral("xdg-mime"));
