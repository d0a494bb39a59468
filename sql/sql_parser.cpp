// The methods the SQL scanner and grammar actions call: token values, emitted expression
// texts with their precedence levels, and the analyser's lists.
#include "sql/sql_parser.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "sql/expr_parser.h"
#include "sql/sql_convert.h"
#include "sql/sql_errors.h"
#include "sql_grammar.hpp"

// The flex header needs the parser's value type under its generic name.
#define YYSTYPE SQLYYSTYPE
#include "sql_scanner.hpp"

namespace {

// Changes ASCII letters only, whatever the locale, so bytes of other characters in names pass
// unchanged.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool SameNoCase(const std::string& a, const std::string& b) {
  return Upper(a) == Upper(b);
}

struct Keyword {
  const char* word;
  int token;
};

// Searched in order; the first match wins.
const Keyword kKeywords[] = {
    {"TOP", TK_TOP},
    {"SELECT", TK_SELECT},
    {"DISTINCT", TK_DISTINCT},
    {"TRUE", TK_TRUE},
    {"FALSE", TK_FALSE},
    {"AND", TK_AND},
    {"OR", TK_OR},
    {"NOT", TK_NOT},
    {"FROM", TK_FROM},
    {"WHERE", TK_WHERE},
    {"ORDER", TK_ORDER},
    {"BY", TK_BY},
    {"ASC", TK_ASC},
    {"DESC", TK_DESC},
    {"AS", TK_AS},
    {"INNER", TK_INNER},
    {"OUTER", TK_OUTER},
    {"FULL", TK_FULL},
    {"JOIN", TK_JOIN},
    {"ON", TK_ON},
    {"GROUP", TK_GROUP},
    {"ANY", TK_ANY},
    {"ALL", TK_ALL},
    {"SUM", TK_SUM},
    {"AVG", TK_AVG},
    {"COUNT", TK_COUNT},
    {"MIN", TK_MIN},
    {"MAX", TK_MAX},
    {"STDEV", TK_STDEV},
    {"BETWEEN", TK_BETWEEN},
    {"IN", TK_IN},
    {"LIKE", TK_LIKE},
    {"LEFT", TK_LEFT},
    {"RIGHT", TK_RIGHT},
    {"HAVING", TK_HAVING},
    {"LEADING", TK_LEADING},
    {"TRAILING", TK_TRAILING},
    {"BOTH", TK_BOTH},
    {"TRIM", TK_TRIM},
    {"EXTRACT", TK_EXTRACT},
    {"YEAR", TK_YEAR},
    {"MONTH", TK_MONTH},
    {"DAY", TK_DAY},
    {"HOUR", TK_HOUR},
    {"MINUTE", TK_MINUTE},
    {"SECOND", TK_SECOND},
    {"SUBSTRING", TK_SUBSTRING},
    {"FOR", TK_FOR},
    {"DELETE", TK_DELETE},
    {"UPDATE", TK_UPDATE},
    {"INSERT", TK_INSERT},
    {"INTO", TK_INTO},
    {"VALUES", TK_VALUES},
    {"SET", TK_SET},
    {"CAST", TK_CAST},
    {"CHAR", TK_CHAR},
    {"INTEGER", TK_INTEGER},
    {"BOOLEAN", TK_BOOLEAN},
    {"DATE", TK_DATE},
    {"DATETIME", TK_DATETIME},
    {"TIME", TK_TIME},
    {"FLOAT", TK_FLOAT},
    {"NUMERIC", TK_FLOAT},
    {"ESCAPE", TK_ESCAPE},
    {"CREATE", TK_CREATE},
    {"TABLE", TK_TABLE},
    {"SMALLINT", TK_SMALLINT},
    {"MONEY", TK_MONEY},
    {"AUTOINC", TK_AUTOINC},
    {"PRIMARY", TK_PRIMARY},
    {"KEY", TK_KEY},
    {"BLOB", TK_BLOB},
    {"INDEX", TK_INDEX},
    {"UNIQUE", TK_UNIQUE},
    {"DROP", TK_DROP},
    {"TRANSFORM", TK_TRANSFORM},
    {"PIVOT", TK_PIVOT},
    {"UNION", TK_UNION},
    {"WITH", TK_WITH},
    {"IS", TK_IS},
    {"NULL", TK_NULL},
    {"MOD", TK_MOD},
    {"DIV", TK_DIV},
    {"SHL", TK_SHL},
    {"SHR", TK_SHR},
    {"ALTER", TK_ALTER},
    {"COLUMN", TK_COLUMN},
    {"ADD", TK_ADD},
    {"APPEND", TK_APPEND},
    {"CASE", TK_CASE},
    {"WHEN", TK_WHEN},
    {"THEN", TK_THEN},
    {"ELSE", TK_ELSE},
    {"END", TK_END},
    {"PACK", TK_PACK},
    {"ZAP", TK_ZAP},
    {"REINDEX", TK_REINDEX},
    {"FIELDS", TK_FIELDS},
    {"USING", TK_USING},
    {"RANGE", TK_RANGE},
    {"TO", TK_TO},
};
// Adding or removing a word needs this count changed too, or the build stops.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == 101);

