// Opening tables: version bytes and dialects, header and record lengths, the type rules of
// each dialect, and damaged files (clear errors naming the file, never a crash).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/engine_test_support.h"

namespace {

// Builds small tables in memory, writes them to a temporary directory and checks what the engine
// makes of them on opening. Sound tables are judged by their dialect, lengths, names and values;
// others have header bytes replaced or data cut and must be refused with a given text. ErrorOf
// turns the outcome into a string, empty when nothing was thrown, so accepted and refused cases
// can share one table of expectations. The helper here gives the one-field table that the version
// byte tests vary.
TDbfBuilder OneCharField(xBaseVersion dialect) {
  TDbfBuilder b(dialect);
  b.Field("NAME", 'C', 5);
  return b;
}

TEST(OpenTable, VersionByteDecidesDialectAndMemoKind) {
  struct TCase {
    uint8_t version, flags;
    xBaseVersion dialect;
    int memo_kind;
  };
  // For 0x30 the byte alone does not settle the memo kind: with flags 0 it is 0, with flags 0x02
  // it is 7.
  const std::vector<TCase> cases = {
      {0x03, 0, xBaseIII, 0},      {0x04, 0, xBaseVII, 0},         {0x07, 0, xClipper, 0},
      {0x30, 0, xVisualFoxPro, 0}, {0x30, 0x02, xVisualFoxPro, 7}, {0x31, 0x02, xVisualFoxPro, 7},
      {0x7B, 0, xBaseIV, 3},       {0x8B, 0, xBaseIV, 3},          {0x8E, 0, xBaseIV, 3},
      {0x83, 0, xBaseIII, 2},      {0x8C, 0, xBaseVII, 5},         {0xF5, 0, xFoxPro, 6},
  };
  TTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version));
    // The descriptor form follows the dialect the byte names.
    const xBaseVersion form = c.dialect == xBaseVII        ? xBaseVII
                              : c.dialect == xVisualFoxPro ? xVisualFoxPro
                                                           : xBaseIII;
    auto b = OneCharField(form);
    // Version replaces just the byte under test; the descriptors keep the form chosen above, so
    // the fields stay readable.
    b.Version(c.version).TableFlags(c.flags).Values({"abc"});
    const std::string path = b.WriteTo(dir.File("v.dbf"));
    auto ds = OpenTable(path, 16);
    EXPECT_EQ(ds->DbfVersion(), c.dialect);
    EXPECT_EQ(ds->MemoKind(), c.memo_kind);
    // Character values keep their padding: "abc" in a field of 5 comes back with two spaces.
    EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "abc  ");
  }
}

TEST(OpenTable, UnknownVersionByteIsNotDbf) {
  TTempDir dir;
  // 0x8D lies between the accepted 0x8C and 0x8E, so a range test on the byte would not do.
  for (uint8_t v : {0x02, 0x00, 0xFF, 0x8D}) {
    const std::string path = OneCharField(xBaseIII).Version(v).WriteTo(dir.File("x.dbf"));
    TNtxTable ds;
    ds.DBFFileName = path;
    EXPECT_EQ(ErrorOf([&] { ds.Open(); }),
              "TDbfTable.InternalOpen: File \"" + path + "\" is not DBF file");
    EXPECT_FALSE(ds.Active());
  }
}

TEST(OpenTable, MissingFileIsAnOpenError) {
  TNtxTable ds;
  ds.DBFFileName = "/nonexistent/t.dbf";
  EXPECT_EQ(ErrorOf([&] { ds.Open(); }),
            "TDbfTable.InternalOpen: Open error \"/nonexistent/t.dbf\"");
}

TEST(OpenTable, HeaderLengths) {
  TTempDir dir;
  struct TCase {
    xBaseVersion dialect;
    int expected;
  };
  // Two fields each: short descriptors 32+64+2, VFP +263, long form 32+36+96+2.
  for (const TCase& c : {TCase{xBaseIII, 98}, TCase{xVisualFoxPro, 361}, TCase{xBaseVII, 166}}) {
    SCOPED_TRACE(static_cast<int>(c.dialect));
    TDbfBuilder b(c.dialect);
    b.Field("A", 'C', 3).Field("B", 'N', 4).Values({"xyz", "12"});
    // Checks the builder first, so that a mismatch further down points at the engine.
    ASSERT_EQ(b.HeaderLength(), c.expected);
    auto ds = OpenTable(b.WriteTo(dir.File("h.dbf")), 16);
    EXPECT_EQ(ds->HeaderLength(), c.expected);
    // The values also prove where the records start: a header length off by one would shift every
    // field.
    EXPECT_EQ(ds->FieldByName("A")->AsString(), "xyz");
    EXPECT_EQ(ds->FieldByName("B")->AsInteger(), 12);
  }
}

