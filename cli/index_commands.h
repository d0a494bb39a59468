// varnel-cli index create, dump and check.
#pragma once

#include <string>
#include <vector>

// Returns the exit code: 0 success, 1 a fault found by check; failures throw Exception,
// usage errors UsageError.
int RunIndex(const std::vector<std::string>& args);