// Expects upper case, as the table is compared exactly. Zero means no keyword, which ScanWord
// turns into an identifier.
int IsKeyword(const std::string& upper) {
  for (const Keyword& k : kKeywords)
    if (upper == k.word) return k.token;
  return 0;
}

// Reads a date in the order of a short date format (m/d/y, d.m.y, y-m-d, ...) with an
// optional time after a blank.
bool TryStrToDateWithFormat(const std::string& text, const std::string& format, double& serial) {
  // `order` takes each of M, D and Y where it first appears, and `sep` the first other character:
  // "m/d/yyyy" gives "MDY" and '/'.
  std::string order;
  char sep = 0;
  for (char c : format) {
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if ((u == 'M' || u == 'D' || u == 'Y') && order.find(u) == std::string::npos)
      order += u;
    else if (u != 'M' && u != 'D' && u != 'Y' && !sep)
      sep = c;
  }
  // A format that lacks one of the three letters or a separator cannot be used, so the text is
  // refused.
  if (order.size() != 3 || !sep) return false;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int count = 0;
  while (count < 3) {
    size_t start = i;
    long v = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && i - start < 4)
      v = v * 10 + (text[i++] - '0');
    if (i == start) return false;
    parts[count] = static_cast<int>(v);
    digits[count] = static_cast<int>(i - start);
    ++count;
    // The separator is consumed only between parts; after the third one, reading stops at whatever
    // follows.
    if (i < text.size() && text[i] == sep && count < 3)
      ++i;
    else
      break;
  }
  if (count < 2) return false;
  int y = 0, m = 0, d = 0;
  bool have_year = false;
  int k = 0;
  for (char o : order) {
    // With only two parts, the last letter of the order gets no value. For "m/d/y" that is the
    // year, filled in below; for "y-m-d" the day stays 0, which SqlTryEncodeDate refuses.
    if (k >= count) break;
    if (o == 'Y') {
      y = parts[k];
      if (digits[k] <= 2) y += y < 50 ? 2000 : 1900;
      have_year = true;
    }
    if (o == 'M') m = parts[k];
    if (o == 'D') d = parts[k];
    ++k;
  }
  if (!have_year) {
    int cy, cm, cd;
    SqlDecodeDate(SqlNowSerial(), cy, cm, cd);
    y = cy;
  }
  double date;
  if (!SqlTryEncodeDate(y, m, d, date)) return false;
  while (i < text.size() && text[i] == ' ') ++i;
  double time = 0;
  if (i < text.size() && !SqlTryStrToDateTime(text.substr(i), time)) return false;
  serial = date + time;
  return true;
}

}  // namespace

// ---- scanner side

