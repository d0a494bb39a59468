/*
 * Holds the fixed word tables of the SQL editor and derives further forms from them. One table
 * gives the statement templates, the other the functions. SqlFunctionName cuts the bare name out
 * of a function entry, SqlFunctionLine builds the display line from it and SqlFunctionWords the
 * colouring list, so an entry added to the table reaches both.
 */
#include "varnel/sql_texts.h"

#include <cctype>

// An entry's position is its identity: the editor's menu hands the index back to look up the text.
// The caret lands where the first missing word goes; in "Select Top  * From " offset 11 lies
// between the two blanks. Changing a text means counting its offset again.
const std::vector<TSqlTemplate>& SqlTemplates() {
  static const std::vector<TSqlTemplate> kTemplates = {
      {"Select", "Select * From ", -1},
      {"Select Top", "Select Top  * From ", 11},
      {"Insert From", "Insert Into  (*)\n(Select * From  )", 12},
      {"Insert Into", "Insert Into  (*)\nValues( ) ", 12},
      {"Update", "Update  Set ", 7},
      {"Delete", "Delete From ", -1},
      {"Union", "Select * From \nUnion \nSelect * From ", 14},
      {"Pivot", "Transform  () \nSelect * From  \nGroup By  \nOrder By \nPivot ", 10},
  };
  return kTemplates;
}

const std::vector<TSqlFunctionEntry>& SqlFunctionEntries() {
  // A local static is built on the first call and lives until the program ends, so callers may
  // keep the reference.
  static const std::vector<TSqlFunctionEntry> kEntries = {
      {"Sum()", "(Expr: Numeric): Float"},
      {"Min()", "(Expr: Any): Any"},
      {"Max()", "(Expr: Any): Any"},
      {"Avg()", "(Expr: Numeric): Float"},
      {"Count(*)", "(* | Expr: Any): Integer"},
      {"AsNum()", "(Val: Any): Float"},
      {"AsStr()", "(Val: Any): String"},
      {"AsBool()", "(Val: Any): Boolean"},
      {"AsDate()", "(Val: Any): Date"},
      {"AsTime()", "(Val: Any): Time"},
      {"AsDateTime()", "(Val: Any): DateTime"},
      {"Cast()", "(Expr: Any AS Type): Type"},
      {"IF()", "(Cond: Boolean; Then: Any; Else: Any): Any"},
      {"Maxof()  ", "(Val1, Val2, ...: Numeric): Numeric"},
      {"Minof()  ", "(Val1, Val2, ...: Numeric): Numeric"},
      {"Random()", "(Range: Integer): Integer"},
      {"Inc()", "(): Integer"},
      {"Abs()", "(Val: Numeric): Numeric"},
      {"Int()", "(Val: Float): Integer"},
      {"Trunc()  ", "(Val: Float): Integer"},
      {"Frac()", "(Val: Float): Float"},
      {"Round()", "(Val: Float): Integer"},
      {"RoundEx()", "(Val: Numeric; Decimals: 0..8): Float"},
      {"Power()   ", "(Base: Float; Exponent: Float): Float"},
      {"Exp()", "(Val: Float): Float"},
      {"Ln()", "(Val: Float): Float"},
      {"Sqr()", "(Val: Float): Float"},
      {"Sqrt()", "(Val: Float): Float"},
      {"Pi()", "(): Float"},
      {"Sin()  ", "(Val: Float): Float"},
      {"Cos() ", "(Val: Float): Float"},
      {"ArcTan()", "(Val: Float): Float"},
      {"Ascii()", "(Str: String): Integer"},
      {"Charindex()", "(SubStr: String; Str: String): Integer"},
      {"Pos() ", "(SubStr: String; Str: String): Integer"},
      {"Copy()", "(Str: String; Index: Integer; Count: Integer): String"},
      {"Substring()  ", "(Str: String FROM Index: Integer FOR Count: Integer): String"},
      {"Length() ", "(Str: String): Integer"},
      {"Lower() ", "(Str: String): String"},
      {"Upper()", "(Str: String): String"},
      {"Trim()  ", "([LEADING | TRAILING | BOTH] Chr FROM Str: String): String"},
      {"Replace()", "(Str: String; Old: String; New: String; IgnoreCase: Boolean): String"},
      {"Format()", "(Fmt: String; Val: Any): String"},
      {"FormatFloat()", "(Fmt: String; Val: Float): String"},
      {"FormatDateTime()", "(Fmt: String; Val: DateTime): String"},
      {"Now  ", ": DateTime"},
      {"Today()", "(): Date"},
      {"IncDateTime()", "(Val: DateTime; Increment: Integer; y|M|w|d|h|m|s|ms): DateTime"},
      {"Extract()", "(YEAR|MONTH|DAY|HOUR|MIN|SEC|MSEC FROM Val: DateTime): Integer"},
      {"DayOf()", "(Val: DateTime; y|M|w): Integer"},
      {"WeekOf()", "(Val: DateTime; y|M): Integer"},
      {"DaysIn()", "(Val: DateTime; y|M): Integer"},
      {"DTBetween()", "(Val1: DateTime; Val2: DateTime; y|M|w|d|h|m|s|ms): Integer"},
      {"DTSpan()", "(Val1: DateTime; Val2: DateTime; y|M|w|d|h|m|s|ms): Float"},
  };
  return kEntries;
}

std::string SqlFunctionName(const TSqlFunctionEntry& entry) {
  std::string name;
  // "Count(*)" gives Count. An entry with neither a bracket nor a blank gives its whole text.
  for (const char* p = entry.insert; *p && *p != '(' && *p != ' '; ++p) name += *p;
  return name;
}

std::string SqlFunctionLine(const TSqlFunctionEntry& entry) {
  // The signature brings its own brackets or colon: Now with ": DateTime" becomes "function Now:
  // DateTime". The editor's bold range relies on the prefix being 9 characters long.
  return "function " + SqlFunctionName(entry) + entry.signature;
}

// Serves both the lexer and the editor's alias test, so a word added here is coloured and also
// refused as an alias. Adjacent literals are joined with nothing between them, so each piece but
// the last has to end in a blank.
const char* SqlKeywordWords() {
  return "all and as asc avg between by case cast count create day delete desc distinct "
         "drop else end exists extract false for from full group having hour in index inner "
         "insert into is join key left like min max month msec not null on or order outer "
         "pack pivot primary reindex right sec select set sum table then top transform true "
         "union unique update values when where year zap";
}

std::string SqlFunctionWords() {
  std::string words;
  for (const TSqlFunctionEntry& e : SqlFunctionEntries()) {
    std::string name = SqlFunctionName(e);
    // Lower case is what the SQL lexer looks up. The cast to unsigned char is needed because
    // tolower is undefined for negative char values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!words.empty()) words += ' ';
    words += name;
  }
  return words;
}