TEST(OpenTable, ForeignHeaderWithoutEofByteReadsFromStoredLength) {
  TTempDir dir;
  TDbfBuilder b(xBaseIII);
  b.Field("A", 'C', 4).NoTerminatorEof().Values({"one"}).Values({"two"});
  // The header ends in one byte here, not the two of the other tables. Taking 66 instead of the
  // stored 65 would read the first value as "ne  " rather than "one ".
  ASSERT_EQ(b.HeaderLength(), 32 + 32 + 1);
  auto ds = OpenTable(b.WriteTo(dir.File("f.dbf")), 16);
  EXPECT_EQ(ds->HeaderLength(), 65);
  EXPECT_EQ(ds->FieldByName("A")->AsString(), "one ");
  ds->Next();
  EXPECT_EQ(ds->FieldByName("A")->AsString(), "two ");
  EXPECT_EQ(ds->RecordCount(), 2);
}

TEST(OpenTable, RecordCountComesFromFileSize) {
  TTempDir dir;
  TDbfBuilder b(xBaseIII);
  b.Field("A", 'C', 4).Values({"1"}).Values({"2"}).Values({"3"}).RecordCountInHeader(99);
  const std::string path = dir.File("c.dbf");
  std::string bytes = b.Bytes();
  WriteFile(path, bytes);
  // The header claims 99 records, but the 16 bytes after the 66-byte header hold three records of
  // 5 and the end marker.
  EXPECT_EQ(OpenTable(path, 16)->RecordCount(), 3);
  // Cut in the middle of a fourth record (no marker).
  bytes.pop_back();
  // Now 18 bytes follow the header: 18 / 5 gives 3, and the 3 bytes left over must not count as a
  // record.
  bytes += " 4x";
  WriteFile(path, bytes);
  auto ds = OpenTable(path, 16);
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->Last();
  EXPECT_EQ(ds->RecNo(), 3);
  EXPECT_EQ(ds->FieldByName("A")->AsString(), "3   ");
}

TEST(OpenTable, FieldNames) {
  TTempDir dir;
  const std::string twelve = "abcdefghijkl";
  {
    TDbfBuilder b(xBaseIII);  // short form keeps 10 characters
    // Covers three changes to a name: cut to 10 characters, upper-cased, and stripped of the
    // blanks around it.
    b.Field(twelve, 'C', 2).Field(" pad ", 'C', 1).Values({"x", "y"});
    auto ds = OpenTable(b.WriteTo(dir.File("n3.dbf")), 16);
    EXPECT_EQ(ds->Fields(0)->FieldName(), "ABCDEFGHIJ");
    EXPECT_EQ(ds->Fields(1)->FieldName(), "PAD");
  }
  {
    TDbfBuilder b(xBaseVII);  // long form keeps up to 31
    const std::string long_name = "a_rather_long_field_name_of_31c";
    ASSERT_EQ(long_name.size(), 31u);
    b.Field(twelve, 'C', 2).Field(long_name, 'C', 1).Values({"x", "y"});
    auto ds = OpenTable(b.WriteTo(dir.File("n7.dbf")), 16);
    EXPECT_EQ(ds->Fields(0)->FieldName(), "ABCDEFGHIJKL");
    EXPECT_EQ(ds->Fields(1)->FieldName(), "A_RATHER_LONG_FIELD_NAME_OF_31C");
  }
  {
    // An 11-byte name without its NUL still ends at the descriptor's name area.
    TDbfBuilder b(xBaseIII);
    b.Field("NAME", 'C', 2).Values({"x"});
    std::string bytes = b.Bytes();
    // Offset 32 is the first descriptor, whose first 11 bytes are the name; filling them all
    // leaves no terminating zero.
    std::fill_n(bytes.begin() + 32, 11, 'Q');
    const std::string path = dir.File("n11.dbf");
    WriteFile(path, bytes);
    auto ds = OpenTable(path, 16);
    // Compares ten characters only, so the test does not settle whether the eleventh byte belongs
    // to the name.
    EXPECT_EQ(ds->Fields(0)->FieldName().substr(0, 10), "QQQQQQQQQQ");
  }
}

