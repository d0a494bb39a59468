// The row loop of TQueryRun: subqueries of the WHERE, joins (explicit, and implicit ones
// taken from the WHERE's top-level equalities), WHERE tests placed at the first join
// level where they can be decided, and the walk over the base table.
//
// A joined table is read into memory once; equal-key joins probe a hash of its keys and
// visit the matching rows in table order, so rows come out in the order a nested loop
// over the FROM tables would give them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "sql/query_plan.h"
#include "sql/query_text.h"
#include "sql/sql_errors.h"

namespace {

// Levels (FROM positions) of the tables an expression reads.
std::vector<int> LevelsRead(const TExprParser& parser, TQueryResolver& resolver) {
  std::vector<int> levels;
  for (const auto& [name, count] : parser.TablesRead()) {
    (void)count;
    // Names the resolver does not know are left out, so an empty result means the expression reads
    // no table known here, as with a constant.
    if (TQueryTable* t = resolver.FindTable(name)) levels.push_back(t->Level);
  }
  // Callers rely on the order: `back()` is the highest level read, and a size of one means a
  // single table even when it is named several times.
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  return levels;
}

// Both sides of an equality compiled, with the levels each reads.
struct TEqualitySides {
  TExprPtr left, right;
  std::vector<int> left_levels, right_levels;
};

// Each side gets a parser of its own because TablesRead reports per parser; one shared parser
// could not tell which side reads which table. No subquery bindings are set here, so callers
// handle texts with subquery placeholders elsewhere.
TEqualitySides ParseEqualitySides(TQueryResolver& resolver, const TQueryParams* params,
                                  const std::string& left, const std::string& right) {
  TExprParser lp(&resolver, nullptr), rp(&resolver, nullptr);
  lp.SetParams(params);
  rp.SetParams(params);
  lp.ParseExpression(left);
  rp.ParseExpression(right);
  TEqualitySides sides;
  sides.left_levels = LevelsRead(lp, resolver);
  sides.right_levels = LevelsRead(rp, resolver);
  sides.left = lp.TakeExpression();
  sides.right = rp.TakeExpression();
  return sides;
}

void AppendKeyPart(std::string& key, TExpression& e, TExprType type) {
  switch (type) {
    case ttString: {
      const std::string s = e.GetAsString();
      // The length prefix keeps neighbouring parts apart: without it the keys ("ab", "c") and
      // ("a", "bc") would both be "abc" and join wrongly.
      const uint32_t n = static_cast<uint32_t>(s.size());
      key.append(reinterpret_cast<const char*>(&n), sizeof n);
      key += s;
      break;
    }
    case ttFloat: {
      double d = e.GetAsFloat();
      if (d == 0) d = 0;  // -0 equals 0
      key.append(reinterpret_cast<const char*>(&d), sizeof d);
      break;
    }
    case ttInteger: {
      const int32_t i = e.GetAsInteger();
      key.append(reinterpret_cast<const char*>(&i), sizeof i);
      break;
    }
    case ttBoolean:
      key += e.GetAsBoolean() ? '\1' : '\0';
      break;
  }
}

}  // namespace

// Build and probe keys must be made with the same `types`, since the hash compares raw bytes: each
// part is read as the common type of its two sides. When `has_null` comes back true the key is
// incomplete and must not be stored or looked up.
std::string TQueryRun::HashKey(const std::vector<TExprPtr>& exprs,
                               const std::vector<TExprType>& types, bool& has_null) {
  std::string key;
  has_null = false;
  for (size_t i = 0; i < exprs.size(); ++i) {
    TExpression& e = *exprs[i];
    // A comparison with null is false, so a null key part matches nothing.
    if (e.GetIsNull()) {
      has_null = true;
      return key;
    }
    // A NaN equals nothing, itself included, but two NaNs with the same bytes would meet in the
    // hash; it is handled like a null.
    if (types[i] == ttFloat && std::isnan(e.GetAsFloat())) {
      has_null = true;
      return key;
    }
    AppendKeyPart(key, e, types[i]);
  }
  return key;
}

