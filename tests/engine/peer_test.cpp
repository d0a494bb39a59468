// Interoperability with independent DBF tools: tables python-dbf writes are read by us with
// the same values, and tables we change are read back by dbfread with the values we wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "dataset/date_time.h"
#include "tests/engine/engine_test_support.h"

namespace {

constexpr const char* kPython = "/usr/bin/python3";

bool PeersAvailable() {
  const std::string cmd = std::string(kPython) + " -c 'import dbf, dbfread' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a Python script in `dir` and returns what it printed; fails the test on an error.
std::string RunPython(const TTempDir& dir, const std::string& script) {
  const std::string path = dir.File("peer.py");
  WriteFile(path, script);
  const std::string cmd = std::string(kPython) + " " + path + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << kPython;
    return "";
  }
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = pclose(p);
  EXPECT_EQ(status, 0) << out;
  return out;
}

#define SKIP_WITHOUT_PEERS()                                                         \
  if (!PeersAvailable())                                                             \
  GTEST_SKIP() << kPython                                                            \
               << " lacks the dbf and dbfread modules (Debian packages python3-dbf " \
                  "and python3-dbfread)"

std::string Text(TField* f) {
  return f->IsNull() ? "<null>" : f->Value().AsString();
}

// One row of expected values: field name and its text in each record.
struct TExpect {
  const char* field;
  std::vector<std::string> values;
};

void ExpectTable(const std::string& path, xBaseVersion dialect, const std::vector<TExpect>& rows) {
  SCOPED_TRACE(path);
  auto ds = OpenTable(path, 16);
  EXPECT_EQ(ds->DbfVersion(), dialect);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.field);
    ASSERT_EQ(ds->RecordCount(), static_cast<int>(row.values.size()));
    size_t i = 0;
    for (ds->First(); !ds->Eof(); ds->Next(), ++i)
      EXPECT_EQ(Text(ds->FieldByName(row.field)), row.values.at(i)) << "record " << i + 1;
  }
}

const char* const kWriteWithPythonDbf = R"(
import datetime, warnings
import dbf
warnings.simplefilter('ignore')
d = datetime.date(2024, 2, 29)

t = dbf.Table('db3.dbf', 'name C(10); qty N(5,0); price N(8,2); day D; ok L', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('alpha', 12, 12.5, d, True))
t.append(('b', None, None, None, None))
t.append(('gamma', -3, -0.25, datetime.date(1900, 1, 1), False))
t.close()

t = dbf.Table('fp.dbf', 'name C(10); qty N(5,0); price F(8,2); day D; ok L; note M', dbf_type='fp')
t.open(dbf.READ_WRITE)
t.append(('alpha', 12, 12.5, d, True, ''))
t.append(('b', None, None, None, False, ''))
t.close()

t = dbf.Table('vfp.dbf', 'name C(10) null; qty N(5,0) null; price N(8,2); day D null; ok L; '
              'stamp T null; cash Y; cnt I; dbl B', dbf_type='vfp', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('alpha', 12, 12.5, d, True, datetime.datetime(2024, 2, 29, 13, 45, 30), 12.5, -7, 2.25))
t.append((None, None, 0.75, None, False, None, -1.5, 2147483646, -1e10))
t.close()
print('ok')
)";

TEST(Peers, ReadsTablesWrittenByPythonDbf) {
  SKIP_WITHOUT_PEERS();
  TTempDir dir;
  ASSERT_EQ(RunPython(dir, "import os\nos.chdir('" + dir.Path() + "')\n" + kWriteWithPythonDbf),
            "ok\n");
  ExpectTable(dir.File("db3.dbf"), xBaseIII,
              {{"NAME", {"alpha     ", "b         ", "gamma     "}},
               {"QTY", {"12", "<null>", "-3"}},
               {"PRICE", {"12.5", "<null>", "-0.25"}},
               {"DAY", {"2024-02-29", "<null>", "1900-01-01"}},
               {"OK", {"True", "<null>", "False"}}});
  ExpectTable(dir.File("fp.dbf"), xFoxPro,
              {{"NAME", {"alpha     ", "b         "}},
               {"QTY", {"12", "<null>"}},
               {"PRICE", {"12.5", "<null>"}},
               {"DAY", {"2024-02-29", "<null>"}},
               {"OK", {"True", "False"}}});
  ExpectTable(dir.File("vfp.dbf"), xVisualFoxPro,
              {{"NAME", {"alpha     ", "          "}},
               {"QTY", {"12", "<null>"}},
               {"PRICE", {"12.5", "0.75"}},
               {"DAY", {"2024-02-29", "<null>"}},
               {"OK", {"True", "False"}},
               {"STAMP", {"2024-02-29 13:45:30", "<null>"}},
               {"CASH", {"12.5", "-1.5"}},
               {"CNT", {"-7", "2147483646"}},
               {"DBL", {"2.25", "-1e+10"}}});
}

