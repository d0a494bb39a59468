// ExecSQL over real DBF tables: UPDATE, DELETE and INSERT as a table of statements and the
// table contents they leave, deleted records shown or hidden, filters an update defeats,
// memo values, the table statements' hooks, failures that leave the datasets as they
// were, and varnel-cli sql running a data-changing statement.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sql/query.h"
#include "tests/engine/engine_test_support.h"
#include "tests/support/cli_runner.h"

namespace {

// t: ID N(4), NAME C(6), QTY N(5), PRICE N(7,2), OK L. Cid's PRICE and Bob's QTY are null.
// u: D N(4), S C(4).
struct TExecFixture {
  TTempDir dir;
  std::unique_ptr<TNtxTable> t, u;
  TSqlQuery q;

  explicit TExecFixture(bool second_deleted = false) {
    TDbfBuilder tb(xBaseIII), ub(xBaseIII);
    tb.Field("ID", 'N', 4).Field("NAME", 'C', 6).Field("QTY", 'N', 5).Field("PRICE", 'N', 7, 2);
    tb.Field("OK", 'L', 1);
    tb.Values({"1", "Ann", "3", "1.50", "T"});
    tb.Values({"2", "Bob", "", "2.25", "F"}, second_deleted);
    tb.Values({"3", "Cid", "7", "", "T"});
    tb.Values({"4", "Dan", "0", "9.99", "F"});
    ub.Field("D", 'N', 4).Field("S", 'C', 4);
    ub.Values({"1", "p"}).Values({"3", "q"});
    t = OpenTable(tb.WriteTo(dir.File("t.dbf")));
    u = OpenTable(ub.WriteTo(dir.File("u.dbf")));
    q.AddDataSet(t.get(), "t");
    q.AddDataSet(u.get(), "u");
  }

  // The message ExecSQL raises ("" when none).
  std::string Exec(const std::string& sql) {
    q.SetSQL(sql);
    return ErrorOf([&] { q.ExecSQL(); });
  }
};

// Every record, deleted ones marked "*", fields "|"-separated, NULL for null.
std::string Contents(TNtxTable& ds) {
  const bool hidden = ds.SetDeleted();
  ds.SetSetDeleted(false);
  std::string out;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    if (!out.empty()) out += ";";
    if (ds.GetDeleted()) out += "*";
    for (int i = 0; i < ds.FieldCount(); ++i) {
      if (i) out += "|";
      TField* f = ds.Fields(i);
      out += f->IsNull() ? std::string("NULL") : f->AsString();
    }
  }
  ds.SetSetDeleted(hidden);
  return out;
}

const char* const kT =
    "1|Ann   |3|1.5|True;2|Bob   |NULL|2.25|False;3|Cid   |7|NULL|True;4|Dan   |0|9.99|False";

struct TChangeCase {
  const char* sql;
  int affected;
  const char* t;  // contents of t afterwards (nullptr: unchanged)
  const char* u;  // contents of u afterwards (nullptr: unchanged)
};