// Runs just the subqueries the WHERE mentions and keeps their rows for the whole run. The slots
// keep the indexes of SubqueryList, so entries used elsewhere stay null and get no binding.
void TQueryRun::BuildSubqueries() {
  where_subqueries_.clear();
  where_subqueries_.resize(a_.SubqueryList.size());
  for (int index : SubqueryPlaceholders(a_.WhereStr)) {
    if (index < 0 || static_cast<size_t>(index) >= a_.SubqueryList.size())
      throw EExpression(
          SqlFormatMessage("Unknown Identifier %s", "{Subquery " + std::to_string(index) + "}"));
    TSqlAnalizer& sub = *a_.SubqueryList[static_cast<size_t>(index)];
    if (sub.TableList.size() > 1)
      throw ESqlQueryError("More than one table in FROM clause in subquery");
    auto rs = RunSubquery(sub);
    if (rs->ColumnCount() != 1) throw ESqlQueryError("Subquery with more than one column");
    auto values = std::make_unique<TSubqueryValues>();
    values->Type = rs->Fields[0].StorageType();
    // A kind list shorter than the subquery list counts as "not ALL".
    values->All = static_cast<size_t>(index) < a_.SubqueryKindList.size() &&
                  a_.SubqueryKindList[static_cast<size_t>(index)] == skAll;
    values->Values.reserve(static_cast<size_t>(rs->RowCount()));
    for (int r = 0; r < rs->RowCount(); ++r) values->Values.push_back(rs->Value(0, r));
    where_subqueries_[static_cast<size_t>(index)] = std::move(values);
  }
  where_bindings_.Clear();
  for (size_t i = 0; i < where_subqueries_.size(); ++i)
    if (where_subqueries_[i])
      where_bindings_.BindSubquery("Subquery " + std::to_string(i), where_subqueries_[i].get());
}

// Join i of the list brings in table i + 1, as table 0 is the base. More joins than tables to join
// is therefore an error.
void TQueryRun::BuildExplicitJoins() {
  const std::string base_alias = resolver_.Tables[0]->Alias;
  for (size_t i = 0; i < a_.JoinList.size(); ++i) {
    const TJOINOnItem& item = a_.JoinList[i];
    const size_t k = i + 1;
    if (k >= levels_.size()) throw ESqlQueryError("Invalid field or table name in join clause");
    TJoinLevel& level = *levels_[k];
    switch (item.JoinAction) {
      case jkLeftOuterJoin:
      case jkRightOuterJoin:
      case jkFullOuterJoin:
        level.kind = item.JoinAction;
        break;
      default:
        level.kind = jkLeftInnerJoin;
        break;
    }
    // Must be set before PlaceWhere runs, which then holds every WHERE test back to the last
    // level.
    if (level.IsRightOuter()) has_right_join_ = true;
    const std::string text = ResolveText(ReplaceDummyTable(item.JoinExpression, base_alias));
    try {
      BuildJoinLevel(level, k, text);
    } catch (const EExpression&) {
      // An ON condition naming a table or field that is not there.
      throw ESqlQueryError("Invalid field or table name in join clause");
    }
  }
}

