// TFoxStatement: one FoxPro command text as the command grammar reads it. Queries and the
// record-changing commands are held as the SQL engine's statement lists (TSqlAnalizer), so
// they run through its expression trees and row loop; the table commands (CREATE, ALTER,
// PACK) keep their own clauses. Every table the text names is resolved to a file path and
// stands in the lists under a key ("T1", "T2", ...) that the command layer registers the
// opened table with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sql/sql_analizer.h"

enum class TFoxCommandKind { Select, Insert, Update, Delete, CreateTable, AlterTable, Pack };

enum class TFoxIntoKind { None, Table, Dbf, Cursor, Array };

// A field clause of CREATE TABLE and ALTER TABLE ADD/ALTER: "NAME C(30) NOT NULL",
// "ID I AUTOINC NEXTVALUE 1 STEP 1".
struct TFoxFieldClause {
  std::string Name;
  char Type = 'C';       // type letter: C N F I B Y D T G L M V Q W
  int Width = -1;        // -1: not written
  int Decimals = -1;     // -1: not written
  bool Nullable = true;  // a clause without NOT NULL gives a nullable field
  bool AutoInc = false;
  int64_t NextValue = 1;
  int64_t Step = 1;
};

enum class TFoxAlterKind { Add, Alter, Rename, Drop };

struct TFoxAlterAction {
  TFoxAlterKind Kind = TFoxAlterKind::Add;
  TFoxFieldClause Field;  // ADD, ALTER; DROP and RENAME use Field.Name
  std::string NewName;    // RENAME COLUMN ... TO NewName
};

struct TFoxStatement {
  TFoxStatement() = default;
  TFoxStatement(const TFoxStatement&) = delete;
  TFoxStatement& operator=(const TFoxStatement&) = delete;

  TFoxCommandKind Kind = TFoxCommandKind::Select;
  TSqlAnalizer Query;               // SELECT, INSERT, UPDATE, DELETE
  std::vector<std::string> Tables;  // resolved paths; key "T<n>" is Tables[n - 1]
  std::string Target;  // path of the table CREATE/ALTER/PACK/INSERT/UPDATE/DELETE change
  TFoxIntoKind Into = TFoxIntoKind::None;
  std::string IntoPath;                 // INTO TABLE / DBF: resolved path
  std::string IntoName;                 // INTO CURSOR / ARRAY: the name written
  std::vector<TFoxFieldClause> Fields;  // CREATE TABLE
  std::vector<TFoxAlterAction> Alter;   // ALTER TABLE, in the order written
  bool CallsDeleted = false;  // some expression calls DELETED(): deleted records take part
  bool UnionDistinct = false;  // a UNION without ALL: equal rows of the whole result go

  static std::string TableKey(size_t index) { return "T" + std::to_string(index + 1); }
};
