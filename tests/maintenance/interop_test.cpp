// Interoperability with independent DBF readers and writers (python3-dbf and
// python3-dbfread): their memo tables read by us, and our tables and memos read by them.
#include <sys/wait.h>

#include <map>
#include <sstream>

#include "tests/maintenance/maintenance_support.h"

namespace {

const char kPython[] = "/usr/bin/python3";

bool PeersInstalled() {
  const std::string cmd = std::string(kPython) + " -c 'import dbf, dbfread' >/dev/null 2>&1";
  return FileExists(kPython) && std::system(cmd.c_str()) == 0;
}

// Runs a Python script in `dir`; returns its standard output (stderr appended on failure).
std::string RunPython(const TTempDir& dir, const std::string& script, int& status) {
  const std::string py = dir.File("peer.py"), out = dir.File("peer.out");
  WriteBytes(py, script);
  const std::string cmd =
      "cd '" + dir.Path() + "' && " + kPython + " '" + py + "' >'" + out + "' 2>&1";
  const int raw = std::system(cmd.c_str());
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return ReadBytes(out);
}

std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += kHex[c >> 4];
    s += kHex[c & 15];
  }
  return s;
}

// Text of several blocks with line breaks, the same on both sides.
std::string LongText(int n) {
  std::string s;
  for (int i = 0; s.size() < static_cast<size_t>(n); ++i) s += "line " + std::to_string(i) + "\r\n";
  return s.substr(0, static_cast<size_t>(n));
}

const char kLongTextPy[] =
    "def long_text(n):\n"
    "    s = ''\n"
    "    i = 0\n"
    "    while len(s) < n:\n"
    "        s += 'line %d\\r\\n' % i\n"
    "        i += 1\n"
    "    return s[:n]\n";

class InteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PeersInstalled())
      GTEST_SKIP() << kPython << " lacks the dbf and dbfread modules (python3-dbf, "
                   << "python3-dbfread)";
  }
  TTempDir dir;
};

// python3-dbf takes the next free block of a dBase III memo file from its header: its memo
// goes right after ours (a header without that number sent it about 1 TB into the file).
TEST_F(InteropTest, PythonDbfAppendsToOurDBaseIIIMemoFile) {
  const std::string path = dir.File("m.dbf");
  CreateTableFile(path, xBaseIII, {{"ID", 'N', 3}, {"NOTES", 'M'}});
  {
    auto t = OpenTable(path);
    AppendRow(*t, {Text("NOTES", LongText(700))});
  }
  int status = 0;
  const std::string out = RunPython(dir,
                                    "import dbf\n"
                                    "t = dbf.Table('m.dbf')\n"
                                    "t.open(dbf.READ_WRITE)\n"
                                    "t.append({'id': 2, 'notes': 'theirs'})\n"
                                    "t.close()\n",
                                    status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_LE(ReadBytes(dir.File("m.dbt")).size(), 2048u) << "their memo right after ours";
  auto t = OpenTable(path);
  EXPECT_EQ(Cell(*t, "NOTES"), LongText(700));
  t->Next();
  EXPECT_EQ(Cell(*t, "NOTES"), "theirs");
  AppendRow(*t, {Text("NOTES", "ours again")});
  EXPECT_EQ(RecordBytes(path, 3).substr(4, 10), "         4");
}

// ---- their tables, our reader ----------------------------------------------------

// A reader that trusts the header's record count (dbfread) sees the records we see once a
// writer has opened a table whose append was cut off before its count, and sees none left
// after a zap.
TEST_F(InteropTest, PeersCountTheRecordsWeCountAfterARepairAndAZap) {
  const std::string path = dir.File("n.dbf");
  CreateTableFile(path, xBaseIV, {{"ID", 'N', 3}, {"NOTES", 'M'}});
  {
    auto t = OpenTable(path);
    for (int i = 1; i <= 4; ++i) AppendRow(*t, {Text("ID", std::to_string(i)), Text("NOTES", "n")});
  }
  PatchBytes(path, 4, std::string("\x03", 1));  // the count the cut-off append left
  const std::string script =
      "import dbfread\n"
      "print([r['ID'] for r in dbfread.DBF('n.dbf')])\n";
  int status = 0;
  OpenTable(path)->Close();
  EXPECT_EQ(RunPython(dir, script, status), "[1, 2, 3, 4]\n");
  EXPECT_EQ(status, 0);
  OpenTable(path)->Zap();
  EXPECT_EQ(RunPython(dir, script, status), "[]\n");
  EXPECT_EQ(status, 0);
}

TEST_F(InteropTest, MemoTablesWrittenByPythonDbf) {
  int status = 0;
  const std::string out = RunPython(dir, std::string("import dbf\n") + kLongTextPy + R"(
for kind in ('db3', 'fp', 'vfp'):
    t = dbf.Table('peer_%s.dbf' % kind, 'NAME C(20); NOTES M', dbf_type=kind, codepage='cp1252')
    t.open(dbf.READ_WRITE)
    t.append(('short', 'a short memo'))
    t.append(('long', long_text(3000)))
    t.append(('empty', ''))
    t.append(('exact', 'x' * 511))
    t.close()
)",
                                    status);
  ASSERT_EQ(status, 0) << out;
  const std::vector<std::pair<std::string, std::string>> want = {{"short", "a short memo"},
                                                                 {"long", LongText(3000)},
                                                                 {"empty", ""},
                                                                 {"exact", std::string(511, 'x')}};
  for (const char* kind : {"db3", "fp", "vfp"}) {
    SCOPED_TRACE(kind);
    auto t = OpenTable(dir.File(std::string("peer_") + kind + ".dbf"), 16);
    ASSERT_NE(t->GetLobHandler(), nullptr) << "memo file opened";
    ASSERT_EQ(t->RecordCount(), 4);
    for (const auto& [name, notes] : want) {
      EXPECT_EQ(t->FieldByName("NAME")->AsString().substr(0, name.size()), name);
      EXPECT_EQ(Cell(*t, "NOTES"), notes) << name;
      t->Next();
    }
  }
}

