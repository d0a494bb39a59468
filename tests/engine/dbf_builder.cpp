// Test helper: byte-by-byte DBF writer (see dbf_builder.h).
#include "tests/engine/dbf_builder.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {
// The long layout adds 36 bytes after the 32-byte header and uses 48-byte descriptors instead of
// 32-byte ones. HeaderLength and Bytes both branch on this test, so the declared header size
// matches the bytes written.
bool LongForm(xBaseVersion d) {
  return d == xBaseV || d == xBaseVII;
}
}  // namespace

TDbfBuilder::TDbfBuilder(xBaseVersion dialect)
    : dialect_(dialect), version_(dbf::VersionByteFor(dialect, false)) {}

// Replaces only the byte at offset 0. Descriptor layout and field widths keep following the
// constructor's dialect.
TDbfBuilder& TDbfBuilder::Version(uint8_t version) {
  version_ = version;
  return *this;
}
TDbfBuilder& TDbfBuilder::TableFlags(uint8_t flags) {
  table_flags_ = flags;
  return *this;
}
TDbfBuilder& TDbfBuilder::CodePage(uint8_t cp) {
  code_page_ = cp;
  return *this;
}
// Call order sets both descriptor order and record layout. Add the fields before any record,
// because Raw and Values size a record from the fields known at that moment.
TDbfBuilder& TDbfBuilder::Field(const TFieldSpec& field) {
  fields_.push_back(field);
  return *this;
}
TDbfBuilder& TDbfBuilder::Field(const std::string& name, char type, int len, int dec,
                                uint8_t flags) {
  TFieldSpec f;
  f.name = name;
  f.type = type;
  f.len = len;
  f.dec = dec;
  f.flags = flags;
  return Field(f);
}
TDbfBuilder& TDbfBuilder::NoTerminatorEof() {
  foreign_terminator_ = true;
  return *this;
}
// A separate flag marks the count as set, so a test can force 0 as well as any other number.
TDbfBuilder& TDbfBuilder::RecordCountInHeader(uint32_t n) {
  count_set_ = true;
  count_ = n;
  return *this;
}
TDbfBuilder& TDbfBuilder::TrailingEof(bool on) {
  trailing_eof_ = on;
  return *this;
}

// Gives the bytes a field takes in the record, which for fixed-size types ignores the caller's
// len. The same letter can differ by dialect: B takes 8 bytes in Visual FoxPro and 10 elsewhere.
int TDbfBuilder::Width(const TFieldSpec& f, xBaseVersion d) {
  const bool vfp = d == xVisualFoxPro;
  switch (f.type) {
    case 'C':
      return f.len;
    case 'D':
      return 8;
    case 'L':
      return 1;
    case 'M':
    case 'G':
    case 'P':
      return vfp ? 4 : 10;
    case 'W':
      return 4;
    case 'B':
      return vfp ? 8 : 10;
    case 'I':
    case '+':
      return 4;
    case 'O':
    case '@':
    case 'T':
    case 'Y':
      return 8;
    default:
      return f.len;  // N, F, V, Q, 0, E (caller gives the width as len)
  }
}

// Builds the list afresh on each call and leaves fields_ alone, so FieldCount still counts only
// the caller's fields.
std::vector<TFieldSpec> TDbfBuilder::AllFields() const {
  std::vector<TFieldSpec> all = fields_;
  if (dialect_ == xVisualFoxPro) {
    // One bit per nullable field and one per V/Q field.
    int k = 0;
    // A nullable V field needs two bits. With one nullable C beside it k is 3, which rounds up to
    // one byte; nine bits would take (9 + 7) / 8 = 2 bytes.
    for (const auto& f : fields_)
      k += ((f.flags & dbf::kFlagCanStoreNull) && f.type != '0') + (f.type == 'V' || f.type == 'Q');
    const bool present =
        std::any_of(fields_.begin(), fields_.end(), [](auto& f) { return f.type == '0'; });
    // A type 0 field supplied by the caller wins, so the record never gets a second one from here.
    if (k > 0 && !present) {
      TFieldSpec nf;
      nf.name = "_NULLFLAGS";
      nf.type = '0';
      nf.len = (k + 7) / 8;
      nf.flags = dbf::kFlagSystem | dbf::kFlagBinaryColumn;
      all.push_back(nf);
    }
  }
  return all;
}

int TDbfBuilder::RecordLength() const {
  // The deletion flag takes the first byte: C(3) and N(4) give 1 + 3 + 4 = 8.
  int n = 1;
  for (const auto& f : AllFields()) n += Width(f, dialect_);
  return n;
}

// Must equal the number of bytes that Bytes emits before the first record. Two short-form fields
// give 32 + 64 + 2 = 98, or 97 without the 0x1A.
int TDbfBuilder::HeaderLength() const {
  const int n = static_cast<int>(AllFields().size());
  int len = LongForm(dialect_) ? 32 + 36 + 48 * n : 32 + 32 * n;
  len += foreign_terminator_ ? 1 : 2;
  if (dialect_ == xVisualFoxPro) len += 263;
  return len;
}

