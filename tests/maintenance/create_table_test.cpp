// CreateTable: the header, descriptors, terminator and memo file of every dialect, the
// Visual FoxPro null flags, and definitions refused before any file is written.
#include <ctime>
#include <filesystem>

#include "tests/maintenance/maintenance_support.h"

namespace {

namespace fs = std::filesystem;

// Directory iteration has no defined order, so the names are sorted to let tests compare them with
// a fixed list. Everything in the folder is listed, which is how leftover temporary files are
// noticed.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// One dialect and what its new files must look like. Both version bytes are needed because in most
// dialects a memo field changes the byte.
struct TDialectCase {
  xBaseVersion dialect;
  uint8_t version_plain, version_memo;
  const char* memo_ext;  // extension of the memo file
  int memo_size;         // length of a new memo file
};

// xUnknown is expected to write the same files as xBaseIII. In xVisualFoxPro the two version bytes
// are equal, since there a flag in byte 28 announces the memo file.
const TDialectCase kDialects[] = {
    {xUnknown, 0x03, 0x83, ".dbt", 512}, {xClipper, 0x03, 0x83, ".dbt", 512},
    {xBaseIII, 0x03, 0x83, ".dbt", 512}, {xBaseIV, 0x03, 0x8B, ".dbt", 512},
    {xBaseV, 0x04, 0x8C, ".dbt", 512},   {xBaseVII, 0x04, 0x8C, ".dbt", 512},
    {xFoxPro, 0x03, 0xF5, ".fpt", 512},  {xVisualFoxPro, 0x30, 0x30, ".fpt", 512},
};

// True for the dialects whose header has 36 extra bytes after the first 32 and uses 48-byte
// descriptors. All the others use 32-byte descriptors that start at offset 32.
bool LongForm(xBaseVersion v) {
  return v == xBaseV || v == xBaseVII;
}

// The final 2 counts the terminator 0x0D and the 0x1A after it. For four fields this gives 162
// bytes, 262 in the long form and 425 in Visual FoxPro, which appends 263 more. For Visual FoxPro,
// n must include the hidden null flags field if there is one.
size_t ExpectedHeaderLength(xBaseVersion v, size_t n) {
  if (LongForm(v)) return 32 + 36 + 48 * n + 2;
  if (v == xVisualFoxPro) return 32 + 32 * n + 2 + 263;
  return 32 + 32 * n + 2;
}

class CreateTableTest : public ::testing::TestWithParam<TDialectCase> {
 protected:
  TTempDir dir;
};

TEST_P(CreateTableTest, HeaderDescriptorsAndTerminator) {
  const TDialectCase c = GetParam();
  const std::string path = dir.File("t.dbf");
  // BORN asks for length 3 and OK for none, to show that the caller's length is ignored for these
  // types. The lower-case "name" must be written unchanged and still be found as NAME later.
  CreateTableFile(path, c.dialect,
                  {{"name", 'C', 300}, {"ID", 'N', 7, 2}, {"BORN", 'D', 3}, {"OK", 'L'}});
  const std::string f = ReadBytes(path);
  const size_t hl = ExpectedHeaderLength(c.dialect, 4);
  ASSERT_EQ(f.size(), hl) << "an empty table is its header";
  EXPECT_EQ(Byte(f, 0), c.version_plain);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  EXPECT_EQ(Byte(f, 1), tm.tm_year) << "years since 1900";
  // tm_mon counts from 0, while the header stores January as 1.
  EXPECT_EQ(Byte(f, 2), tm.tm_mon + 1);
  EXPECT_EQ(Byte(f, 3), tm.tm_mday);
  EXPECT_EQ(LeU32(f, 4), 0u);
  EXPECT_EQ(LeU16(f, 8), hl);
  // This is the deletion byte plus 300, 7, 8 and 1. The 8 for BORN shows that the corrected length
  // goes into the record length, not only into the descriptor.
  EXPECT_EQ(LeU16(f, 10), 1 + 300 + 7 + 8 + 1);
  EXPECT_EQ(f.substr(12, 16), std::string(16, '\0'));
  EXPECT_EQ(Byte(f, 28), 0);
  EXPECT_EQ(Byte(f, 29), 0);
  const size_t desc = LongForm(c.dialect) ? 48 : 32;
  // 68 is the 32 bytes of the common header plus the 36 extra bytes checked below.
  const size_t first = LongForm(c.dialect) ? 68 : 32;
  if (LongForm(c.dialect)) {
    EXPECT_EQ(f.substr(32, 36), std::string(36, '\0'));
  }
  // The first byte after the four descriptors: 32 + 4 * 32 = 160 in the short form, 68 + 4 * 48 =
  // 260 in the long form.
  const size_t end = first + 4 * desc;
  EXPECT_EQ(Byte(f, end), 0x0D);
  EXPECT_EQ(Byte(f, end + 1), 0x1A);
  if (c.dialect == xVisualFoxPro) {
    // substr runs to the end of the file, so this checks both that the area is zero and that it is
    // exactly 263 bytes long.
    EXPECT_EQ(f.substr(end + 2), std::string(263, '\0'));
  }
  // Descriptor of "name" C(300): name as given, length split over two bytes.
  const size_t type_at = LongForm(c.dialect) ? 32 : 11;
  const size_t len_at = LongForm(c.dialect) ? 33 : 16;
  EXPECT_EQ(f.substr(first, 5), std::string("name\0", 5));
  EXPECT_EQ(f[first + type_at], 'C');
  // 300 is 0x012C: 0x2C goes into the length byte and 0x01 into the next one, which for the N
  // field below holds the decimals.
  EXPECT_EQ(Byte(f, first + len_at), 300 & 0xFF);
  EXPECT_EQ(Byte(f, first + len_at + 1), 1);
  // N(7,2) as given; D and L get their fixed lengths whatever was asked.
  EXPECT_EQ(Byte(f, first + desc + len_at), 7);
  EXPECT_EQ(Byte(f, first + desc + len_at + 1), 2);
  EXPECT_EQ(Byte(f, first + 2 * desc + len_at), 8);
  EXPECT_EQ(Byte(f, first + 3 * desc + len_at), 1);
  if (c.dialect == xVisualFoxPro) {
    EXPECT_EQ(LeU32(f, first + 12), 1u) << "place of the field in the record";
    // The second field starts after the deletion byte and the 300 bytes of the first, at 301.
    EXPECT_EQ(LeU32(f, first + desc + 12), 301u);
  }
  if (!LongForm(c.dialect)) {
    // These start values are written for a plain character field too, not just for autoincrement
    // fields.
    EXPECT_EQ(LeU32(f, first + 19), 1u) << "next native autoincrement";
    EXPECT_EQ(Byte(f, first + 23), 1) << "autoincrement step";
  } else {
    EXPECT_EQ(LeU32(f, first + 42), 1u);
  }
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"t.dbf"}) << "no memo, no temp";

  // Opening the file again checks that the reader agrees with what was written, and the appended
  // row that the new table is usable.
  auto t = OpenTable(path);
  EXPECT_EQ(t->RecordCount(), 0);
  EXPECT_EQ(t->FieldCount(), 4);
  EXPECT_EQ(t->FieldByName("NAME")->Size(), 300);
  AppendRow(*t, {Text("NAME", "x")});
  EXPECT_EQ(t->RecordCount(), 1);
}

