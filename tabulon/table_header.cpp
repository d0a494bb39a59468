/*
 * Reads facts about a DBF file straight from its bytes and patches a few of them. The header
 * queries go through ReadAt or ByteAt, which open the file anew, so an answer reflects the file at
 * the time of the call and no file data is kept between calls. The table type text from byte 0
 * decides where the memo flag is looked for and which extension the memo file has. RepairTail and
 * ClearMemoFlag call BackUp before they touch the table, so a failed copy leaves it as it was.
 */
#include "tabulon/table_header.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <stdexcept>
#include <vector>

namespace {

// Reads `size` bytes at `offset`; false when the file is shorter or unreadable.
bool ReadAt(const QString& file, qint64 offset, char* out, qint64 size) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(offset)) return false;
  return f.read(out, size) == size;
}

int ByteAt(const QString& file, qint64 offset) {
  char c = 0;
  return ReadAt(file, offset, &c, 1) ? static_cast<uint8_t>(c) : -1;
}

// Builds the number from its last byte down, as DBF stores the low byte first: bytes 48 01 give
// 0x0148, which is 328.
uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

struct THeaderSizes {
  uint32_t count = 0, header = 0, record = 0;
};

bool ReadSizes(const QString& file, THeaderSizes& out) {
  uint8_t h[12];
  if (!ReadAt(file, 0, reinterpret_cast<char*>(h), sizeof h)) return false;
  out = {Le(h + 4, 4), Le(h + 8, 2), Le(h + 10, 2)};
  return true;
}

// These are the values from 0 to 7 that have bit 1 set; larger values are not taken as a memo
// flag.
bool MemoFlagByte(int byte28) {
  return byte28 == 2 || byte28 == 3 || byte28 == 6 || byte28 == 7;
}

// Copies into a ".part" file first, so an older backup is removed only once a full new copy
// exists. "stock.dbf" is kept as "stock.bak" in the same folder.
void BackUp(const QString& file) {
  const QFileInfo info(file);
  const QString bak = info.dir().filePath(info.completeBaseName() + QStringLiteral(".bak"));
  const QString part = bak + QStringLiteral(".part");
  // QFile::copy and QFile::rename do not overwrite, so a leftover target must be removed before
  // each.
  QFile::remove(part);
  if (!QFile::copy(file, part)) throw std::runtime_error("Could not create " + bak.toStdString());
  QFile::remove(bak);
  if (!QFile::rename(part, bak)) {
    QFile::remove(part);
    throw std::runtime_error("Could not create " + bak.toStdString());
  }
}

void WriteByte(const QString& file, qint64 offset, uint8_t value) {
  QFile f(file);
  const char c = static_cast<char>(value);
  // ReadWrite keeps the rest of the file; WriteOnly would truncate it.
  if (!f.open(QIODevice::ReadWrite) || !f.seek(offset) || f.write(&c, 1) != 1)
    throw std::runtime_error("Could not write " + file.toStdString());
}

}  // namespace

QString TableTypeTextOf(uint8_t byte0) {
  switch (byte0) {
    case 0x02:
    case 0xFB:
      return QStringLiteral("FoxBASE");
    case 0x03:
      return QStringLiteral("dBase III plus, no memo");
    case 0x30:
      return QStringLiteral("Visual FoxPro");
    case 0x31:
      return QStringLiteral("Visual FoxPro, autoinc");
    case 0x32:
      return QStringLiteral("Visual FoxPro (Varchar, Varbinary, or Blob)");
    case 0x43:
      return QStringLiteral("dBase IV SQL table files, no memo");
    case 0x63:
      return QStringLiteral("dBase IV SQL system files, no memo");
    case 0x83:
      return QStringLiteral("dBase III plus, with memo");
    case 0x8B:
      return QStringLiteral("dBase IV with memo");
    case 0xCB:
      return QStringLiteral("dBase IV SQL table files, with memo");
    case 0xF5:
      return QStringLiteral("FoxPro 2.x (or earlier) with memo");
    default:
      return QStringLiteral("<Unknown>");
  }
}

QString TableTypeText(const QString& file) {
  const int b = ByteAt(file, 0);
  return b < 0 ? QStringLiteral("<Unknown>") : TableTypeTextOf(static_cast<uint8_t>(b));
}