void TSqlLexer::Advance(const char* text, int length) {
  // Saves the start of the token before moving past its text, so that yyerror can report where the
  // token begins. Columns count bytes and restart at 0 after a newline.
  token_line = line;
  token_column = column;
  last_text.assign(text, static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
}

// Both pointers start at the root statement. `current_` moves as subqueries and unions open and
// close, while `root_` stays for the data that belongs to the whole statement.
TSqlParser::TSqlParser(TSqlAnalizer* root, const TSqlParseOptions& options)
    : root_(root), current_(root), options_(options) {}

// The parser owns every value in `sems_`, and grammar actions hold the returned pointers while
// more are added. So `sems_` must be a container that does not move its elements when it grows at
// the end.
TSqlSem* TSqlParser::NewSem(std::string text, int level) {
  sems_.emplace_back();
  sems_.back().text = std::move(text);
  sems_.back().level = level;
  return &sems_.back();
}

// Copies the token text and stamps the value with the scanner's current where-mode. Comparison
// reads that stamp from its operator, because the parser may already have scanned a token further
// by the time the action runs.
int TSqlParser::ScanToken(int token, const char* text, int length, TSqlSem** value) {
  *value = NewSem(std::string(text, static_cast<size_t>(length)));
  (*value)->where_mode = lexer_.where_mode;
  return token;
}

double TSqlParser::NowValue() const {
  return options_.Now ? options_.Now() : SqlNowSerial();
}

// NOW is turned into a number here, so the grammar sees only a numeric token. Other words go
// through the keyword table but keep their original spelling in the value.
int TSqlParser::ScanWord(const char* text, int length, TSqlSem** value) {
  std::string word(text, static_cast<size_t>(length));
  std::string upper = Upper(word);
  if (upper == "NOW") {
    std::string number = SqlFloatToStr(NowValue());
    if (lexer_.where_mode) number = "DummyDate(" + number + ")";
    return ScanToken(TK_NUMBER, number.data(), static_cast<int>(number.size()), value);
  }
  int token = IsKeyword(upper);
  // Where-mode lasts from WHERE until the next SELECT, GROUP, ORDER or PIVOT. It decides how dates
  // are written and whether Comparison records its operands.
  if (token == TK_WHERE) lexer_.where_mode = true;
  if (token == TK_SELECT || token == TK_GROUP || token == TK_ORDER || token == TK_PIVOT)
    lexer_.where_mode = false;
  return ScanToken(token ? token : TK_IDENT, text, length, value);
}

// Rewrites a hexadecimal literal in decimal, so "$1F" becomes "31". One that does not fit 32 bits
// becomes an illegal token, which makes the parse fail.
int TSqlParser::ScanHex(const char* text, int length, TSqlSem** value) {
  int32_t v;
  if (!SqlTryStrToInt(std::string(text, static_cast<size_t>(length)), v))
    return ScanToken(TK_ILLEGAL, text, length, value);
  std::string number = std::to_string(v);
  return ScanToken(TK_NUMBER, number.data(), static_cast<int>(number.size()), value);
}

int TSqlParser::ScanDate(const char* text, int length, TSqlSem** value) {
  if (length < 10) return 0;  // too short for a date: dropped
  // The first and last characters are the delimiters of the literal and are not part of the date.
  std::string inner(text + 1, static_cast<size_t>(length - 2));
  double serial;
  if (!TryStrToDateWithFormat(inner, options_.DateFormat.empty() ? "m/d/yyyy" : options_.DateFormat,
                              serial)) {
    // The conversion error ends the statement; the parse stops at this token.
    if (conversion_error_.empty()) conversion_error_ = "'" + inner + "' is not a valid date";
    return ScanToken(TK_ILLEGAL, text, length, value);
  }
  std::string number = SqlFloatToStr(serial);
  if (lexer_.where_mode) number = "DummyDate(" + number + ")";
  return ScanToken(TK_NUMBER, number.data(), static_cast<int>(number.size()), value);
}

// ---- emitted texts

TSqlSem* TSqlParser::Binary(TSqlSem* l, const char* op, TSqlSem* r, int level, bool right_assoc) {
  // Parenthesize operands the expression language would otherwise group differently.
  bool paren_left = right_assoc ? l->level < kLevelPrimary : l->level < level;
  // Operators group from the left, so a right operand of equal level keeps its parentheses: a - (b
  // - c) needs them, (a - b) - c does not. For a right-associative operator, the left operand goes
  // bare only when primary and the right one only from the unary level up.
  bool paren_right = right_assoc ? r->level < kLevelUnary : r->level <= level;
  std::string lt = paren_left ? "(" + l->text + ")" : l->text;
  std::string rt = paren_right ? "(" + r->text + ")" : r->text;
  return NewSem(lt + op + rt, level);
}

TSqlSem* TSqlParser::Unary(const char* sign, TSqlSem* operand) {
  const std::string& t = operand->text;
  bool starts_numeric =
      !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '.');
  // An operand that binds tightly enough but is not primary is still wrapped when it starts with a
  // digit or a point; otherwise the sign would stand directly before that number and could be
  // taken as part of it.
  bool paren = operand->level < kLevelUnary || (operand->level != kLevelPrimary && starts_numeric);
  return NewSem(sign + (paren ? "(" + t + ")" : t), kLevelUnary);
}

// Anything below primary is wrapped, so the result can itself count as primary. The blanks around
// NOT keep it apart from neighbouring words.
TSqlSem* TSqlParser::Not(TSqlSem* operand) {
  bool paren = operand->level < kLevelPrimary;
  return NewSem(" NOT " + (paren ? "(" + operand->text + ")" : operand->text), kLevelPrimary);
}

TSqlSem* TSqlParser::Paren(TSqlSem* inner) {
  return NewSem("(" + inner->text + ")");
}

// Names are compared without regard to case and the first spelling is kept. They go to the
// statement being parsed, so a subquery collects its own.
void TSqlParser::AddFieldName(const std::string& name) {
  std::vector<std::string>& names = current_->FieldNames;
  for (const std::string& n : names)
    if (SameNoCase(n, name)) return;
  names.push_back(name);
}

// Writes the marked form, such as \f"t.a", and registers the bare name t.a.
TSqlSem* TSqlParser::FieldRef(TSqlSem* table, TSqlSem* field) {
  std::string name = table ? table->text + "." + field->text : field->text;
  AddFieldName(name);
  return NewSem("\\f\"" + name + "\"");
}

TSqlSem* TSqlParser::Constant(TSqlSem* token) {
  std::string u = Upper(token->text);
  if (u == "TRUE") return NewSem("True");
  if (u == "FALSE") return NewSem("False");
  return NewSem(token->text);
}

TSqlSem* TSqlParser::Parameter(TSqlSem* name) {
  return NewSem(":" + name->text);
}

TSqlSem* TSqlParser::Call(const std::string& name, const std::vector<std::string>& args) {
  std::string text = name + "(";
  for (size_t i = 0; i < args.size(); ++i) text += (i ? ", " : "") + args[i];
  return NewSem(text + ")");
}