TEST_P(CreateTableTest, MemoVersionByteAndMemoHeader) {
  const TDialectCase c = GetParam();
  const std::string path = dir.File("m.dbf");
  CreateTableFile(path, c.dialect, {{"ID", 'N', 4}, {"NOTES", 'M'}});
  const std::string f = ReadBytes(path);
  EXPECT_EQ(Byte(f, 0), c.version_memo);
  EXPECT_EQ(Byte(f, 28), c.dialect == xVisualFoxPro ? dbf::kHasGotMemo : 0);
  // Visual FoxPro stores the memo pointer as a 4-byte number, the other dialects as 10 characters,
  // so the record is 9 or 15 bytes long.
  const size_t memo_width = c.dialect == xVisualFoxPro ? 4 : 10;
  EXPECT_EQ(LeU16(f, 10), 1 + 4 + memo_width);
  const std::string memo_path = dir.File(std::string("m") + c.memo_ext);
  ASSERT_TRUE(FileExists(memo_path));
  const std::string m = ReadBytes(memo_path);
  ASSERT_EQ(m.size(), static_cast<size_t>(c.memo_size));
  // The order of the branches matters. The dialects with 0x83 use a .dbt file as well, so they
  // must be picked out by version byte before the extension is tested. What then remains is
  // xBaseIV, xBaseV and xBaseVII for the second branch and the .fpt files for the last.
  if (c.version_memo == 0x83) {
    // dBase III: the next free block, then version 3 at byte 16.
    EXPECT_EQ(LeU32(m, 0), 1u) << "first free block";
    EXPECT_EQ(m.substr(4, 12), std::string(12, '\0'));
    EXPECT_EQ(Byte(m, 16), 3);
    EXPECT_EQ(m.substr(17), std::string(495, '\0'));
  } else if (std::string(c.memo_ext) == ".dbt") {
    EXPECT_EQ(LeU32(m, 0), 1u) << "first free block";
    EXPECT_EQ(LeU32(m, 4), 0u);
    // The block size is stored in the header at byte 20. With 512-byte blocks the header fills
    // block 0, which is why the first free block is 1.
    EXPECT_EQ(LeU16(m, 20), 512);
    EXPECT_EQ(m.substr(22), std::string(490, '\0'));
  } else {
    // FoxPro memo headers are big-endian: the next free block 1 in bytes 0 to 3 and the block size
    // 0x0200 = 512 in bytes 6 and 7. The length 8 keeps the zero bytes in the expected string.
    EXPECT_EQ(m.substr(0, 8), std::string("\0\0\0\x01\0\0\x02\0", 8));
    EXPECT_EQ(m.substr(8), std::string(504, '\0'));
  }
  EXPECT_EQ(FolderEntries(dir.Path()).size(), 2u) << "table and memo, no temporary files";
  auto t = OpenTable(path);
  EXPECT_NE(t->GetLobHandler(), nullptr);
  AppendRow(*t, {Text("NOTES", "first memo")});
  // Closing and opening again makes the memo value pass through a fresh open of both files before
  // it is compared.
  t->Close();
  t->Open();
  EXPECT_EQ(Cell(*t, "NOTES"), "first memo");
}