// Offsets count from the deletion flag at 0, so after a C(3) the next field is at 4. With
// duplicate names the first one is returned.
int TDbfBuilder::FieldOffset(const std::string& name) const {
  int off = 1;
  for (const auto& f : AllFields()) {
    if (f.name == name) return off;
    off += Width(f, dialect_);
  }
  throw std::runtime_error("no field " + name);
}

TDbfBuilder& TDbfBuilder::Raw(const std::string& field_bytes, bool deleted) {
  std::string rec(1, deleted ? '*' : ' ');
  rec += field_bytes;
  // Keeps every record at the declared length: short input gains blanks, longer input loses its
  // tail.
  rec.resize(static_cast<size_t>(RecordLength()), ' ');
  records_.push_back(rec);
  return *this;
}

TDbfBuilder& TDbfBuilder::Values(const std::vector<std::string>& texts, bool deleted,
                                 uint8_t null_flags) {
  std::string body;
  size_t i = 0;
  for (const auto& f : AllFields()) {
    const size_t w = static_cast<size_t>(Width(f, dialect_));
    // The null flags field takes no entry from texts, so the index stays aligned with the caller's
    // own fields. Missing texts become blank fields.
    if (f.type == '0') {
      body += std::string(w, static_cast<char>(null_flags));
      continue;
    }
    std::string t = i < texts.size() ? texts[i] : std::string();
    ++i;
    // Cutting first keeps w - t.size() from wrapping below zero in the padding that follows.
    if (t.size() > w) t.resize(w);
    if (f.type == 'N' || f.type == 'F')
      body += std::string(w - t.size(), ' ') + t;
    else
      body += t + std::string(w - t.size(), ' ');
  }
  return Raw(body, deleted);
}

std::string TDbfBuilder::Bytes() const {
  const auto all = AllFields();
  std::string out(32, '\0');
  // Stores the low byte first: 300 is 0x012C and becomes 2C 01.
  auto put16 = [&out](size_t at, int v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [](std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  out[0] = static_cast<char>(version_);
  // The date is fixed, so equal builder calls give equal bytes on any day.
  out[1] = static_cast<char>(126);  // 2026 as year - 1900
  out[2] = 12;
  out[3] = 15;
  put32(out, 4, count_set_ ? count_ : static_cast<uint32_t>(records_.size()));
  put16(8, HeaderLength());
  put16(10, RecordLength());
  out[28] = static_cast<char>(table_flags_);
  out[29] = static_cast<char>(code_page_);
  const bool long_form = LongForm(dialect_);
  if (long_form) out += std::string(36, '\0');
  for (const auto& f : all) {
    std::string d(long_form ? 48 : 32, '\0');
    // The name area is 11 or 32 bytes, so stopping at 10 or 31 leaves a closing NUL.
    const size_t max_name = long_form ? 31 : 10;
    std::copy_n(f.name.begin(), std::min(f.name.size(), max_name), d.begin());
    // A C length over 255 is split across the length and decimals bytes: 300 is stored as 44 and
    // 1. The dec of a C field is therefore ignored.
    const int len = f.type == 'C' ? f.len & 0xFF : f.len;
    const int dec = f.type == 'C' ? f.len >> 8 : f.dec;
    if (long_form) {
      d[32] = f.type;
      d[33] = static_cast<char>(len);
      d[34] = static_cast<char>(dec);
      d[35] = static_cast<char>(f.type == 'E' ? f.ext : 0);
      d[37] = static_cast<char>(f.flags);
      put32(d, 38, f.next_autoinc);
      put32(d, 42, f.native_next);
    } else {
      d[11] = f.type;
      d[12] = static_cast<char>(f.type == 'E' ? f.ext : 0);
      d[16] = static_cast<char>(len);
      d[17] = static_cast<char>(dec);
      d[18] = static_cast<char>(f.flags);
      // The 32-bit value fills bytes 19 to 22, directly before the step at 23. The long form above
      // has no step byte.
      put32(d, 19, f.native_next);
      d[23] = static_cast<char>(f.native_step);
      put32(d, 24, f.next_autoinc);
    }
    out += d;
  }
  out += '\x0D';
  if (!foreign_terminator_) out += '\x1A';
  if (dialect_ == xVisualFoxPro) out += std::string(263, '\0');
  for (const auto& r : records_) out += r;
  if (trailing_eof_) out += '\x1A';
  return out;
}

std::string TDbfBuilder::WriteTo(const std::string& path) const {
  WriteFile(path, Bytes());
  return path;
}

std::string LE32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}
// The low half goes first: 125000 is 0x1E848 and gives 48 E8 01 00 followed by four zero bytes.
std::string LE64(uint64_t v) {
  return LE32(static_cast<uint32_t>(v)) + LE32(static_cast<uint32_t>(v >> 32));
}
std::string BE32(uint32_t v) {
  std::string s = LE32(v);
  std::reverse(s.begin(), s.end());
  return s;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  // The unsigned type matters: a negative char would be widened to int and print as FFFFFFFF
  // instead of FF.
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

// Bytes must be separated by white space, since each token yields one char. A token that does not
// start as a hex number makes std::stoi throw.
std::string FromHex(const std::string& hex) {
  std::string out;
  std::istringstream in(hex);
  std::string byte;
  while (in >> byte) out += static_cast<char>(std::stoi(byte, nullptr, 16));
  return out;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the contents of an existing file and throws when it cannot be opened.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}