// Builds the comparison text and, for an operator scanned in where-mode, also records the operands
// as material for index ranges and joins.
TSqlSem* TSqlParser::Comparison(TSqlSem* l, TSqlSem* op, TSqlSem* r, const char* text) {
  TSqlSem* result = Binary(l, (std::string(" ") + text + " ").c_str(), r, kLevelCompare);
  if (op->where_mode) {
    std::string o = text;
    if (o == "=") AddJoinCandidate(l->text, r->text);
    // Equality is recorded as a range whose two ends are the same value: a = 5 becomes BETWEEN 5
    // and 5. The other operators leave the end empty.
    TRelationalOperator rop = o == "="    ? ropBETWEEN
                              : o == ">=" ? ropGE
                              : o == "<=" ? ropLE
                              : o == ">"  ? ropGT
                              : o == "<"  ? ropLT
                                          : ropNEQ;
    AddWhereOptimize(l->text, r->text, rop, o == "=" ? r->text : "");
  }
  return result;
}

TSqlSem* TSqlParser::JoinField(TSqlSem* table, TSqlSem* field) {
  // A field without a table gets the "[dummy]" prefix and is not added to the field names. The
  // first list entry carries the plain reference that JoinComparison passes on, as `text` may hold
  // the marked form.
  if (!table) {
    TSqlSem* s = NewSem("[dummy]." + field->text);
    s->list.push_back(s->text);
    return s;
  }
  std::string name = table->text + "." + field->text;
  AddFieldName(name);
  TSqlSem* s = NewSem("\\f\"" + name + "\"");
  s->list.push_back(name);
  return s;
}

// The operands are joined as they stand, without parentheses, so they have to be simple references
// or values. The fallback to `text` serves operands that carry no list.
TSqlSem* TSqlParser::JoinComparison(TSqlSem* l, const char* op, TSqlSem* r) {
  SetJoinTestTbls(l->list.empty() ? l->text : l->list[0], r->list.empty() ? r->text : r->list[0]);
  return NewSem(l->text + op + r->text, kLevelCompare);
}

// The operand text appears twice: x BETWEEN 1 AND 5 becomes (x >= 1) AND (x <= 5). The result has
// the level of the logical operators, so a tighter operator around it adds parentheses.
TSqlSem* TSqlParser::Between(TSqlSem* x, TSqlSem* a, TSqlSem* b, bool record) {
  TSqlSem* low = Binary(x, " >= ", a, kLevelCompare);
  TSqlSem* high = Binary(x, " <= ", b, kLevelCompare);
  if (record) AddWhereOptimize(x->text, a->text, ropBETWEEN, b->text);
  return NewSem("(" + low->text + ") AND (" + high->text + ")", kLevelLogic);
}

// Expands the list into comparisons: x IN (1, 2) becomes ( (x = 1) OR (x = 2) ), with NOT in front
// when negated. Each constant is wrapped in a local value, which is enough because Binary copies
// its text.
TSqlSem* TSqlParser::InList(TSqlSem* x, TSqlSem* constants, bool negated) {
  std::string terms;
  for (size_t i = 0; i < constants->list.size(); ++i) {
    TSqlSem c;
    c.text = constants->list[i];
    TSqlSem* eq = Binary(x, " = ", &c, kLevelCompare);
    terms += (i ? " OR (" : "(") + eq->text + ")";
  }
  return NewSem((negated ? "NOT ( " : "( ") + terms + " )");
}

// Must run after the subquery has been closed, when it is the last entry of the current
// statement's list; the placeholder carries that index. Without `x` the result is the bare
// placeholder.
TSqlSem* TSqlParser::InSubquery(TSqlSem* x, bool negated) {
  int index = static_cast<int>(current_->SubqueryList.size()) - 1;
  std::string placeholder = "{Subquery " + std::to_string(index) + "}";
  if (!x) return NewSem(placeholder);
  // x NOT IN (s) holds when x differs from every row: the <> comparison over ALL rows.
  if (negated) SetSubqueryKind(skAll);
  TSqlSem p;
  p.text = placeholder;
  return Binary(x, negated ? " <> " : " = ", &p, kLevelCompare);
}

// Passes an empty literal as the third argument when there is no ESCAPE, so the function gets
// three arguments in both cases.
TSqlSem* TSqlParser::Like(TSqlSem* x, TSqlSem* pattern, TSqlSem* escape, bool negated) {
  return NewSem(std::string(negated ? "SQLNOTLIKE(" : "SQLLIKE(") + x->text + ", " + pattern->text +
                ", " + (escape ? escape->text : "''") + ")");
}

TSqlSem* TSqlParser::IsNull(TSqlSem* field, bool negated) {
  return NewSem("ISNULL(" + field->text + (negated ? ",FALSE)" : ",TRUE)"));
}

TSqlSem* TSqlParser::Trim(int kind, TSqlSem* chars, TSqlSem* x) {
  return NewSem("SQLTRIM(" + chars->text + ", " + x->text + ", " + std::to_string(kind) + ")");
}

// `part` indexes this table, so the grammar must pass 0 for the year up to 5 for the second.
// Minute and second have the shorter names MIN and SEC in the expression language.
TSqlSem* TSqlParser::Extract(int part, TSqlSem* x) {
  static const char* const kParts[] = {"YEAR", "MONTH", "DAY", "HOUR", "MIN", "SEC"};
  return NewSem(std::string(kParts[part]) + "(" + x->text + ")");
}