const TChangeCase kChanges[] = {
    {"UPDATE t SET QTY = QTY + 1 WHERE ID > 2", 2,
     "1|Ann   |3|1.5|True;2|Bob   |NULL|2.25|False;3|Cid   |8|NULL|True;4|Dan   |1|9.99|False",
     nullptr},
    {"UPDATE t SET PRICE = NULL", 4,
     "1|Ann   |3|NULL|True;2|Bob   |NULL|NULL|False;3|Cid   |7|NULL|True;4|Dan   |0|NULL|False",
     nullptr},
    // A null value leaves the field as it was (Cid); floats into integers are rounded.
    {"UPDATE t SET QTY = PRICE", 4,
     "1|Ann   |2|1.5|True;2|Bob   |2|2.25|False;3|Cid   |7|NULL|True;4|Dan   |10|9.99|False",
     nullptr},
    {"UPDATE t SET QTY = 0.6 WHERE ID = 1", 1,
     "1|Ann   |1|1.5|True;2|Bob   |NULL|2.25|False;3|Cid   |7|NULL|True;4|Dan   |0|9.99|False",
     nullptr},
    // Assignments run in order: PRICE reads the QTY just written.
    {"UPDATE t SET QTY = 5, PRICE = QTY / 2, NAME = 'X' + NAME WHERE NAME < 'C'", 2,
     "1|XAnn  |5|2.5|True;2|XBob  |5|2.5|False;3|Cid   |7|NULL|True;4|Dan   |0|9.99|False",
     nullptr},
    {"UPDATE t SET OK = NOT OK, QTY = ID * 100 WHERE ID IN (SELECT D FROM u)", 2,
     "1|Ann   |100|1.5|False;2|Bob   |NULL|2.25|False;3|Cid   |300|NULL|False;4|Dan   |0|9.99|"
     "False",
     nullptr},
    {"UPDATE t SET QTY = 1 WHERE ID > 9", 0, kT, nullptr},
    {"UPDATE t SET QTY = (SELECT MAX(D) FROM u) + ID WHERE ID < 3", 2,
     "1|Ann   |4|1.5|True;2|Bob   |5|2.25|False;3|Cid   |7|NULL|True;4|Dan   |0|9.99|False",
     nullptr},
    {"DELETE FROM t WHERE QTY > 2", 2,
     "*1|Ann   |3|1.5|True;2|Bob   |NULL|2.25|False;*3|Cid   |7|NULL|True;4|Dan   |0|9.99|False",
     nullptr},
    {"DELETE FROM t", 4,
     "*1|Ann   |3|1.5|True;*2|Bob   |NULL|2.25|False;*3|Cid   |7|NULL|True;*4|Dan   |0|9.99|"
     "False",
     nullptr},
    {"DELETE FROM u WHERE S LIKE 'q%'", 1, kT, "1|p   ;*3|q   "},
    {"INSERT INTO t (ID, NAME) VALUES (5, 'Eve')", 1,
     "1|Ann   |3|1.5|True;2|Bob   |NULL|2.25|False;3|Cid   |7|NULL|True;4|Dan   |0|9.99|False;"
     "5|Eve   |NULL|NULL|NULL",
     nullptr},
    // (*) fills the fields in table order; NULL leaves a field unset.
    {"INSERT INTO t (*) VALUES (6, 'Fay', 2.6, NULL, TRUE)", 1,
     "1|Ann   |3|1.5|True;2|Bob   |NULL|2.25|False;3|Cid   |7|NULL|True;4|Dan   |0|9.99|False;"
     "6|Fay   |3|NULL|True",
     nullptr},
    {"INSERT INTO u (*) VALUES (7, 'abc', 99)", 1, kT, "1|p   ;3|q   ;7|abc "},
    // A doubled quote inside a literal stores one quote character.
    {"INSERT INTO u (D, S) VALUES (8, 'O''N') INSERT INTO u (D, S) VALUES (9, \"\"\"x\")", 2, kT,
     "1|p   ;3|q   ;8|O'N ;9|\"x  "},
    {"UPDATE u SET S = 'a''''' WHERE S = 'q   '", 1, kT, "1|p   ;3|a'' "},
    {"INSERT INTO t (NAME, ID) VALUES ('Gil', 3 + 4) INSERT INTO u (D) VALUES (2)", 2,
     "1|Ann   |3|1.5|True;2|Bob   |NULL|2.25|False;3|Cid   |7|NULL|True;4|Dan   |0|9.99|False;"
     "7|Gil   |NULL|NULL|NULL",
     "1|p   ;3|q   ;2|    "},
    {"INSERT INTO u (S, D) (SELECT NAME, ID * 10 FROM t WHERE OK)", 2, kT,
     "1|p   ;3|q   ;10|Ann ;30|Cid "},
    {"INSERT INTO u (*) (SELECT QTY FROM t WHERE ID <= 2)", 2, kT,
     "1|p   ;3|q   ;3|    ;NULL|    "},
    {"INSERT INTO t (ID, PRICE) (SELECT D, D / 4 FROM u)", 2,
     "1|Ann   |3|1.5|True;2|Bob   |NULL|2.25|False;3|Cid   |7|NULL|True;4|Dan   |0|9.99|False;"
     "1|      |NULL|0.25|NULL;3|      |NULL|0.75|NULL",
     nullptr},
    // The subquery runs before the first insertion, so it does not read its own rows.
    {"INSERT INTO t (ID, OK) (SELECT ID + 10, OK FROM t WHERE ID > 2)", 2,
     "1|Ann   |3|1.5|True;2|Bob   |NULL|2.25|False;3|Cid   |7|NULL|True;4|Dan   |0|9.99|False;"
     "13|      |NULL|NULL|True;14|      |NULL|NULL|False",
     nullptr},
};

