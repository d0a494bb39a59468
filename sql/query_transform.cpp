// TRANSFORM ... PIVOT over a finished select result (see query_run.h).
#include "sql/query_plan.h"
#include "sql/sql_errors.h"

void TQueryRun::Transform(std::unique_ptr<TResultSet>& rs) {
  (void)rs;
  throw ExQueryError("TRANSFORM is not available yet");
}
