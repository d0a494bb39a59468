/*
 * Translates table text between code pages, mostly as raw bytes. ConvertRecords opens the source
 * as a table only to learn its layout, then copies the file in chunks, mapping the text in each
 * record and collecting memo pointers; the copied memo file is then mapped value by value, and one
 * commit ends the run. This works because CodePageByteMap turns one byte into one byte, so no
 * length, offset or memo block shifts. ConvertUtf8Values can change lengths and goes through the
 * table's own field and record calls instead.
 */
#include "tabulon/code_page_convert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_set>

#include "engine/dbf_table.h"
#include "engine/field_codec.h"
#include "engine/file_rewrite.h"
#include "engine/memo_file.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "tabulon/table_header.h"

namespace {

std::runtime_error FileError(const QString& what, const QString& file) {
  return std::runtime_error((what + u' ' + file).toStdString());
}

// Where the text of a record lies: plain byte ranges, and varchar fields whose length may
// sit in their last byte.
struct TTextLayout {
  struct TRange {
    int offset, width;
  };
  struct TVarchar {
    int offset, width, bit;
  };
  std::vector<TRange> ranges;
  std::vector<TVarchar> varchars;
  // These point into the table's DBFFieldDefs, so the layout must not outlive the table object.
  std::vector<const TDBFFieldDef*> memos;  // text memo fields
  TCodecContext codec;                     // where the varlength bits are
};

TTextLayout TextLayout(const TDbfTable& table) {
  TTextLayout out;
  out.codec = table.Codec();
  const TDBFFieldDefs& defs = table.DBFFieldDefs;
  for (const TDBFFieldDef& def : defs) {
    if (def.BinaryColumn()) continue;
    if (def.field_type == 'C')
      out.ranges.push_back({def.Offset, def.Width});
    else if (def.field_type == 'V')
      out.varchars.push_back({def.Offset, def.Width, def.VarLengthBit});
    else if (def.field_type == 'M' && IsMemoPointerField(def, table.DbfVersion()))
      out.memos.push_back(&def);
  }
  return out;
}

void MapBytes(const std::array<uint8_t, 256>& map, uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] = map[p[i]];
}

void ConvertRecordText(const TTextLayout& layout, const std::array<uint8_t, 256>& map,
                       uint8_t* record) {
  for (const auto& r : layout.ranges) MapBytes(map, record + r.offset, size_t(r.width));
  for (const auto& v : layout.varchars) {
    // A clear bit means the value fills the whole width. With the bit set, width 10 and a last
    // byte of 4, four bytes are mapped; a last byte of 200 is held to 9, which keeps the mapping
    // inside the field.
    int length = v.width;
    // A shorter value keeps its length in the last byte, which must not be translated.
    if (NullFlagsBit(v.bit, record, layout.codec))
      length = std::min<int>(record[v.offset + v.width - 1], v.width - 1);
    MapBytes(map, record + v.offset, size_t(length));
  }
}

void CopyFile(const QString& from, const std::string& to) {
  QFile in(from), out(QString::fromStdString(to));
  if (!in.open(QIODevice::ReadOnly)) throw FileError(QStringLiteral("Could not read"), from);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw FileError(QStringLiteral("Could not write"), out.fileName());
  while (!in.atEnd()) {
    const QByteArray block = in.read(1 << 20);
    if (block.isEmpty() || out.write(block) != block.size())
      throw FileError(QStringLiteral("Could not write"), out.fileName());
  }
  // Flushed here because a write error while QFile's destructor closes the file would go
  // unnoticed.
  if (!out.flush()) throw FileError(QStringLiteral("Could not write"), out.fileName());
}

// The memo file of the target: the source's extension (in its letter case) on the target.
QString TargetMemoName(const QString& target, const QString& source_memo) {
  // completeBaseName drops only the last suffix: target sales.north.dbf with source memo OLD.FPT
  // gives sales.north.FPT.
  const QFileInfo t(target);
  return t.dir().filePath(t.completeBaseName() + u'.' + QFileInfo(source_memo).suffix());
}

}  // namespace

void WriteCodePageByte(const QString& file, int index) {
  QFile f(file);
  const char c = static_cast<char>(CodePageListByte(index));
  // ReadWrite keeps the contents, where WriteOnly alone would truncate the table. A file under 32
  // bytes is refused before anything is written.
  if (!f.open(QIODevice::ReadWrite) || f.size() < 32 || !f.seek(29) || f.write(&c, 1) != 1)
    throw FileError(QStringLiteral("Could not write"), file);
}

int CodePageNumberOfEntry(int index) {
  if (index < 0 || index >= 26) return 0;
  return CodePageNames()[index].section(u' ', 0, 0).toInt();
}