TSqlSem* TSqlParser::Substring(TSqlSem* x, TSqlSem* from, TSqlSem* count) {
  if (count) return NewSem("COPY(" + x->text + "," + from->text + "," + count->text + ")");
  // Without a length, the length of the whole text is the count, which is enough to reach the end
  // from any start; the operand is therefore written twice.
  return NewSem("COPY(" + x->text + "," + from->text + ",LENGTH(" + x->text + "))");
}

// The first item of a list comes with a null `list`, which creates the value that later items are
// appended to.
TSqlSem* TSqlParser::List(TSqlSem* list, TSqlSem* item) {
  if (!list) list = NewSem("");
  list->list.push_back(item->text);
  return list;
}

// ---- list building

namespace {
// Expects digits only. A missing value gives 0, and a number beyond the int range is held at
// INT_MAX instead of overflowing.
int TopValue(TSqlSem* s) {
  if (!s) return 0;
  long long v = 0;
  for (char c : s->text) {
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(v);
}
}  // namespace

// The position of the number decides between row limit and group limit, and the meaning is
// reversed in a subquery: there the one `before` limits rows, elsewhere the one `after` does. A
// null argument leaves its limit as it was.
void TSqlParser::SetTop(TSqlSem* before, TSqlSem* after, bool subquery) {
  if (subquery) {
    if (before) current_->TopNInSelect = TopValue(before);
    if (after) current_->TopNInGroupBy = TopValue(after);
  } else {
    if (after) current_->TopNInSelect = TopValue(after);
    if (before) current_->TopNInGroupBy = TopValue(before);
  }
}

void TSqlParser::SelectAll() {
  current_->DoSelectAll = true;
  AddFieldName("*");
}

void TSqlParser::AddQualifiedStar(TSqlSem* table) {
  current_->TableAllFields.push_back(table->text);
  AddFieldName(table->text + ".*");
}

// The cast waits in the pending state until AddColumn takes it. A CHAR cast gets a length of at
// least 1, even if none or 0 was written; other types use 1.
void TSqlParser::SetPendingCast(int type, TSqlSem* length) {
  P().cast_type = static_cast<TSqlTypeKeyword>(type);
  P().cast_len = type == tkChar ? std::max(1, TopValue(length)) : 1;
}

std::string TSqlParser::Caption(const TColumnItem& column) const {
  auto bare = [](const std::string& t) {
    return ReplaceFieldMarkers(t, [](const std::string& name) { return name; });
  };
  if (!column.AggregateList.empty()) {
    const TAggregateItem& a = column.AggregateList.front();
    // Indexed by TAggregateKind, so the order must match that enum. COUNT, the last kind, has no
    // entry and must return before the lookup.
    static const char* const kPrefix[] = {"SUM OF ", "AVG OF ", "STDEV OF ", "MIN OF ", "MAX OF "};
    if (a.Aggregate == akCOUNT) return "COUNT(*)";
    return kPrefix[a.Aggregate] + bare(a.AggregateStr);
  }
  return bare(column.ColumnExpr);
}

// Closes one column: aggregates, subqueries and the cast gathered while its expression was parsed
// move into it, and the pending state is reset. Without the reset, the next column would inherit
// them and its placeholders would not start at 0.
void TSqlParser::AddColumn(TSqlSem* expr, TSqlSem* alias, bool transform) {
  Pending& p = P();
  TColumnItem column;
  column.ColumnExpr = expr->text;
  column.AggregateList = std::move(p.aggregates);
  p.aggregates.clear();
  column.SubqueryList = std::move(p.column_subqueries);
  p.column_subqueries.clear();
  column.CastType = p.cast_type;
  column.CastLen = std::max(1, p.cast_len);
  p.cast_type = tkNone;
  p.cast_len = 1;
  if (alias) {
    column.AsAlias = alias->text;
    column.IsAsExplicit = true;
  } else if (!column.SubqueryList.empty()) {
    column.AsAlias = "Subquery";
    column.IsAsExplicit = true;
  } else {
    column.AsAlias = Caption(column);
  }
  (transform ? current_->TransformColumnList : current_->ColumnList).push_back(std::move(column));
}

// The number in the placeholder is the position within the column now being parsed, so a column
// with SUM and MAX has {Aggregate 0} and {Aggregate 1}.
TSqlSem* TSqlParser::AddAggregate(TAggregateKind kind, TSqlSem* arg, bool distinct) {
  TAggregateList& list = P().aggregates;
  list.push_back({arg ? arg->text : "0", kind, distinct});
  return NewSem("{Aggregate " + std::to_string(list.size() - 1) + "}");
}

TSqlSem* TSqlParser::AddSubqueryInSelect() {
  // The subquery just closed moves from the statement's list to the column's.
  Pending& p = P();
  // The kind list runs parallel to the subquery list, so both lose their last entry together. The
  // index in the placeholder then counts within the column, not within the statement.
  std::unique_ptr<TSqlAnalizer> sub = std::move(current_->SubqueryList.back());
  current_->SubqueryList.pop_back();
  current_->SubqueryKindList.pop_back();
  p.column_subqueries.push_back(std::move(sub));
  return NewSem("{Subquery " + std::to_string(p.column_subqueries.size() - 1) + "}");
}

void TSqlParser::AddGroupBy(TSqlSem* item) {
  TOrderByItem g;
  g.ColName = item->text;
  // A written position counts from 1 and is stored from 0, so GROUP BY 2 gives index 1; a name
  // gives -1.
  g.ColIndex = item->number ? TopValue(item) - 1 : -1;
  current_->GroupByList.push_back(g);
}

void TSqlParser::AddOrderBy(TSqlSem* item, bool desc) {
  TOrderByItem o;
  o.ColName = item->text;
  o.ColIndex = item->number ? TopValue(item) - 1 : -1;
  o.Desc = desc;
  current_->OrderByList.push_back(o);
}

// HAVING is evaluated as an extra column marked temporary, so its aggregates and subqueries work
// as in any select column. `HavingCol` remembers its position in the list.
void TSqlParser::AddHavingColumn(TSqlSem* expr) {
  Pending& p = P();
  TColumnItem column;
  column.ColumnExpr = expr->text;
  column.AggregateList = std::move(p.aggregates);
  p.aggregates.clear();
  column.SubqueryList = std::move(p.column_subqueries);
  p.column_subqueries.clear();
  column.IsTemporaryCol = true;
  column.AsAlias = Caption(column);
  current_->ColumnList.push_back(std::move(column));
  current_->HavingCol = static_cast<int>(current_->ColumnList.size()) - 1;
}

void TSqlParser::AddTable(TSqlSem* name, TSqlSem* alias, bool is_file) {
  TTableItem t;
  t.IsFullPath = is_file;
  if (is_file) {
    t.TableName = GetString(name->text);
    // The default alias of a file is its name without folder and last extension: "data/orders.db"
    // gives orders. Both kinds of slash count, and `TableName` keeps the full path.
    std::string base = t.TableName;
    size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos) base = base.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos) base = base.substr(0, dot);
    t.Alias = alias ? alias->text : base;
  } else {
    t.TableName = name->text;
    t.Alias = alias ? alias->text : name->text;
  }
  current_->TableList.push_back(t);
}