// Splits an ON condition into its AND parts. An equality with one side reading only table k and
// the other only earlier tables becomes a hash key; any other part becomes a test in `on`. For k =
// 2, `t2.x = t0.a + t1.b` gives levels {2} and {0, 1}, so t2.x is the build side and the sum the
// probe side. `t2.x = 5` reads no earlier table and goes to `on`.
void TQueryRun::BuildJoinLevel(TJoinLevel& level, size_t k, const std::string& text) {
  {
    for (const std::string& part : SplitConjuncts(text)) {
      std::string left, right;
      if (SplitEquality(part, left, right)) {
        TEqualitySides sides = ParseEqualitySides(resolver_, events_.Params, left, right);
        const std::vector<int>& ll = sides.left_levels;
        const std::vector<int>& rl = sides.right_levels;
        auto earlier = [&](const std::vector<int>& l) {
          return !l.empty() && l.back() < static_cast<int>(k);
        };
        const bool left_here = ll.size() == 1 && ll[0] == static_cast<int>(k);
        const bool right_here = rl.size() == 1 && rl[0] == static_cast<int>(k);
        if ((left_here && earlier(rl)) || (right_here && earlier(ll))) {
          TExprPtr l = std::move(sides.left), r = std::move(sides.right);
          const TExprType type = CommonType(l->GetExprType(), r->GetExprType());
          if (type == ttBoolean || l->GetExprType() == ttBoolean || r->GetExprType() == ttBoolean) {
            // Booleans compare only as Booleans; leave such tests to the ON check.
          } else {
            // `key_types`, `build` and `probe` grow together: entry i of each describes the same
            // equality.
            level.key_types.push_back(type);
            level.build.push_back(left_here ? std::move(l) : std::move(r));
            level.probe.push_back(left_here ? std::move(r) : std::move(l));
            continue;
          }
        }
      }
      // The part is parsed again as a whole, since the sides compiled above may already have been
      // moved from.
      TExprParser p(&resolver_, nullptr);
      p.SetParams(events_.Params);
      p.SetUDFHooks(events_.UDFCheck, events_.UDFSolve);
      p.ParseExpression(part);
      const std::vector<int> used = LevelsRead(p, resolver_);
      // Tables after k have no current row yet when this level is tested.
      if (!used.empty() && used.back() > static_cast<int>(k))
        throw ESqlQueryError("Invalid field or table name in join clause");
      if (p.Expression()->GetExprType() != ttBoolean)
        throw ESqlQueryError("Expresion is not of boolean type !");
      level.on.push_back(p.TakeExpression());
    }
  }
}

// Takes the equalities that link two tables out of `where_parts` and makes them hash keys; what
// remains is left for PlaceWhere. `parent` is a union-find over the tables: `t0.a = t1.a` and
// `t1.b = t2.b` put all three in one set, while a table left outside raises an error.
void TQueryRun::BuildImplicitJoins(std::vector<std::string>& where_parts) {
  const size_t n = resolver_.Tables.size();
  std::vector<size_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](size_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  std::vector<std::string> rest;
  for (const std::string& part : where_parts) {
    std::string left, right;
    // Parts with a subquery placeholder need the bindings that only PlaceWhere sets.
    if (!HasSubqueryPlaceholder(part) && SplitEquality(part, left, right)) {
      TEqualitySides sides = ParseEqualitySides(resolver_, events_.Params, left, right);
      const std::vector<int>& ll = sides.left_levels;
      const std::vector<int>& rl = sides.right_levels;
      // Stricter than for ON: each side must read exactly one table. `t2.x = t0.a + t1.b` stays a
      // WHERE test and does not count as linking the tables.
      if (ll.size() == 1 && rl.size() == 1 && ll[0] != rl[0]) {
        TExprPtr l = std::move(sides.left), r = std::move(sides.right);
        const TExprType lt = l->GetExprType(), rt = r->GetExprType();
        if (lt != ttBoolean && rt != ttBoolean) {
          const bool left_later = ll[0] > rl[0];
          // The key belongs to the later table, because the earlier one already has its current
          // row when the probe is computed. With `t0.a = t2.a` and `t1.b = t2.b` both keys land on
          // level 2; level 1 has none and is scanned in full.
          TJoinLevel& level = *levels_[static_cast<size_t>(std::max(ll[0], rl[0]))];
          level.key_types.push_back(CommonType(lt, rt));
          level.build.push_back(left_later ? std::move(l) : std::move(r));
          level.probe.push_back(left_later ? std::move(r) : std::move(l));
          parent[find(static_cast<size_t>(ll[0]))] = find(static_cast<size_t>(rl[0]));
          continue;
        }
      }
    }
    rest.push_back(part);
  }
  // Every table must be reached by some equality: a table no join reaches would
  // otherwise be read as if it were not there.
  for (size_t i = 1; i < n; ++i)
    if (find(i) != find(0)) throw ESqlQueryError("More than one table but no JOINing defined");
  where_parts.swap(rest);
}