TEST(ExecSql, StatementsChangeTheTables) {
  for (const TChangeCase& c : kChanges) {
    SCOPED_TRACE(c.sql);
    TExecFixture f;
    const std::string u_before = Contents(*f.u);
    ASSERT_EQ(f.Exec(c.sql), "");
    EXPECT_EQ(f.q.RowsAffected(), c.affected);
    EXPECT_EQ(Contents(*f.t), c.t ? c.t : kT);
    EXPECT_EQ(Contents(*f.u), c.u ? c.u : u_before);
    EXPECT_FALSE(f.q.Active());
  }
}

// The live records of a table as dbfread reads them, one line each, fields "|"-separated.
std::string PeerRecords(const TTempDir& dir, const std::string& table, const std::string& fields) {
  const std::string script = dir.File("peer.py");
  WriteFile(script,
            "import sys, dbfread\n"
            "for r in dbfread.DBF(sys.argv[1], load=True).records:\n"
            "    print('|'.join(str(r[k]) for k in sys.argv[2].split(',')))\n");
  const std::string out = dir.File("peer.txt");
  const std::string cmd = "/usr/bin/python3 " + ShellQuote(script) + " " +
                          ShellQuote(dir.File(table)) + " " + ShellQuote(fields) + " > " +
                          ShellQuote(out) + " 2>&1";
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(status, 0) << ReadFile(out);
  return ReadFile(out);
}

// The files as another reader sees them after an UPDATE, a DELETE and an INSERT.
TEST(ExecSql, PeerReadsTheChangedFile) {
  TExecFixture f;
  ASSERT_EQ(f.Exec("UPDATE t SET QTY = PRICE * 2, NAME = 'Z' WHERE ID < 3"), "");
  ASSERT_EQ(f.Exec("DELETE FROM t WHERE ID = 3"), "");
  ASSERT_EQ(f.Exec("INSERT INTO t (ID, NAME, PRICE, OK) VALUES (9, 'New', 1.25, FALSE)"), "");
  f.t->Close();
  EXPECT_EQ(PeerRecords(f.dir, "t.dbf", "ID,NAME,QTY,PRICE,OK"),
            "1|Z|3|1.5|True\n2|Z|4|2.25|False\n4|Dan|0|9.99|False\n9|New|None|1.25|False\n");
}