// Call this right after the subquery closes, while it is still the last entry; `SubqueryIndex`
// then points at it. The alias also serves as the table name, so it must not be null.
void TSqlParser::AddSubqueryTable(TSqlSem* alias) {
  TTableItem t;
  t.TableName = alias->text;
  t.Alias = alias->text;
  t.SubqueryIndex = static_cast<int>(current_->SubqueryList.size()) - 1;
  current_->TableList.push_back(t);
}

// Only the first comparison of a join condition sets the test references; later ones are ignored
// until AddJoin clears the flag.
void TSqlParser::SetJoinTestTbls(const std::string& left, const std::string& right) {
  Pending& p = P();
  if (p.join_tested) return;
  p.join.LeftRefTest = left;
  p.join.RightRefTest = right;
  p.join_tested = true;
}

void TSqlParser::AddJoin(int kind, TSqlSem* condition) {
  Pending& p = P();
  // The number from the grammar is cast directly, so it must follow the order of TJoinAction.
  p.join.JoinAction = static_cast<TJoinAction>(kind);
  p.join.JoinExpression = condition->text;
  current_->JoinList.push_back(p.join);
  // Starts the next join with empty references and lets its first comparison set them again.
  p.join = TJOINOnItem();
  p.join_tested = false;
}

void TSqlParser::AddJoinCandidate(const std::string& left, const std::string& right) {
  current_->LJoinCandidateList.push_back(left);
  current_->RJoinCandidateList.push_back(right);
}

void TSqlParser::AddWhereOptimize(const std::string& field, const std::string& value,
                                  TRelationalOperator op, const std::string& end_value) {
  TWhereOptimizeList& list = current_->WhereOptimizeList;
  // Two bounds are combined only when the second directly follows the first on the same field;
  // older entries are not searched.
  if (!list.empty() && SameNoCase(list.back().FieldName, field)) {
    TWhereOptimizeItem& last = list.back();
    bool lower_then_upper =
        (op == ropLE || op == ropLT) && (last.RelOperator == ropGE || last.RelOperator == ropGT);
    bool upper_then_lower =
        (op == ropGE || op == ropGT) && (last.RelOperator == ropLE || last.RelOperator == ropLT);
    // a >= 1 followed by a <= 5 turns the last item into BETWEEN 1 and 5. The item then no longer
    // tells whether a bound was strict.
    if (lower_then_upper) {
      last.RelOperator = ropBETWEEN;
      last.RangeEnd = UnquoteLiteral(value);
    } else if (upper_then_lower) {
      // Keep value not above end value for the consumers of the list.
      last.RelOperator = ropBETWEEN;
      // A single bound is kept in `RangeStart`, so an upper bound that came first has to move to
      // the end before the new lower bound takes its place: a <= 5, then a >= 1, gives 1 to 5.
      last.RangeEnd = last.RangeStart;
      last.RangeStart = UnquoteLiteral(value);
    }
  }
  TWhereOptimizeItem item;
  item.FieldName = field;
  item.RangeStart = UnquoteLiteral(value);
  item.RangeEnd = UnquoteLiteral(end_value);
  item.RelOperator = op;
  list.push_back(item);
}

