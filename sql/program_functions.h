// The program's own SQL functions, given to a query through its program function hooks:
// conversions (ASNUM, ASSTR, ASBOOL, ASDATE, ASTIME, ASDATETIME), RANDOM(n), the INC()
// counter, ROUNDEX(x, n), REPLACE(s, old, new, ignoreCase), TODAY() and the date
// arithmetic of INCDATETIME, DAYOF, WEEKOF, DAYSIN, DTBETWEEN and DTSPAN (units "y", "M",
// "w", "d", "h", "m", "s", "ms", compared case-sensitively). A name whose arguments do
// not fit is not accepted, so the expression fails with "Unknown Identifier".
#pragma once

#include <cstdint>
#include <functional>
#include <random>

#include "sql/expr_functions.h"

class TCustomSqlQuery;

class TProgramFunctions {
 public:
  TProgramFunctions();  // the random generator is seeded from the clock
  TProgramFunctions(const TProgramFunctions&) = delete;
  TProgramFunctions& operator=(const TProgramFunctions&) = delete;

  // INC() starts again from 1; done before every statement run.
  void ResetCounter() { counter_ = 1; }
  // Seeds RANDOM() (tests use a fixed seed).
  void Seed(uint32_t seed) { random_.seed(seed); }
  // The clock of TODAY(); empty: the system clock.
  std::function<double()> Now;

  TUDFCheckEvent Check;
  TUDFSolveEvent Solve;

 private:
  uint32_t counter_ = 1;
  std::mt19937 random_;
};

// Gives the functions to `query` and resets the counter before each of its runs (after
// whatever OnBeforeQuery did before). `functions` must outlive the query's runs.
void AttachProgramFunctions(TCustomSqlQuery& query, TProgramFunctions& functions);
