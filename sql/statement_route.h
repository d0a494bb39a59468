// Which method runs a statement: Open for the statements that give rows, ExecSQL for the
// others. Decided by the first keyword (after an optional leading "TOP n"), never by words
// further on, so a SELECT naming a field UPDATED or the string 'delete' is still opened.
#pragma once

#include <string>

// True for SELECT and TRANSFORM (a UNION starts with SELECT), also behind "TOP n" and
// opening parentheses.
bool StatementGivesRows(const std::string& statement);