TEST(ExecSql, DeletedRecordsHiddenOrShown) {
  {
    // Hidden: deleted records drop out of view, so a second DELETE finds none.
    TExecFixture f;
    f.t->SetSetDeleted(true);
    ASSERT_EQ(f.Exec("DELETE FROM t"), "");
    EXPECT_EQ(f.q.RowsAffected(), 4);
    ASSERT_EQ(f.Exec("DELETE FROM t"), "");
    EXPECT_EQ(f.q.RowsAffected(), 0);
    ASSERT_EQ(f.Exec("UPDATE t SET QTY = 1"), "");
    EXPECT_EQ(f.q.RowsAffected(), 0);
  }
  {
    // Shown: every record is visited once, the deleted one included, and the cursor
    // staying on a deleted record does not make the walk repeat it.
    TExecFixture f(true);
    ASSERT_EQ(f.Exec("DELETE FROM t WHERE ID >= 2"), "");
    EXPECT_EQ(f.q.RowsAffected(), 3);
    EXPECT_EQ(Contents(*f.t),
              "1|Ann   |3|1.5|True;*2|Bob   |NULL|2.25|False;*3|Cid   |7|NULL|True;*4|Dan   |0|"
              "9.99|False");
    ASSERT_EQ(f.Exec("UPDATE t SET QTY = ID + 10"), "");
    EXPECT_EQ(f.q.RowsAffected(), 4);
    EXPECT_EQ(Contents(*f.t),
              "1|Ann   |11|1.5|True;*2|Bob   |12|2.25|False;*3|Cid   |13|NULL|True;*4|Dan   |14|"
              "9.99|False");
  }
  {
    TExecFixture f(true);
    f.t->SetSetDeleted(true);
    ASSERT_EQ(f.Exec("UPDATE t SET QTY = ID + 10"), "");
    EXPECT_EQ(f.q.RowsAffected(), 3);
    EXPECT_EQ(Contents(*f.t),
              "1|Ann   |11|1.5|True;*2|Bob   |NULL|2.25|False;3|Cid   |13|NULL|True;4|Dan   |14|"
              "9.99|False");
  }
}

// An UPDATE that takes records out of the dataset's filter still changes each one once.
TEST(ExecSql, UpdateDefeatingTheFilter) {
  TExecFixture f;
  f.t->OnFilterRecord = [](TDataSet& d, bool& accept) {
    accept = !d.FieldByName("QTY")->IsNull() && d.FieldByName("QTY")->AsInteger() > 0;
  };
  f.t->SetFiltered(true);
  ASSERT_EQ(f.Exec("UPDATE t SET QTY = QTY - 3"), "");
  EXPECT_EQ(f.q.RowsAffected(), 2);
  f.t->SetFiltered(false);
  EXPECT_EQ(Contents(*f.t),
            "1|Ann   |0|1.5|True;2|Bob   |NULL|2.25|False;3|Cid   |4|NULL|True;4|Dan   |0|9.99|"
            "False");
}

TEST(ExecSql, UpdateFromWholeRowSubquery) {
  TExecFixture f;
  // u has two rows for t's four records: two updated, then the error.
  EXPECT_EQ(f.Exec("UPDATE t SET QTY = 0, NAME = '' = (SELECT D * 5, S FROM u)"),
            "Recno out of range");
  EXPECT_EQ(f.q.RowsAffected(), 2);
  EXPECT_EQ(
      Contents(*f.t),
      "1|p     |5|1.5|True;2|q     |15|2.25|False;3|Cid   |7|NULL|True;4|Dan   |0|9.99|False");
  // More rows than records are fine; a null column value leaves the field.
  TExecFixture g;
  ASSERT_EQ(g.Exec("UPDATE u SET D = 0, S = '' = (SELECT QTY, NAME FROM t)"), "");
  EXPECT_EQ(g.q.RowsAffected(), 2);
  EXPECT_EQ(Contents(*g.u), "3|Ann ;3|Bob ");
}

