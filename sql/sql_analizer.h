// TSqlAnalizer: one parsed statement as lists, as the grammar's actions record them.
// Expression texts in these lists are in the expression language with three kinds of
// marks the query stage resolves before parsing them:
//   - field references: a backslash, "f", and the name in double quotes (\f"a",
//     \f"t.a", \f"[t].[my field]"); ReplaceFieldMarkers (expr_parser.h) rewrites them;
//   - "{Aggregate n}": the n-th item of the column's AggregateList;
//   - "{Subquery n}": in a column, the n-th analyser of the column's SubqueryList; in a
//     WHERE text, the n-th analyser of the statement's SubqueryList.
// Placeholders are bound as typed values through TExprBindings (expr_parser.h), never
// replaced by value texts. Query parameters stay in the texts as ":name" and are read
// through TQueryParams. In where-mode a NOW or date literal is written "DummyDate(n)".
// Compound expressions are emitted with the parentheses SQL precedence implies, so the
// expression language evaluates what the SQL said.
#pragma once

#include <memory>
#include <string>
#include <vector>

enum TSQLStatement {
  ssSelect,
  ssUpdate,
  ssDelete,
  ssInsert,
  ssUnion,
  ssCreateTable,
  ssAlterTable,
  ssCreateIndex,
  ssDropTable,
  ssDropIndex,
  ssPackTable,
  ssZapTable,
  ssReindexTable
};

// The type keywords of CAST and of field definitions (0 = none).
enum TSqlTypeKeyword {
  tkNone,
  tkChar,
  tkInteger,
  tkSmallint,
  tkBoolean,
  tkDate,
  tkTime,
  tkDateTime,
  tkFloat,
  tkMoney,
  tkAutoInc,
  tkBlob
};

enum TAggregateKind { akSUM, akAVG, akSTDEV, akMIN, akMAX, akCOUNT };

struct TAggregateItem {
  std::string AggregateStr;  // argument expression text ("0" for COUNT(*))
  TAggregateKind Aggregate = akCOUNT;
  bool IsDistinctAg = false;
};
using TAggregateList = std::vector<TAggregateItem>;

class TSqlAnalizer;

struct TColumnItem {
  std::string ColumnExpr;
  std::string AsAlias;  // caption
  bool IsAsExplicit = false;
  TAggregateList AggregateList;
  std::vector<std::unique_ptr<TSqlAnalizer>> SubqueryList;
  TSqlTypeKeyword CastType = tkNone;
  int CastLen = 1;
  bool IsTemporaryCol = false;  // hidden column of HAVING
};
using TColumnList = std::vector<TColumnItem>;

struct TTableItem {
  std::string TableName;
  std::string Alias;
  bool IsFullPath = false;  // written as a quoted file name
  int SubqueryIndex = -1;
};
using TTableList = std::vector<TTableItem>;

enum TJoinAction {
  jkLeftInnerJoin,
  jkRightInnerJoin,
  jkLeftOuterJoin,
  jkRightOuterJoin,
  jkFullOuterJoin
};

struct TJOINOnItem {
  TJoinAction JoinAction = jkLeftInnerJoin;
  std::string JoinExpression;
  std::string LeftRefTest;  // "t.k" or "[dummy].k"
  std::string RightRefTest;
};
using TJOINOnList = std::vector<TJOINOnItem>;

enum TRelationalOperator { ropBETWEEN, ropGT, ropGE, ropLT, ropLE, ropNEQ };

struct TWhereOptimizeItem {
  std::string FieldName;
  std::string RangeStart;
  std::string RangeEnd;
  TRelationalOperator RelOperator = ropBETWEEN;
};
using TWhereOptimizeList = std::vector<TWhereOptimizeItem>;

struct TUserDefinedRange {
  std::string UsingIndex;
  std::vector<std::string> ForFields;
  std::vector<std::string> StartValues;
  std::vector<std::string> EndValues;
};

struct TOrderByItem {
  std::string ColName;
  int ColIndex = -1;  // position from 0 when written as a number, else -1
  bool Desc = false;
};
using TOrderByList = std::vector<TOrderByItem>;

struct TUpdateItem {
  std::string ColName;
  std::string ColExpr;
  bool IsNull = false;  // SET col = NULL
};
using TUpdateList = std::vector<TUpdateItem>;

struct TInsertItem {
  std::string TableName;
  bool IsFullPath = false;
  std::vector<std::string> FieldNames;  // "*" for "(*)"
  std::vector<std::string> ExprList;    // "NULL" or expression text
  int SubqueryIndex = -1;               // a subquery in place of the values
};
using TInsertList = std::vector<TInsertItem>;

struct TCreateField {
  std::string FieldName;
  TSqlTypeKeyword FieldType = tkNone;
  int Size = 0;       // CHAR
  int Precision = 0;  // FLOAT
  int Scale = 0;      // FLOAT
  int BlobType = 0;   // BLOB, 1-5
  bool MustDrop = false;
};

struct TCreateTableItem {
  std::string TableName;
  std::vector<TCreateField> Fields;
  std::vector<std::string> PrimaryKey;
};
using TCreateTableList = std::vector<TCreateTableItem>;

enum TSubqueryKind { skAny = 0, skAll = 1 };

class TSqlAnalizer {
 public:
  explicit TSqlAnalizer(TSqlAnalizer* parent = nullptr) : ParentAnalizer(parent) {}
  TSqlAnalizer(const TSqlAnalizer&) = delete;
  TSqlAnalizer& operator=(const TSqlAnalizer&) = delete;

  TSqlAnalizer* ParentAnalizer;
  TSQLStatement Statement = ssSelect;
  TColumnList ColumnList;
  bool DoSelectAll = false;
  std::vector<std::string> TableAllFields;  // tables written "t.*"
  std::vector<std::string> FieldNames;      // referenced names, no duplicates
  bool IsDistinct = false;
  int TopNInSelect = 0;   // row limit
  int TopNInGroupBy = 0;  // group limit
  TTableList TableList;
  TJOINOnList JoinList;
  std::vector<std::string> LJoinCandidateList, RJoinCandidateList;
  std::string WhereStr;
  TWhereOptimizeList WhereOptimizeList;
  TUserDefinedRange UserDefinedRange;
  TOrderByList GroupByList;
  int HavingCol = -1;
  TOrderByList OrderByList;
  std::vector<std::unique_ptr<TSqlAnalizer>> SubqueryList;
  std::vector<TSubqueryKind> SubqueryKindList;
  std::unique_ptr<TSqlAnalizer> UnionAnalizer;
  std::string IntoTable;
  TUpdateList UpdateColumnList;
  bool IsWholeRowSubquery = false;
  TInsertList InsertList;
  TCreateTableList CreateTableList;
  TCreateTableList AlterTableList;
  // CREATE INDEX, DROP INDEX, DROP TABLE
  std::string IndexName, IndexTable;
  std::vector<std::string> IndexColumnList;
  bool IndexUnique = false, IndexDescending = false;
  // TRANSFORM ... PIVOT
  TColumnList TransformColumnList;
  std::string PivotStr;
  std::vector<std::string> PivotInList;
  bool PivotValuesFromSubquery = false;
};
