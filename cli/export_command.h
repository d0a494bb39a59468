// varnel-cli export: a table's records in one of the export formats.
#pragma once

#include <string>
#include <vector>

int RunExport(const std::vector<std::string>& args);
extern const char kExportUsage[];
