#include "tabulon/sql_references.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "platform/exception.h"
#include "tabulon/structure_commands.h"

namespace {

// The words the command language reserves: a bare word among them never names a table or
// an alias.
const char* const kKeywords[] = {
    "SELECT", "DISTINCT", "FROM",   "WHERE",   "GROUP",     "BY",     "HAVING", "ORDER",  "ASC",
    "DESC",   "AS",       "INTO",   "TABLE",   "DBF",       "CURSOR", "ARRAY",  "INSERT", "VALUES",
    "UPDATE", "SET",      "DELETE", "CREATE",  "ALTER",     "ADD",    "COLUMN", "RENAME", "TO",
    "DROP",   "PACK",     "FREE",   "TOP",     "NOT",       "NULL",   "AND",    "OR",     "LIKE",
    "IN",     "BETWEEN",  "IS",     "AUTOINC", "NEXTVALUE", "STEP",   "SUM",    "MIN",    "MAX",
    "AVG",    "COUNT",    "CNT",    "JOIN",    "INNER",     "LEFT",   "RIGHT",  "FULL",   "OUTER",
    "ON",     "UNION",    "ALL",    "WITH"};

bool IsKeyword(const QString& upper) {
  return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                     [&](const char* k) { return upper == QLatin1String(k); });
}

struct TToken {
  enum TKind { Word, Quoted, Other } kind;
  qsizetype start, length;
  QString text;   // as written
  QString upper;  // words: in upper case
};

bool WordStart(QChar c) {
  return c.isLetter() || c == u'_' || c.unicode() >= 0x80;
}

bool WordPart(QChar c) {
  return WordStart(c) || c.isDigit();
}

// The command's tokens, blanks and comments left out. Quoted names and strings ('...',
// "..." and [...] on one line) are one token each, as are FoxPro dates {...}.
std::vector<TToken> Tokens(const QString& s) {
  std::vector<TToken> out;
  qsizetype i = 0;
  const qsizetype n = s.size();
  auto push = [&](TToken::TKind kind, qsizetype start, qsizetype end) {
    TToken t{kind, start, end - start, s.mid(start, end - start), QString()};
    if (kind == TToken::Word) t.upper = t.text.toUpper();
    out.push_back(t);
  };
  while (i < n) {
    const QChar c = s[i];
    if (c.isSpace()) {
      ++i;
    } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
      const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else if (WordStart(c)) {
      qsizetype j = i + 1;
      while (j < n && WordPart(s[j])) ++j;
      push(TToken::Word, i, j);
      i = j;
    } else if (c == u'\'' || c == u'"' || c == u'[' || c == u'{') {
      const QChar close = c == u'[' ? u']' : (c == u'{' ? u'}' : c);
      qsizetype j = i + 1;
      while (j < n && s[j] != close && s[j] != u'\n') ++j;
      if (j < n && s[j] == close) {
        push(c == u'{' ? TToken::Other : TToken::Quoted, i, j + 1);
        i = j + 1;
      } else {
        push(TToken::Other, i, i + 1);
        ++i;
      }
    } else if (c.isDigit()) {
      qsizetype j = i + 1;
      while (j < n && (s[j].isDigit() || s[j] == u'.')) ++j;
      push(TToken::Other, i, j);
      i = j;
    } else {
      push(TToken::Other, i, i + 1);
      ++i;
    }
  }
  return out;
}

struct TReplacement {
  qsizetype start, length;
  QString text;
};

// A table reference found in the tokens: where it stands, the name written (quotes
// removed) and whether it was quoted.
struct TReference {
  size_t first = 0, end = 0;  // token range
  QString name;
  bool quoted = false;
};

class TPlanner {
 public:
  TPlanner(const QString& command, const TSqlReferenceContext& context)
      : s_(command), t_(Tokens(command)), ctx_(context) {}

  TSqlCommandPlan Plan() {
    plan_.verb = SqlVerbOf(s_);
    switch (plan_.verb) {
      case TSqlVerb::None:
        return plan_;
      case TSqlVerb::Select:
        PlanSelect();
        break;
      case TSqlVerb::Insert:
        TargetAfter({"INSERT", "INTO"});
        RewriteFromLists(false);
        break;
      case TSqlVerb::Update:
        TargetAfter({"UPDATE"});
        break;
      case TSqlVerb::Delete:
        TargetAfter({"DELETE", "FROM"});
        break;
      case TSqlVerb::Alter:
        TargetAfter({"ALTER", "TABLE"});
        break;
      case TSqlVerb::Create:
        if (TargetAfter({"CREATE", "TABLE"})) plan_.ask_overwrite = true;
        break;
      case TSqlVerb::Pack:
        if (!TargetAfter({"PACK", "TABLE"})) TargetAfter({"PACK"});
        break;
    }
    plan_.text = Apply();
    return plan_;
  }

