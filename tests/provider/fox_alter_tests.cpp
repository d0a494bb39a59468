// ALTER TABLE writes its records straight into the new file. Each case is checked against
// the record-by-record copy through the datasets that it replaced (kept here as the
// reference): the same values in every record and field, the same descriptors, deletion
// marks, counters and code page byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "dataset/date_time.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "provider/fox_parser.h"
#include "provider/fox_rewrite.h"
#include "provider/fox_table_files.h"
#include "tests/engine/dbf_builder.h"
#include "tests/provider/provider_test_support.h"

namespace {

void ReferenceCarry(const TValue& v, TField& to) {
  if (v.IsNull()) {
    to.Clear();
    return;
  }
  try {
    to.SetValue(v);
  } catch (const Exception&) {
    try {
      to.SetAsString(v.AsString());
    } catch (const Exception&) {
      to.Clear();
    }
  }
}

// The copy ALTER TABLE made before: every record appended and posted through datasets.
void AlterRecordByRecord(const std::string& path, const std::string& target,
                         const std::vector<TFoxAlterAction>& actions) {
  TDbfTable src;
  src.DBFFileName = path;
  src.AccessMode.SetAccessModeValue(TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
  src.SetSetDeleted(false);
  src.Open();
  std::vector<TDBFFieldDef> old_defs;
  for (const TDBFFieldDef& d : src.DBFFieldDefs)
    if (!d.IsNullFlagsField()) old_defs.push_back(d);
  TFoxAlterPlan plan = PlanFoxAlter(old_defs, actions);
  std::vector<TDBFFieldDef> plain = plan.defs;
  for (TDBFFieldDef& d : plain) d.FieldFlag &= static_cast<uint8_t>(~dbf::kFlagAutoIncrement);
  CreateFoxTable(target, plain, src.Header().CodePage());
  {
    TDbfTable out;
    out.DBFFileName = target;
    out.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
    out.SetSetDeleted(false);
    out.Open();
    for (src.First(); !src.Eof(); src.Next()) {
      out.Append();
      for (size_t i = 0; i < plan.from.size(); ++i) {
        TField* to = out.Fields(static_cast<int>(i));
        if (plan.from[i] >= 0) {
          ReferenceCarry(src.FindField(old_defs[static_cast<size_t>(plan.from[i])].Name)->Value(),
                         *to);
        } else if (plan.defs[i].AutoIncrement()) {
          to->SetAsInteger(plan.defs[i].NativeNextAutoInc);
          plan.defs[i].NativeNextAutoInc += plan.defs[i].NativeStepAutoInc;
        }
      }
      if (src.GetDeleted()) out.SetDeletedFlag(true);
      out.Post();
    }
  }
  WriteFoxAutoIncrements(target, plan.defs);
}

class FoxAlter : public FoxTest {
 protected:
  void SetUp() override {
    Run("CREATE TABLE t (ID I AUTOINC NEXTVALUE 1 STEP 1 NOT NULL, NAME C(10) NULL, "
        "CODE C(6) NOT NULL, QTY N(6,2) NULL, CNT N(4,0) NOT NULL, OK L NULL, DAY D NULL, "
        "NOTE M NULL, VC V(8) NULL, VB Q(6) NULL, DBL B(2) NULL, CUR Y NULL, STAMP T NULL, "
        "NUM I NULL, PLAIN C(4) NOT NULL)");
    TDbfTable t;
    t.DBFFileName = Path("t.dbf");
    t.AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
    t.Open();
    using TText = std::optional<std::string>;
    struct TRow {
      TText name, code;
      double qty;
      int cnt;
      int ok;  // -1: null
      TText note, vc, vb;
      int num;
      bool deleted;
    };
    const TRow rows[] = {
        {"Anna", "123", 12.5, 7, 1, "first note", "ab", std::string("\x01\x02"), 42, false},
        {{}, "x1", 0, 0, -1, {}, {}, {}, 0, false},
        {"Bartholome", "999999", -1.25, 9999, 0, "third\r\nlines", "12345678",
         std::string("\xff\x00\x01", 3), -7, true},
        {"", "", 0, 0, 0, "", "", "", 0, false},
        {"Zed", "12.5", 999.99, 12, 1, "fifth", "z", "q", 2147483647, false},
    };
    const double day = EncodeDate(2024, 1, 31);
    int n = 0;
    for (const TRow& r : rows) {
      ++n;
      t.Append();
      auto set_text = [&](const char* field, const TText& v) {
        if (v) t.FieldByName(field)->SetAsString(*v);
      };
      set_text("NAME", r.name);
      set_text("CODE", r.code);
      set_text("NOTE", r.note);
      set_text("VC", r.vc);
      if (r.vb) t.FieldByName("VB")->SetValue(TValue::FromBlob(*r.vb));
      t.FieldByName("CNT")->SetAsInteger(r.cnt);
      if (r.ok >= 0) t.FieldByName("OK")->SetAsBoolean(r.ok == 1);
      if (r.name) {  // the row without a name has nulls wherever it may
        t.FieldByName("QTY")->SetAsFloat(r.qty);
        t.FieldByName("DAY")->SetValue(TValue::FromDate(day + n));
        t.FieldByName("DBL")->SetAsFloat(r.qty * 3.5);
        t.FieldByName("CUR")->SetValue(TValue::FromCurrencyScaled(r.cnt * 12345));
        t.FieldByName("STAMP")->SetValue(TValue::FromDateTime(day + n + 0.25));
        t.FieldByName("NUM")->SetAsInteger(r.num);
      }
      t.FieldByName("PLAIN")->SetAsString(std::to_string(n * 11));
      t.Post();
      if (r.deleted) t.Delete();
    }
    t.Close();
    // A Russian Windows code page, which the rewrite keeps.
    std::FILE* f = std::fopen(Path("t.dbf").c_str(), "r+b");
    std::fseek(f, 29, SEEK_SET);
    std::fputc(0xC9, f);
    std::fclose(f);
  }

  // Runs `command` (with %s for the table) on t.dbf and the reference on a copy; both must
  // give the same table.
  void ExpectSameAsRecordByRecord(const std::string& command) {
    SCOPED_TRACE(command);
    const std::vector<std::string> before = Records("t.dbf");
    CopyFileOver(Path("t.dbf"), Path("src.dbf"));
    if (Exists("t.fpt")) CopyFileOver(Path("t.fpt"), Path("src.fpt"));
    TFoxStatement st;
    ParseFoxCommand(With(command, "src.dbf"), dir.Path(), st);
    AlterRecordByRecord(Path("src.dbf"), Path("ref.dbf"), st.Alter);
    Run(With(command, "t.dbf"));
    EXPECT_EQ(Records("t.dbf"), Records("ref.dbf"));
    EXPECT_EQ(Records("t.dbf").size(), before.size());
    const std::string got = Bytes("t.dbf"), want = Bytes("ref.dbf");
    ASSERT_GT(got.size(), 32u);
    // Version, record count, header and record length, flags, code page; descriptors.
    EXPECT_EQ(got[0], want[0]);
    EXPECT_EQ(got.substr(4, 8), want.substr(4, 8));
    EXPECT_EQ(got.substr(28, 2), want.substr(28, 2));
    EXPECT_EQ(got[29], want[29]);
    const size_t header = static_cast<uint8_t>(got[8]) | static_cast<uint8_t>(got[9]) << 8;
    EXPECT_EQ(got.substr(32, header - 32), want.substr(32, header - 32));
    EXPECT_EQ(got.size(), want.size());
  }
};

TEST_F(FoxAlter, EachKindOfChangeGivesWhatTheRecordByRecordCopyGave) {
  ExpectSameAsRecordByRecord("ALTER TABLE \"%s\" ADD COLUMN FIRST L");
  EXPECT_EQ(static_cast<uint8_t>(Bytes("t.dbf")[29]), 0xC9) << "the code page stays";
  SetUp();
  const char* const commands[] = {
      "ALTER TABLE \"%s\" ADD COLUMN EXTRA N(5,0)",
      "ALTER TABLE \"%s\" ADD COLUMN SEQ I AUTOINC NEXTVALUE 10 STEP 3",
      "ALTER TABLE \"%s\" ADD COLUMN MORE M",
      "ALTER TABLE \"%s\" ADD COLUMN WV V(5) NOT NULL",
      "ALTER TABLE \"%s\" DROP COLUMN NAME",  // the null bits after it move down
      "ALTER TABLE \"%s\" DROP COLUMN VC",    // a varlength and a null bit go
      "ALTER TABLE \"%s\" DROP COLUMN NOTE",
      "ALTER TABLE \"%s\" RENAME COLUMN NAME TO WHO",
      "ALTER TABLE \"%s\" RENAME COLUMN NOTE TO REMARK",
      "ALTER TABLE \"%s\" ALTER CODE N(8,0)",          // C -> N, "x1" cannot be a number
      "ALTER TABLE \"%s\" ALTER CODE N(4,1)",          // narrower than some values
      "ALTER TABLE \"%s\" ALTER QTY C(10)",            // N -> C
      "ALTER TABLE \"%s\" ALTER QTY N(3,2)",           // values that no longer fit
      "ALTER TABLE \"%s\" ALTER NAME C(20)",           // wider
      "ALTER TABLE \"%s\" ALTER NAME C(3)",            // narrower
      "ALTER TABLE \"%s\" ALTER NAME C(10) NOT NULL",  // its nulls become blanks
      "ALTER TABLE \"%s\" ALTER PLAIN C(4) NULL",      // may now hold nulls
      "ALTER TABLE \"%s\" ALTER VC V(3)",
      "ALTER TABLE \"%s\" ALTER VC C(8)",
      "ALTER TABLE \"%s\" ALTER CNT I",
      "ALTER TABLE \"%s\" ALTER NUM N(5,0)",
      "ALTER TABLE \"%s\" ALTER DAY T",
      "ALTER TABLE \"%s\" ALTER STAMP D",
      "ALTER TABLE \"%s\" ALTER OK C(5)",
      "ALTER TABLE \"%s\" ALTER DBL N(9,2)",
      "ALTER TABLE \"%s\" ALTER CUR B(4)",
      "ALTER TABLE \"%s\" ALTER ID I AUTOINC NEXTVALUE 100 STEP 5",
      "ALTER TABLE \"%s\" ALTER ID N(6,0)",        // the counter goes, the values stay
      "ALTER TABLE \"%s\" ALTER NOTE C(8)",        // memo -> text
      "ALTER TABLE \"%s\" ALTER NAME M",           // text -> memo
      "ALTER TABLE \"%s\" ALTER NOTE M",           // as it was: the pointers carried
      "ALTER TABLE \"%s\" ALTER NOTE M NOT NULL",  // its null becomes empty
  };
  for (const char* command : commands) {
    ExpectSameAsRecordByRecord(command);
    // Each case starts from the same table.
    if (HasFatalFailure()) return;
    SetUp();
  }
}

// The bench table's kind: a dBase III table becomes a Visual FoxPro one.
TEST_F(FoxAlter, ADBaseTableGivesWhatTheRecordByRecordCopyGave) {
  for (const char* command :
       {"ALTER TABLE \"%s\" ADD COLUMN EXTRA N(5,0)", "ALTER TABLE \"%s\" ALTER AMOUNT C(14)",
        "ALTER TABLE \"%s\" DROP COLUMN CODE", "ALTER TABLE \"%s\" RENAME COLUMN DAY TO BORN"}) {
    TDbfBuilder b(xBaseIII);
    b.Field("CODE", 'C', 4).Field("AMOUNT", 'N', 8, 2).Field("DAY", 'D', 8).Field("OK", 'L', 1);
    b.Values({"A1", "12.50", "20240131", "T"})
        .Values({"B2", "-3.25", "        ", "?"}, true)
        .Values({"", "", "", " "});
    b.WriteTo(Path("t.dbf"));
    DeleteFileIfExists(Path("t.fpt"));
    ExpectSameAsRecordByRecord(command);
    EXPECT_EQ(static_cast<uint8_t>(Bytes("t.dbf")[0]), 0x30);
  }
}

// A dBase 7 integer is stored big-endian with its sign bit flipped: the new table gets it
// converted, not copied as stored.
TEST_F(FoxAlter, ADBase7IntegerIsConvertedNotCopied) {
  using namespace std::string_literals;
  TDbfBuilder b(xBaseVII);
  b.Field("CODE", 'C', 4).Field("QTY", 'I', 4);
  b.Values({"A1", "\x80\x00\x00\x05"s}).Values({"B2", "\x7F\xFF\xFF\xFF"s}, true);
  b.WriteTo(Path("t.dbf"));
  DeleteFileIfExists(Path("t.fpt"));
  ExpectSameAsRecordByRecord("ALTER TABLE \"%s\" ADD COLUMN EXTRA N(5,0)");
  const auto records = Records("t.dbf");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].rfind(" A1|5|", 0), 0u) << records[0];
  EXPECT_EQ(records[1].rfind("*B2|-1|", 0), 0u) << records[1];
}