// Replaces an earlier range completely. Names and values are both stored without their quotes.
void TSqlParser::SetUserRange(TSqlSem* fields, TSqlSem* starts, TSqlSem* ends, TSqlSem* index) {
  TUserDefinedRange& r = current_->UserDefinedRange;
  r.UsingIndex = UnquoteLiteral(index->text);
  r.ForFields.clear();
  for (const std::string& f : fields->list) r.ForFields.push_back(UnquoteLiteral(f));
  r.StartValues.clear();
  for (const std::string& v : starts->list) r.StartValues.push_back(UnquoteLiteral(v));
  r.EndValues.clear();
  for (const std::string& v : ends->list) r.EndValues.push_back(UnquoteLiteral(v));
}

void TSqlParser::AddUpdateColumn(TSqlSem* column, TSqlSem* expr) {
  TUpdateItem u;
  u.ColName = column->text;
  if (expr) u.ColExpr = expr->text;
  // A null expression stands for SET col = NULL and leaves `ColExpr` empty.
  u.IsNull = expr == nullptr;
  current_->UpdateColumnList.push_back(u);
}

// Insert data belongs to the root statement even while a subquery is current. The list grows until
// `insert_index_` is valid; the reference holds only until the list grows again.
TInsertItem& TSqlParser::CurrentInsertItem() {
  TInsertList& list = root_->InsertList;
  while (list.size() <= insert_index_) list.emplace_back();
  return list[insert_index_];
}

void TSqlParser::SetInsertTable(TSqlSem* name, bool is_file) {
  TInsertItem& item = CurrentInsertItem();
  item.TableName = is_file ? GetString(name->text) : name->text;
  item.IsFullPath = is_file;
}

// Works like CurrentInsertItem, with its own list and index.
TCreateTableItem& TSqlParser::CurrentCreateTable() {
  TCreateTableList& list = root_->CreateTableList;
  while (list.size() <= create_index_) list.emplace_back();
  return list[create_index_];
}

TCreateTableItem& TSqlParser::CurrentAlterTable() {
  TCreateTableList& list = root_->AlterTableList;
  while (list.size() <= alter_index_) list.emplace_back();
  return list[alter_index_];
}

void TSqlParser::SetTableName(TSqlSem* name) {
  CurrentCreateTable().TableName = GetString(name->text);
}

void TSqlParser::SetAlterTableName(TSqlSem* name) {
  CurrentAlterTable().TableName = GetString(name->text);
}

// Keeps type and sizes in the pending state until AddCreateField or AddAlterField supplies the
// name. On false, the error has already been set through yyerror.
bool TSqlParser::SetFieldParams(int type, TSqlSem* a, TSqlSem* b) {
  TCreateField f;
  f.FieldType = static_cast<TSqlTypeKeyword>(type);
  if (type == tkChar) f.Size = TopValue(a);
  if (type == tkFloat) {
    f.Precision = TopValue(a);
    f.Scale = TopValue(b);
  }
  if (type == tkBlob) {
    f.BlobType = TopValue(a);
    if (f.BlobType < 1 || f.BlobType > 5) {
      yyerror("BLOB FIELD: wrong type (1-5)");
      return false;
    }
  }
  P().field = f;
  return true;
}

// Field names are unique within the table regardless of case. The pending definition is reset
// after use, so the next field does not inherit its sizes.
bool TSqlParser::AddCreateField(TSqlSem* name) {
  TCreateTableItem& t = CurrentCreateTable();
  for (const TCreateField& f : t.Fields) {
    if (SameNoCase(f.FieldName, name->text)) {
      yyerror("Duplicate field name");
      return false;
    }
  }
  TCreateField f = P().field;
  f.FieldName = name->text;
  t.Fields.push_back(f);
  P().field = TCreateField();
  return true;
}

bool TSqlParser::AddAlterField(TSqlSem* name, bool drop) {
  TCreateTableItem& t = CurrentAlterTable();
  for (const TCreateField& f : t.Fields) {
    // Names clash only within the same kind of action, so one statement may drop a field and add
    // it again with another type.
    if (f.MustDrop == drop && SameNoCase(f.FieldName, name->text)) {
      yyerror("Duplicate field name");
      return false;
    }
  }
  TCreateField f = drop ? TCreateField() : P().field;
  f.FieldName = name->text;
  f.MustDrop = drop;
  t.Fields.push_back(f);
  P().field = TCreateField();
  return true;
}

// The fields have to be declared before the key, since the name is looked up among those already
// added; an unknown name is an error.
bool TSqlParser::AddPrimaryKeyField(TSqlSem* name) {
  TCreateTableItem& t = CurrentCreateTable();
  for (const TCreateField& f : t.Fields) {
    if (SameNoCase(f.FieldName, name->text)) {
      t.PrimaryKey.push_back(name->text);
      return true;
    }
  }
  yyerror("PRIMARY KEY: field not found");
  return false;
}

void TSqlParser::SetIndexData(bool unique, bool desc, TSqlSem* name, TSqlSem* table,
                              TSqlSem* fields) {
  root_->IndexUnique = unique;
  root_->IndexDescending = desc;
  root_->IndexName = name->text;
  root_->IndexTable = GetString(table->text);
  root_->IndexColumnList = fields->list;
}

