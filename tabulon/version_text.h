// The program's version as the windows show it: the file version with a third component of
// "0" removed (1.1.0.25 -> 1.1.25), and its split into version and build for the
// "Version %s (Build %s)" line (1.1.25 -> "1.1", "25").
#pragma once

#include <QString>
#include <utility>

// The build's file version as CMake sets it.
QString FileVersion();
// `file_version` shortened as above; the build's own version without an argument.
QString VersionText(const QString& file_version);
QString VersionText();
// The text before the last dot and the text after it.
std::pair<QString, QString> SplitVersionText(const QString& version_text);
