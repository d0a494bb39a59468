// The table commands of varnel-cli: info and dump.
#pragma once

#include <string>
#include <vector>

// Each returns the process exit code; failures throw Exception (exit 1 in main).
int RunInfo(const std::vector<std::string>& args);
int RunDump(const std::vector<std::string>& args);
int RunCreate(const std::vector<std::string>& args);
int RunPack(const std::vector<std::string>& args);
int RunZap(const std::vector<std::string>& args);

// A usage error: main prints it with the usage text and exits with 2.
struct UsageError {
  std::string message;
};
