// The methods the FoxPro command scanner and grammar call beyond the SQL engine's own:
// keywords, FoxPro strings and dates, function names, table names and the clauses of the
// table commands.
#include "provider/fox_parser.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>

#include "fox_grammar.hpp"
#include "provider/fox_errors.h"
#include "provider/fox_text.h"
#include "sql/sql_convert.h"

// The flex header needs the parser's value type under its generic name.
#define YYSTYPE FOXYYSTYPE
#include "fox_scanner.hpp"

namespace {

struct Keyword {
  const char* word;
  int token;
};

// Words must stand here in upper case, because ScanFoxWord() folds the scanned word before
// comparing. A word added here no longer reaches the grammar as TK_IDENT, so a field or table of
// that name is then read as the keyword.
const Keyword kKeywords[] = {
    {"SELECT", TK_SELECT},
    {"DISTINCT", TK_DISTINCT},
    {"FROM", TK_FROM},
    {"WHERE", TK_WHERE},
    {"GROUP", TK_GROUP},
    {"BY", TK_BY},
    {"HAVING", TK_HAVING},
    {"ORDER", TK_ORDER},
    {"ASC", TK_ASC},
    {"DESC", TK_DESC},
    {"AS", TK_AS},
    {"INTO", TK_INTO},
    {"TABLE", TK_TABLE},
    {"DBF", TK_DBF},
    {"CURSOR", TK_CURSOR},
    {"ARRAY", TK_ARRAY},
    {"INSERT", TK_INSERT},
    {"VALUES", TK_VALUES},
    {"UPDATE", TK_UPDATE},
    {"SET", TK_SET},
    {"DELETE", TK_DELETE},
    {"CREATE", TK_CREATE},
    {"ALTER", TK_ALTER},
    {"ADD", TK_ADD},
    {"COLUMN", TK_COLUMN},
    {"RENAME", TK_RENAME},
    {"TO", TK_TO},
    {"DROP", TK_DROP},
    {"PACK", TK_PACK},
    {"FREE", TK_FREE},
    {"TOP", TK_TOP},
    {"NOT", TK_NOT},
    {"NULL", TK_NULL},
    {"AND", TK_AND},
    {"OR", TK_OR},
    {"LIKE", TK_LIKE},
    {"IN", TK_IN},
    {"BETWEEN", TK_BETWEEN},
    {"IS", TK_IS},
    {"AUTOINC", TK_AUTOINC},
    {"NEXTVALUE", TK_NEXTVALUE},
    {"STEP", TK_STEP},
    {"SUM", TK_SUM},
    {"MIN", TK_MIN},
    {"MAX", TK_MAX},
    {"AVG", TK_AVG},
    {"COUNT", TK_COUNT},
    {"CNT", TK_CNT},
    {"JOIN", TK_JOIN},
    {"INNER", TK_INNER},
    {"LEFT", TK_LEFT},
    {"RIGHT", TK_RIGHT},
    {"FULL", TK_FULL},
    {"OUTER", TK_OUTER},
    {"ON", TK_ON},
};

// A whole number of the text, or -1 past `limit`.
long long SmallNumber(const std::string& text, long long limit) {
  // The limit is tested after each digit, so v can't overflow however long the text is: with limit
  // 999, "1000" fails at its fourth digit. A sign, a point or any other character gives -1 as
  // well.
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
    if (v > limit) return -1;
  }
  return v;
}