TEST(OpenTable, TypesRefusedByDialect) {
  const std::string ibig =
      "TDbfTable.HiddenInitFieldDefs: DBF Version must be greater then xBaseV for field type "
      "\"+\", \"I\", \"O\" and \"@\"!";
  const std::string bg =
      "TDbfTable.HiddenInitFieldDefs: DBF Version must be greater then xBaseIII for field "
      "type \"B\" and \"G\"!";
  const std::string p =
      "TDbfTable.HiddenInitFieldDefs: DBF Version must be xFoxPro or greater for field type "
      "\"P\"!";
  const std::string t =
      "TDbfTable.HiddenInitFieldDefs: DBF Version must be xVisualFoxPro or greater for field "
      "type \"T\"!";
  const std::string y =
      "TDbfTable.HiddenInitFieldDefs: DBF Version must be xVisualFoxPro or greater for field "
      "type \"Y\"!";
  const std::string vqw =
      "TDbfTable.HiddenInitFieldDefs: DBF Version must be xVisualFoxPro for field types \"V\", "
      "\"Q\" and \"W\"!";
  struct TCase {
    uint8_t version;
    char type;
    int len;
    std::string message;  // "" = opens
  };
  const std::vector<TCase> cases = {
      {0x03, 'I', 4, ibig}, {0x83, '+', 4, ibig}, {0xF5, 'O', 8, ibig}, {0x8B, '@', 8, ibig},
      {0x03, 'B', 10, bg},  {0x07, 'G', 10, bg},  {0x8B, 'B', 10, ""},  {0x8B, 'P', 10, p},
      {0xF5, 'P', 10, ""},  {0xF5, 'T', 8, t},    {0x8B, 'Y', 8, y},    {0xF5, 'Y', 8, y},
      {0x30, 'T', 8, ""},   {0x30, 'Y', 8, ""},   {0x30, 'I', 4, ""},   {0x03, 'Q', 3, vqw},
      {0x8B, 'V', 3, vqw},  {0xF5, 'W', 4, vqw},  {0x32, 'V', 3, ""},   {0x32, 'Q', 3, ""},
      {0x32, 'W', 4, ""},   {0x30, 'V', 3, ""},   {0x31, 'W', 4, ""},
  };
  TTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " in " + std::to_string(c.version));
    // A high half of 3 (0x30, 0x31, 0x32) takes the Visual FoxPro header, the other bytes the
    // short one. The form must suit the version byte, or the open could fail before the type rule
    // is reached.
    TDbfBuilder b((c.version & 0xF0) == 0x30 ? xVisualFoxPro : xBaseIII);
    b.Version(c.version).Field("X", c.type, c.len);
    const std::string path = b.WriteTo(dir.File("t.dbf"));
    TNtxTable ds;
    ds.DBFFileName = path;
    EXPECT_EQ(ErrorOf([&] { ds.Open(); }), c.message);
  }
  // The same byte in the long form.
  TDbfBuilder b7(xBaseVII);
  // I, O, @ and + are refused above for the older dialects; here all four must open together.
  b7.Field("X", 'I', 4).Field("Y", 'O', 8).Field("Z", '@', 8).Field("W", '+', 4);
  EXPECT_EQ(ErrorOf([&] { OpenTable(b7.WriteTo(dir.File("t7.dbf")), 16); }), "");
}

TEST(OpenTable, BufferSizeTooSmall) {
  TTempDir dir;
  TDbfBuilder b(xBaseIII);
  b.Field("BIG", 'C', 4999).Values({"x"});
  // 4999 bytes of data plus the deletion mark.
  ASSERT_EQ(b.RecordLength(), 5000);
  TNtxTable ds;
  ds.DBFFileName = b.WriteTo(dir.File("big.dbf"));
  EXPECT_EQ(ErrorOf([&] { ds.Open(); }), "TDbfTable.InternalOpen: BufferSize too small!");
  EXPECT_FALSE(ds.Active());
  // Exactly one record's length is enough, so the limit is inclusive. Reopening the same object
  // also shows that the failed open left it usable.
  ds.BufferSize = 5000;
  ds.Open();
  EXPECT_EQ(ds.FieldByName("BIG")->AsString().substr(0, 2), "x ");
  EXPECT_EQ(ds.FieldByName("BIG")->AsString().size(), 4999u);
}

