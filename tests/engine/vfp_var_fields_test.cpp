// Visual FoxPro 9 fields: V (varchar) and Q (varbinary) in the record with their
// varlength bits in _NullFlags, W (blob) in the memo file; files built byte by byte are read,
// values written are compared byte by byte, and damaged files give clear errors.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/field_codec.h"
#include "tests/engine/engine_test_support.h"

namespace {

// A V(5), B V(4) nullable, C Q(4), D Q(3) nullable, N C(2) nullable, _NULLFLAGS(1).
// Bits in field order: A var 0; B var 1, null 2; C var 3; D var 4, null 5; N null 6.
TDbfBuilder LayoutTable() {
  TDbfBuilder b(xVisualFoxPro);
  b.Version(dbf::kVfpVarVersion);
  // The order of these calls fixes both the byte offsets and the bit numbers that LayoutCases
  // spells out. A V or Q column takes one bit and a nullable column takes another after it, so
  // moving or adding a column in the middle shifts the masks of those behind it.
  b.Field("A", 'V', 5)
      .Field("B", 'V', 4, 0, dbf::kFlagCanStoreNull)
      .Field("C", 'Q', 4, 0, dbf::kFlagBinaryColumn)
      .Field("D", 'Q', 3, 0, dbf::kFlagCanStoreNull | dbf::kFlagBinaryColumn)
      .Field("N", 'C', 2, 0, dbf::kFlagCanStoreNull);
  return b;
}

// Every field full width and not NULL: no bit set.
const std::string kFullFields[] = {"abcde", "wxyz", "\x01\x02\x03\x04",
                                   std::string("\xFF\x00\x7F", 3), "nn"};

// One row serves both directions: the read test stores bytes and flags and expects value, the
// write test stores value and expects bytes and flags.
struct TLayoutCase {
  const char* what;
  const char* field;
  std::optional<std::string> value;  // nullopt: NULL
  std::string bytes;                 // the field's bytes
  uint8_t flags;                     // _NULLFLAGS with every other field full width
  bool write_only = false;           // the bytes read back as another value
};

std::string H(const char* hex) {
  return FromHex(hex);
}

// A short V or Q is padded with zeros, keeps its length in the last byte and sets its varlength
// bit: "ab" in A is 61 62 00 00 02 with 0x01. At full width no byte is left for a length, so the
// bit stays clear and all bytes are data. NULL in a nullable V or Q sets both bits, so D gives
// 0x10 + 0x20 = 0x30, while an empty value sets the varlength bit alone.
const std::vector<TLayoutCase>& LayoutCases() {
  static const std::vector<TLayoutCase> cases = {
      {"V short", "A", "ab", H("61 62 00 00 02"), 0x01},
      {"V one short of the width", "A", "abcd", H("61 62 63 64 04"), 0x01},
      {"V full width has no length byte", "A", "abcde", "abcde", 0x00},
      {"V empty", "A", "", H("00 00 00 00 00"), 0x01},
      {"V trailing blanks are kept", "A", "a  ", H("61 20 20 00 03"), 0x01},
      {"V longer than the field is cut", "A", "abcdefg", "abcde", 0x00, true},
      {"nullable V short", "B", "xy", H("78 79 00 02"), 0x02},
      {"nullable V full width", "B", "wxyz", "wxyz", 0x00},
      {"nullable V empty is not NULL", "B", "", H("00 00 00 00"), 0x02},
      {"nullable V NULL sets both bits", "B", std::nullopt, H("00 00 00 00"), 0x06},
      {"Q short with zero bytes", "C", std::string("\0\x01", 2), H("00 01 00 02"), 0x08},
      {"Q full width", "C", std::string("\xFF\0\xFF\0", 4), H("FF 00 FF 00"), 0x00},
      {"Q empty", "C", "", H("00 00 00 00"), 0x08},
      {"nullable Q one byte", "D", "\x80", H("80 00 01"), 0x10},
      {"nullable Q NULL sets both bits", "D", std::nullopt, H("00 00 00"), 0x30},
      {"nullable Q empty is not NULL", "D", "", H("00 00 00"), 0x10},
      {"nullable C after V and Q takes bit 6", "N", std::nullopt, "nn", 0x40},
  };
  return cases;
}

// The record's field bytes with one field replaced.
std::string RecordBytes(const TDbfBuilder& b, const char* field, const std::string& bytes,
                        uint8_t flags) {
  // A field name that matches no column, such as "", yields the record with every column at full
  // width; WritesTheStoredLayout starts from that.
  std::string body;
  // These names must stay in step with kFullFields and with the column order of LayoutTable,
  // because the loop pairs them by index.
  const char* names[] = {"A", "B", "C", "D", "N"};
  for (size_t i = 0; i < 5; ++i) body += std::string(names[i]) == field ? bytes : kFullFields[i];
  // The widths 5 + 4 + 4 + 3 + 2 give 18 bytes, and the deletion mark puts _NULLFLAGS at offset
  // 19. A case whose bytes have the wrong width fails here rather than as a puzzling mismatch
  // later.
  EXPECT_EQ(static_cast<int>(body.size()) + 1, b.FieldOffset("_NULLFLAGS"));
  return body + static_cast<char>(flags);
}

// NULL is tested before the value is fetched, so it can't be mistaken for an empty value. The
// prefix carries the value's kind, which makes a Q read as text fail even when the bytes agree.
std::string Shown(TField* f) {
  if (f->IsNull()) return "<null>";
  const TValue v = f->Value();
  return (v.Kind() == TValueKind::Blob ? "blob " : "text ") + Hex(v.Bytes());
}

// Builds the same notation as Shown from the case itself; C and D are the binary columns of
// LayoutTable.
std::string Expected(const TLayoutCase& c) {
  if (!c.value) return "<null>";
  const bool binary = c.field[0] == 'C' || c.field[0] == 'D';
  return (binary ? "blob " : "text ") + Hex(*c.value);
}

class VarFieldsTest : public ::testing::Test {
 protected:
  TTempDir dir;
};

TEST_F(VarFieldsTest, ReadsTheStoredLayout) {
  for (const auto& c : LayoutCases()) {
    // The overlong value "abcdefg" is stored as "abcde", so reading those bytes can't give the
    // case's value back.
    if (c.write_only) continue;
    SCOPED_TRACE(c.what);
    TDbfBuilder b = LayoutTable();
    b.Raw(RecordBytes(b, c.field, c.bytes, c.flags));
    auto ds = OpenTable(b.WriteTo(dir.File("read.dbf")), 16);
    EXPECT_EQ(Shown(ds->FieldByName(c.field)), Expected(c));
  }
}

TEST_F(VarFieldsTest, WritesTheStoredLayout) {
  // Each case changes one column of a full-width record. The comparison covers the whole record,
  // so a write that disturbs a neighbour's bytes or bits fails too.
  for (const auto& c : LayoutCases()) {
    SCOPED_TRACE(c.what);
    TDbfBuilder b = LayoutTable();
    const std::string full = RecordBytes(b, "", "", 0x00);
    b.Raw(full);
    const std::string path = b.WriteTo(dir.File("write.dbf"));
    {
      // The inner block ends the dataset's scope before the file is read back.
      auto ds = OpenTable(path);
      ds->Edit();
      // Binary columns are set as blobs and the others as text, the same split that Expected
      // makes.
      TField* f = ds->FieldByName(c.field);
      if (!c.value)
        f->Clear();
      else if (c.field[0] == 'C' || c.field[0] == 'D')
        f->SetValue(TValue::FromBlob(*c.value));
      else
        f->SetAsString(*c.value);
      ds->Post();
    }
    // One byte past the header skips the deletion mark; the 19 bytes after it are the 18 field
    // bytes and the flags.
    const std::string record =
        ReadFile(path).substr(static_cast<size_t>(b.HeaderLength()) + 1, full.size());
    EXPECT_EQ(Hex(record), Hex(RecordBytes(b, c.field, c.bytes, c.flags)));
  }
}

TEST_F(VarFieldsTest, NewRecordsStartEmptyOrNull) {
  TDbfBuilder b = LayoutTable();
  const std::string path = b.WriteTo(dir.File("new.dbf"));
  auto ds = OpenTable(path);
  // Nothing is set between Append and Post, so the record shows the defaults alone: a nullable
  // column starts as NULL, a column that can't store NULL starts empty.
  ds->Append();
  ds->Post();
  EXPECT_EQ(Shown(ds->FieldByName("A")), "text ");
  EXPECT_EQ(Shown(ds->FieldByName("B")), "<null>");
  EXPECT_EQ(Shown(ds->FieldByName("C")), "blob ");
  EXPECT_EQ(Shown(ds->FieldByName("D")), "<null>");
  const std::string record = ReadFile(path).substr(static_cast<size_t>(b.HeaderLength()) + 1, 19);
  // The first 16 bytes are A, B, C and D (5 + 4 + 4 + 3). N and the flags byte lie behind them and
  // are not compared here.
  EXPECT_EQ(Hex(record.substr(0, 16)), Hex(std::string(16, '\0')));
}

TEST_F(VarFieldsTest, DatasetFieldKinds) {
  TDbfBuilder b = LayoutTable();
  // VB is a V column with the binary flag. It is expected as ftVarBytes, where the plain V columns
  // A and B are strings.
  b.Field("W", 'W', 4, 0, dbf::kFlagBinaryColumn).Field("VB", 'V', 6, 0, dbf::kFlagBinaryColumn);
  auto ds = OpenTable(b.WriteTo(dir.File("kinds.dbf")), 16);
  struct TKind {
    const char* field;
    TFieldType type;
    int size;
  };
  // The expected size is the declared width, for V and Q without any deduction for the length
  // byte. W reports 0 although it takes four bytes in the record.
  for (const TKind& k :
       {TKind{"A", TFieldType::ftString, 5}, TKind{"B", TFieldType::ftString, 4},
        TKind{"C", TFieldType::ftVarBytes, 4}, TKind{"D", TFieldType::ftVarBytes, 3},
        TKind{"W", TFieldType::ftBlob, 0}, TKind{"VB", TFieldType::ftVarBytes, 6}}) {
    SCOPED_TRACE(k.field);
    EXPECT_EQ(ds->FieldByName(k.field)->DataType(), k.type);
    EXPECT_EQ(ds->FieldByName(k.field)->Size(), k.size);
  }
}

// V text goes through the table's code page pair like C; Q bytes never do.
TEST_F(VarFieldsTest, OemConversionOfVarcharOnly) {
  TDbfBuilder b(xVisualFoxPro);
  b.Version(dbf::kVfpVarVersion).CodePage(0x65);  // 866 / 1251
  b.Field("V", 'V', 4).Field("Q", 'Q', 4, 0, dbf::kFlagBinaryColumn);
  // Both columns hold two bytes of data with the length 2 in the last byte. Neither is nullable,
  // so they own bits 0 and 1, which makes the flags 0x03.
  b.Raw(H("80 81 00 02") + H("80 81 00 02") + std::string(1, '\x03'));
  const std::string path = b.WriteTo(dir.File("oem.dbf"));
  auto ds = std::make_unique<TNtxTable>();
  ds->DBFFileName = path;
  ds->AccessMode = TAccessMode(18);
  // The table is built by hand instead of through OpenTable because the OEM switch is set before
  // Open.
  ds->SetOEM(true);
  ds->Open();
  EXPECT_EQ(Hex(ds->FieldByName("V")->Value().Bytes()), "C0 C1");  // CP866 -> Windows-1251
  EXPECT_EQ(Hex(ds->FieldByName("Q")->Value().Bytes()), "80 81");
  ds->Edit();
  ds->FieldByName("V")->SetAsString("\xC2");
  ds->FieldByName("Q")->SetValue(TValue::FromBlob("\xC2"));
  ds->Post();
  const std::string record = ReadFile(path).substr(static_cast<size_t>(b.HeaderLength()) + 1, 9);
  // The Windows-1251 byte C2 goes back to 82 in CP866 for V, while Q stores C2 unchanged. Both
  // lengths drop to 1, the old second bytes become zero and the flags stay 03.
  EXPECT_EQ(Hex(record), "82 00 00 01 C2 00 00 01 03");
}

// A new table of W fields W (not nullable) and WN (nullable).
void CreateBlobTable(const std::string& path) {
  TNtxTable t;
  t.DBFFileName = path;
  t.SetDbfVersion(xVisualFoxPro);
  // The two columns differ only in the nullable flag, so a test can tell an empty blob from NULL
  // in the same record.
  for (auto [name, flags] : {std::pair<const char*, uint8_t>{"W", 0},
                             std::pair<const char*, uint8_t>{"WN", dbf::kFlagCanStoreNull}}) {
    TDBFFieldDef& d = t.DBFFieldDefs.Add();
    d.Name = name;
    d.field_type = 'W';
    d.FieldFlag = flags;
  }
  t.CreateTable();
}

// W values live in the .fpt as binary blocks; empty and NULL stay apart.
TEST_F(VarFieldsTest, BlobRoundTrip) {
  const std::string path = dir.File("w.dbf");
  CreateBlobTable(path);
  // The length is given explicitly because the value starts with a zero byte: four binary bytes
  // and five of " text" make 9.
  const std::string value("\x00\x01\x1A\xFF text", 9);
  {
    auto ds = OpenTable(path);
    ds->Append();
    ds->FieldByName("W")->SetValue(TValue::FromBlob(value));
    // An empty blob written to a nullable column must not turn into NULL.
    ds->FieldByName("WN")->SetValue(TValue::FromBlob(""));
    ds->Post();
    ds->Append();  // left as the new record starts
    ds->Post();
  }
  // Reopening makes the checks read what reached the files, not what the writing dataset still
  // holds.
  auto ds = OpenTable(path, 16);
  EXPECT_EQ(Shown(ds->FieldByName("W")), "blob " + Hex(value));
  EXPECT_EQ(Shown(ds->FieldByName("WN")), "blob ");
  ds->Next();
  EXPECT_EQ(Shown(ds->FieldByName("W")), "blob ") << "no block and no null bit: empty";
  EXPECT_EQ(Shown(ds->FieldByName("WN")), "<null>");
  // The value's block: type 0 (binary) and length, big-endian, right after the 512-byte
  // header.
  const std::string memo = ReadFile(dir.File("w.fpt"));
  // This has to stop the test when it fails, because substr throws if its start lies past the end
  // of the string.
  ASSERT_GE(memo.size(), 512u + 8 + value.size());
  EXPECT_EQ(Hex(memo.substr(512, 8)), "00 00 00 00 00 00 00 09");
  EXPECT_EQ(memo.substr(520, value.size()), value);
}

TEST_F(VarFieldsTest, PackKeepsBlobValues) {
  const std::string path = dir.File("pw.dbf");
  CreateBlobTable(path);
  auto ds = OpenTable(path);
  for (int i = 1; i <= 3; ++i) {
    ds->Append();
    // Every record gets its own length and fill byte (100 of 01, 200 of 02, 300 of 03), so a
    // pointer that leads to the wrong block after packing shows at once.
    ds->FieldByName("W")->SetValue(TValue::FromBlob(std::string(100 * i, static_cast<char>(i))));
    ds->Post();
  }
  ds->SetRecNo(2);
  ds->DeleteRecord();
  ds->Pack(true);
  ASSERT_EQ(ds->RecordCount(), 2);
  ds->First();
  EXPECT_EQ(Shown(ds->FieldByName("W")), "blob " + Hex(std::string(100, '\x01')));
  // WN was never assigned, so its null bit must travel with the record when it is rewritten.
  EXPECT_EQ(Shown(ds->FieldByName("WN")), "<null>");
  ds->Next();
  EXPECT_EQ(Shown(ds->FieldByName("W")), "blob " + Hex(std::string(300, '\x03')));
}

// ---- damaged files -----------------------------------------------------------------

TEST_F(VarFieldsTest, LengthByteBeyondTheFieldIsAnError) {
  // A is V(5), and with a length byte in use four bytes remain for data. 5 is therefore the first
  // impossible length and 0xFF the largest the byte can hold.
  for (uint8_t length : {uint8_t{5}, uint8_t{0xFF}}) {
    SCOPED_TRACE(static_cast<int>(length));
    TDbfBuilder b = LayoutTable();
    // Flag 0x01 marks A as shorter than its width; without it the fifth byte would be read as data
    // and no length would be checked.
    b.Raw(RecordBytes(b, "A", std::string("abcd") + static_cast<char>(length), 0x01));
    auto ds = OpenTable(b.WriteTo(dir.File("len.dbf")), 16);
    // The table itself opens; the error comes when the damaged column is read.
    EXPECT_EQ(ErrorOf([&] { ds->FieldByName("A")->Value(); }),
              "Field A is damaged: its length byte says " + std::to_string(length) +
                  ", the field holds at most 4");
    EXPECT_EQ(Shown(ds->FieldByName("B")), "text " + Hex("wxyz")) << "other fields still read";
  }
}

TEST_F(VarFieldsTest, NullFlagsTooShortForTheVarlengthBits) {
  struct TCase {
    const char* what;
    const char* flags_name;
    int flags_len;
    const char* error;
  };
  // Nine V fields need nine bits.
  for (const TCase& c :
       {TCase{"one byte", "_NULLFLAGS", 1, "its _NullFlags field holds 8 bits, its fields need 9"},
        TCase{"no _NullFlags", "_OTHER", 2,
              "its _NullFlags field holds 0 bits, its fields need 9"}}) {
    SCOPED_TRACE(c.what);
    TDbfBuilder b(xVisualFoxPro);
    b.Version(dbf::kVfpVarVersion);
    for (int i = 0; i < 9; ++i) b.Field("V" + std::to_string(i), 'V', 2);
    // _OTHER has the same type and flags as a real _NullFlags and two bytes would be enough, yet
    // it counts for nothing: the expected message says 0 bits.
    b.Field(c.flags_name, '0', c.flags_len, 0, dbf::kFlagSystem | dbf::kFlagBinaryColumn);
    // Nine columns of two bytes make the 18 bytes of data; every flag bit present is set.
    b.Raw(std::string(18, 'v') + std::string(static_cast<size_t>(c.flags_len), '\xFF'));
    const std::string path = b.WriteTo(dir.File("short.dbf"));
    // Here opening the table already fails, before any value is asked for.
    EXPECT_EQ(ErrorOf([&] { OpenTable(path, 16); }),
              "TDbfTable.InternalOpen: File \"" + path + "\" is damaged: " + c.error);
  }
}

TEST_F(VarFieldsTest, BlobPointerPastTheMemoEndIsAnError) {
  const std::string path = dir.File("wp.dbf");
  CreateBlobTable(path);
  {
    // A valid table with one real blob comes first, so that the patched pointer is the only damage
    // in the file.
    auto ds = OpenTable(path);
    ds->Append();
    ds->FieldByName("W")->SetValue(TValue::FromBlob("abc"));
    ds->Post();
  }
  auto patched = ReadFile(path);
  const size_t header = 32 + 3 * 32 + 2 + 263;  // W, WN, _NullFlags
  // W is the first column, so its four-byte pointer follows the deletion mark directly. Block
  // 1000000 lies far beyond the end of this small memo file.
  patched.replace(header + 1, 4, LE32(1000000));
  WriteFile(path, patched);
  auto ds = OpenTable(path, 16);
  // The wording of the message is left open; only the presence of an error is required.
  EXPECT_NE(ErrorOf([&] { ds->FieldByName("W")->Value(); }), "");
}

}  // namespace