void TSqlParser::SetDropTable(TSqlSem* table) {
  root_->IndexTable = GetString(table->text);
}

void TSqlParser::SetDropIndex(TSqlSem* table, TSqlSem* index) {
  root_->IndexTable = GetString(table->text);
  root_->IndexName = index->text;
}

void TSqlParser::SetPivotIn(TSqlSem* constants) {
  for (const std::string& c : constants->list) root_->PivotInList.push_back(UnquoteLiteral(c));
}

// The new statement is owned by the current one and becomes current itself, so the list methods
// fill it until CloseSubquery goes back to the parent. It starts as skAny, and its kind is pushed
// in step with it.
void TSqlParser::CreateNewSubquery() {
  auto sub = std::make_unique<TSqlAnalizer>(current_);
  TSqlAnalizer* raw = sub.get();
  current_->SubqueryList.push_back(std::move(sub));
  current_->SubqueryKindList.push_back(skAny);
  current_ = raw;
}

void TSqlParser::CloseSubquery() {
  // The root has no parent, so an extra close leaves the current statement unchanged.
  if (current_->ParentAnalizer) current_ = current_->ParentAnalizer;
}

void TSqlParser::SetSubqueryKind(TSubqueryKind kind) {
  // Applies to the latest subquery of the current statement, so it must be called after that one
  // is closed and before another is opened.
  if (!current_->SubqueryKindList.empty()) current_->SubqueryKindList.back() = kind;
}

void TSqlParser::StartUnion() {
  // The partner gets the same parent as the select before it, so closing a subquery made of
  // several selects returns to the outer statement in one step. Three selects form a chain, each
  // owning the next.
  auto partner = std::make_unique<TSqlAnalizer>(current_->ParentAnalizer);
  TSqlAnalizer* raw = partner.get();
  current_->UnionAnalizer = std::move(partner);
  current_ = raw;
}

std::string TSqlParser::GetString(const std::string& s) {
  // Fewer than two characters cannot hold a pair of quotes, so the result is empty.
  if (s.size() < 2) return "";
  return UnquoteLiteral(s);
}

void TSqlParser::yyerror(const char* message) {
  if (!error_.ErrorMsg.empty()) return;  // keep the first (semantic) message
  std::string m = message;
  if (m == "memory exhausted") m = "yyparse stack overflow";
  // A bad date literal reaches the grammar as an illegal token and would only give a general
  // syntax error; the stored conversion message replaces it and the flag marks the difference.
  error_.ErrorMsg = conversion_error_.empty() ? m : conversion_error_;
  error_.IsConversionError = !conversion_error_.empty();
  error_.OffendingText = lexer_.last_text;
  // The position is that of the last token scanned, which may be the one the parser was looking
  // ahead at.
  error_.LineNum = lexer_.token_line;
  error_.ColNum = lexer_.token_column;
  error_.TextLen = static_cast<int>(lexer_.last_text.size());
}

// ---- entry points

void ReportSqlSyntaxError(TSqlParser* parser, const char* message) {
  parser->yyerror(message);
}

int sqlyyparse(TSqlParser* P, void* scanner);

// Fills `root` and returns true, or fills `error` and returns false. After a failure, `root` may
// hold what was parsed up to that point.
bool ParseSqlStatement(const std::string& sql, TSqlAnalizer& root, TSqlSyntaxError& error,
                       const TSqlParseOptions& options) {
  TSqlParser parser(&root, options);
  yyscan_t scanner;
  if (sqlyylex_init_extra(&parser, &scanner) != 0) throw ESqlQueryError("Out of memory");
  // Frees the scanner on every way out, also when a grammar action throws; it is set up only after
  // initialisation has succeeded.
  struct Destroy {
    yyscan_t s;
    ~Destroy() { sqlyylex_destroy(s); }
  } destroy{scanner};
  // The scanner takes an int length and needs two more bytes for its end marks, hence the cap.
  sqlyy_scan_bytes(sql.data(), static_cast<int>(std::min<size_t>(sql.size(), INT_MAX - 2)),
                   scanner);
  int result = sqlyyparse(&parser, scanner);
  if (result == 0) return true;
  // Makes sure that a failed parse has a message even if neither the grammar nor an action
  // reported one.
  if (parser.Error().ErrorMsg.empty()) parser.yyerror("syntax error");
  error = parser.Error();
  return false;
}

std::string SyntaxErrorText(const TSqlSyntaxError& error) {
  return " " + error.ErrorMsg + " at line : " + std::to_string(error.LineNum) +
         ", Column: " + std::to_string(error.ColNum) + ", token: " + error.OffendingText;
}

// The throwing form of the function above. A conversion error is passed on as its plain message;
// other errors get line, column and token added.
void ParseSqlStatement(const std::string& sql, TSqlAnalizer& root,
                       const TSqlParseOptions& options) {
  TSqlSyntaxError error;
  if (!ParseSqlStatement(sql, root, error, options))
    throw ESqlQueryError(error.IsConversionError ? error.ErrorMsg : SyntaxErrorText(error));
}