TEST_F(FoxAlter, ChangesOneAfterAnotherKeepTheMemosAndMarks) {
  const std::string memo = Bytes("t.fpt");
  for (const char* command :
       {"ALTER TABLE \"%s\" DROP COLUMN NAME", "ALTER TABLE \"%s\" ADD COLUMN NAME C(12)",
        "ALTER TABLE \"%s\" RENAME COLUMN NOTE TO REMARK", "ALTER TABLE \"%s\" DROP COLUMN VB",
        "ALTER TABLE \"%s\" ALTER CODE C(2)"})
    ExpectSameAsRecordByRecord(command);
  // The memo pointers were carried with the memo file as it was.
  EXPECT_EQ(Bytes("t.fpt"), memo);
  // An empty memo value is stored as no block, which reads as null.
  EXPECT_EQ(Rows("SELECT REMARK FROM t WHERE DELETED() OR NOT DELETED()"),
            (std::vector<std::vector<std::string>>{
                {"first note"}, {"<null>"}, {"third\r\nlines"}, {"<null>"}, {"fifth"}}));
  EXPECT_EQ(Rows("SELECT ID, CODE FROM t WHERE DELETED()"),
            (std::vector<std::vector<std::string>>{{"3", "99"}}));
}

TEST_F(FoxAlter, ReportsProgressAndStopsWhenAskedLeavingTheTable) {
  const std::string table = Bytes("t.dbf"), memo = Bytes("t.fpt");
  std::vector<std::pair<uint32_t, uint32_t>> heard;
  {
    TFoxProgressScope scope([&](uint32_t done, uint32_t total) {
      heard.emplace_back(done, total);
      return true;
    });
    Run(With("ALTER TABLE \"%s\" ADD COLUMN EXTRA L", "t.dbf"));
  }
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), std::make_pair(0u, 5u));
  EXPECT_EQ(heard.back(), std::make_pair(5u, 5u));
  const std::string added = Bytes("t.dbf");
  {
    TFoxProgressScope scope([](uint32_t, uint32_t) { return false; });
    EXPECT_THROW(Run(With("ALTER TABLE \"%s\" DROP COLUMN EXTRA", "t.dbf")), EAbort);
    // The record-by-record path (a memo retype) stops alike.
    EXPECT_THROW(Run(With("ALTER TABLE \"%s\" ALTER NOTE C(5)", "t.dbf")), EAbort);
  }
  EXPECT_EQ(Bytes("t.dbf"), added);
  EXPECT_EQ(Bytes("t.fpt"), memo);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2u) << "no temporary table is left behind";
}