// ---- our tables, their readers ---------------------------------------------------

// python-dbf reads neither dBase IV nor dBase VII tables, and dbfread not the 48-byte
// descriptors of dBase VII, so dBase VII has no peer here.
struct TOurTable {
  xBaseVersion dialect;
  char binary_type;  // type of the binary memo field DATA
  bool python_dbf;   // python-dbf reads the dialect
};

const TOurTable kOurTables[] = {
    {xBaseIII, 0, true},  {xClipper, 0, true},        {xBaseIV, 'B', false},
    {xFoxPro, 'G', true}, {xVisualFoxPro, 'G', true},
};

const char kPeerReader[] = R"(
import binascii
FIELDS = ('NAME', 'NOTES', 'DATA', 'BLOB')

def hx(v):
    if v is None:
        return 'NULL'
    if isinstance(v, str):
        v = v.encode('latin-1')
    return binascii.hexlify(bytes(v)).decode() or 'NULL'

def python_dbf():
    import dbf
    t = dbf.Table('ours.dbf', codepage='cp1252')
    t.open(dbf.READ_ONLY)
    for i, r in enumerate(t):
        for f in t.field_names:
            # python-dbf decodes G values as text and fails on them: left to dbfread.
            if f.upper() in FIELDS and t.field_info(f).field_type != dbf.FieldType.GENERAL:
                v = r[f]
                print('dbf', i + 1, f.upper(), hx(v.rstrip(' ') if f.upper() == 'NAME' else v))
    t.close()

def dbfread_():
    import dbfread
    for i, r in enumerate(dbfread.DBF('ours.dbf', encoding='latin-1')):
        for f, v in r.items():
            if f.upper() in FIELDS:
                print('dbfread', i + 1, f.upper(), hx(v))

for name, fn in (('dbf', python_dbf), ('dbfread', dbfread_)):
    try:
        fn()
    except Exception as e:
        print(name, 'ERROR', type(e).__name__, e)
)";

class OurTablesTest : public InteropTest, public ::testing::WithParamInterface<TOurTable> {};