QString FieldTypeText(const QString& file, int field) {
  uint8_t d[32] = {};
  // Field descriptors are 32 bytes each and follow a 32-byte file header, so field 2 starts at
  // byte 96. The type letter is at 11, the length at 16 and the decimals at 17.
  const bool ok =
      field >= 0 && ReadAt(file, 32 + 32 * qint64(field), reinterpret_cast<char*>(d), 32);
  QString name;
  switch (ok ? d[11] : 0) {
    case 'B':
      name = QStringLiteral("Double");
      break;
    case 'C':
      name = QStringLiteral("Character");
      break;
    case 'D':
      name = QStringLiteral("Date");
      break;
    case 'F':
      name = QStringLiteral("Float");
      break;
    case 'G':
      name = QStringLiteral("General");
      break;
    case 'I':
      name = d[18] == 0x0C ? QStringLiteral("Integer autoinc") : QStringLiteral("Integer");
      break;
    case 'L':
      name = QStringLiteral("Logical");
      break;
    case 'M':
      name = QStringLiteral("Memo");
      break;
    case 'N':
      name = QStringLiteral("Numeric");
      break;
    case 'P':
      name = QStringLiteral("Picture");
      break;
    case 'Q':
      name = QStringLiteral("Varbinary");
      break;
    case 'T':
      name = QStringLiteral("DateTime");
      break;
    case 'V':
      name = QStringLiteral("Varchar(binary)");
      break;
    case 'W':
      name = QStringLiteral("Blob");
      break;
    case 'Y':
      name = QStringLiteral("Currency");
      break;
    default:
      name = QStringLiteral("<Unknown>");
  }
  return QStringLiteral("%1(%2,%3)").arg(name).arg(d[16]).arg(d[17]);
}

namespace {
struct TCodePage {
  const char* name;
  uint8_t byte;
};
// The position in this array is the list index used by CodePageNames and CodePageListByte. The
// last entry, 26, is the fallback, and searches by byte stop before it.
constexpr std::array<TCodePage, 27> kCodePages = {{
    {"437 U.S. MS-DOS", 0x01},
    {"620 Mazovia (Polish) MS-DOS", 0x69},
    {"737 Greek MS-DOS (437G)", 0x6A},
    {"850 International MS-DOS", 0x02},
    {"852 Eastern European MS-DOS", 0x64},
    {"857 Turkish MS-DOS", 0x6B},
    {"861 Icelandic MS-DOS", 0x67},
    {"865 Nordic MS-DOS", 0x66},
    {"866 Russian MS-DOS", 0x65},
    {"874 Thai Windows", 0x7C},
    {"895 Kamenicky (Czech) MS-DOS", 0x68},
    {"932 Japanese Windows", 0x7B},
    {"936 Chinese Simplified Windows", 0x7A},
    {"949 Korean Windows", 0x79},
    {"950 Traditional Chinese Windows", 0x78},
    {"1250 Eastern European Windows", 0xC8},
    {"1251 Russian Windows", 0xC9},
    {"1252 Windows ANSI", 0x03},
    {"1253 Greek Windows", 0xCB},
    {"1254 Turkish Windows", 0xCA},
    {"1255 Hebrew Windows", 0x7D},
    {"1256 Arabic Windows", 0x7E},
    {"10000 Standard Macintosh", 0x04},
    {"10006 Greek Macintosh", 0x98},
    {"10007 Russian Macintosh", 0x96},
    {"10029 Macintosh EE", 0x97},
    {"<Unknown>", 0x00},
}};
}  // namespace

const QStringList& CodePageNames() {
  static const QStringList names = [] {
    QStringList out;
    for (const TCodePage& cp : kCodePages) out << QString::fromLatin1(cp.name);
    return out;
  }();
  return names;
}

uint8_t CodePageListByte(int index) {
  return index >= 0 && index < 26 ? kCodePages[index].byte : 0x00;
}

QString CodePageName(const QString& file) {
  // A failed read gives -1, which equals no entry's byte, so it ends at the fallback name like an
  // unlisted byte.
  const int b = ByteAt(file, 29);
  for (int i = 0; i < 26; ++i)
    if (b == kCodePages[i].byte) return CodePageNames()[i];
  return CodePageNames()[26];
}

