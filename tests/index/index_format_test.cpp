// NTX files byte for byte: header of a new file, page splits, key order (equal keys,
// descending, negative numbers), unique and FOR indexes, the version counter, seeks.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ntx_format.h"
#include "tests/index/index_support.h"

namespace {

uint16_t U16(const std::string& f, size_t at) {
  return ntx::GetU16(reinterpret_cast<const uint8_t*>(f.data()) + at);
}
uint32_t U32(const std::string& f, size_t at) {
  return ntx::GetU32(reinterpret_cast<const uint8_t*>(f.data()) + at);
}

TEST(NtxFile, EmptyTableGivesHeaderAndOneEmptyRoot) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {});
  {
    auto t = OpenTable(dir.File("t.dbf"));
    CreateIndex(*t, dir.File("t.ntx"), "NAME", "", false, false, true);
    t->First();
    EXPECT_TRUE(t->Bof());
    EXPECT_TRUE(t->Eof());
  }
  const std::string f = ReadFile(dir.File("t.ntx"));
  ASSERT_EQ(f.size(), 2048u);
  EXPECT_EQ(U16(f, 0), 6);      // signature v500
  EXPECT_EQ(U16(f, 2), 1);      // version of a new file (a build does not raise it)
  EXPECT_EQ(U32(f, 4), 1024u);  // root
  EXPECT_EQ(U32(f, 8), 0u);     // free list
  EXPECT_EQ(U16(f, 12), 18);    // item size
  EXPECT_EQ(U16(f, 14), 10);    // key size
  EXPECT_EQ(U16(f, 18), 50);    // max items
  EXPECT_EQ(U16(f, 20), 25);    // half page
  EXPECT_EQ(f.substr(22, 5), std::string("NAME\0", 5));
  EXPECT_EQ(f[278], 0);
  EXPECT_EQ(f[280], 0);
  EXPECT_EQ(U16(f, 1024), 0);           // empty root
  EXPECT_EQ(U16(f, 1026), 2 * 50 + 4);  // first slot offset
}

TEST(NtxFile, SignatureFollowsClipperVersionAndFlagsAreStored) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"a", 1}});
  {
    auto t = OpenTable(dir.File("t.dbf"));
    TNTXIndex& ix = t->Indexes.Add();
    ix.SetNTXFileName(dir.File("t.ntx"));
    ix.SetKeyExpresion("STR(ID)+NAME");
    ix.SetForExpresion("ID > 0");
    ix.SetUnique(true);
    ix.SetDesc(true);
    ix.ClipperVer = v520;
    ix.CreateIndex(false);
  }
  const std::string f = ReadFile(dir.File("t.ntx"));
  EXPECT_EQ(U16(f, 0), 7);
  EXPECT_EQ(U16(f, 14), 15);
  EXPECT_EQ(f[278], 1);
  EXPECT_EQ(f[280], 1);
  EXPECT_EQ(f.substr(282, 7), std::string("ID > 0\0", 7));
}

// A reader that knows FOR conditions looks for one only under signature 7; under 6 it
// indexes every record and later finds the file wrong. So an index with a FOR condition
// is written with 7 whatever ClipperVer says, by a build and by a rebuild in place.
TEST(NtxFile, AnIndexWithAForConditionCarriesTheLaterSignature) {
  struct TCase {
    TCLIPPER_VERSION version;
    const char* for_expr;
    int signature;
  };
  const TCase cases[] = {{v500, "", 6},      {v501, "", 6},       {v520, "", 7},
                         {v530, "", 7},      {v500, "ID > 0", 7}, {v501, "!DELETED()", 7},
                         {v520, "ID > 0", 7}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.for_expr);
    TTempDir dir;
    NameIdTable(dir.File("t.dbf"), {{"a", 1}, {"b", -1}});
    auto t = OpenTable(dir.File("t.dbf"));
    TNTXIndex& ix = t->Indexes.Add();
    ix.SetNTXFileName(dir.File("t.ntx"));
    ix.SetKeyExpresion("NAME");
    ix.SetForExpresion(c.for_expr);
    ix.ClipperVer = c.version;
    ix.CreateIndex(false);
    EXPECT_EQ(U16(ReadFile(dir.File("t.ntx")), 0), c.signature);
    ix.Reindex(false);
    t->Close();
    const std::string f = ReadFile(dir.File("t.ntx"));
    EXPECT_EQ(U16(f, 0), c.signature);
    // What a FOR-aware reader takes from the file: the condition, under signature 7.
    const bool reader_sees_for = U16(f, 0) == 7 && f[282] != 0;
    EXPECT_EQ(reader_sees_for, c.for_expr[0] != 0);
  }
}

