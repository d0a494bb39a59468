// Text helpers of the query stage over the expression texts the SQL grammar emits:
// splitting a condition into its top-level AND-ed parts, splitting an equality, and
// finding placeholders. Quoted strings, field markers, bracketed names and braces are
// never looked into.
#pragma once

#include <string>
#include <vector>

// The parts of `text` joined by top-level ANDs (outer parentheses removed), or the whole
// text when a top-level OR or XOR makes the parts no conjunction.
std::vector<std::string> SplitConjuncts(const std::string& text);
std::string JoinConjuncts(const std::vector<std::string>& parts);
// "left = right" with "=" its only top-level comparison: true with both sides.
bool SplitEquality(const std::string& text, std::string& left, std::string& right);
// The same for any one top-level comparison ("=", "<>", "<", ">", "<=", ">=") in `op`.
bool SplitComparison(const std::string& text, std::string& op, std::string& left,
                     std::string& right);
// Whether the text holds a "{Subquery n}" placeholder outside quotes.
bool HasSubqueryPlaceholder(const std::string& text);
// The numbers n of the "{Subquery n}" placeholders of a text, in order, without repeats.
std::vector<int> SubqueryPlaceholders(const std::string& text);
// Replaces the "[dummy]." table of a join field (a bare name in an ON condition) by a
// field marker qualified with `table`.
std::string ReplaceDummyTable(const std::string& text, const std::string& table);
std::string TrimBlanks(const std::string& s);
// A name without the square brackets that quote it.
std::string Unbracket(const std::string& name);