bool IsDBaseType(const QString& type_text) {
  return type_text.contains(QStringLiteral("dBase"));
}

bool HasMemoFlag(const QString& file) {
  if (IsDBaseType(TableTypeText(file))) return ByteAt(file, 0) == 0x83;
  return MemoFlagByte(ByteAt(file, 28));
}

QString MemoFileName(const QString& file) {
  const QFileInfo info(file);
  const QString ext =
      IsDBaseType(TableTypeText(file)) ? QStringLiteral("dbt") : QStringLiteral("fpt");
  // Matching by hand finds "STOCK.FPT" for "stock.dbf" even where file names are case-sensitive.
  const QString wanted = info.completeBaseName() + u'.' + ext;
  for (const QString& entry : info.dir().entryList(QDir::Files | QDir::Hidden))
    if (entry.compare(wanted, Qt::CaseInsensitive) == 0) return info.dir().filePath(entry);
  return info.dir().filePath(wanted);
}

bool MemoFileExists(const QString& file) {
  return QFileInfo::exists(MemoFileName(file));
}

bool IsTailDamaged(const QString& file) {
  THeaderSizes s;
  const qint64 size = QFileInfo(file).size();
  if (size < 2 || !ReadSizes(file, s)) return false;
  char tail[2];
  if (!ReadAt(file, size - 2, tail, 2) || tail[0] != '\r' || tail[1] != '\n') return false;
  // Worked in 64 bits, as the product can pass 32. With a header of 328 and 10 records of 50 bytes
  // the data ends at 828, so a closing CR LF counts as damage in a file of 830 bytes, or 831 with
  // the end mark.
  const qint64 data_end = qint64(s.header) + qint64(s.count) * s.record;
  // the two bytes lie after the records and the optional end mark
  return size - 2 == data_end || size - 2 == data_end + 1;
}

// Cuts two bytes without looking at them, so call it only after IsTailDamaged has returned true.
void RepairTail(const QString& file) {
  const qint64 size = QFileInfo(file).size();
  BackUp(file);
  if (!QFile::resize(file, size - 2))
    throw std::runtime_error("Could not write " + file.toStdString());
}

// For a dBase type the version byte becomes 0x03. Otherwise subtracting 2 clears bit 1 and keeps
// the other bits, so 3 becomes 1 and 7 becomes 5.
void ClearMemoFlag(const QString& file) {
  const bool dbase = IsDBaseType(TableTypeText(file));
  const int flags = ByteAt(file, 28);
  BackUp(file);
  if (dbase)
    WriteByte(file, 0, 0x03);
  else if (MemoFlagByte(flags))
    WriteByte(file, 28, static_cast<uint8_t>(flags - 2));
}

TDeletedList LoadDeletedList(const QString& file) {
  TDeletedList out;
  THeaderSizes s;
  QFile f(file);
  // The record length divides below, so zero must be turned away here. An unreadable file gives an
  // empty set.
  if (!ReadSizes(file, s) || s.record == 0 || !f.open(QIODevice::ReadOnly)) return out;
  // read whole blocks of records; a count beyond the file's end stops at the end
  const uint32_t per_block = std::max<uint32_t>(1, (1u << 20) / s.record);
  std::vector<char> block(size_t(per_block) * s.record);
  for (uint32_t first = 1; first <= s.count; first += per_block) {
    if (!f.seek(s.header + qint64(first - 1) * s.record)) break;
    const uint32_t want = std::min<uint32_t>(per_block, s.count - first + 1);
    const qint64 got = f.read(block.data(), qint64(want) * s.record);
    if (got <= 0) break;
    // A record cut off by the end of the file is dropped: 250 bytes read with 100-byte records
    // give 2 whole records, and falling short of the wanted count ends the loop.
    const uint32_t whole = static_cast<uint32_t>(got / s.record);
    for (uint32_t i = 0; i < whole; ++i)
      if (block[size_t(i) * s.record] == '*') out.insert(first + i);
    if (whole < want) break;
  }
  return out;
}
