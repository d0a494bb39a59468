// Shared pieces of the table expression compiler and evaluator: the function table and
// small type helpers.
#pragma once

#include <string>

#include "engine/expr_parser.h"
#include "platform/codepage.h"

namespace expr_detail {

// Gives the expression compiler and evaluator one numbering of functions and a few small type
// tests. FindFunction turns an upper-case name into its index in kFunctionNames, and that index
// serves as the TFunc value, so the enum and the name table must keep the same order. fCount
// closes the enum and bounds the search. DataOfField maps a field's type to an expression type,
// which IsNumeric and IsDateKind sort into groups.
enum TFunc {
  fUPPER,
  fLOWER,
  fANSIUPPER,
  fANSILOWER,
  fSUBSTR,
  fSUBSTRING,
  fLEFT,
  fRIGHT,
  fSTUFF,
  fSTRTRAN,
  fALLTRIM,
  fLTRIM,
  fTRIMLEFT,
  fRTRIM,
  fTRIM,
  fTRIMRIGHT,
  fPADR,
  fPADL,
  fPADC,
  fSPACE,
  fSTR,
  fSTRZERO,
  fVAL,
  fDTOS,
  fDTTOS,
  fYEAR,
  fMONTH,
  fDAY,
  fHOUR,
  fMINUTE,
  fSECOND,
  fDATE,
  fTIME,
  fGETDATE,
  fIIF,
  fIF,
  fDESCEND,
  fDELETED,
  fRECNO,
  fSUM,
  fMIN,
  fMAX,
  fAVG,
  fCOUNT,
  fCount
};

inline const char* const kFunctionNames[] = {
    "UPPER", "LOWER",   "ANSIUPPER", "ANSILOWER", "SUBSTR",   "SUBSTRING", "LEFT",   "RIGHT",
    "STUFF", "STRTRAN", "ALLTRIM",   "LTRIM",     "TRIMLEFT", "RTRIM",     "TRIM",   "TRIMRIGHT",
    "PADR",  "PADL",    "PADC",      "SPACE",     "STR",      "STRZERO",   "VAL",    "DTOS",
    "DTTOS", "YEAR",    "MONTH",     "DAY",       "HOUR",     "MINUTE",    "SECOND", "DATE",
    "TIME",  "GETDATE", "IIF",       "IF",        "DESCEND",  "DELETED",   "RECNO",  "SUM",
    "MIN",   "MAX",     "AVG",       "COUNT"};

// The comparison is exact, so the name has to arrive in upper case; an unknown name gives -1.
inline int FindFunction(const std::string& upper) {
  for (int i = 0; i < fCount; ++i)
    if (upper == kFunctionNames[i]) return i;
  return -1;
}

// Only a to z change ('a' is 97, 'A' is 65), so bytes above 127 keep their value whatever the code
// page.
inline std::string Upper(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// A date text (YYYYMMDD, YYYY-MM-DD, DD.MM.YYYY, MM/DD/YYYY) as a TDateTime serial.
bool TryParseDateText(const std::string& text, double& serial);

[[noreturn]] inline void Fail(const std::string& text) {
  throw EDatabaseError(text);
}

inline bool IsNumeric(TExprData d) {
  return d == TExprData::edInteger || d == TExprData::edFloat;
}
inline bool IsDateKind(TExprData d) {
  return d == TExprData::edDate || d == TExprData::edDateTime || d == TExprData::edTime;
}

// The three group tests run first, so the switch sees only the types they turn down; one it does
// not name becomes edBlob.
inline TExprData DataOfField(const TField& f) {
  const TFieldType t = f.DataType();
  if (IsStringType(t)) return TExprData::edString;
  if (IsIntegerType(t)) return TExprData::edInteger;
  if (IsFloatType(t)) return TExprData::edFloat;
  switch (t) {
    case TFieldType::ftBoolean:
      return TExprData::edBoolean;
    case TFieldType::ftDate:
      return TExprData::edDate;
    case TFieldType::ftTime:
      return TExprData::edTime;
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
      return TExprData::edDateTime;
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
      return TExprData::edMemo;
    default:
      return TExprData::edBlob;
  }
}

inline int AnsiCodePage() {
  return SystemCodePagePair().ansi;
}

}  // namespace expr_detail