void TQueryRun::PlaceWhere(const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    TExprParser p(&resolver_, nullptr);
    p.SetParams(events_.Params);
    p.SetBindings(&where_bindings_);
    p.SetUDFHooks(events_.UDFCheck, events_.UDFSolve);
    p.ParseExpression(part);
    if (p.Expression()->GetExprType() != ttBoolean)
      throw ESqlQueryError("Expresion is not of boolean type !");
    const std::vector<int> used = LevelsRead(p, resolver_);
    // With a right or full outer join the WHERE applies to finished rows only.
    size_t at = used.empty() ? 0 : static_cast<size_t>(used.back());
    // A right or full join must see every left row before the WHERE drops one, or its partner
    // would later pass for unmatched. Volatile functions wait for the last level, so that they are
    // not decided once for several joined rows.
    if (has_right_join_ || p.HasVolatileFunction()) at = levels_.size() - 1;
    levels_[at]->filters.push_back(p.TakeExpression());
  }
}

// The order matters: the subquery bindings must be filled before the WHERE is compiled, and the
// joins built before PlaceWhere, as they set `has_right_join_` or remove equalities from `parts`.
void TQueryRun::PrepareRowLoop() {
  levels_.clear();
  has_right_join_ = false;
  for (auto& t : resolver_.Tables) {
    auto level = std::make_unique<TJoinLevel>();
    level->table = t.get();
    levels_.push_back(std::move(level));
  }
  std::string where = StripDateWrappers(a_.WhereStr);
  where = TrimBlanks(where);
  std::vector<std::string> parts;
  if (!where.empty()) {
    where = ResolveText(where, true);
    // The whole condition must be Boolean, whatever its parts are.
    TExprPtr whole = Compile(where, nullptr, &where_bindings_);
    if (whole->GetExprType() != ttBoolean)
      throw ESqlQueryError("Expresion is not of boolean type !");
    parts = SplitConjuncts(where);
  }
  if (!a_.JoinList.empty()) {
    BuildExplicitJoins();
  } else if (levels_.size() > 1) {
    if (parts.empty()) throw ESqlQueryError("More than one table but no JOINing defined");
    BuildImplicitJoins(parts);
  }
  // Subquery predicates are decided in place, with the rows their subqueries gave.
  PlaceWhere(parts);
}

bool TQueryRun::PassFilters(const TJoinLevel& level) {
  for (const auto& f : level.filters)
    if (!f->GetAsBoolean()) return false;
  return true;
}

void TQueryRun::Emit() {
  action_->OnRow(base_recno_);
}

// Walks the joins depth first: each accepted row of table k becomes its current row, and the
// levels after it run before the next row is tried. Past the last level the combination is
// complete and is emitted.
void TQueryRun::RunLevel(size_t k) {
  if (k == levels_.size()) {
    Emit();
    return;
  }
  TJoinLevel& level = *levels_[k];
  TQueryTable& table = *level.table;
  bool any = false;
  auto visit = [&](int row) {
    table.CurrentRow = row;
    for (const auto& on : level.on)
      if (!on->GetAsBoolean()) return;
    // Noted before the WHERE filters: a row they reject is still a partner, and an outer join must
    // not add a null row in its place.
    any = true;
    if (level.IsRightOuter()) level.matched[static_cast<size_t>(row)] = 1;
    if (PassFilters(level)) RunLevel(k + 1);
  };
  if (!level.build.empty()) {
    bool has_null = false;
    const std::string key = HashKey(level.probe, level.key_types, has_null);
    // With a null in the probe key nothing is looked up, so `any` stays false and a left outer
    // join still yields its null row.
    if (!has_null) {
      auto it = level.hash.find(key);
      if (it != level.hash.end())
        for (int row : it->second) visit(row);
    }
  } else {
    for (int row = 0; row < table.RowCount(); ++row) visit(row);
  }
  if (!any && level.IsLeftOuter()) {
    // No partner row: the table reads as null for this row.
    table.Disabled = true;
    // The WHERE applies to the null row too, but the ON tests do not.
    if (PassFilters(level)) RunLevel(k + 1);
    table.Disabled = false;
  }
}