// The type letter of a field clause's type word.
char TypeLetter(const std::string& word) {
  static const struct {
    const char* name;
    char letter;
  } kTypes[] = {
      {"C", 'C'},       {"CHAR", 'C'},    {"CHARACTER", 'C'}, {"N", 'N'},        {"NUMERIC", 'N'},
      {"F", 'F'},       {"FLOAT", 'F'},   {"I", 'I'},         {"INT", 'I'},      {"INTEGER", 'I'},
      {"B", 'B'},       {"DOUBLE", 'B'},  {"Y", 'Y'},         {"CURRENCY", 'Y'}, {"D", 'D'},
      {"DATE", 'D'},    {"T", 'T'},       {"DATETIME", 'T'},  {"G", 'G'},        {"GENERAL", 'G'},
      {"L", 'L'},       {"LOGICAL", 'L'}, {"M", 'M'},         {"MEMO", 'M'},     {"V", 'V'},
      {"VARCHAR", 'V'}, {"Q", 'Q'},       {"VARBINARY", 'Q'}, {"W", 'W'},        {"BLOB", 'W'}};
  // Compares whole words in any letter case. 0 means unknown, which SetClauseType() turns into a
  // message.
  const std::string u = FoxUpper(word);
  for (const auto& t : kTypes)
    if (u == t.name) return t.letter;
  return 0;
}

// The file of `path`, or the one in its folder whose name differs only in letter case.
std::string ExistingSpelling(const std::string& path) {
  namespace fs = std::filesystem;
  // With an error code, a folder that can't be opened gives an empty loop instead of an exception.
  std::error_code ec;
  // The exact name wins, which also spares reading the folder in the usual case.
  if (fs::exists(path, ec)) return path;
  const fs::path p(path);
  const std::string want = FoxUpper(p.filename().string());
  // A bare file name has no parent path, and an empty one could not be listed.
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (FoxUpper(entry.path().filename().string()) == want) return entry.path().string();
  // Nothing found: the path stays as written, which is what a table still to be created needs.
  return path;
}

}  // namespace

std::string ResolveFoxTableName(const std::string& name, char quote,
                                const std::string& data_source) {
  (void)quote;  // every delimiter reads the same; the scanner already refused a doubled one
  std::filesystem::path p(name);
  // An absolute name ignores the data source: "orders" under "/data" becomes "/data/orders.dbf",
  // while "/old/orders" stays in /old.
  if (p.is_relative() && !data_source.empty()) p = std::filesystem::path(data_source) / p;
  // KeyOf() compares paths as texts, so "x/../orders" and "orders" have to come out the same here.
  std::string path = p.lexically_normal().string();
  const std::string file = std::filesystem::path(path).filename().string();
  // A dot anywhere in the file name counts as an extension, and nothing is added then.
  if (file.find('.') == std::string::npos) path += ".dbf";
  return ExistingSpelling(path);
}

// The base class fills statement.Query while this class fills the rest of the same statement, so
// the statement must outlive the parser.
TFoxParser::TFoxParser(TFoxStatement& statement, std::string data_source)
    : TSqlParser(&statement.Query, TSqlParseOptions{}),
      statement_(statement),
      data_source_(std::move(data_source)) {}

// Keywords match in any letter case, but the token keeps the text as the user wrote it.
int TFoxParser::ScanFoxWord(const char* text, int length, TSqlSem** value) {
  const std::string upper = FoxUpper(std::string(text, static_cast<size_t>(length)));
  for (const Keyword& k : kKeywords)
    if (upper == k.word) return ScanToken(k.token, text, length, value);
  return ScanToken(TK_IDENT, text, length, value);
}

// Fail() keeps the helpful message and the token is passed on as TK_ILLEGAL; ParseFoxCommand()
// reports the kept message ahead of any syntax error.
int TFoxParser::ScanQuoteError(const char* text, int length, TSqlSem** value) {
  Fail("The text " + std::string(text, static_cast<size_t>(length)) +
       " holds its own quote character; write it between other quotes ('...', \"...\" or "
       "[...])");
  return ScanToken(TK_ILLEGAL, text, length, value);
}

