// The general exception of both programs: every failure below the windows is one of
// these (or a subclass), carrying the text the user will read.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A silent stop: an event handler refuses an operation (a post, a delete) without a
// message; callers leave the state as it was and show nothing.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};
