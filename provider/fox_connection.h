// TFoxConnection, TFoxCommand and TFoxResultQuery: how the second program reaches its tables.
// A connection text names the folder of the tables ("Provider=VFPOLEDB.1;Data Source=
// /path/;Password=\"\";Collating Sequence=MACHINE"); a command runs one command text and
// reports the records affected; a query runs a text with a result and is a read-only
// dataset of its named result columns. The table cursor itself is TFoxTable.
#pragma once

#include <string>

#include <memory>

#include "sql/expr_parser.h"
#include "sql/result_dataset.h"

class TFoxOpenTables;

class TFoxConnection {
 public:
  TFoxConnection() = default;
  explicit TFoxConnection(const std::string& connection_string);

  // Raises EFoxError for a text without "Data Source" or with a collating sequence other
  // than MACHINE (texts order by their bytes). The password is not used: tables have none.
  void SetConnectionString(const std::string& text);
  const std::string& ConnectionString() const { return text_; }
  const std::string& DataSource() const { return data_source_; }

  // Raises EFoxError when the Data Source is not a folder.
  void Open();
  void Close() { connected_ = false; }
  bool Connected() const { return connected_; }

  // Runs a command text; returns the records it changed (the rows of a SELECT).
  int Execute(const std::string& text, const TQueryParams* params = nullptr);

 private:
  void CheckOpen();
  std::string text_, data_source_;
  bool connected_ = false;
};

class TFoxCommand {
 public:
  explicit TFoxCommand(TFoxConnection& connection) : connection_(connection) {}
  std::string CommandText;
  TQueryParams Parameters;
  int Execute() { return rows_affected_ = connection_.Execute(CommandText, &Parameters); }
  int RowsAffected() const { return rows_affected_; }

 private:
  TFoxConnection& connection_;
  int rows_affected_ = 0;
};

class TFoxResultQuery : public TResultDataSet {
 public:
  explicit TFoxResultQuery(TFoxConnection& connection) : connection_(connection) {}
  ~TFoxResultQuery() override { Close(); }
  std::string CommandText;
  TQueryParams Parameters;
  // Rows of the last SELECT, or records the last other command changed.
  int RowsAffected() const { return rows_affected_; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;

 private:
  TFoxConnection& connection_;
  int rows_affected_ = 0;
  std::shared_ptr<TFoxOpenTables> tables_;  // the tables the result's fields belong to
};