TEST(ExecSql, Errors) {
  struct TCase {
    const char* sql;
    const char* message;
  };
  const TCase cases[] = {
      {"SELECT * FROM t", "You must use SELECT only with Open method or Active property!"},
      {"TRANSFORM SUM(QTY) SELECT NAME FROM t GROUP BY NAME PIVOT OK",
       "You must use SELECT only with Open method or Active property!"},
      {"   ", "SQL statement cannot be empty"},
      {"UPDATE t SET NOPE = 1", "Field Name NOPE not found"},
      {"UPDATE x SET A = 1", "DataSet x doesn't exists"},
      {"DELETE FROM x", "DataSet x doesn't exists"},
      {"INSERT INTO x (A) VALUES (1)", "DataSet x doesn't exists"},
      {"INSERT INTO 't.dbf' (ID) VALUES (1)", "DataSet t.dbf doesn't exists"},
      {"INSERT INTO t (ID) VALUES (1) INSERT INTO t (NOPE) VALUES (1)",
       "INSERT: Field: NOPE does not exist in the dataset"},
      {"UPDATE t SET QTY = 1 WHERE NAME", "Expresion is not of boolean type !"},
      {"DELETE FROM t WHERE NOPE = 1", "Field NOPE was not found"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sql);
    TExecFixture f;
    EXPECT_EQ(f.Exec(c.sql), c.message);
    EXPECT_EQ(Contents(*f.t), kT) << "nothing changed";
    EXPECT_EQ(f.q.RowsAffected(), 0);
  }
  // A syntax error reads as when opening.
  TExecFixture f;
  const std::string bad = "UPDATE t SET = 1";
  f.q.SetSQL(bad);
  const std::string opened = ErrorOf([&] { f.q.Open(); });
  EXPECT_NE(opened, "");
  EXPECT_EQ(f.Exec(bad), opened);
  // With OnSyntaxError the handler hears it and the call ends quietly.
  std::string heard;
  f.q.OnSyntaxError = [&](TCustomSqlQuery&, const TSqlSyntaxError& e) { heard = e.ErrorMsg; };
  EXPECT_EQ(f.Exec(bad), "Operation aborted");
  EXPECT_NE(heard, "");
}

// OnCancelQuery stops the walk: the records met before it are changed, no later one.
TEST(ExecSql, CancelStopsTheWalk) {
  TExecFixture f;
  int asked = 0;
  f.q.OnCancelQuery = [&](TCustomSqlQuery&, bool& cancel) { cancel = ++asked == 2; };
  ASSERT_EQ(f.Exec("DELETE FROM t WHERE ID <> 2"), "");
  EXPECT_EQ(f.q.RowsAffected(), 1);
  EXPECT_EQ(
      Contents(*f.t),
      "*1|Ann   |3|1.5|True;2|Bob   |NULL|2.25|False;3|Cid   |7|NULL|True;4|Dan   |0|9.99|False");
}

// A closed dataset is opened for the statement; one that cannot open stops it.
TEST(ExecSql, InactiveDatasetsAreOpened) {
  TExecFixture f;
  f.t->Close();
  f.u->Close();
  ASSERT_EQ(f.Exec("UPDATE t SET QTY = 2 WHERE ID = 4"), "");
  EXPECT_EQ(f.q.RowsAffected(), 1);
  ASSERT_EQ(f.Exec("INSERT INTO u (D) VALUES (8)"), "");
  EXPECT_EQ(
      Contents(*f.t),
      "1|Ann   |3|1.5|True;2|Bob   |NULL|2.25|False;3|Cid   |7|NULL|True;4|Dan   |2|9.99|False");
  EXPECT_EQ(Contents(*f.u), "1|p   ;3|q   ;8|    ");
  TNtxTable missing;
  missing.DBFFileName = f.dir.File("missing.dbf");
  f.q.AddDataSet(&missing, "missing");
  EXPECT_EQ(f.Exec("DELETE FROM missing"), "DataSet missing is not opened !");
  EXPECT_EQ(f.Exec("INSERT INTO missing (A) VALUES (1)"), "DataSet missing is not opened !");
}