void TQueryRun::Progress(int position, int count, int& last) {
  if (!events_.Progress || count <= 0) return;
  // Reports about every twentieth of the table: for 100 records at 6, 12, 18 and so on. Below 20
  // records the quotient is 0 and each record is reported.
  if (position - last > count / 20) {
    events_.Progress(psXProgress, 0, count, position);
    last = position;
  }
}

void TQueryRun::RunRows(TRowAction& action) {
  action_ = &action;
  cancelled_ = false;
  // Joined tables are read once, and their equal-key hashes built.
  for (size_t k = 1; k < levels_.size(); ++k) {
    TJoinLevel& level = *levels_[k];
    level.table->Load();
    level.hash.clear();
    if (!level.build.empty()) {
      bool has_null = false;
      for (int row = 0; row < level.table->RowCount(); ++row) {
        // The build expressions read the table's current row, so it has to be set before the key
        // is made.
        level.table->CurrentRow = row;
        std::string key = HashKey(level.build, level.key_types, has_null);
        // Rows with a null key stay out of the hash but keep `matched` at 0, so a right or full
        // join still returns them at the end.
        if (!has_null) level.hash[std::move(key)].push_back(row);
      }
    }
    level.matched.assign(static_cast<size_t>(level.table->RowCount()), 0);
  }
  TDataSet* base = levels_[0]->table->DataSet;
  const int count = base->RecordCount();
  if (events_.Progress) events_.Progress(psXStart, 0, count, 0);
  int position = 0, last = 0;
  TQueryTable& base_table = *levels_[0]->table;
  // Stamps never repeat, so a value cached by an earlier run is never taken for this one.
  static thread_local uint64_t stamp = 0;
  struct TStampReset {
    TQueryTable& table;
    // Runs on an exception as well, so the table never keeps the stamp of an ended walk.
    ~TStampReset() { table.Stamp = 0; }
  } reset{base_table};
  for (base->First(); !base->Eof(); base->Next()) {
    base_table.Stamp = ++stamp;
    base_recno_ = base->RecNo();
    if (PassFilters(*levels_[0])) RunLevel(1);
    Progress(++position, count, last);
    if (events_.CancelQuery) {
      bool cancel = false;
      events_.CancelQuery(cancel);
      // Asked after the record is done, so its rows are kept. The pass for unmatched rows is then
      // skipped, because `matched` is incomplete after a partial walk.
      if (cancel) {
        cancelled_ = true;
        break;
      }
    }
  }
  // Rows of right and full outer joins that no combination on their left matched.
  if (!cancelled_) {
    // Levels go in ascending order because RunLevel(k + 1) can still match rows of later right or
    // full joins; their own turn must come after that.
    for (size_t k = 1; k < levels_.size(); ++k) {
      TJoinLevel& level = *levels_[k];
      if (!level.IsRightOuter()) continue;
      for (size_t j = 0; j < k; ++j) levels_[j]->table->Disabled = true;
      // Record number 0 tells the row action that no base record stands behind the row.
      base_recno_ = 0;
      for (int row = 0; row < level.table->RowCount(); ++row) {
        if (level.matched[static_cast<size_t>(row)]) continue;
        level.table->CurrentRow = row;
        if (PassFilters(level)) RunLevel(k + 1);
      }
      for (size_t j = 0; j < k; ++j) levels_[j]->table->Disabled = false;
    }
  }
  base_table.Stamp = 0;
  if (events_.Progress) events_.Progress(psXEnd, 0, count, position);
  action_ = nullptr;
}