INSTANTIATE_TEST_SUITE_P(Dialects, CreateTableTest, ::testing::ValuesIn(kDialects),
                         [](const auto& info) {
                           // The name becomes part of the test name, so DialectName must give a
                           // different, purely alphanumeric name for each entry of kDialects.
                           return std::string(DialectName(info.param.dialect));
                         });

TEST(CreateTable, BinaryAndGeneralFieldsInDBaseIVGetAMemoFile) {
  // In this dialect B and G keep their values in the memo file, so either one must switch the
  // version byte to the memo variant even though there is no M field.
  for (char type : {'B', 'G'}) {
    TTempDir dir;
    const std::string path = dir.File("b.dbf");
    CreateTableFile(path, xBaseIV, {{"ID", 'N', 4}, {"DATA", type}});
    EXPECT_EQ(Byte(ReadBytes(path), 0), 0x8B) << type;
    EXPECT_EQ(ReadBytes(dir.File("b.dbt")).size(), 512u) << type;
    auto t = OpenTable(path);
    // 700 bytes don't fit one 512-byte block, so the value has to be written and read across a
    // block boundary.
    AppendRow(*t, {Blob("DATA", BinaryOf(700))});
    t->First();
    EXPECT_EQ(Cell(*t, "DATA"), BinaryOf(700)) << type;
  }
}

TEST(CreateTable, CreateNowCreatesAtOnceAndLeavesTheDatasetClosed) {
  TTempDir dir;
  TNtxTable t;
  t.DBFFileName = dir.File("n.dbf");
  t.AccessMode.SetAccessModeValue(18);
  // Add returns a reference to the definition held by the table, so filling in f changes the
  // table's own list. This must be finished before SetCreateNow, which creates the file from that
  // list during the call.
  TDBFFieldDef& f = t.DBFFieldDefs.Add();
  f.Name = "NAME";
  f.field_type = 'C';
  f.len = 5;
  t.SetCreateNow(true);
  EXPECT_FALSE(t.Active());
  // One field gives 32 + 32 + 2 = 66 bytes.
  EXPECT_EQ(ReadBytes(dir.File("n.dbf")).size(), 32u + 32u + 2u);
}