// A failing statement leaves every dataset at its record, in its state, with its pending
// edit; the records changed before the failure stay changed.
TEST(ExecSql, FailureRestoresTheDatasets) {
  TExecFixture f;
  f.t->SetRecNo(3);
  f.u->Last();
  f.u->Edit();
  f.u->FieldByName("S")->SetAsString("zz");
  int before = 0, after = 0;
  f.q.OnBeforeQuery = [&](TCustomSqlQuery&) { ++before; };
  f.q.OnAfterQuery = [&](TCustomSqlQuery&) { ++after; };
  // 'x' is no number: the first record's edit fails and is cancelled.
  EXPECT_NE(f.Exec("UPDATE t SET QTY = 1, PRICE = 'x' WHERE ID >= 2"), "");
  EXPECT_EQ(f.q.RowsAffected(), 0);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(f.t->RecNo(), 3);
  EXPECT_EQ(f.t->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(f.u->State(), TDataSetState::dsEdit);
  EXPECT_EQ(f.u->RecNo(), 2);
  EXPECT_EQ(f.u->FieldByName("S")->AsString(), "zz  ");
  f.u->Cancel();
  EXPECT_EQ(Contents(*f.t), kT);
  // An INSERT whose value cannot be written cancels the insertion.
  f.t->SetRecNo(3);
  EXPECT_NE(f.Exec("INSERT INTO t (ID) VALUES (5) INSERT INTO t (QTY) VALUES ('many')"), "");
  EXPECT_EQ(f.q.RowsAffected(), 1);
  EXPECT_EQ(f.t->RecNo(), 3);
  EXPECT_EQ(f.t->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Contents(*f.t), std::string(kT) + ";5|      |NULL|NULL|NULL");
  // A successful run comes back to the same place too.
  f.t->SetRecNo(3);
  ASSERT_EQ(f.Exec("UPDATE t SET QTY = 1"), "");
  EXPECT_EQ(after, 1);
  EXPECT_EQ(f.t->RecNo(), 3);
  EXPECT_EQ(f.t->State(), TDataSetState::dsBrowse);
}

// A pending edit of a record the statement hid by deleting it is dropped: put on the
// record the dataset lands on instead, a later post would overwrite that one.
TEST(ExecSql, PendingEditOfADeletedRecordIsDropped) {
  TExecFixture f;
  f.u->SetSetDeleted(true);
  f.u->Last();
  f.u->Edit();
  f.u->FieldByName("S")->SetAsString("zz");
  ASSERT_EQ(f.Exec("DELETE FROM u WHERE D = 3"), "");
  EXPECT_EQ(f.u->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(f.u->FieldByName("S")->AsString(), "p   ");
  f.u->SetSetDeleted(false);
  EXPECT_EQ(Contents(*f.u), "1|p   ;*3|q   ");
}

// Memo values: hexadecimal digit pairs in VALUES, the source record's memo through a
// subquery, and NULL.
TEST(ExecSql, MemoValues) {
  TTempDir dir;
  auto make = [&](const std::string& name) {
    TNtxTable t;
    t.DBFFileName = dir.File(name);
    t.SetDbfVersion(xBaseIII);
    t.AccessMode = TAccessMode(18);
    TDBFFieldDef& id = t.DBFFieldDefs.Add();
    id.Name = "ID";
    id.field_type = 'N';
    id.len = 4;
    TDBFFieldDef& txt = t.DBFFieldDefs.Add();
    txt.Name = "TXT";
    txt.field_type = 'M';
    txt.len = 10;
    t.CreateTable();
    return OpenTable(dir.File(name));
  };
  auto a = make("a.dbf");
  auto b = make("b.dbf");
  TSqlQuery q;
  q.AddDataSet(a.get(), "a");
  q.AddDataSet(b.get(), "b");
  q.SetSQL(
      "INSERT INTO a (ID, TXT) VALUES (1, '48656C6C6F') INSERT INTO a (ID, TXT) VALUES (2, NULL) "
      "INSERT INTO a (ID, TXT) VALUES (3, '')");
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 3);
  EXPECT_EQ(Contents(*a), "1|Hello;2|NULL;3|NULL");
  const std::string long_text(3000, 'w');
  a->SetRecNo(3);
  a->Edit();
  a->FieldByName("TXT")->SetAsString(long_text);
  a->Post();
  q.SetSQL("INSERT INTO b (ID, TXT) (SELECT ID + 10, TXT FROM a WHERE ID <> 2)");
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 2);
  EXPECT_EQ(Contents(*b), "11|Hello;13|" + long_text);
  q.SetSQL("INSERT INTO b (ID, TXT) VALUES (4, 'Hello')");
  EXPECT_EQ(ErrorOf([&] { q.ExecSQL(); }), "INSERT: Field: TXT takes hexadecimal digit pairs");
  EXPECT_EQ(Contents(*b), "11|Hello;13|" + long_text);
  b->Close();
  EXPECT_EQ(PeerRecords(dir, "b.dbf", "ID,TXT"), "11|Hello\n13|" + long_text + "\n");
}