int SourceCodePage(const QString& file, const QString& direction) {
  const int index = static_cast<int>(CodePageNames().indexOf(CodePageName(file)));
  if (const int cp = CodePageNumberOfEntry(index)) return cp;
  const TCodePagePair pair = SystemCodePagePair();
  return direction == QStringLiteral("Windows") ? pair.oem : pair.ansi;
}

std::array<uint8_t, 256> CodePageByteMap(int from, int to) {
  // A code page the platform cannot convert is refused rather than turned into '?', and so
  // is one whose characters take two bytes, which no byte for byte map can carry.
  for (const int page : {from, to}) {
    const std::array<bool, 256> lead = LeadBytes(page);
    if (std::find(lead.begin(), lead.end(), true) != lead.end())
      throw Exception("Code page " + std::to_string(page) +
                      " keeps characters in two bytes and cannot be converted byte by byte");
  }
  std::array<uint8_t, 256> map{};
  for (int b = 0; b < 256; ++b) {
    map[b] = static_cast<uint8_t>(b < 0x80 ? b : '?');
    // Equal pages give the identity map, so no byte is lost to '?'.
    if (b < 0x80 || from == to) {
      map[b] = static_cast<uint8_t>(b);
      continue;
    }
    // Goes through Unicode: byte 0x80 in 866 is the Cyrillic capital A, which 1251 keeps at 0xC0,
    // so map[0x80] becomes 0xC0. A result that is not exactly one byte leaves the '?' set above.
    const std::string back = FromUtf8(ToUtf8(std::string(1, static_cast<char>(b)), from), to);
    if (back.size() == 1) map[b] = static_cast<uint8_t>(back[0]);
  }
  return map;
}

bool ConvertRecords(const QString& source, const QString& target, int from_cp, int to_cp,
                    int target_index, const TConvertStep& step) {
  TDbfTable table;
  table.DBFFileName = QFile::encodeName(source).toStdString();
  table.AccessMode = TAccessMode(TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
  table.Open();
  const TTextLayout layout = TextLayout(table);
  const int header_length = table.HeaderLength();
  const int record_length = table.RecordLength();
  const xBaseVersion dialect = table.DbfVersion();
  const int memo_kind = table.MemoKind();
  const TLobHandler* lob = table.GetLobHandler();
  // The memo file's name is taken before Close, while the table that supplied the handler is still
  // open.
  const QString source_memo = lob ? QString::fromStdString(lob->FileName()) : QString();
  table.Close();
  // Rules out a zero divisor below and a header too short to hold byte 29.
  if (record_length <= 0 || header_length < 32)
    throw FileError(QStringLiteral("Could not read"), source);
  const std::array<uint8_t, 256> map = CodePageByteMap(from_cp, to_cp);

  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) throw FileError(QStringLiteral("Could not read"), source);
  const std::string target_path = QFile::encodeName(target).toStdString();
  // Declared before `out`, so on a throw or an early return `out` closes its temporary file before
  // the rewrite is destroyed.
  TFileRewrite rewrite(target_path);
  const std::string temp = rewrite.TempFor(target_path);
  QFile out(QString::fromStdString(temp));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw FileError(QStringLiteral("Could not write"), target);
  QByteArray header = in.read(header_length);
  if (header.size() != header_length) throw FileError(QStringLiteral("Could not read"), source);
  header[29] = static_cast<char>(CodePageListByte(target_index));
  // The records the header counts, as far as the file holds them.
  const auto* h = reinterpret_cast<const uint8_t*>(header.constData());
  const uint32_t counted =
      uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24;
  // With a 296-byte header, 50-byte records and an 821-byte file, (821 - 296) / 50 gives 10 whole
  // records, so a header claiming 12 is cut to 10. The division also drops a partial record at the
  // end.
  const uint32_t count =
      static_cast<uint32_t>(std::min<qint64>(counted, (in.size() - header_length) / record_length));
  // Stored low byte first: 300 (0x12C) becomes 2C 01 00 00.
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>(count >> (8 * i));
  if (out.write(header) != header.size())
    throw FileError(QStringLiteral("Could not write"), target);

  // Memo pointers of the text memo fields, collected on the way for the memo pass.
  std::vector<uint32_t> memo_blocks;
  // Reads about 1 MiB at a time: 100-byte records come 10485 to a chunk. A longer record still
  // gets a chunk of one, since with zero `done` would never advance.
  const uint32_t per_chunk = std::max<uint32_t>(1, (1u << 20) / uint32_t(record_length));
  std::vector<uint8_t> chunk(size_t(per_chunk) * size_t(record_length));
  uint32_t done = 0;
  while (done < count) {
    const uint32_t want = std::min(per_chunk, count - done);
    const qint64 bytes = qint64(want) * record_length;
    if (in.read(reinterpret_cast<char*>(chunk.data()), bytes) != bytes)
      throw FileError(QStringLiteral("Could not read"), source);
    for (uint32_t i = 0; i < want; ++i) {
      uint8_t* record = chunk.data() + size_t(i) * size_t(record_length);
      ConvertRecordText(layout, map, record);
      // The pointers are still intact here, as memo fields are not among the ranges
      // ConvertRecordText maps. Zero means there is no memo value to convert.
      for (const TDBFFieldDef* def : layout.memos)
        if (const uint32_t block = GetMemoPointer(*def, record, dialect))
          memo_blocks.push_back(block);
    }
    if (out.write(reinterpret_cast<const char*>(chunk.data()), bytes) != bytes)
      throw FileError(QStringLiteral("Could not write"), target);
    done += want;
    // Stopping returns before Commit, so the target is not moved into place.
    if (step && !step(done)) return false;
  }
  const char eof = 0x1A;
  if (out.write(&eof, 1) != 1 || !out.flush())
    throw FileError(QStringLiteral("Could not write"), target);
  out.close();

  if (!source_memo.isEmpty()) {
    const QString memo_target = TargetMemoName(target, source_memo);
    const std::string memo_temp = rewrite.TempFor(QFile::encodeName(memo_target).toStdString());
    // Copying the whole file first keeps each block at its number, so the pointers already written
    // to the new table stay valid.
    CopyFile(source_memo, memo_temp);
    if (!layout.memos.empty()) {
      TLobHandler memo;
      if (!memo.Open(memo_temp, memo_kind,
                     TAccessMode(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive),
                     pstFile))
        throw FileError(QStringLiteral("Could not write"), memo_target);
      // Mapping a value twice would spoil it: 0x80 in 866 becomes 0xC0 for 1251, and 0xC0 read as
      // 866 again is a different character.
      std::unordered_set<uint32_t> converted;
      for (size_t i = 0; i < memo_blocks.size(); ++i) {
        const uint32_t block = memo_blocks[i];
        if (!converted.insert(block).second) continue;  // two records naming one value
        std::string value;
        try {
          value = memo.Read(block);
        } catch (const EUnreadableValue&) {
          continue;  // a damaged value is copied as it is
        }
        MapBytes(map, reinterpret_cast<uint8_t*>(value.data()), value.size());
        memo.WriteInPlace(block, value, true);
        // Passes the full count because the records are already done; this pass only gives the
        // caller further chances to stop.
        if (step && i % 4096 == 4095 && !step(count)) return false;
      }
      memo.Close();
    }
  }
  rewrite.Commit();
  return true;
}

