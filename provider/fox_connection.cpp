/*
 * Turns a connection text into a data folder and runs command texts against the tables in it.
 * Opening the connection only checks that the folder exists; both the direct and the dataset path
 * do so on first use. The dataset path also keeps its result's tables open until it closes,
 * because the rows still refer to them.
 */
#include "provider/fox_connection.h"

#include <filesystem>

#include "provider/fox_errors.h"
#include "provider/fox_executor.h"
#include "provider/fox_text.h"

TFoxConnection::TFoxConnection(const std::string& connection_string) {
  SetConnectionString(connection_string);
}

// The members change only after the whole text has passed, so a refused text leaves the earlier
// connection as it was. When a key is repeated, the last value counts.
void TFoxConnection::SetConnectionString(const std::string& text) {
  std::string data_source;
  bool have_source = false;
  size_t i = 0;
  while (i < text.size()) {
    const size_t eq = text.find('=', i);
    if (eq == std::string::npos) {
      if (!FoxTrim(text.substr(i)).empty())
        throw EFoxError("Connection text: \"" + FoxTrim(text.substr(i)) + "\" has no value");
      break;
    }
    const std::string key = FoxUpper(FoxTrim(text.substr(i, eq - i)));
    size_t k = eq + 1;
    while (k < text.size() && text[k] == ' ') ++k;
    std::string value;
    // A quoted value is taken as it stands and may hold a semicolon: "/a;b" in quotes gives /a;b.
    // Whatever follows the closing quote up to the next semicolon is skipped.
    if (k < text.size() && (text[k] == '"' || text[k] == '\'')) {
      const size_t close = text.find(text[k], k + 1);
      if (close == std::string::npos) throw EFoxError("Connection text: a quote is not closed");
      value = text.substr(k + 1, close - k - 1);
      k = text.find(';', close);
    } else {
      const size_t semi = text.find(';', k);
      value = FoxTrim(text.substr(k, semi == std::string::npos ? std::string::npos : semi - k));
      k = semi;
    }
    i = k == std::string::npos ? text.size() : k + 1;
    if (key == "DATA SOURCE") {
      data_source = value;
      have_source = true;
    } else if (key == "COLLATING SEQUENCE" && !value.empty() && FoxUpper(value) != "MACHINE") {
      throw EFoxError("Connection text: collating sequence \"" + value +
                      "\" is not supported (MACHINE is)");
    }
  }
  if (!have_source || data_source.empty())
    throw EFoxError("Connection text: \"Data Source\" is missing");
  text_ = text;
  data_source_ = data_source;
  // The new folder has not been checked yet; the next Execute does it through CheckOpen.
  connected_ = false;
}

void TFoxConnection::Open() {
  std::error_code ec;
  if (!std::filesystem::is_directory(data_source_, ec))
    throw EFoxError("Data Source \"" + data_source_ + "\" is not a folder");
  connected_ = true;
}

void TFoxConnection::CheckOpen() {
  if (!connected_) Open();
}

int TFoxConnection::Execute(const std::string& text, const TQueryParams* params) {
  CheckOpen();
  return RunFoxCommand(text, data_source_, params).RowsAffected;
}

void TFoxResultQuery::InternalOpen() {
  if (!connection_.Connected()) connection_.Open();
  TFoxResult result = RunFoxCommand(CommandText, connection_.DataSource(), &Parameters);
  rows_affected_ = result.RowsAffected;
  tables_ = result.Tables;
  SetResult(result.Rows ? result.Rows : std::make_shared<TResultSet>());
  TResultDataSet::InternalOpen();
}

void TFoxResultQuery::InternalClose() {
  TResultDataSet::InternalClose();
  // The rows are released before the tables their fields belong to.
  result_.reset();
  tables_.reset();
}
