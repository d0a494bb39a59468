// EFoxError: a command the provider layer refuses (a syntax error, a table or field that
// does not exist, a value that does not fit). The text names the part of the command at
// fault, as the programs show it to the user.
#pragma once

#include <string>

#include "platform/exception.h"

class EFoxError : public Exception {
 public:
  explicit EFoxError(const std::string& message) : Exception(message) {}
};
