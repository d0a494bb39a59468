// Running the structure editor's changes of an existing table. The pending commands run
// against a copy of the table and its memo file beside it (each command as it runs, see
// AdjustPendingCommand), then the reordering rewrite, and only the complete new pair is
// moved over the table (journaled, see ReplaceFoxTable). So the original pair stays the
// backup until the new one is complete, and a failure at any step leaves it as it was.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "tabulon/structure_commands.h"

struct TStructureChange {
  QString file;
  QStringList pending;  // as written, naming `file`
  // The field names in row order when the fields were reordered, else empty; the
  // autoincrement rows get their counters back after the rewrite.
  QStringList order;
  std::vector<TStructRow> autoinc_rows;
};

using TRunCommand = std::function<void(const QString& text)>;

// `run` executes a command text (its failure propagates); `log` hears every pending text
// as written, before it runs.
void ApplyStructureChange(const TStructureChange& change, const TRunCommand& run,
                          const TRunCommand& log);

// A command text written for `file`, naming `other` instead.
QString RetargetCommand(const QString& text, const QString& file, const QString& other);
