// Where the interface texts (.qm) are read from: the installed data folder
// (share/tabulon/translations beside the program's bin folder) first, so a translation
// updated there takes effect, then the copy built into the program.
#pragma once

#include <QString>
#include <QStringList>

class QTranslator;

// The folders in the order they are tried, for the program at `program_dir`.
QStringList TranslationFolders(const QString& program_dir);
// Loads `name` ("tabulon_ru") from the first of `folders` that has it.
bool LoadTranslation(QTranslator& translator, const QString& name, const QStringList& folders);
// The same for the running program's folders.
bool LoadTranslation(QTranslator& translator, const QString& name);
