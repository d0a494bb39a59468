// The FoxPro functions of command texts that the SQL engine's expression language lacks,
// given to it as program functions: RECNO([alias]), DELETED([alias]), STR(n [, width
// [, decimals]]), DTOC(d [, 1]), DTOS(d), CTOD(text), VAL(text), EMPTY(x), DATE() and
// FOXLIKE(pattern, text), the form the command grammar gives LIKE(pattern, text).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dataset/dataset.h"
#include "sql/expr_functions.h"

// FoxPro's wildcard match: "*" any run of characters, "?" one character, every other
// byte itself; the whole text must match. Never backtracks (segments found left to right).
class TFoxWildcard {
 public:
  explicit TFoxWildcard(std::string_view pattern);
  bool Matches(std::string_view text) const;

 private:
  std::vector<std::string> parts_;  // the pattern split at "*"; "?" stays a wildcard byte
};

// STR(): the number right-aligned in `width` characters with `decimals` decimals; fewer
// decimals when it does not fit, asterisks when its whole part does not fit.
std::string FoxStr(double value, int width, int decimals);
// DTOC(): "mm/dd/yyyy"; blanks in that shape for an empty date.
std::string FoxDtoc(double serial, bool empty);

class TFoxFunctions {
 public:
  TFoxFunctions();
  // The table RECNO() and DELETED() read: the first table of the query's FROM.
  TDataSet* Base = nullptr;
  TUDFCheckEvent Check;
  TUDFSolveEvent Solve;

 private:
  std::string like_pattern_;
  TFoxWildcard like_{""};
};
