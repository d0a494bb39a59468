// The table commands of varnel-cli: info and dump.
#pragma once

#include <memory>
#include <string>
#include <vector>

// Each returns the process exit code; failures throw Exception (exit 1 in main).
int RunInfo(const std::vector<std::string>& args);
int RunDump(const std::vector<std::string>& args);
int RunCreate(const std::vector<std::string>& args);
int RunPack(const std::vector<std::string>& args);
int RunZap(const std::vector<std::string>& args);

class TField;
namespace dbf {
struct DBF_HEAD;
}
// The code page of a --codepage option ("auto", "win", "dos" or a number) for a table.
int ChooseCodePage(const std::string& option, const dbf::DBF_HEAD& header);
// A --filter typed in UTF-8 (as the output is written) in the bytes of the table's code page;
// text that is not UTF-8 is taken as it was typed. Throws Exception for a character the code
// page lacks.
std::string FilterInCodePage(const std::string& filter, int codepage);
// Appends a field's value: JSON literals (`json`) or plain text, strings as UTF-8.
void AppendFieldValue(std::string& out, const TField& field, int codepage, bool json);

// Opens a table for reading; a failure names the system's reason after the engine's message.
class TNtxTable;
std::unique_ptr<TNtxTable> OpenForReading(const std::string& path);

// A usage error: main prints it with the usage text and exits with 2.
struct UsageError {
  std::string message;
};