TEST(CreateTable, VisualFoxProNullFlags) {
  TTempDir dir;
  const std::string path = dir.File("n.dbf");
  std::vector<TNewField> fields;
  // Nine nullable fields need nine bits, one more than a byte holds, so the hidden field has to
  // grow to two bytes. PLAIN is not nullable and takes no bit.
  for (int i = 0; i < 9; ++i)
    fields.push_back({"F" + std::to_string(i), 'C', 3, 0, dbf::kFlagCanStoreNull});
  fields.push_back({"PLAIN", 'N', 5});
  CreateTableFile(path, xVisualFoxPro, fields);
  const std::string f = ReadBytes(path);
  const size_t n = 11;  // ten user fields and _NULLFLAGS
  // 32 + 32 * 11 + 2 + 263 = 649. Leaving the hidden descriptor out of the count would give 617
  // and put the first record in the wrong place.
  EXPECT_EQ(LeU16(f, 8), 32 + 32 * n + 2 + 263);
  EXPECT_EQ(f.size(), 32 + 32 * n + 2 + 263);
  // The deletion byte, nine fields of 3, PLAIN with 5 and the two flag bytes make 35.
  EXPECT_EQ(LeU16(f, 10), 1 + 9 * 3 + 5 + 2);
  // The hidden descriptor comes after the ten user fields, at 352.
  const size_t d = 32 + 32 * 10;
  EXPECT_EQ(f.substr(d, 11), std::string("_NullFlags\0", 11)) << "FoxPro's own spelling";
  EXPECT_EQ(f[d + 11], '0');
  EXPECT_EQ(Byte(f, d + 16), 2);
  EXPECT_EQ(Byte(f, d + 18), dbf::kFlagSystem | dbf::kFlagBinaryColumn);
  EXPECT_EQ(Byte(f, 32 + 18), dbf::kFlagCanStoreNull);

  // A dataset reused for a second creation does not stack a second _NULLFLAGS.
  TNtxTable t;
  t.DBFFileName = dir.File("n2.dbf");
  t.SetDbfVersion(xVisualFoxPro);
  DefineFields(t, fields);
  t.CreateTable();
  t.DBFFileName = dir.File("n3.dbf");
  // The second call works from the same definitions, after the first creation has already had to
  // deal with the hidden field. Were it added twice, n3.dbf would have 12 descriptors and a header
  // of 681 bytes in place of 649.
  t.CreateTable();
  EXPECT_TRUE(SameBytes(ReadBytes(dir.File("n3.dbf")), ReadBytes(dir.File("n2.dbf"))));
  EXPECT_EQ(LeU16(ReadBytes(dir.File("n3.dbf")), 8), 32 + 32 * n + 2 + 263);

  auto ds = OpenTable(path);
  // Only F8 gets a value, so F0 to F7 stay NULL and F8 is the one nullable field whose bit must be
  // clear.
  AppendRow(*ds, {Text("F8", "abc")});
  ds->First();
  EXPECT_TRUE(ds->FieldByName("F0")->IsNull());
  EXPECT_EQ(ds->FieldByName("F8")->AsString(), "abc");
  const std::string rec = RecordBytes(path, 1);
  // The hidden field is the last in the record, so its bytes are the last two. All eight bits of
  // this one are set, for F0 to F7.
  EXPECT_EQ(Byte(rec, rec.size() - 2), 0xFF);
  // 0xFE has bit 0 clear for F8. The other seven bits belong to no field and are still expected to
  // be set.
  EXPECT_EQ(Byte(rec, rec.size() - 1), 0xFE) << "bit 0 of the second byte is F8";

  // The hidden field is found whatever the case of its name.
  ds->Close();
  for (const char* name : {"_nullflags", "_NULLFLAGS"}) {
    std::string bytes = ReadBytes(path);
    // Each name is 10 characters long, like the one it replaces, so the rest of the header stays
    // where it was.
    bytes.replace(d, 10, name);
    WriteBytes(path, bytes);
    auto again = OpenTable(path);
    EXPECT_TRUE(again->FieldByName("F0")->IsNull()) << name;
    EXPECT_EQ(again->FieldByName("F8")->AsString(), "abc") << name;
    // The hidden field must not be counted. A reader that failed to recognise the changed name
    // would report 11 fields.
    EXPECT_EQ(again->FieldCount(), 10) << name;
  }
}

// Visual FoxPro descriptors: currency carries its 4 decimals and a double the decimals
// it was given, as other readers take them from there (0 showed 12.3456 as 123456).
TEST(CreateTable, VisualFoxProCurrencyAndDoubleDecimals) {
  TTempDir dir;
  const std::string path = dir.File("y.dbf");
  // CASH is given 0 decimals on purpose, to show that the type's own 4 replaces them, while DBL
  // keeps its 3. The descriptors start at 32, 64 and 96, with the decimals in byte 17 of each.
  CreateTableFile(path, xVisualFoxPro, {{"CASH", 'Y', 8, 0}, {"DBL", 'B', 8, 3}, {"D0", 'B'}});
  const std::string f = ReadBytes(path);
  EXPECT_EQ(Byte(f, 32 + 17), 4) << "Y decimals";
  EXPECT_EQ(Byte(f, 64 + 16), 8);
  EXPECT_EQ(Byte(f, 64 + 17), 3) << "B decimals as given";
  EXPECT_EQ(Byte(f, 96 + 17), 0);
  // Elsewhere B is a memo field and carries none.
  CreateTableFile(dir.File("b4.dbf"), xBaseIV, {{"DBL", 'B', 8, 3}});
  EXPECT_EQ(Byte(ReadBytes(dir.File("b4.dbf")), 32 + 17), 0);
  auto t = OpenTable(path);
  AppendRow(*t, {});
  t->Edit();
  t->FieldByName("CASH")->SetAsFloat(12.3456);
  t->FieldByName("DBL")->SetAsFloat(12.3456);
  t->Post();
  // A currency value is an integer counting ten-thousandths, so 12.3456 is held as 123456 and
  // comes back without loss.
  EXPECT_EQ(t->FieldByName("CASH")->AsFloat(), 12.3456);
  // The 3 decimals in the descriptor don't round the stored double, so all four decimals come
  // back.
  EXPECT_EQ(t->FieldByName("DBL")->AsFloat(), 12.3456);
}