// 50 ten-byte keys fill the root; the 51st splits it into two leaves of 25 under a root
// of one item.
TEST(NtxFile, FiftyFirstKeySplitsTheRoot) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {});
  {
    auto t = OpenTable(dir.File("t.dbf"));
    CreateIndex(*t, dir.File("t.ntx"), "NAME");
    for (int i = 0; i < 50; ++i) {
      t->Append();
      t->FieldByName("NAME")->SetAsString("K" + std::to_string(100 + i));
      t->Post();
    }
    t->Close();
    const std::string f = ReadFile(dir.File("t.ntx"));
    EXPECT_EQ(U32(f, 4), 1024u);
    EXPECT_EQ(U16(f, 1024), 50);
    t->Open();
    t->Append();
    t->FieldByName("NAME")->SetAsString("K150");
    t->Post();
    EXPECT_EQ(NtxCheckIndex(*t, t->Indexes[0]), "");
  }
  const std::string f = ReadFile(dir.File("t.ntx"));
  const uint32_t root = U32(f, 4);
  ASSERT_NE(root, 1024u);
  EXPECT_EQ(U16(f, root), 1);
  const uint16_t slot0 = U16(f, root + 2), slot1 = U16(f, root + 4);
  const uint32_t left = U32(f, root + slot0), right = U32(f, root + slot1);
  EXPECT_EQ(left, 1024u);
  EXPECT_EQ(U16(f, left), 25);
  EXPECT_EQ(U16(f, right), 25);
  EXPECT_EQ(U16(f, 2), 3);  // two completed updates (two closes) raised the counter
}

TEST(NtxOrder, EqualKeysAscendByRecordNumberInBothDirections) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"B", 1}, {"A", 2}, {"B", 3}, {"A", 4}, {"C", 5}});
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& asc = CreateIndex(*t, dir.File("a.ntx"), "NAME");
  TNTXIndex& desc = CreateIndex(*t, dir.File("d.ntx"), "NAME", "", false, true);
  EXPECT_EQ(WalkRecnos(asc), (std::vector<uint32_t>{2, 4, 1, 3, 5}));
  EXPECT_EQ(WalkRecnos(desc), (std::vector<uint32_t>{5, 1, 3, 2, 4}));
  // Keys added one by one keep the same rule.
  t->Append();
  t->FieldByName("NAME")->SetAsString("B");
  t->Post();
  EXPECT_EQ(WalkRecnos(asc), (std::vector<uint32_t>{2, 4, 1, 3, 6, 5}));
  EXPECT_EQ(WalkRecnos(desc), (std::vector<uint32_t>{5, 1, 3, 6, 2, 4}));
  EXPECT_EQ(NtxCheckIndex(*t, desc), "");
  t->SetOrder(2);
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{5, 1, 3, 6, 2, 4}));
  EXPECT_EQ(DatasetOrderBack(*t), (std::vector<uint32_t>{4, 2, 6, 3, 1, 5}));
}

// Builds larger than the sort memory go through sorted runs in temporary files and a merge;
// the result is the same tree a build in memory gives, and no temporary file is left.
TEST(NtxOrder, BuildThroughSortedRunsOnDisk) {
  TTempDir dir;
  TDbfBuilder b(xBaseIII);
  b.Field("NAME", 'C', 10).Field("ID", 'N', 5);
  for (int i = 0; i < 6000; ++i)
    b.Values({"k" + std::to_string(i * 7919 % 1500), std::to_string(i % 700 - 350)});
  b.WriteTo(dir.File("t.dbf"));
  auto t = OpenTable(dir.File("t.dbf"));
  struct Case {
    const char* key;
    bool unique, desc;
  };
  for (const Case& c : {Case{"NAME", false, false}, Case{"NAME", true, true},
                        Case{"STR(ID)+NAME+NAME+NAME+NAME", false, true}}) {
    TNTXIndex& small = t->Indexes.Add();
    small.SetNTXFileName(dir.File("small.ntx"));
    small.SetKeyExpresion(c.key);
    small.SetUnique(c.unique);
    small.SetDesc(c.desc);
    small.MinSortBufferBytes = 0;
    small.CreateIndex(false, 1 << 16);
    EXPECT_EQ(NtxCheckIndex(*t, small), "") << c.key;
    TNTXIndex& big = CreateIndex(*t, dir.File("big.ntx"), c.key, "", c.unique, c.desc);
    EXPECT_EQ(WalkRecnos(small), WalkRecnos(big)) << c.key;
    t->Indexes.Clear();
    EXPECT_EQ(ReadFile(dir.File("small.ntx")), ReadFile(dir.File("big.ntx"))) << c.key;
  }
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.exists();
  EXPECT_EQ(files, 3u);  // t.dbf, small.ntx, big.ntx
}