// Prints every record dbfread sees, deleted ones marked, values in a fixed text form.
const char* const kReadWithDbfread = R"(
import datetime, decimal, sys
import dbfread

def text(v):
    if v is None: return 'None'
    if isinstance(v, bytes): return v.hex()
    if isinstance(v, (datetime.date, datetime.datetime)): return v.isoformat()
    if isinstance(v, float): return repr(v)
    return str(v)

for path in sys.argv[1:]:
    table = dbfread.DBF(path, ignore_missing_memofile=True, encoding='cp1252')
    for deleted, records in ((False, table.records), (True, table.deleted)):
        for r in records:
            print(('*' if deleted else ' ') + '|'.join(k + '=' + text(v) for k, v in r.items()))
)";

std::string ReadWithDbfread(const TTempDir& dir, const std::string& table) {
  return RunPython(dir, "import sys\nsys.argv = ['x', '" + table + "']\n" + kReadWithDbfread);
}

TEST(Peers, DbfreadReadsWhatWeWrite) {
  SKIP_WITHOUT_PEERS();
  TTempDir dir;
  TDbfBuilder b(xBaseIII);
  b.Field("NAME", 'C', 10).Field("QTY", 'N', 5).Field("PRICE", 'N', 8, 2).Field("DAY", 'D', 8);
  b.Field("OK", 'L', 1);
  b.Values({"first", "1", "1.50", "20240101", "T"}).Values({"second", "2", "2.50", "", "F"});
  const std::string path = b.WriteTo(dir.File("ours.dbf"));
  {
    auto ds = OpenTable(path);
    ds->Edit();
    ds->FieldByName("NAME")->SetAsString("edited");
    ds->FieldByName("PRICE")->SetAsFloat(-3.25);
    ds->FieldByName("DAY")->SetAsDateTime(EncodeDate(1999, 12, 31));
    ds->Post();
    ds->Next();
    ds->DeleteRecord();
    ds->Append();
    ds->FieldByName("NAME")->SetAsString("third");
    ds->FieldByName("QTY")->SetAsInteger(-42);
    ds->FieldByName("PRICE")->SetAsFloat(1234.5);
    ds->FieldByName("DAY")->SetAsDateTime(EncodeDate(2024, 2, 29));
    ds->FieldByName("OK")->SetAsBoolean(true);
    ds->Post();
    ds->Append();
    ds->Post();  // a blank record
  }
  EXPECT_EQ(ReadWithDbfread(dir, path),
            " NAME=edited|QTY=1|PRICE=-3.25|DAY=1999-12-31|OK=True\n"
            " NAME=third|QTY=-42|PRICE=1234.5|DAY=2024-02-29|OK=True\n"
            " NAME=|QTY=None|PRICE=None|DAY=None|OK=None\n"
            "*NAME=second|QTY=2|PRICE=2.5|DAY=None|OK=False\n");
}