int TFoxParser::ScanFoxDate(const char* text, int length, TSqlSem** value) {
  // Drops the braces, then all blanks, so "{  }" is the empty date too.
  std::string inner(text + 1, static_cast<size_t>(length - 2));
  inner.erase(std::remove(inner.begin(), inner.end(), ' '), inner.end());
  if (inner.empty()) return ScanToken(TK_NULL, "NULL", 4, value);  // {}: the empty date
  int y = 0, m = 0, d = 0;
  int consumed = 0;
  bool ok = false;
  // %n tells how far the scan came, and the whole text must be used, so "{^2024-01-05x}" is
  // refused. For "^2024-01-05" the scan consumes 10, and 1 more for the "^" makes the full 11.
  if (inner[0] == '^')
    ok = std::sscanf(inner.c_str() + 1, "%4d-%2d-%2d%n", &y, &m, &d, &consumed) == 3 &&
         consumed + 1 == static_cast<int>(inner.size());
  else
    ok = std::sscanf(inner.c_str(), "%2d/%2d/%4d%n", &m, &d, &y, &consumed) == 3 &&
         consumed == static_cast<int>(inner.size());
  double serial = 0;
  if (!ok || !SqlTryEncodeDate(y, m, d, serial)) {
    Fail("The date " + std::string(text, static_cast<size_t>(length)) +
         " is not a date ({^yyyy-mm-dd} or {mm/dd/yyyy})");
    return ScanToken(TK_ILLEGAL, text, length, value);
  }
  // A date goes on as a plain number token, its serial, the same form in which DATE() and CTOD()
  // return dates, so they can be compared directly.
  const std::string number = SqlFloatToStr(serial);
  return ScanToken(TK_NUMBER, number.data(), static_cast<int>(number.size()), value);
}

// Rewrites any FoxPro quoting as the engine's '...' literal, with inner single quotes doubled:
// both "O'Brien" and [O'Brien] become 'O''Brien'. The first and last characters are taken to be
// the delimiters.
TSqlSem* TFoxParser::FoxString(TSqlSem* token) {
  const std::string& t = token->text;
  std::string inner = t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string();
  std::string literal = "'";
  for (char c : inner) {
    if (c == '\'') literal += '\'';
    literal += c;
  }
  return NewSem(literal + "'");
}

// Translates names whose meaning or spelling differs in the engine; any other goes through in
// upper case, the form TFoxFunctions compares with.
TSqlSem* TFoxParser::FoxCall(TSqlSem* name, TSqlSem* args) {
  const std::vector<std::string> none;
  const std::vector<std::string>& a = args ? args->list : none;
  const std::string u = FoxUpper(name->text);
  // The two mappings are a pair: FoxPro's TRIM cuts only the right end, so it must become RTRIM,
  // while ALLTRIM takes over the engine's TRIM.
  if (u == "ALLTRIM") return Call("TRIM", a);
  if (u == "TRIM") return Call("RTRIM", a);
  if (u == "LEN") return Call("LENGTH", a);
  if (u == "IIF") return Call("IF", a);
  // COPY wants a count, and the length of the whole text is always enough: SUBSTR(NAME, 3) becomes
  // COPY(NAME, 3, LENGTH(NAME)). The first argument is thus written out twice.
  if (u == "SUBSTR" && a.size() == 2) return Call("COPY", {a[0], a[1], "LENGTH(" + a[0] + ")"});
  if (u == "SUBSTR") return Call("COPY", a);
  // Noted during the parse because the tables are opened after it; with deleted records left out,
  // DELETED() could never be true.
  if (u == "DELETED") statement_.CallsDeleted = true;
  return Call(u, a);
}

// The pattern goes first, the order in which Solve reads the two arguments.
TSqlSem* TFoxParser::FoxLike(TSqlSem* pattern, TSqlSem* text) {
  return Call("FOXLIKE", {pattern->text, text->text});
}

// The engine is told of only four statements. Table commands such as PACK pass as a SELECT there,
// and Kind alone tells what they really are.
void TFoxParser::SetKind(TFoxCommandKind kind) {
  statement_.Kind = kind;
  switch (kind) {
    case TFoxCommandKind::Insert:
      SetStatement(ssInsert);
      break;
    case TFoxCommandKind::Update:
      SetStatement(ssUpdate);
      break;
    case TFoxCommandKind::Delete:
      SetStatement(ssDelete);
      break;
    default:
      SetStatement(ssSelect);
      break;
  }
}

