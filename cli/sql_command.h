// varnel-cli sql: runs one SQL statement over the DBF tables of a folder.
#pragma once

#include <string>
#include <vector>

int RunSql(const std::vector<std::string>& args);