 private:
  bool IsWord(size_t i, const char* upper) const {
    return i < t_.size() && t_[i].kind == TToken::Word && t_[i].upper == QLatin1String(upper);
  }
  bool IsChar(size_t i, char c) const {
    return i < t_.size() && t_[i].kind == TToken::Other && t_[i].text == QChar::fromLatin1(c);
  }
  bool IsName(size_t i) const {
    return i < t_.size() && t_[i].kind == TToken::Word && !IsKeyword(t_[i].upper);
  }

  // A table reference at token `i`: a quoted name, or a bare name with an optional
  // extension ("orders", "orders.dbf", "orders.dbf~").
  bool ReadReference(size_t i, TReference& ref) const {
    if (i >= t_.size()) return false;
    ref = TReference();
    ref.first = i;
    if (t_[i].kind == TToken::Quoted) {
      ref.name = t_[i].text.mid(1, t_[i].text.size() - 2);
      ref.quoted = true;
      ref.end = i + 1;
      return true;
    }
    if (!IsName(i)) return false;
    ref.name = t_[i].text;
    size_t j = i + 1;
    if (IsChar(j, '.') && j + 1 < t_.size() && t_[j + 1].kind == TToken::Word) {
      ref.name += u'.' + t_[j + 1].text;
      j += 2;
      if (IsChar(j, '~')) {
        ref.name += u'~';
        ++j;
      }
    }
    ref.end = j;
    return true;
  }

  // Replaces the reference by its resolved, quoted file name (with the written name as alias
  // when `keep_name_as_alias` and the file's base name differs). Returns the file name.
  QString Rewrite(const TReference& ref, bool keep_name_as_alias) {
    const QString file = ResolveSqlReference(ref.name, ctx_);
    QString text = QuoteFoxName(file);
    if (keep_name_as_alias && !ref.quoted) {
      // The command layer calls a table without alias by its base name; a name that differs
      // (a window name) stays usable as the qualifier of fields.
      const QString written = ref.name.section(u'.', 0, 0);
      const QString base = QFileInfo(file).fileName().section(u'.', 0, 0);
      if (written.compare(base, Qt::CaseInsensitive) != 0) text += u' ' + written;
    }
    const qsizetype start = t_[ref.first].start;
    const qsizetype end = t_[ref.end - 1].start + t_[ref.end - 1].length;
    replacements_.push_back({start, end - start, text});
    return file;
  }

  // The target written after the given leading words (from the first token).
  bool TargetAfter(std::initializer_list<const char*> words) {
    size_t i = 0;
    for (const char* w : words) {
      if (!IsWord(i, w)) return false;
      ++i;
    }
    TReference ref;
    if (!ReadReference(i, ref)) return false;
    plan_.target = Rewrite(ref, false);
    return true;
  }

  // Skips an alias ("AS name" or a bare name) after a FROM table.
  size_t SkipAlias(size_t j, bool& has_alias) const {
    has_alias = false;
    if (IsWord(j, "AS") && j + 1 < t_.size() && t_[j + 1].kind == TToken::Word) {
      has_alias = true;
      return j + 2;
    }
    if (IsName(j)) {
      has_alias = true;
      return j + 1;
    }
    return j;
  }

  // The end of a join keyword run ("JOIN", "LEFT OUTER JOIN", ...) at `j`, or 0.
  size_t JoinEnd(size_t j) const {
    if (IsWord(j, "JOIN")) return j + 1;
    if (IsWord(j, "INNER") && IsWord(j + 1, "JOIN")) return j + 2;
    if (IsWord(j, "LEFT") || IsWord(j, "RIGHT") || IsWord(j, "FULL")) {
      if (IsWord(j + 1, "JOIN")) return j + 2;
      if (IsWord(j + 1, "OUTER") && IsWord(j + 2, "JOIN")) return j + 3;
    }
    return 0;
  }

  bool ClauseWord(size_t j) const {
    for (const char* w : {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "INTO", "WITH"})
      if (IsWord(j, w)) return true;
    return false;
  }