// Keeps the first message, since later ones may only follow from it. Returns false so that callers
// can write "return Fail(...)".
bool TFoxParser::Fail(const std::string& message) {
  if (fox_error_.empty()) fox_error_ = message;
  return false;
}

// Strips the delimiters if the name has any and makes the full path. On failure the message is
// already recorded and `path` is unchanged.
bool TFoxParser::Resolve(TSqlSem* name, std::string& path) {
  const std::string& t = name->text;
  char quote = 0;
  std::string bare = t;
  if (!t.empty() && (t[0] == '"' || t[0] == '\'' || t[0] == '[')) {
    quote = t[0];
    bare = t.size() >= 2 ? t.substr(1, t.size() - 2) : std::string();
  }
  if (bare.empty()) return Fail("A table name is empty");
  // The system's file calls end a path at a zero byte and would open another file than the one
  // named.
  if (bare.find('\0') != std::string::npos) return Fail("A table name holds a zero byte");
  path = ResolveFoxTableName(bare, quote, data_source_);
  return true;
}

// Gives the engine a short key in place of a path. The key comes from the position in Tables, so
// that list may only grow at its end. A table named twice, as in a self-join, gets the same key
// and one entry.
std::string TFoxParser::KeyOf(const std::string& path) {
  auto& tables = statement_.Tables;
  auto it = std::find(tables.begin(), tables.end(), path);
  if (it == tables.end()) {
    tables.push_back(path);
    return TFoxStatement::TableKey(tables.size() - 1);
  }
  return TFoxStatement::TableKey(static_cast<size_t>(it - tables.begin()));
}

bool TFoxParser::AddFoxTable(TSqlSem* name, TSqlSem* alias) {
  std::string path;
  if (!Resolve(name, path)) return false;
  TTableItem t;
  t.TableName = KeyOf(path);
  if (alias) {
    t.Alias = alias->text;
  } else {
    // Without an alias the table goes by its file name up to the first dot, so "/data/orders.dbf"
    // is known as "orders" in field references.
    std::string base = std::filesystem::path(path).filename().string();
    size_t dot = base.find('.');
    t.Alias = dot == std::string::npos ? base : base.substr(0, dot);
  }
  GetCurrentAnalizer()->TableList.push_back(t);
  return true;
}

// The target also joins the query's table list, so that the command's expressions can name its
// fields.
bool TFoxParser::SetTarget(TSqlSem* name) {
  if (!Resolve(name, statement_.Target)) return false;
  return AddFoxTable(name, nullptr);
}

// Here the target goes into the insert item and not into the table list.
bool TFoxParser::SetInsertTarget(TSqlSem* name) {
  if (!Resolve(name, statement_.Target)) return false;
  TInsertItem& item = CurrentInsertItem();
  item.TableName = KeyOf(statement_.Target);
  // TableName holds a key from KeyOf(), not a path.
  item.IsFullPath = false;
  return true;
}

bool TFoxParser::SetFoxInto(TFoxIntoKind kind, TSqlSem* name) {
  if (statement_.Into != TFoxIntoKind::None) return Fail("INTO is written twice");
  statement_.Into = kind;
  // Only these two kinds name a file and get a resolved path; for any other the name is kept as
  // written.
  if (kind == TFoxIntoKind::Table || kind == TFoxIntoKind::Dbf)
    return Resolve(name, statement_.IntoPath);
  statement_.IntoName = name->text;
  return true;
}