// A row that UNION adds comes from another table than the first select's: its memo is not
// read from the first table's record of the same number.
TEST(ExecSql, UnionRowsKeepTheirOwnMemo) {
  TTempDir dir;
  auto make = [&](const std::string& name) {
    TNtxTable t;
    t.DBFFileName = dir.File(name);
    t.SetDbfVersion(xBaseIII);
    t.AccessMode = TAccessMode(18);
    TDBFFieldDef& id = t.DBFFieldDefs.Add();
    id.Name = "ID";
    id.field_type = 'N';
    id.len = 4;
    TDBFFieldDef& txt = t.DBFFieldDefs.Add();
    txt.Name = "TXT";
    txt.field_type = 'M';
    txt.len = 10;
    t.CreateTable();
    return OpenTable(dir.File(name));
  };
  auto a = make("a.dbf");
  auto b = make("b.dbf");
  auto c = make("c.dbf");
  TSqlQuery q;
  q.AddDataSet(a.get(), "a");
  q.AddDataSet(b.get(), "b");
  q.AddDataSet(c.get(), "c");
  // "Hello" in a, "Other" in c, both record 1.
  q.SetSQL(
      "INSERT INTO a (ID, TXT) VALUES (1, '48656C6C6F') "
      "INSERT INTO c (ID, TXT) VALUES (7, '4F74686572')");
  q.ExecSQL();
  q.SetSQL("INSERT INTO b (ID, TXT) (SELECT ID, TXT FROM c UNION SELECT ID, TXT FROM a)");
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 2);
  EXPECT_EQ(Contents(*b), "7|Other;1|Hello");
}

class THookedQuery : public TSqlQuery {
 public:
  std::vector<std::string> calls;

 protected:
  void PackTable(const TTableList& tables) override { Note("pack", tables); }
  void ZapTable(const TTableList& tables) override { Note("zap", tables); }
  void ReindexTable(const TTableList& tables) override { Note("reindex", tables); }

 private:
  void Note(const std::string& what, const TTableList& tables) {
    for (const TTableItem& t : tables) calls.push_back(what + " " + t.TableName);
  }
};