// ---- damaged files ---------------------------------------------------------------

std::string Patched(std::string bytes, size_t at, std::initializer_list<uint8_t> values) {
  // `bytes` is a copy, so the caller's table stays whole for the next case. at() throws when a
  // patch would run past the end. Two-byte numbers go low byte first: {0x00, 0x10} at offset 8
  // sets the header length to 4096, far beyond this small file.
  for (uint8_t v : values) bytes.at(at++) = static_cast<char>(v);
  return bytes;
}

// Each damaged file is refused with a text naming it (or opens when what it holds is sound).
TEST(OpenTable, DamagedFilesGiveClearErrors) {
  TDbfBuilder b(xBaseIII);
  b.Field("A", 'C', 4).Field("N", 'N', 3).Values({"ab", "1"}).Values({"cd", "2"});
  const std::string good = b.Bytes();  // header length 97, record length 8
  struct TCase {
    const char* label;
    std::string bytes;
  };
  // 96 is 32 for the header plus two descriptors of 32, so the file stops where the terminator
  // would stand.
  std::string no_terminator = good.substr(0, 96);  // descriptors run to the end
  std::string long_field = good;
  long_field[32 + 16] = static_cast<char>(0xFF);  // C length 255 with 8-byte records
  // Each case breaks one relation. A record length of 4 is less than the 1 + 4 + 3 = 8 the fields
  // need. A header length of 64 ends after the first descriptor, before the terminator. 0x0D at
  // offset 32 ends the list before any field.
  const std::vector<TCase> cases = {
      {"empty file", ""},
      {"truncated header", good.substr(0, 20)},
      {"header only", good.substr(0, 32)},
      {"header length past the end", Patched(good, 8, {0x00, 0x10})},
      {"header length 0", Patched(good, 8, {0x00, 0x00})},
      {"record length 0", Patched(good, 10, {0x00, 0x00})},
      {"record length smaller than the fields", Patched(good, 10, {0x04, 0x00})},
      {"no terminator", no_terminator},
      {"terminator past the header length", Patched(good, 8, {64, 0})},
      {"absurd field length", long_field},
      {"no fields", Patched(good, 32, {0x0D})},
  };
  TTempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = dir.File("bad.dbf");
    WriteFile(path, c.bytes);
    TNtxTable ds;
    ds.DBFFileName = path;
    const std::string error = ErrorOf([&] { ds.Open(); });
    // Matches just the start of the text, because the reason after the file name may differ from
    // case to case.
    EXPECT_NE(error.find("TDbfTable.InternalOpen: File \"" + path + "\""), std::string::npos)
        << error;
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ReadFile(path), c.bytes) << "a refused file is never written to";
  }
}

// A record length larger than the fields is sound: the spare bytes are ignored.
TEST(OpenTable, SpareRecordBytesAreIgnored) {
  TDbfBuilder b(xBaseIII);
  // One deletion mark and 2 data bytes make 3-byte records, which the patch below declares as 5.
  b.Field("A", 'C', 2).Raw("ab").Raw("cd");
  std::string bytes = b.Bytes();
  // Declare 5-byte records and lay the two records out again with 2 spare bytes each.
  bytes = Patched(bytes, 10, {5, 0}).substr(0, 66) + " abxx cdxx" + "\x1A";
  TTempDir dir;
  const std::string path = dir.File("spare.dbf");
  WriteFile(path, bytes);
  auto ds = OpenTable(path, 16);
  // 11 bytes follow the header, and 11 / 5 gives 2. Stepping by the 3 bytes the field needs would
  // give 3 records and misplace the second.
  EXPECT_EQ(ds->RecordCount(), 2);
  ds->Last();
  EXPECT_EQ(ds->FieldByName("A")->AsString(), "cd");
}

}  // namespace
