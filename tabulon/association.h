// The ".dbf" association on Linux through xdg-mime. The package installs Tabulon's desktop
// entry under kTabulonDesktopId with the DBF type of its MIME data (packaging/); an installed
// program makes that entry the default. A copy run from elsewhere (a build folder) writes an
// entry of its own to the user's applications folder, under another id so that it never
// hides the installed entry. Raises Exception when a step fails.
#pragma once

#include <QString>

// The desktop entry id and the MIME type the package installs.
inline constexpr char kTabulonDesktopId[] = "org.example.tabulon.Tabulon.desktop";
inline constexpr char kDbfMimeType[] = "application/x-dbf";
// The id of the entry a program outside the package writes for itself.
inline constexpr char kLocalDesktopId[] = "tabulon.desktop";

// The installed entry of the program at `program` (PREFIX/bin/tabulon ->
// PREFIX/share/applications/<kTabulonDesktopId>), or an empty text when there is none.
QString InstalledDesktopEntry(const QString& program);
// The text of the user's own entry for the program at `program`.
QString DesktopEntryText(const QString& program);
// Makes Tabulon the default program of DBF files: runs `xdg_mime` ("xdg-mime" from PATH
// normally) with the installed entry, or with the user's own entry written first under
// `applications_dir`. Returns the desktop entry id made the default.
QString AssociateDbfFiles(const QString& program, const QString& applications_dir,
                          const QString& xdg_mime = QStringLiteral("xdg-mime"));
