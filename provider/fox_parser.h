// TFoxParser: the FoxPro command grammar (flex fox_scanner.l, Bison fox_grammar.y, prefix
// foxyy). It is a second front end of the SQL engine: expressions are emitted in the
// expression language through TSqlParser's methods and the statement lists are the SQL
// engine's, so the queries run through its trees and row loop. What differs is FoxPro's:
// strings in '...', "..." and [...] (no doubled-quote escape: a string cannot hold its own
// delimiter), table names that are file names, the functions RECNO, DELETED, STR, DTOC,
// ALLTRIM, SUBSTR, LEN, VAL and LIKE(pattern, text), the CNT aggregate, keywords that may
// name columns, and the table commands CREATE TABLE, ALTER TABLE and PACK.
#pragma once

#include <string>

#include "provider/fox_statement.h"
#include "sql/sql_parser.h"

// Parses one command text into `statement`; table names are resolved against
// `data_source` (a folder). Raises EFoxError with a text naming the part at fault.
void ParseFoxCommand(const std::string& text, const std::string& data_source,
                     TFoxStatement& statement);

// Resolves a table name as the command language writes it: `quote` is the delimiter the
// name was written between ('"', '\'', '[' or 0 for none). A relative name is taken in
// `data_source`; ".dbf" is added when the file name has no extension.
std::string ResolveFoxTableName(const std::string& name, char quote,
                                const std::string& data_source);

class TFoxParser : public TSqlParser {
 public:
  TFoxParser(TFoxStatement& statement, std::string data_source);

  TFoxStatement& Statement() { return statement_; }

  // ---- scanner
  int ScanFoxWord(const char* text, int length, TSqlSem** value);
  // A string whose delimiter appears doubled inside it: an error, not an escape.
  int ScanQuoteError(const char* text, int length, TSqlSem** value);
  int ScanFoxDate(const char* text, int length, TSqlSem** value);

  // ---- emitted texts
  // A string token ('...', "..." or [...]) as a literal of the expression language.
  TSqlSem* FoxString(TSqlSem* token);
  // A function call, FoxPro names mapped onto the expression language's.
  TSqlSem* FoxCall(TSqlSem* name, TSqlSem* args);
  // UNION [ALL]: the next select; after the last one the first select takes the ORDER BY.
  void StartFoxUnion(bool all);
  void EndFoxUnion();
  // LIKE(pattern, text): FoxPro's wildcard match, * and ?.
  TSqlSem* FoxLike(TSqlSem* pattern, TSqlSem* text);

  // ---- lists
  // A table of FROM (or the target of UPDATE/DELETE): false with the error stored.
  bool AddFoxTable(TSqlSem* name, TSqlSem* alias);
  bool SetTarget(TSqlSem* name);
  bool SetFoxInto(TFoxIntoKind kind, TSqlSem* name);
  bool SetInsertTarget(TSqlSem* name);
  void SetKind(TFoxCommandKind kind);
  TFoxFieldClause& Clause() { return clause_; }
  bool SetClauseType(TSqlSem* type, TSqlSem* width, TSqlSem* decimals);
  void SetClauseAutoInc(TSqlSem* next, TSqlSem* step);
  void AddCreateClause();
  void AddAlter(TFoxAlterKind kind, TSqlSem* name, TSqlSem* new_name);
  // A semantic error: the parse stops with this text.
  bool Fail(const std::string& message);
  const std::string& FoxError() const { return fox_error_; }

 private:
  // The table's path, and its key in the statement's lists.
  bool Resolve(TSqlSem* name, std::string& path);
  std::string KeyOf(const std::string& path);

  TSqlAnalizer* union_first_ = nullptr;  // the first select of a UNION
  TFoxStatement& statement_;
  std::string data_source_;
  TFoxFieldClause clause_;
  std::string fox_error_;
};

// Stores a parser message (the generated parser's error hook).
void ReportFoxSyntaxError(TFoxParser* parser, const char* message);
