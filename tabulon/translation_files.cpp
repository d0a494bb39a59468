/*
 * Tries each translation folder in turn and stops at the first from which QTranslator loads the
 * file. The overload without a folder list starts from the application's directory, which Qt knows
 * only once a QCoreApplication exists.
 */
#include "tabulon/translation_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

QStringList TranslationFolders(const QString& program_dir) {
  return {QDir::cleanPath(program_dir + QStringLiteral("/../share/tabulon/translations")),
          QStringLiteral(":/i18n")};
}

bool LoadTranslation(QTranslator& translator, const QString& name, const QStringList& folders) {
  for (const QString& folder : folders)
    if (translator.load(name, folder)) return true;
  return false;
}

bool LoadTranslation(QTranslator& translator, const QString& name) {
  return LoadTranslation(translator, name,
                         TranslationFolders(QCoreApplication::applicationDirPath()));
}
