// Exception kinds of the SQL engine: ESqlQueryError for statement and parse failures,
// EExpression for failures while building or evaluating an expression tree.
#pragma once

#include <string>

#include "platform/exception.h"

class ESqlQueryError : public Exception {
 public:
  explicit ESqlQueryError(const std::string& message) : Exception(message) {}
};

class EExpression : public Exception {
 public:
  explicit EExpression(const std::string& message) : Exception(message) {}
};

// printf-style filling of the fixed message texts ("Field Name %s not found").
std::string SqlFormatMessage(const char* pattern, const std::string& arg);
std::string SqlFormatMessage(const char* pattern, long long arg);
