// The texts the find dialog sends to the command layer and the test it makes on the cells.
// The user's find text never becomes command syntax: it travels as the :pattern parameter,
// and its "*" and "?" and its characters outside ASCII (which the command layer's UPPER may
// not fold, and which the file may hold in its DOS code page) stand as single-character
// wildcards there, so the
// candidate query finds every record whose shown text matches and perhaps a few more;
// the exact test on the shown text (MatchShownText) then decides.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "tabulon/structure_commands.h"  // QuotedFileName

class TField;

// What a field shows in the grid, as far as the candidate condition is concerned.
enum class TFindFieldKind {
  fkText,     // ALLTRIM of the text
  fkNumber,   // the number with the field's decimals
  fkDate,     // yyyy-mm-dd
  fkLogical,  // T or F
  fkAny,      // shown text the command language cannot rebuild: every record a candidate
  fkNone,     // shows no text (pictures, blobs): never matches
};

struct TFindField {
  QString name;
  TFindFieldKind kind = TFindFieldKind::fkText;
  int decimals = 0;
};

TFindField FindFieldOf(const TField& field);

// The field's shown text in the command language ("" for fkAny and fkNone).
QString FindFieldExpression(const TFindField& field, bool case_sensitive);

// The conditions over the fields joined by " OR "; "" when some field makes every record a
// candidate, and "" when no field has a condition (see FindCandidateQuery). Given the find
// text, fields whose shown text cannot match it are left out (a number never shows a
// letter), and a number compared whole is compared as a number.
struct TFindConditions {
  QString text;
  bool every_record = false;  // no condition narrows the records
  bool no_record = false;     // no field can match at all
};
TFindConditions FindConditions(const std::vector<TFindField>& fields, bool case_sensitive,
                               const QString& text = QString(), bool partial_compare = true);

// The :pattern parameter's bytes for `text` (already in the table's code page).
std::string FindPattern(const std::string& text, bool partial_compare);

// The candidate query: record numbers from `recno` on (down) or up to it.
QString FindCandidateQuery(const QString& file, const TFindConditions& conditions, bool down,
                           uint32_t recno);

// The text a field shows (no leading and trailing blanks; "" for NULL and pictures).
QString ShownText(const TField& field, int codepage);

// Whether a shown text matches the find text.
bool MatchShownText(const QString& shown, const QString& text, bool partial_compare,
                    bool case_sensitive);