TEST(NtxOrder, NegativeNumbersSortBelowZero) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"a", 3}, {"b", -5}, {"c", 0}, {"d", -10}, {"e", 12}});
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = CreateIndex(*t, dir.File("t.ntx"), "ID");
  EXPECT_EQ(WalkRecnos(ix), (std::vector<uint32_t>{4, 2, 3, 1, 5}));
  const auto entries = NtxCheckTree(ix).entries;
  std::string minus5 = "00005";
  for (char& c : minus5) c = static_cast<char>(92 - c);
  EXPECT_EQ(entries[1].key, minus5);
}

TEST(NtxOrder, UniqueKeepsTheSmallestRecordNumber) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"B", 1}, {"A", 2}, {"B", 3}, {"A", 4}});
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = CreateIndex(*t, dir.File("t.ntx"), "NAME", "", true);
  EXPECT_EQ(WalkRecnos(ix), (std::vector<uint32_t>{2, 1}));
  t->Append();
  t->FieldByName("NAME")->SetAsString("A");
  t->Post();
  EXPECT_EQ(WalkRecnos(ix), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(ix.FindKey("A         ", false, 0, false), 2u);
  EXPECT_EQ(NtxCheckIndex(*t, ix), "");
}

TEST(NtxOrder, ForConditionSkipsRecords) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"d", 1}, {"c", -2}, {"b", 3}, {"a", -4}});
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = CreateIndex(*t, dir.File("t.ntx"), "NAME", "ID > 0", false, false, true);
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{3, 1}));
  // An edit that makes the condition true adds the record; false removes it.
  t->SetOrder(0);
  t->SetRecNo(2);
  t->Edit();
  t->FieldByName("ID")->SetAsInteger(7);
  t->Post();
  t->SetRecNo(1);
  t->Edit();
  t->FieldByName("ID")->SetAsInteger(-1);
  t->Post();
  EXPECT_EQ(WalkRecnos(ix), (std::vector<uint32_t>{3, 2}));
  EXPECT_EQ(NtxCheckIndex(*t, ix), "");
}

TEST(NtxVersion, CounterWrapsAfterFFFB) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"a", 1}});
  {
    auto t = OpenTable(dir.File("t.dbf"));
    CreateIndex(*t, dir.File("t.ntx"), "NAME");
  }
  for (const auto& [before, after] : {std::pair<int, int>{0xFFFA, 0xFFFB}, {0xFFFB, 0}}) {
    std::string f = ReadFile(dir.File("t.ntx"));
    f[2] = static_cast<char>(before & 0xFF);
    f[3] = static_cast<char>(before >> 8);
    WriteFile(dir.File("t.ntx"), f);
    auto t = OpenTable(dir.File("t.dbf"));
    OpenIndex(*t, dir.File("t.ntx"));
    t->Append();
    t->FieldByName("NAME")->SetAsString("b");
    t->Post();
    t->Close();
    EXPECT_EQ(U16(ReadFile(dir.File("t.ntx")), 2), after) << before;
  }
}

TEST(NtxSeek, PartialSoftAndPastTheEnd) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"Smith", 1}, {"Adams", 2}, {"Smyth", 3}, {"Jones", 4}});
  auto t = OpenTable(dir.File("t.dbf"));
  TNTXIndex& ix = CreateIndex(*t, dir.File("t.ntx"), "NAME", "", false, false, true);
  struct Case {
    std::string key;
    bool partial, soft;
    uint32_t want;
  };
  for (const Case& c : std::vector<Case>{{"Smith     ", false, false, 1},
                                         {"Sm", false, false, 0},
                                         {"Sm", true, false, 1},
                                         {"Smy", true, false, 3},
                                         {"K", false, true, 1},
                                         {"K", false, false, 0},
                                         {"Zz", false, true, 0},
                                         {"Smithy    ", false, false, 0}})
    EXPECT_EQ(ix.FindKey(c.key, c.partial, 0, c.soft), c.want) << c.key;
  EXPECT_TRUE(ix.Seek("Jones     "));
  EXPECT_EQ(t->RecNo(), 4);
  t->Next();
  EXPECT_EQ(t->RecNo(), 1);
  EXPECT_TRUE(ix.SeekFields("NAME", {TValue::FromString("Sm")}, true, false));
  EXPECT_EQ(t->RecNo(), 1);
  EXPECT_TRUE(t->FindKey({TValue::FromString("Adams")}));
  EXPECT_EQ(t->RecNo(), 2);
  EXPECT_FALSE(t->FindKey({TValue::FromString("Adam")}));
}