TEST_F(FoxAlter, DbfreadReadsTheChangedTable) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 lacks dbfread (Debian package python3-dbfread)";
  Run("CREATE TABLE p (ID I AUTOINC NEXTVALUE 1 STEP 1 NOT NULL, NAME C(8) NULL, "
      "AMT N(7,2) NULL, NOTE M NULL)");
  Run("INSERT INTO p (NAME, AMT, NOTE) VALUES ('Ann', 1.5, 'memo of Ann')");
  Run("INSERT INTO p (NAME, NOTE) VALUES ('Bob', 'memo of Bob')");
  Run("INSERT INTO p (AMT) VALUES (-20.25)");
  Run(With("ALTER TABLE \"%s\" ADD COLUMN FLAG L", "p.dbf"));
  Run(With("ALTER TABLE \"%s\" DROP COLUMN AMT", "p.dbf"));
  Run(With("ALTER TABLE \"%s\" RENAME COLUMN NAME TO WHO", "p.dbf"));
  Run(With("ALTER TABLE \"%s\" ADD COLUMN AMT N(8,2)", "p.dbf"));
  const std::string script = dir.File("read.py");
  {
    std::ofstream py(script);
    py << "import dbfread\n"
          "for r in dbfread.DBF('"
       << Path("p.dbf")
       << "', load=True):\n"
          "    print(r['ID'], repr(r['WHO']), repr(r['NOTE']), r['FLAG'], r['AMT'])\n";
  }
  FILE* p = popen(("/usr/bin/python3 " + script + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  // dbfread does not read _NullFlags: the null name is its blanks there.
  EXPECT_EQ(out,
            "1 'Ann' 'memo of Ann' None None\n"
            "2 'Bob' 'memo of Bob' None None\n"
            "3 '' None None None\n");
}

}  // namespace