// Failures are listed per field, so one record can appear several times. The table's cursor stays
// where the run ended.
std::vector<TUtf8Failure> ConvertUtf8Values(TDbfTable& table, int codepage,
                                            const std::function<bool()>& step) {
  std::vector<TUtf8Failure> failures;
  // The text fields, by the table's descriptors.
  std::vector<TField*> fields;
  for (int i = 0; i < table.FieldCount(); ++i) {
    TField* field = table.Fields(i);
    const int d = table.DBFFieldDefs.IndexOf(field->FieldName());
    if (d < 0) continue;
    const TDBFFieldDef& def = table.DBFFieldDefs[d];
    if (!def.BinaryColumn() &&
        (def.field_type == 'C' || def.field_type == 'V' || def.field_type == 'M'))
      fields.push_back(field);
  }
  // Plain ASCII has the same bytes in UTF-8 and in the ANSI page, so such values cause no edit.
  auto ascii = [](const std::string& s) {
    for (unsigned char c : s)
      if (c >= 0x80) return false;
    return true;
  };
  table.First();
  while (!table.Eof()) {
    bool editing = false;
    for (TField* field : fields) {
      TValue value;
      try {
        value = field->Value();
      } catch (const EUnreadableValue&) {
        failures.push_back({static_cast<uint32_t>(table.RecNo()), field->FieldName()});
        continue;
      }
      if (value.IsNull()) continue;
      const std::string& bytes = value.Bytes();
      if (ascii(bytes)) continue;
      // A lone 0xC0, a letter in 1251, is not valid UTF-8: such a value is reported and kept
      // rather than decoded.
      if (!IsUtf8(bytes)) {
        failures.push_back({static_cast<uint32_t>(table.RecNo()), field->FieldName()});
        continue;
      }
      // Editing starts at the first value that changes, so a record with nothing to convert is not
      // posted and several changed fields share one Post.
      if (!editing) {
        table.Edit();
        editing = true;
      }
      field->SetValue(TValue::FromString(FromUtf8(bytes, codepage)));
    }
    if (editing) table.Post();
    table.Next();
    if (step && !step()) break;
  }
  return failures;
}
