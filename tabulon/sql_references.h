// The SQL panel's reading of a typed command: its verb, and the command text with every
// table reference replaced by the full file name, quoted for the command language. The
// command is read as tokens (words, quoted names, punctuation), so only words that stand
// where the grammar names a table are rewritten: a verb, a field, a string or a qualified
// field that contains a table's name is never touched, an alias written after a table
// stays, and a name whose window is called differently keeps that name as its alias.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

enum class TSqlVerb { None, Select, Update, Alter, Create, Delete, Insert, Pack };

struct TSqlTableWindowRef {
  QString name;  // the window name ("CUSTOMERS", "Table_2010_sales")
  QString file;  // its full file name
};

struct TSqlReferenceContext {
  QList<TSqlTableWindowRef> windows;  // the open table windows
  QString current_folder;             // the current table's folder with a closing "/"; ""
  QString work_folder;                // with a closing "/"
};

struct TSqlCommandPlan {
  TSqlVerb verb = TSqlVerb::None;
  QString text;                // the command as it goes to the command layer
  QString target;              // full file name of the table written or changed; "": none
  bool ask_overwrite = false;  // INTO TABLE / DBF or CREATE: an existing target is confirmed
  QStringList sources;         // SELECT: the tables read, resolved, in the order written
};

// The verb: the command's first word in upper case when it is one the panel runs.
TSqlVerb SqlVerbOf(const QString& command);

// A table reference as the user wrote it (quotes removed) made a full file name: an absolute
// path stays; the name of an open table window (any letter case) becomes that window's file;
// anything else is taken in the current table's folder (the work folder while no table is
// open). ".dbf" is added when the file name has no extension, and an existing file whose
// name differs only in letter case is found.
QString ResolveSqlReference(const QString& reference, const TSqlReferenceContext& context);

// `name` between '"', '\'' or '[' ']' (the first it does not contain). Raises Exception when
// it holds all of them or a line break: the command language cannot name that file.
QString QuoteFoxName(const QString& name);

// The command rewritten for running (the verb None for a command the panel does not run).
// Raises Exception (from QuoteFoxName) when a resolved file cannot be written in the text.
TSqlCommandPlan PlanSqlCommand(const QString& command, const TSqlReferenceContext& context);
