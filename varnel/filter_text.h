// Filter texts of the main window: the NULL guards put in front of a filter before the
// dataset gets it, and the conditions the Alt+F keys write for the current field.
#pragma once

#include <string>
#include <vector>

// The text handed to the dataset for a filter typed by the user: for each non-character
// field named anywhere in the filter (a plain substring test on the filter with blanks
// removed, in upper case) that the filter does not itself compare with NULL ("=NULL",
// "<>NULL"), "NAME<>NULL and " is put in front, in the order of `non_character_fields`.
std::string FilterWithNullGuards(const std::string& filter,
                                 const std::vector<std::string>& non_character_fields);

// The condition Alt+F writes for a field: NAME='*' for type C, NAME= for any other type.
std::string FieldCondition(const std::string& field_name, char type_letter);

// Where the caret goes after a condition was written: before "*'" for type C, else at the
// end (a position in characters of `text`).
int ConditionCaret(const std::string& text, char type_letter);