// Visual FoxPro: the version byte follows the fields (0x32 with V, Q or W; 0x31 with an
// autoincrement field; 0x30 otherwise), and _NULLFLAGS counts a bit per nullable field and
// per V/Q field.
TEST(CreateTable, VisualFoxProVersionByteMemoFlagAndNullFlags) {
  // These two flags combine in one descriptor byte. The cases expect kBin to be added to Q and W
  // fields even where the definition doesn't ask for it.
  constexpr uint8_t kNull = dbf::kFlagCanStoreNull, kBin = dbf::kFlagBinaryColumn;
  constexpr uint8_t kAutoInc = dbf::kFlagAutoIncrement | dbf::kFlagBinaryColumn;
  // field_flags and lengths have one entry per user field and leave out the hidden one, which
  // null_flags_len describes.
  struct TCase {
    const char* what;
    std::vector<TNewField> fields;
    uint8_t version, table_flags;
    int null_flags_len;                // 0: no _NULLFLAGS
    std::vector<uint8_t> field_flags;  // of the fields as written
    std::vector<int> lengths;          // descriptor lengths as written
  };
  // A field may take two bits. In the eight-bit case A and B are both varying and nullable (2
  // each), C, E and F are only nullable and D is only varying (1 each), so 2 + 2 + 1 + 1 + 1 + 1 =
  // 8 bits fit one byte. G adds a ninth and needs a second byte. Where an autoincrement and a
  // varchar field meet, 0x32 wins over 0x31.
  const TCase cases[] = {
      {"plain", {{"C", 'C', 5}}, 0x30, 0, 0, {0}, {5}},
      {"memo", {{"M", 'M'}}, 0x30, dbf::kHasGotMemo, 0, {0}, {4}},
      {"autoincrement", {{"ID", 'I', 4, 0, kAutoInc}}, 0x31, 0, 0, {kAutoInc}, {4}},
      {"varchar", {{"V", 'V', 10}}, 0x32, 0, 1, {0}, {10}},
      {"nullable varchar", {{"V", 'V', 10, 0, kNull}}, 0x32, 0, 1, {kNull}, {10}},
      {"varbinary gets the binary flag", {{"Q", 'Q', 254}}, 0x32, 0, 1, {kBin}, {254}},
      {"blob", {{"W", 'W', 9}}, 0x32, dbf::kHasGotMemo, 0, {kBin}, {4}},
      {"nullable blob", {{"W", 'W', 0, 0, kNull}}, 0x32, dbf::kHasGotMemo, 1, {kBin | kNull}, {4}},
      {"autoincrement and varchar",
       {{"ID", 'I', 4, 0, kAutoInc}, {"V", 'V', 1}},
       0x32,
       0,
       1,
       {kAutoInc, 0},
       {4, 1}},
      {"eight bits fill one byte",
       {{"A", 'V', 2, 0, kNull},
        {"B", 'Q', 2, 0, kNull},
        {"C", 'C', 2, 0, kNull},
        {"D", 'V', 2},
        {"E", 'L', 1, 0, kNull},
        {"F", 'D', 8, 0, kNull}},
       0x32,
       0,
       1,
       {kNull, kBin | kNull, kNull, 0, kNull, kNull},
       {2, 2, 2, 2, 1, 8}},
      {"nine bits take two bytes",
       {{"A", 'V', 2, 0, kNull},
        {"B", 'Q', 2, 0, kNull},
        {"C", 'C', 2, 0, kNull},
        {"D", 'V', 2},
        {"E", 'L', 1, 0, kNull},
        {"F", 'D', 8, 0, kNull},
        {"G", 'Q', 3}},
       0x32,
       0,
       2,
       {kNull, kBin | kNull, kNull, 0, kNull, kNull, kBin},
       {2, 2, 2, 2, 1, 8, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTempDir dir;
    const std::string path = dir.File("v.dbf");
    CreateTableFile(path, xVisualFoxPro, c.fields);
    const std::string f = ReadBytes(path);
    EXPECT_EQ(Byte(f, 0), c.version);
    EXPECT_EQ(Byte(f, 28), c.table_flags);
    EXPECT_EQ(fs::exists(dir.File("v.fpt")), (c.table_flags & dbf::kHasGotMemo) != 0);
    const size_t n = c.fields.size();
    // The count starts at 1 for the deletion byte and then adds the expected lengths, not the
    // requested ones. A blob asked for with length 9 adds 4, the size of its memo pointer.
    int record_length = 1;
    for (size_t i = 0; i < n; ++i) {
      const size_t d = 32 + 32 * i;
      EXPECT_EQ(Byte(f, d + 18), c.field_flags.at(i)) << c.fields[i].name;
      EXPECT_EQ(Byte(f, d + 16), c.lengths.at(i)) << c.fields[i].name;
      record_length += c.lengths.at(i);
    }
    // This is the place right after the user fields. It holds either the hidden descriptor, with
    // the terminator 32 bytes further on, or the terminator itself.
    const size_t last = 32 + 32 * n;
    if (c.null_flags_len > 0) {
      EXPECT_EQ(f.substr(last, 11), std::string("_NullFlags\0", 11));
      EXPECT_EQ(Byte(f, last + 16), c.null_flags_len);
      // In the eight-bit case the user fields take 17 bytes, so the record is 1 + 17 + 1 = 19
      // bytes long.
      EXPECT_EQ(LeU16(f, 10), record_length + c.null_flags_len);
      EXPECT_EQ(Byte(f, last + 32), 0x0D);
    } else {
      EXPECT_EQ(Byte(f, last), 0x0D);
      EXPECT_EQ(LeU16(f, 10), record_length);
    }
    auto t = OpenTable(path);
    // The number of fields seen by the user stays n whether or not a hidden field was written.
    EXPECT_EQ(t->FieldCount(), static_cast<int>(n));
    AppendRow(*t, {});
    EXPECT_EQ(t->RecordCount(), 1);
  }
}

TEST(CreateTable, BinaryColumnFlagOnIntegerDoubleAndTimestamp) {
  TTempDir dir;
  const std::string path = dir.File("i.dbf");
  CreateTableFile(path, xBaseVII, {{"I", 'I'}, {"A", '+'}, {"O", 'O'}, {"T", '@'}, {"C", 'C', 2}});
  const std::string f = ReadBytes(path);
  // Long descriptors start at 68, 48 bytes apart, and keep the flags in byte 37. For the second
  // field that is 68 + 48 + 37 = 153.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Byte(f, 68 + 48 * i + 37), dbf::kFlagBinaryColumn) << i;
  EXPECT_EQ(Byte(f, 68 + 48 * 4 + 37), 0);
  EXPECT_EQ(LeU16(f, 10), 1 + 4 + 4 + 8 + 8 + 2);
}

TEST(CreateTable, LargestHeaderAndRecordAreAccepted) {
  TTempDir dir;
  // 2046 short descriptors: 32 + 32 * 2046 + 2 = 65506 bytes of header.
  std::vector<TNewField> many;
  // One more field would need 65538 bytes, above the 65535 that the two-byte header length can
  // hold. ErrorCases uses that count of 2047.
  for (int i = 0; i < 2046; ++i) many.push_back({"F" + std::to_string(i), 'L'});
  CreateTableFile(dir.File("wide.dbf"), xBaseIII, many);
  EXPECT_EQ(LeU16(ReadBytes(dir.File("wide.dbf")), 8), 65506);
  // Visual FoxPro without nullable fields has no _NULLFLAGS: 32 + 32 * 2038 + 2 + 263 = 65513.
  many.resize(2038);
  CreateTableFile(dir.File("wide_vfp.dbf"), xVisualFoxPro, many);
  EXPECT_EQ(LeU16(ReadBytes(dir.File("wide_vfp.dbf")), 8), 65513);
  // Record length 65535: the deletion byte, C(65000) and C(534).
  CreateTableFile(dir.File("long.dbf"), xBaseIII, {{"A", 'C', 65000}, {"B", 'C', 534}});
  EXPECT_EQ(LeU16(ReadBytes(dir.File("long.dbf")), 10), 65535);
  // The table is set up by hand because BufferSize has to be chosen before Open. 1 << 17 is 131072
  // bytes, room for two records of 65535.
  TNtxTable t;
  t.DBFFileName = dir.File("long.dbf");
  t.AccessMode = TAccessMode(18);
  t.BufferSize = 1 << 17;
  t.Open();
  AppendRow(t, {Text("B", "end")});
  t.First();
  // B starts 65001 bytes into the record, so this reads near the far end of the largest record.
  // Only the first three characters are compared, as the rest of the 534 may be padding.
  EXPECT_EQ(t.FieldByName("B")->AsString().substr(0, 3), "end");
}

// ---- definitions refused ---------------------------------------------------------

struct TErrorCase {
  const char* label;
  xBaseVersion dialect;
  std::vector<TNewField> fields;
  std::string message;
};

// The list is built by a function because the two oversized field lists have to be filled in loops
// first.
std::vector<TErrorCase> ErrorCases() {
  const std::string cr = "TDbfTable.CreateTable: ";
  std::vector<TNewField> too_many;
  // 2047 fields give 32 + 32 * 2047 + 2 = 65538 bytes, one descriptor more than the largest header
  // accepted.
  for (int i = 0; i < 2047; ++i) too_many.push_back({"F" + std::to_string(i), 'L'});
  std::vector<TNewField> vfp_too_many;  // 2038 + _NULLFLAGS: 32 + 32 * 2039 + 2 + 263 > 65535
  // The same 2038 fields are accepted when none is nullable. The flag forces the hidden
  // descriptor, which takes the header from 65513 to 65545 bytes.
  for (int i = 0; i < 2038; ++i)
    vfp_too_many.push_back({"F" + std::to_string(i), 'L', 0, 0, dbf::kFlagCanStoreNull});
  // Some cases hit a limit exactly. Names are cut to 10 characters before they are compared, so
  // LONGNAME_01 and LONGNAME_02 both become LONGNAME_0. C(65535) fits its own two length bytes,
  // but with the deletion byte and an L field the record reaches 65537. N(300) fails because the
  // second byte, used for the high part in a C field, holds the decimals of an N.
  return {
      {"NoField", xBaseIII, {}, cr + "You should define one field at least to create table!"},
      {"YInBaseVII",
       xBaseVII,
       {{"Y", 'Y'}},
       cr + "DBF Version must be xFoxPro or greater for field type \"Y\"!"},
      {"TInBaseIV",
       xBaseIV,
       {{"T", 'T'}},
       cr + "DBF Version must be xFoxPro or greater for field type \"T\"!"},
      {"PInBaseVII",
       xBaseVII,
       {{"P", 'P'}},
       cr + "DBF Version must be xFoxPro or greater for field type \"P\"!"},
      {"FInClipper",
       xClipper,
       {{"F", 'F', 8, 2}},
       cr + "DBF Version must be greater then xBaseIII for field type \"F\"!"},
      {"FInUnknown",
       xUnknown,
       {{"F", 'F', 8, 2}},
       cr + "DBF Version must be greater then xBaseIII for field type \"F\"!"},
      {"BInBaseIII",
       xBaseIII,
       {{"B", 'B'}},
       cr + "DBF Version must be greater then xBaseIV for field type \"B\" or \"G\"!"},
      {"GInClipper",
       xClipper,
       {{"G", 'G'}},
       cr + "DBF Version must be greater then xBaseIV for field type \"B\" or \"G\"!"},
      {"IInBaseIV",
       xBaseIV,
       {{"I", 'I'}},
       cr + "DBF Version must be greater then xBaseVII for fields \"I\", \"+\", \"O\", \"@\"!"},
      {"PlusInBaseV",
       xBaseV,
       {{"A", '+'}},
       cr + "DBF Version must be greater then xBaseVII for fields \"I\", \"+\", \"O\", \"@\"!"},
      {"OInBaseIII",
       xBaseIII,
       {{"O", 'O'}},
       cr + "DBF Version must be greater then xBaseVII for fields \"I\", \"+\", \"O\", \"@\"!"},
      {"AtInClipper",
       xClipper,
       {{"A", '@'}},
       cr + "DBF Version must be greater then xBaseVII for fields \"I\", \"+\", \"O\", \"@\"!"},
      {"VInBaseIII",
       xBaseIII,
       {{"V", 'V', 4}},
       cr + "DBF Version must be xVisualFoxPro for field types \"V\", \"Q\" and \"W\"!"},
      {"QInFoxPro",
       xFoxPro,
       {{"Q", 'Q', 4}},
       cr + "DBF Version must be xVisualFoxPro for field types \"V\", \"Q\" and \"W\"!"},
      {"WInBaseVII",
       xBaseVII,
       {{"W", 'W'}},
       cr + "DBF Version must be xVisualFoxPro for field types \"V\", \"Q\" and \"W\"!"},
      {"VLengthZero",
       xVisualFoxPro,
       {{"V", 'V', 0}},
       cr + "Field \"V\" needs a length of 1 to 254!"},
      {"QLength255",
       xVisualFoxPro,
       {{"Q", 'Q', 255}},
       cr + "Field \"Q\" needs a length of 1 to 254!"},
      {"UnknownType", xBaseIII, {{"A", 'X', 4}}, "Field_type incarect!"},
      {"ExtendUndefined", xBaseIII, {{"A", 'E', 4, 0, 0}}, "Extend_type incarect!"},
      {"EmptyName", xBaseIII, {{"OK", 'L'}, {"", 'L'}}, cr + "A field has no name!"},
      {"NameWithDash",
       xBaseIII,
       {{"A-B", 'L'}},
       cr + "Field name \"A-B\" has a character that is not allowed!"},
      {"NameStartsWithDigit",
       xBaseIV,
       {{"1AB", 'L'}},
       cr + "Field name \"1AB\" has a character that is not allowed!"},
      {"NameWithBlank",
       xFoxPro,
       {{"A B", 'L'}},
       cr + "Field name \"A B\" has a character that is not allowed!"},
      {"DuplicateIgnoringCase",
       xBaseIII,
       {{"name", 'L'}, {"NAME", 'C', 3}},
       cr + "Field name \"NAME\" is used twice!"},
      {"DuplicateAfterCut",
       xBaseIII,
       {{"LONGNAME_01", 'L'}, {"LONGNAME_02", 'L'}},
       cr + "Field name \"LONGNAME_0\" is used twice!"},
      {"CLengthZero", xBaseIII, {{"C", 'C', 0}}, cr + "Field \"C\" has length 0!"},
      {"NLengthZero", xBaseIII, {{"N", 'N', 0}}, cr + "Field \"N\" has length 0!"},
      {"TooManyDecimals",
       xBaseIII,
       {{"N", 'N', 4, 4}},
       cr + "Field \"N\" has more decimals than its length allows!"},
      {"NLongerThanItsByte", xBaseIII, {{"N", 'N', 300}}, cr + "Field \"N\" is too long!"},
      {"RecordTooLong",
       xBaseIII,
       {{"A", 'C', 65535}, {"B", 'L'}},
       cr + "The record length 65537 exceeds 65535 bytes!"},
      {"HeaderTooLong", xBaseIII, too_many,
       cr + "Too many fields: the header exceeds 65535 bytes!"},
      {"VfpHeaderTooLong", xVisualFoxPro, vfp_too_many,
       cr + "Too many fields: the header exceeds 65535 bytes!"},
  };
}

class CreateTableErrorTest : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(CreateTableErrorTest, RefusedBeforeAnyFileIsWritten) {
  const TErrorCase& c = GetParam();
  TTempDir dir;
  TNtxTable t;
  t.DBFFileName = dir.File("e.dbf");
  t.SetDbfVersion(c.dialect);
  DefineFields(t, c.fields);
  // The extended case needs the undefined subtype.
  for (auto& d : t.DBFFieldDefs)
    if (d.field_type == 'E') d.extend_type = dbftUndefined;
  // ErrorOf runs the call and hands back the error text, so a creation that wrongly succeeds fails
  // this comparison too.
  EXPECT_EQ(ErrorOf([&] { t.CreateTable(); }), c.message);
  // An empty folder rules out temporary files as well as the table and its memo file.
  EXPECT_TRUE(FolderEntries(dir.Path()).empty());
  // An existing table of that name is left as it was.
  WriteBytes(dir.File("e.dbf"), "old bytes");
  WriteBytes(dir.File("e.dbt"), "old memo");
  // The same object is used again, so this also shows that a refused call leaves the definitions
  // in a state that gives the same error.
  EXPECT_EQ(ErrorOf([&] { t.CreateTable(); }), c.message);
  EXPECT_EQ(ReadBytes(dir.File("e.dbf")), "old bytes");
  EXPECT_EQ(ReadBytes(dir.File("e.dbt")), "old memo");
  // The contents put there are not a valid table, so the refusal can't depend on reading the old
  // files.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"e.dbf", "e.dbt"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateTableErrorTest, ::testing::ValuesIn(ErrorCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CreateTable, RefusedWhileOpenAndInAMissingFolder) {
  TTempDir dir;
  const std::string path = dir.File("o.dbf");
  CreateTableFile(path, xBaseIII, {{"A", 'L'}});
  auto t = OpenTable(path);
  // The check must come before any file work, since the target is the very table that t holds
  // open.
  EXPECT_EQ(ErrorOf([&] { t->CreateTable(); }),
            "TDbfTable.CreateTable: Can not create table while dataset is open");
  t->Close();

  TNtxTable m;
  m.DBFFileName = dir.File("no/such/folder/x.dbf");
  // The definition itself is valid, so the error can only come from making the file in the folder
  // that doesn't exist.
  DefineFields(m, {{"A", 'L'}});
  EXPECT_EQ(ErrorOf([&] { m.CreateTable(); }), "TDbfTable.CreateTable: Create error");
}

TEST(CreateTable, ReplacesAnExistingTable) {
  TTempDir dir;
  const std::string path = dir.File("r.dbf");
  CreateTableFile(path, xBaseIII, {{"A", 'C', 5}, {"M", 'M'}});
  {
    auto t = OpenTable(path);
    // The row and its memo make both files larger than new ones, so the sizes below would show any
    // old content left behind.
    AppendRow(*t, {Text("A", "x"), Text("M", "memo")});
  }
  CreateTableFile(path, xBaseIII, {{"A", 'C', 5}, {"M", 'M'}});
  EXPECT_EQ(ReadBytes(path).size(), 32u + 64 + 2);
  EXPECT_EQ(ReadBytes(dir.File("r.dbt")).size(), 512u);
  // The next free block is back at 1. Replacing only the table would leave the old memo file with
  // a higher number here.
  EXPECT_EQ(LeU32(ReadBytes(dir.File("r.dbt")), 0), 1u);
  // The exact list also shows that no backup or temporary copy stays behind after the replacement.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"r.dbf", "r.dbt"}));
}

}  // namespace
