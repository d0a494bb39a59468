// The general exception of both programs: every failure below the windows is one of
// these (or a subclass), carrying the text the user will read.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A value that cannot become what it is given to (a text that is no number or date, a
// number wider than its field). The message is English; windows say it again in their
// own language from the kind and the parts.
class EConvertError : public Exception {
 public:
  enum TKind { ckInteger, ckFloat, ckDate, ckBoolean, ckDoesNotFit };
  EConvertError(TKind kind, std::string text, std::string field, int width,
                const std::string& message)
      : Exception(message),
        Kind(kind),
        Text(std::move(text)),
        Field(std::move(field)),
        Width(width) {}
  TKind Kind;
  std::string Text;   // the value as written
  std::string Field;  // the field's name, when known
  int Width;          // the field's width (ckDoesNotFit)
};

// A silent stop: an event handler refuses an operation (a post, a delete) without a
// message; callers leave the state as it was and show nothing.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};
