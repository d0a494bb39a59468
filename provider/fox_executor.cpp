/*
 * Runs one command text from parsing to result. CREATE TABLE, ALTER TABLE and PACK go straight to
 * functions that work on the target's file, while the other kinds first open every table of the
 * statement and then run the SQL engine over them. The open tables travel in the result beside the
 * rows, so that a SELECT can still be read after the call returns. Errors of the engine reach the
 * caller as EFoxError with the command's name in front.
 */
#include "provider/fox_executor.h"

#include <memory>
#include <vector>

#include "engine/dbf_table.h"
#include "platform/files.h"
#include "provider/fox_errors.h"
#include "provider/fox_functions.h"
#include "provider/fox_parser.h"
#include "provider/fox_rewrite.h"
#include "provider/fox_table_files.h"
#include "provider/fox_text.h"
#include "sql/query_exec.h"
#include "sql/query_run.h"
#include "sql/sql_errors.h"

namespace {

// Prefixed compares the start of a message with these spellings. A kind without a case gives an
// empty name, which matches any message and so leaves it unchanged.
const char* KindName(TFoxCommandKind kind) {
  switch (kind) {
    case TFoxCommandKind::Select:
      return "SELECT";
    case TFoxCommandKind::Insert:
      return "INSERT";
    case TFoxCommandKind::Update:
      return "UPDATE";
    case TFoxCommandKind::Delete:
      return "DELETE";
    case TFoxCommandKind::CreateTable:
      return "CREATE TABLE";
    case TFoxCommandKind::AlterTable:
      return "ALTER TABLE";
    case TFoxCommandKind::Pack:
      return "PACK";
  }
  return "";
}

// The message with the command's name in front, once.
std::string Prefixed(TFoxCommandKind kind, const std::string& message) {
  const std::string name = KindName(kind);
  if (message.compare(0, name.size(), name) == 0) return message;
  return name + ": " + message;
}

}  // namespace

// The tables a query or record change reads and writes, open for this one command (and
// for as long as its rows are read).
class TFoxOpenTables {
 public:
  TFoxOpenTables(const TFoxStatement& st) {
    const bool changes = st.Kind == TFoxCommandKind::Insert || st.Kind == TFoxCommandKind::Update ||
                         st.Kind == TFoxCommandKind::Delete;
    for (size_t i = 0; i < st.Tables.size(); ++i) {
      const std::string& path = st.Tables[i];
      if (!FileExists(path))
        throw EFoxError(std::string(KindName(st.Kind)) + ": file \"" + path + "\" does not exist");
      auto t = std::make_unique<TDbfTable>();
      t->DBFFileName = path;
      // Only the table being changed is opened for writing; tables that are merely read by the
      // same command stay read-only.
      const bool write = changes && path == st.Target;
      // Shared access: the programs keep tables open and patch their headers meanwhile.
      t->AccessMode.SetAccessModeValue(
          (write ? TAccessMode::OpenReadWrite : TAccessMode::OpenRead) |
          TAccessMode::ShareDenyNone);
      // A statement that looks at the deleted mark must be given the deleted records too, or its
      // test could never find one; for the others they are hidden.
      t->SetSetDeleted(!st.CallsDeleted);
      // C values compare without their trailing blanks ("NAME = 'Ann'" finds "Ann   ").
      t->TrimCType = true;
      try {
        t->Open();
      } catch (const Exception& e) {
        throw EFoxError(std::string(KindName(st.Kind)) + ": \"" + path +
                        "\" cannot be opened: " + e.Message());
      }
      // Sets gets a plain pointer and Tables the ownership. The order matters, as t is empty once
      // it has been moved. The key comes from the position in st.Tables, not from the file name.
      Sets.Add(t.get(), TFoxStatement::TableKey(i));
      Tables.push_back(std::move(t));
    }
  }
  ~TFoxOpenTables() {
    for (auto& t : Tables) t->Close();
  }
  TDbfTable* ByKey(const std::string& key) { return dynamic_cast<TDbfTable*>(Sets.Find(key)); }
  std::vector<TDbfTable*> All() const {
    std::vector<TDbfTable*> all;
    for (const auto& t : Tables) all.push_back(t.get());
    return all;
  }

  // Declared before Sets and so destroyed after it: the pointers in Sets never outlive the tables.
  std::vector<std::unique_ptr<TDbfTable>> Tables;
  TSqlDataSets Sets;
};