// Completes clause_, the field description being built; AddCreateClause() or AddAlter() then
// copies it into the statement.
bool TFoxParser::SetClauseType(TSqlSem* type, TSqlSem* width, TSqlSem* decimals) {
  const char letter = TypeLetter(type->text);
  if (!letter) return Fail("Field " + clause_.Name + ": unknown type \"" + type->text + "\"");
  clause_.Type = letter;
  // -1 stands for "not written", and SmallNumber() gives it for a bad number too, so the check
  // below also asks whether the part was there.
  long long w = width ? SmallNumber(width->text, 999) : -1;
  long long d = decimals ? SmallNumber(decimals->text, 999) : -1;
  if ((width && w < 0) || (decimals && d < 0))
    return Fail("Field " + clause_.Name + ": width or decimals out of range");
  // B(4) ends with Decimals 4 and Width -1; with both numbers written, as in B(8,4), each keeps
  // its place.
  if (letter == 'B' && width && !decimals) {
    // B(d) gives a double's decimals; it has no width of its own.
    d = w;
    w = -1;
  }
  clause_.Width = static_cast<int>(w);
  clause_.Decimals = static_cast<int>(d);
  return true;
}

// An automatic number is never null, so this overrides what the clause held before. Parts left out
// keep the values already in clause_.
void TFoxParser::SetClauseAutoInc(TSqlSem* next, TSqlSem* step) {
  clause_.AutoInc = true;
  clause_.Nullable = false;
  if (next) clause_.NextValue = SmallNumber(next->text, INT_MAX);
  if (step) clause_.Step = SmallNumber(step->text, 255);
}

// Stores a copy, so clause_ can be reused for the next field. It is not reset here.
void TFoxParser::AddCreateClause() {
  statement_.Fields.push_back(clause_);
}

// ADD and ALTER take the whole clause_ and do not look at `name`, while the other kinds need it.
// The actions keep the order in which they were written.
void TFoxParser::AddAlter(TFoxAlterKind kind, TSqlSem* name, TSqlSem* new_name) {
  TFoxAlterAction action;
  action.Kind = kind;
  if (kind == TFoxAlterKind::Add || kind == TFoxAlterKind::Alter) {
    action.Field = clause_;
  } else {
    action.Field.Name = name->text;
    if (new_name) action.NewName = new_name->text;
  }
  statement_.Alter.push_back(action);
}

void ReportFoxSyntaxError(TFoxParser* parser, const char* message) {
  parser->yyerror(message);
}

int foxyyparse(TFoxParser* P, void* scanner);

// The grammar's actions fill `statement` while they run, so after an exception it may be partly
// filled and should be dropped.
void ParseFoxCommand(const std::string& text, const std::string& data_source,
                     TFoxStatement& statement) {
  TFoxParser parser(statement, data_source);
  yyscan_t scanner;
  if (foxyylex_init_extra(&parser, &scanner) != 0) throw EFoxError("Out of memory");
  // Frees the scanner on every way out, the exceptions below included. It is declared only after
  // the scanner was successfully made.
  struct Destroy {
    yyscan_t s;
    ~Destroy() { foxyylex_destroy(s); }
  } destroy{scanner};
  // Passing the length lets a zero byte inside the text reach the scanner instead of ending it.
  // flex adds two end bytes to an int length, hence the INT_MAX - 2.
  foxyy_scan_bytes(text.data(), static_cast<int>(std::min<size_t>(text.size(), INT_MAX - 2)),
                   scanner);
  const int result = foxyyparse(&parser, scanner);
  // Asked before the result, because a failed action has a more exact message than the syntax
  // error, and its message must count even if the parse returned 0.
  if (!parser.FoxError().empty()) throw EFoxError(parser.FoxError());
  if (result == 0) return;
  const TSqlSyntaxError& e = parser.Error();
  // With no text at fault, the parser ran into the end of the command.
  if (e.OffendingText.empty())
    throw EFoxError("The command ends too early: \"" + text + "\" is not complete");
  // Columns are counted from 0 inside and shown from 1; the line number is shown as it is.
  throw EFoxError("Syntax error at \"" + e.OffendingText + "\" (line " + std::to_string(e.LineNum) +
                  ", column " + std::to_string(e.ColNum + 1) + ")");
}