TEST_P(OurTablesTest, ReadBackByPeers) {
  const TOurTable c = GetParam();
  const bool vfp = c.dialect == xVisualFoxPro;
  const std::string path = dir.File("ours.dbf");
  std::vector<TNewField> fields = {{"ID", 'N', 5}, {"NAME", 'C', 10}, {"NOTES", 'M'}};
  if (c.binary_type) fields.push_back({"DATA", c.binary_type});
  if (vfp) fields.push_back({"BLOB", 'M', 0, 0, dbf::kFlagBinaryColumn});
  CreateTableFile(path, c.dialect, fields);
  // Values: short, several blocks long, absent; binary values of every byte value (the
  // first one, without 0x1F, is whole even for dbfread's dBase IV reader).
  const std::vector<std::string> notes = {"short text", LongText(1700), "", "last"};
  const std::vector<std::string> data = {BinaryOf(10, 1), "", BinaryOf(1300, 7), BinaryOf(256)};
  {
    auto t = OpenTable(path);
    for (size_t i = 0; i < notes.size(); ++i) {
      t->Append();
      t->FieldByName("ID")->SetAsInteger(static_cast<int64_t>(i + 1));
      t->FieldByName("NAME")->SetAsString("name" + std::to_string(i + 1));
      SetCell(*t, Text("NOTES", notes[i]));
      if (c.binary_type) SetCell(*t, Blob("DATA", data[i]));
      if (vfp) SetCell(*t, Blob("BLOB", data[i]));
      t->Post();
    }
    // A replaced value: the peers must see the new one (dBase IV reuses the freed run).
    t->First();
    t->Edit();
    SetCell(*t, Text("NOTES", "short text"));
    t->Post();
  }
  int status = 0;
  const std::string out = RunPython(dir, kPeerReader, status);
  ASSERT_EQ(status, 0) << out;
  std::map<std::string, std::string> got;  // "lib recno field" -> hex
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t a = line.find(' '), b = line.find(' ', a + 1), d = line.find(' ', b + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    if (line.substr(a + 1, b - a - 1) == "ERROR")
      got[line.substr(0, a) + " ERROR"] = line;
    else if (d != std::string::npos)
      got[line.substr(0, d)] = line.substr(d + 1);
  }
  const bool db3 = c.dialect == xBaseIII || c.dialect == xClipper;
  for (const std::string lib : {"dbf", "dbfread"}) {
    if (lib == "dbf" && !c.python_dbf) continue;
    SCOPED_TRACE(lib);
    ASSERT_EQ(got.count(lib + " ERROR"), 0u) << got[lib + " ERROR"];
    auto expect = [&](const std::string& key, const std::string& value, const char* what) {
      ASSERT_EQ(got.count(key), 1u) << key << "\n" << out;
      std::string v = got[key];
      std::string want = value.empty() ? "NULL" : Hex(value);
      // dbfread reads a dBase IV value as the stored length (value + 8) after the 8-byte
      // block header, so it returns the value and the 8 bytes that follow it; and it cuts
      // the result at the first 0x1F byte.
      if (lib == "dbfread" && c.dialect == xBaseIV && v != "NULL") {
        const size_t cut = value.find('\x1f');
        if (cut != std::string::npos) {
          want = cut ? Hex(value.substr(0, cut)) : "NULL";
        } else {
          EXPECT_EQ(v.size(), want.size() + 16) << key;
          v.resize(std::min(v.size(), want.size()));
        }
      }
      // python-dbf ends a dBase III value at a pair of 0x1A bytes, not at the first one,
      // so it returns the value, its single 0x1A and whatever follows.
      if (lib == "dbf" && db3 && v != "NULL") {
        EXPECT_EQ(v.substr(want.size(), 2), "1a") << key;
        v.resize(std::min(v.size(), want.size()));
      }
      EXPECT_EQ(v, want) << key << " (" << what << ")";
    };
    for (size_t i = 0; i < notes.size(); ++i) {
      const std::string key = lib + " " + std::to_string(i + 1) + " ";
      EXPECT_EQ(got[key + "NAME"], Hex("name" + std::to_string(i + 1)));
      expect(key + "NOTES", notes[i], "text");
      if (c.binary_type == 'B' || (c.binary_type == 'G' && lib == "dbfread"))
        expect(key + "DATA", data[i], "binary");
      if (vfp) expect(key + "BLOB", data[i], "binary M");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dialects, OurTablesTest, ::testing::ValuesIn(kOurTables),
                         [](const auto& info) {
                           return std::string(DialectName(info.param.dialect));
                         });

}  // namespace