  // Every FROM list (each part of a UNION, the SELECT of an INSERT): its tables and the
  // tables of its JOINs are rewritten.
  void RewriteFromLists(bool record_sources) {
    for (size_t i = 0; i < t_.size(); ++i) {
      if (!IsWord(i, "FROM")) continue;
      size_t j = i + 1;
      for (;;) {
        TReference ref;
        if (!ReadReference(j, ref)) break;
        bool has_alias = false;
        j = SkipAlias(ref.end, has_alias);
        const QString file = Rewrite(ref, !has_alias);
        if (record_sources && !plan_.sources.contains(file)) plan_.sources << file;
        if (IsChar(j, ',')) {
          ++j;
          continue;
        }
        if (IsWord(j, "ON")) {
          // The join's condition runs to the next join or clause.
          int depth = 0;
          for (++j; j < t_.size(); ++j) {
            if (IsChar(j, '(')) ++depth;
            if (IsChar(j, ')') && --depth < 0) break;
            if (depth == 0 && (JoinEnd(j) || ClauseWord(j))) break;
          }
        }
        const size_t next = JoinEnd(j);
        if (!next) break;
        j = next;
      }
      i = j > i ? j - 1 : i;
    }
  }

  void PlanSelect() {
    RewriteFromLists(true);
    size_t into = t_.size();
    for (size_t i = 0; i < t_.size(); ++i)
      if (IsWord(i, "INTO")) {
        into = i;
        break;
      }
    if (into == t_.size()) {
      // Without a target the rows go to Query.dbf in the work folder, replaced unasked.
      plan_.target = ctx_.work_folder + QStringLiteral("Query.dbf");
      const QString clause = QStringLiteral(" INTO DBF ") + QuoteFoxName(plan_.target);
      const qsizetype at = !t_.empty() && IsChar(t_.size() - 1, ';') ? t_.back().start : s_.size();
      replacements_.push_back({at, 0, clause});
      return;
    }
    if (IsWord(into + 1, "TABLE") || IsWord(into + 1, "DBF")) {
      TReference ref;
      if (ReadReference(into + 2, ref)) {
        plan_.target = Rewrite(ref, false);
        plan_.ask_overwrite = true;
      }
    }
    // INTO CURSOR and INTO ARRAY write no file.
  }

  QString Apply() {
    std::sort(replacements_.begin(), replacements_.end(),
              [](const TReplacement& a, const TReplacement& b) { return a.start > b.start; });
    QString out = s_;
    for (const TReplacement& r : replacements_) out.replace(r.start, r.length, r.text);
    return out;
  }

  QString s_;
  std::vector<TToken> t_;
  const TSqlReferenceContext& ctx_;
  std::vector<TReplacement> replacements_;
  TSqlCommandPlan plan_;
};

}  // namespace

TSqlVerb SqlVerbOf(const QString& command) {
  const std::vector<TToken> t = Tokens(command);
  if (t.empty() || t.front().kind != TToken::Word) return TSqlVerb::None;
  static const struct {
    const char* word;
    TSqlVerb verb;
  } kVerbs[] = {{"SELECT", TSqlVerb::Select}, {"UPDATE", TSqlVerb::Update},
                {"ALTER", TSqlVerb::Alter},   {"CREATE", TSqlVerb::Create},
                {"DELETE", TSqlVerb::Delete}, {"INSERT", TSqlVerb::Insert},
                {"PACK", TSqlVerb::Pack}};
  for (const auto& v : kVerbs)
    if (t.front().upper == QLatin1String(v.word)) return v.verb;
  return TSqlVerb::None;
}

QString ResolveSqlReference(const QString& reference, const TSqlReferenceContext& context) {
  QString file = reference;
  if (!QDir::isAbsolutePath(file)) {
    bool window = false;
    for (const TSqlTableWindowRef& w : context.windows)
      if (w.name.compare(reference, Qt::CaseInsensitive) == 0) {
        file = w.file;
        window = true;
        break;
      }
    if (!window)
      file = (context.current_folder.isEmpty() ? context.work_folder : context.current_folder) +
             reference;
  }
  file = QDir::cleanPath(file);
  QFileInfo info(file);
  if (!info.fileName().contains(u'.')) {
    file += QStringLiteral(".dbf");
    info.setFile(file);
  }
  if (!info.exists()) {
    // The command layer finds a file whatever the letter case; the panel does the same, so
    // the target compares with the open windows.
    const QStringList names = info.dir().entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names)
      if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) return info.dir().filePath(name);
  }
  return file;
}

QString QuoteFoxName(const QString& name) {
  const QString quoted = TryQuoted(name, QStringLiteral("\"'["));
  if (!quoted.isEmpty()) return quoted;
  throw Exception(QCoreApplication::translate("TSqlPanel",
                                              "The file name %1 holds every quote character "
                                              "(\", ' and [ ]) or a line break; a command "
                                              "cannot name it. Please rename the file")
                      .arg(name)
                      .toStdString());
}

TSqlCommandPlan PlanSqlCommand(const QString& command, const TSqlReferenceContext& context) {
  return TPlanner(command, context).Plan();
}