namespace {

// The result column an ORDER BY item of a union names: a number from 1, or a column name
// of the result (with or without the first select's alias before a dot).
int UnionOrderColumn(const TResultSet& rs, const TOrderByItem& item) {
  if (item.ColIndex >= 0) {
    if (item.ColIndex < rs.ColumnCount()) return item.ColIndex;
  } else {
    std::string name = FoxUpper(item.ColName);
    // The full name is tried first, then the part after the first dot: "A.NAME" is looked up as
    // A.NAME and then as NAME. Without a dot there is no second pass. If two columns share a
    // caption, the leftmost is taken.
    for (int pass = 0; pass < 2; ++pass) {
      for (int c = 0; c < rs.ColumnCount(); ++c)
        if (FoxUpper(rs.Fields[static_cast<size_t>(c)].Caption) == name) return c;
      const size_t dot = name.find('.');
      if (dot == std::string::npos) break;
      name = name.substr(dot + 1);
    }
  }
  throw EFoxError("ORDER BY " + item.ColName + ": no such column in the UNION's result");
}

// Duplicates are removed before sorting, so RowsAffected later counts the distinct rows. Without
// an ORDER BY the rows are not sorted here.
void FinishUnion(TResultSet& rs, const TOrderByList& order, bool distinct) {
  if (distinct) TQueryRun::Distinct(rs);
  if (order.empty()) return;
  std::vector<std::pair<int, bool>> keys;
  for (const TOrderByItem& item : order) keys.emplace_back(UnionOrderColumn(rs, item), item.Desc);
  TQueryRun::Order(rs, keys);
}

TFoxResult RunQuery(TFoxStatement& st, TSqlAnalizer& root, const TQueryParams* params) {
  TFoxResult result;
  result.Kind = st.Kind;
  result.Tables = std::make_shared<TFoxOpenTables>(st);
  TFoxOpenTables& open = *result.Tables;
  TFoxFunctions functions;
  const TSqlAnalizer* from = &root;
  // For INSERT with a SELECT the records come from the subquery, so the base table of the
  // functions is the first one in that subquery's list, not the insert's own.
  if (st.Kind == TFoxCommandKind::Insert && !root.SubqueryList.empty())
    from = root.SubqueryList.front().get();
  if (!from->TableList.empty()) functions.Base = open.ByKey(from->TableList.front().TableName);

  TQueryEvents events;
  events.Params = params;
  // These point into the local functions object, so the events are valid only until RunQuery
  // returns.
  events.UDFCheck = &functions.Check;
  events.UDFSolve = &functions.Solve;
  events.HexBlobValues = false;
  switch (st.Kind) {
    case TFoxCommandKind::Select: {
      // A union's ORDER BY orders the whole result, after the parts are put together.
      TOrderByList union_order;
      if (root.UnionAnalizer) {
        union_order = std::move(root.OrderByList);
        // A moved-from list has no guaranteed content; clearing it makes sure that the run below
        // sees no ORDER BY and does not sort by it.
        root.OrderByList.clear();
      }
      TQueryRun run(root, open.Sets, events);
      result.Rows = run.Select();
      if (root.UnionAnalizer) FinishUnion(*result.Rows, union_order, st.UnionDistinct);
      result.RowsAffected = result.Rows->RowCount();
      // Written after the union is finished, so the table gets the merged and sorted rows. The
      // rows stay in the result as well.
      if (st.Into == TFoxIntoKind::Table || st.Into == TFoxIntoKind::Dbf)
        WriteResultTable(st.IntoPath, *result.Rows, open.All(),
                         dynamic_cast<TDbfTable*>(functions.Base), st.CallsDeleted);
      break;
    }
    // The record changes leave Rows unset, which RunFoxCommand takes as the sign that the tables
    // can be released.
    case TFoxCommandKind::Update:
      TQueryExec(root, open.Sets, events, result.RowsAffected).Update();
      break;
    case TFoxCommandKind::Delete:
      TQueryExec(root, open.Sets, events, result.RowsAffected).Delete();
      break;
    case TFoxCommandKind::Insert:
      TQueryExec(root, open.Sets, events, result.RowsAffected).Insert();
      break;
    default:
      break;
  }
  return result;
}

}  // namespace

TFoxResult RunFoxCommand(const std::string& text, const std::string& data_source,
                         const TQueryParams* params) {
  TFoxStatement st;
  // Parsing stands outside the try block, so its errors pass on without Prefixed. root refers into
  // st, which therefore has to live until the command has run.
  ParseFoxCommand(text, data_source, st);
  TSqlAnalizer& root = st.Query;
  TFoxResult result;
  result.Kind = st.Kind;
  result.Into = st.Into;
  if (!st.Tables.empty()) result.FirstTable = st.Tables.front();
  try {
    switch (st.Kind) {
      case TFoxCommandKind::CreateTable: {
        std::vector<TDBFFieldDef> defs;
        for (const TFoxFieldClause& c : st.Fields) defs.push_back(FoxFieldDef(c));
        CreateFoxTable(st.Target, std::move(defs));
        return result;
      }
      case TFoxCommandKind::AlterTable:
        AlterFoxTable(st.Target, st.Alter);
        return result;
      case TFoxCommandKind::Pack:
        PackFoxTable(st.Target);
        return result;
      default: {
        TFoxResult run = RunQuery(st, root, params);
        run.Into = result.Into;
        run.FirstTable = result.FirstTable;
        // Letting go of the tables here closes their files before the caller sees the result,
        // instead of when it drops the result.
        if (!run.Rows) run.Tables.reset();  // nothing refers to them
        return run;
      }
    }
  } catch (const ESqlQueryError& e) {
    // An EFoxError raised inside the block is not caught here and keeps its own text.
    throw EFoxError(Prefixed(st.Kind, e.Message()));
  } catch (const EExpression& e) {
    throw EFoxError(Prefixed(st.Kind, e.Message()));
  }
}