TEST(ExecSql, TableStatementsGoToTheHooks) {
  const char* const statements[] = {
      "CREATE TABLE 'a.dbf' (n CHAR(10)) CREATE TABLE 'b.dbf' (x INTEGER)",
      "ALTER TABLE 't.dbf' ADD COLUMN y INTEGER",
      "CREATE UNIQUE INDEX ix ON 't.dbf' (ID, NAME)",
      "DROP TABLE 't.dbf'",
      "DROP INDEX 't.dbf' ix",
      "PACK TABLE t",
      "ZAP TABLE t, u",
      "REINDEX TABLE t",
  };
  // Without handlers: accepted, nothing changes, no file appears.
  {
    TExecFixture f(true);
    const std::string before = Contents(*f.t);
    for (const char* sql : statements) {
      SCOPED_TRACE(sql);
      EXPECT_EQ(f.Exec(sql), "");
    }
    EXPECT_EQ(Contents(*f.t), before);
    EXPECT_FALSE(std::filesystem::exists(f.dir.File("a.dbf")));
  }
  THookedQuery q;
  std::vector<std::string>& calls = q.calls;
  q.OnCreateTable = [&](TCustomSqlQuery&, const TCreateTableItem& t) {
    calls.push_back("create " + t.TableName + " " + t.Fields[0].FieldName);
  };
  q.OnAlterTable = [&](TCustomSqlQuery&, const TCreateTableItem& t) {
    calls.push_back("alter " + t.TableName + " " + t.Fields[0].FieldName);
  };
  q.OnCreateIndex = [&](TCustomSqlQuery&, bool unique, bool desc, const std::string& table,
                        const std::string& index, const std::vector<std::string>& columns) {
    calls.push_back("index " + table + " " + index + " " + columns[0] + "," + columns[1] +
                    (unique ? " unique" : "") + (desc ? " desc" : ""));
  };
  q.OnDropTable = [&](TCustomSqlQuery&, const std::string& table) {
    calls.push_back("drop " + table);
  };
  q.OnDropIndex = [&](TCustomSqlQuery&, const std::string& table, const std::string& index) {
    calls.push_back("drop index " + table + " " + index);
  };
  for (const char* sql : statements) {
    q.SetSQL(sql);
    q.ExecSQL();
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"create a.dbf n", "create b.dbf x", "alter t.dbf y",
                                             "index t.dbf ix ID,NAME unique", "drop t.dbf",
                                             "drop index t.dbf ix", "pack t", "zap t", "zap u",
                                             "reindex t"}));
}

TEST(ExecSql, CliRunsDataChangingStatements) {
  TTempDir dir;
  TDbfBuilder people(xBaseIII);
  people.Field("NAME", 'C', 5).Field("AGE", 'N', 3);
  people.Values({"Ann", "30"}).Values({"Bob", "25"}).Values({"Cy", "41"});
  people.WriteTo(dir.File("people.dbf"));
  TRun r =
      Cli(dir, {"sql", "--dir", dir.Path(), "UPDATE people SET age = age * 1.5 WHERE age < 40"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2 rows affected\n");
  r = Cli(dir, {"sql", "--dir", dir.Path(), "INSERT INTO people (name) VALUES ('Dee')", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"rows_affected\": 1}\n");
  r = Cli(dir, {"sql", "--dir", dir.Path(), "DELETE FROM people WHERE name LIKE 'Bob%'", "--csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "rows_affected\n1\n");
  r = Cli(dir, {"sql", "--dir", dir.Path(), "PACK TABLE people"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0 rows affected\n");
  r = Cli(dir, {"sql", "--dir", dir.Path(), "SELECT name, age FROM people", "--csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Tables are registered as the SQL window does: deleted records hidden, C values trimmed.
  EXPECT_EQ(r.out, "name,age\nAnn,45\nCy,41\nDee,\n");
  for (const char* affected : {"1 rows affected\n", "0 rows affected\n"}) {
    r = Cli(dir, {"sql", "--dir", dir.Path(), "DELETE FROM people WHERE name = 'Cy'"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, affected);
  }
  r = Cli(dir, {"sql", "--dir", dir.Path(), "UPDATE people SET nope = 1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "varnel-cli: Field Name nope not found\n");
  // A SELECT with INTO ... FOR APPEND writes into its target.
  TDbfBuilder archive(xBaseIII);
  archive.Field("NAME", 'C', 5);
  archive.WriteTo(dir.File("archive.dbf"));
  r = Cli(dir, {"sql", "--dir", dir.Path(), "SELECT name FROM people INTO archive FOR APPEND"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "name\nAnn\nDee\n");
  r = Cli(dir, {"sql", "--dir", dir.Path(), "SELECT name FROM archive", "--csv"});
  EXPECT_EQ(r.out, "name\nAnn\nDee\n");
}

}  // namespace