TEST(NtxRange, SetRangeShowsOnlyTheKeysBetweenAndNeedsAnIndex) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"a", 5}, {"b", 1}, {"c", 9}, {"d", 3}, {"e", 7}});
  auto t = OpenTable(dir.File("t.dbf"));
  CreateIndex(*t, dir.File("t.ntx"), "ID");
  t->SetRange("ID", {TValue::FromInteger(3)}, {TValue::FromInteger(7)});
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{4, 1, 5}));
  EXPECT_EQ(DatasetOrderBack(*t), (std::vector<uint32_t>{5, 1, 4}));
  t->ClearRange();
  EXPECT_EQ(DatasetOrder(*t), (std::vector<uint32_t>{2, 4, 1, 5, 3}));
  EXPECT_EQ(ErrorOf([&] { t->SetRange("NAME", {TValue::FromString("a")}); }),
            "TDbfTable: There is no suitable index!");
}

TEST(NtxErrors, CreateNeedsAnOpenTableAndRoomForARecord) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"a", 1}});
  TNtxTable closed;
  TNTXIndex& ix = closed.Indexes.Add();
  ix.SetNTXFileName(dir.File("t.ntx"));
  ix.SetKeyExpresion("NAME");
  EXPECT_EQ(ErrorOf([&] { ix.CreateIndex(true); }),
            "TNTXIndex.CreateIndex: Create index only on active DataSet");
  auto t = OpenTable(dir.File("t.dbf"));
  t->BufferSize = 4;
  EXPECT_EQ(ErrorOf([&] { CreateIndex(*t, dir.File("t.ntx"), "NAME"); }),
            "TNTXIndex.CreateIndex: Record size too lage");
}

// A stored order name other than the file's name is not matched; an empty one or one with a
// control character stands for the file name.
TEST(NtxProperties, StoredOrderNameMustMatchTheFileName) {
  TTempDir dir;
  NameIdTable(dir.File("t.dbf"), {{"a", 1}});
  {
    auto t = OpenTable(dir.File("t.dbf"));
    CreateIndex(*t, dir.File("t.ntx"), "NAME");
  }
  const std::string good = ReadFile(dir.File("t.ntx"));
  for (const auto& [name, error] : std::vector<std::pair<std::string, std::string>>{
           {"OTHER", "TNTXIndex.DefineBagAndOrder: FNTXOrder not defined!"},
           {"t", ""},
           {"\x01X", ""}}) {
    std::string f = good;
    f.replace(538, name.size(), name);
    WriteFile(dir.File("t.ntx"), f);
    auto t = OpenTable(dir.File("t.dbf"));
    TNTXIndex& ix = t->Indexes.Add();
    ix.SetNTXFileName(dir.File("t.ntx"));
    EXPECT_EQ(ErrorOf([&] { ix.Open(); }), error) << name;
  }
}

TEST(NtxProperties, ControlCharactersEmptyExpressionsAndOrderIsCut) {
  TTempDir dir;
  TNtxTable t;
  TNTXIndex& ix = t.Indexes.Add();
  ix.SetNTXFileName(dir.File("Sales.ntx"));
  EXPECT_EQ(ix.Name, "Sales");
  ix.SetKeyExpresion("NA\x01ME");
  EXPECT_EQ(ix.KeyExpresion(), "");
  EXPECT_EQ(ix.Order(), "Sales");
  ix.SetOrder("ABCDEFGHIJ");
  EXPECT_EQ(ix.Order(), "ABCDEFGH");
}

// With OEM and KeyTranslate on, keys are stored in the table's OEM form and ordered by their
// ANSI form: CP866 0xF0 (Yo) stands after the other letters in OEM but before them in 1251.
TEST(NtxOrder, OemKeysAreStoredOemAndOrderedByTheirAnsiForm) {
  TTempDir dir;
  TDbfBuilder b(xBaseIII);
  b.CodePage(0x65).Field("NAME", 'C', 2).Field("ID", 'N', 5);
  b.Values({"\x80", "1"}).Values({"\xF0", "2"}).Values({"B", "3"});
  b.WriteTo(dir.File("t.dbf"));
  auto t = OpenTable(dir.File("t.dbf"));
  t->SetOEM(true);
  for (const std::string key :
       {"NAME", "NAME+\"\""}) {  // the record-bytes path and the expression path
    TNTXIndex& ix = CreateIndex(*t, dir.File("t.ntx"), key);
    EXPECT_EQ(WalkRecnos(ix), (std::vector<uint32_t>{3, 2, 1})) << key;
    EXPECT_EQ(NtxCheckIndex(*t, ix), "") << key;
    t->Append();
    t->FieldByName("NAME")->SetAsString("\xA8\xC0");  // ANSI Yo, A
    t->Post();
    EXPECT_EQ(WalkRecnos(ix), (std::vector<uint32_t>{3, 2, 4, 1})) << key;
    t->Indexes.Clear();
    const std::string f = ReadFile(dir.File("t.ntx"));
    EXPECT_NE(f.find("\xF0\x80"), std::string::npos) << key;  // record 4 stored in OEM form
    t->Close();
    b.WriteTo(dir.File("t.dbf"));
    t->Open();
  }
}

}  // namespace
