// Filling of the fixed message patterns.
#include "sql/sql_errors.h"

#include <cstdio>

// Replaces each "%s" by `arg` and copies other characters. The argument is not scanned again, so a
// "%s" inside it stays.
std::string SqlFormatMessage(const char* pattern, const std::string& arg) {
  std::string out;
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += arg;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// The same for "%d" and a number; "%s" is not filled.
std::string SqlFormatMessage(const char* pattern, long long arg) {
  std::string out;
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 'd') {
      out += std::to_string(arg);
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}