TEST(Peers, DbfreadReadsOurChangesToAVisualFoxProTable) {
  SKIP_WITHOUT_PEERS();
  TTempDir dir;
  ASSERT_EQ(RunPython(dir, "import os\nos.chdir('" + dir.Path() + "')\n" + kWriteWithPythonDbf),
            "ok\n");
  const std::string path = dir.File("vfp.dbf");
  {
    auto ds = OpenTable(path);
    ds->Edit();
    ds->FieldByName("CASH")->SetAsFloat(-99.125);
    ds->FieldByName("CNT")->SetAsInteger(123456);
    ds->FieldByName("STAMP")->SetAsDateTime(EncodeDate(2001, 9, 11) + EncodeTime(8, 46, 0, 0));
    ds->FieldByName("QTY")->Clear();  // NULL through the null flag only
    ds->Post();
    ds->Append();
    ds->FieldByName("NAME")->SetAsString("new");
    ds->FieldByName("PRICE")->SetAsFloat(7.5);
    ds->FieldByName("DAY")->SetAsDateTime(EncodeDate(2030, 1, 2));
    ds->FieldByName("OK")->SetAsBoolean(true);
    ds->FieldByName("DBL")->SetAsFloat(0.125);
    ds->Post();
  }
  const std::string out = ReadWithDbfread(dir, path);
  // dbfread ignores _NULLFLAGS: QTY keeps its old digits there, and the flag bits show the
  // NULLs (bit 1 QTY; new record: bits 1 QTY and 3 STAMP and 4..15 still set, 0 NAME and 2 DAY
  // cleared).
  EXPECT_EQ(out,
            " NAME=alpha|QTY=12|PRICE=12.5|DAY=2024-02-29|OK=True|STAMP=2001-09-11T08:46:00|"
            "CASH=-99.125|CNT=123456|DBL=2.25|_NULLFLAGS=0200\n"
            " NAME=|QTY=None|PRICE=0.75|DAY=None|OK=False|STAMP=None|CASH=-1.5|CNT=2147483646|"
            "DBL=-10000000000.0|_NULLFLAGS=0000\n"
            " NAME=new|QTY=None|PRICE=7.5|DAY=2030-01-02|OK=True|STAMP=None|CASH=0|CNT=0|"
            "DBL=0.125|_NULLFLAGS=faff\n");
}

// dbfread knows V but not Q or W (it refuses such a table as having an unknown field type),
// and it reads a V field's bytes whole, without _NULLFLAGS: values as wide as the field read
// the same, a shorter value shows its zero padding and length byte, and a field of zero
// bytes (empty or NULL) reads as empty.
TEST(Peers, DbfreadReadsOurVarcharFields) {
  SKIP_WITHOUT_PEERS();
  TTempDir dir;
  const std::string path = dir.File("var.dbf");
  {
    TNtxTable t;
    t.DBFFileName = path;
    t.SetDbfVersion(xVisualFoxPro);
    const std::tuple<const char*, char, int, uint8_t> fields[] = {
        {"ID", 'C', 2, 0}, {"V1", 'V', 6, 0}, {"V2", 'V', 4, dbf::kFlagCanStoreNull}};
    for (const auto& [name, type, len, flags] : fields) {
      TDBFFieldDef& d = t.DBFFieldDefs.Add();
      d.Name = name;
      d.field_type = type;
      d.len = len;
      d.FieldFlag = flags;
    }
    t.CreateTable();
  }
  {
    auto ds = OpenTable(path);
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"01", "abcdef", "wxyz"}, {"02", "ab", "q"}, {"03", "", nullptr}};
    for (const auto& [id, v1, v2] : rows) {
      ds->Append();
      ds->FieldByName("ID")->SetAsString(id);
      ds->FieldByName("V1")->SetAsString(v1);
      if (v2) ds->FieldByName("V2")->SetAsString(v2);
      ds->Post();
    }
  }
  const std::string script = R"(
import dbfread
for r in dbfread.DBF(')" + path +
                             R"(', encoding='cp1252'):
    print('|'.join(k + '=' + repr(v) for k, v in r.items()))
)";
  // _NullFlags bits: V1 varlength 0, V2 varlength 1 and null 2; a new record starts with
  // every bit set and the unused ones stay so.
  EXPECT_EQ(RunPython(dir, script),
            "ID='01'|V1='abcdef'|V2='wxyz'|_NullFlags=b'\\xf8'\n"
            "ID='02'|V1='ab\\x00\\x00\\x00\\x02'|V2='q\\x00\\x00\\x01'|_NullFlags=b'\\xfb'\n"
            "ID='03'|V1=''|V2=''|_NullFlags=b'\\xff'\n");
}

}  // namespace
