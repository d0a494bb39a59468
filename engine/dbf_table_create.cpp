// TDbfTable: creating a table, packing it and emptying it.
//
// A table rewritten as a whole is written to temporary files beside it and renamed into
// place only when complete; table and memo move together under a journal (TFileRewrite),
// so a crash leaves either the original pair or the new pair.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/dbf_record_buffer.h"
#include "engine/dbf_table.h"
#include "engine/file_rewrite.h"
#include "platform/exception.h"
#include "platform/files.h"

namespace {

// Kinds 6 and 7 get ".fpt" and the rest ".dbt". Kind 0, meaning no memo, would also come out as
// ".dbt", so CreateTable tests the kind before it asks for an extension.
const char* MemoExtension(int kind) {
  return kind == 6 || kind == 7 ? ".fpt" : ".dbt";
}

// Only the memo kind is wanted here. The dialect that DialectOfVersionByte also reports is
// dropped, since the caller already knows it.
int MemoKindOfVersionByte(uint8_t v, uint8_t flags) {
  xBaseVersion d;
  int kind = 0;
  dbf::DialectOfVersionByte(v, flags, d, kind);
  return kind;
}

// A digit is accepted from the second character on, so "A1" passes and "1A" does not. The
// parameter is unsigned because std::isalpha and std::isdigit are undefined for negative values
// other than EOF.
bool ValidNameByte(unsigned char c, bool first) {
  if (c >= 0x80) return true;  // national letters of the table's code page
  if (std::isalpha(c) || c == '_') return true;
  return !first && std::isdigit(c);
}

}  // namespace

// ---- CreateTable -----------------------------------------------------------------

void TDbfTable::CheckCreateDefinitions() {
  // The "<" tests on v below rely on the order in which xBaseVersion declares its dialects. Moving
  // an enumerator changes which field types a dialect accepts.
  const xBaseVersion v = dbf_version_;
  if (DBFFieldDefs.Count() == 0)
    throw Exception("TDbfTable.CreateTable: You should define one field at least to create table!");
  const bool long_form = v == xBaseV || v == xBaseVII;
  const size_t max_name = long_form ? dbf::longdesc::kMaxName : dbf::shortdesc::kMaxName;
  std::vector<std::string> seen;
  // Starts at 1 for the deletion mark, the byte in front of the first field. The sum is 64 bits
  // wide so that many wide fields can't wrap it before the limit test.
  uint64_t record_length = 1;
  for (auto& def : DBFFieldDefs) {
    const char t = def.field_type;
    if (t == '0') continue;  // added by the engine
    if (def.Name.empty()) throw Exception("TDbfTable.CreateTable: A field has no name!");
    for (size_t i = 0; i < def.Name.size(); ++i)
      if (!ValidNameByte(static_cast<unsigned char>(def.Name[i]), i == 0))
        throw Exception("TDbfTable.CreateTable: Field name \"" + def.Name +
                        "\" has a character that is not allowed!");
    // Names are compared as they will be stored: cut to the descriptor's limit and in upper case.
    // Two long names that differ only past max_name therefore count as the same name, as do "Name"
    // and "NAME".
    std::string key = def.Name.substr(0, max_name);
    for (auto& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (std::find(seen.begin(), seen.end(), key) != seen.end())
      throw Exception("TDbfTable.CreateTable: Field name \"" + key + "\" is used twice!");
    seen.push_back(key);
    if (t == 'Y' && v < xFoxPro)
      throw Exception(
          "TDbfTable.CreateTable: DBF Version must be xFoxPro or greater for field type \"Y\"!");
    if (t == 'T' && v < xFoxPro)
      throw Exception(
          "TDbfTable.CreateTable: DBF Version must be xFoxPro or greater for field type \"T\"!");
    if (t == 'P' && v < xFoxPro)
      throw Exception(
          "TDbfTable.CreateTable: DBF Version must be xFoxPro or greater for field type \"P\"!");
    if (t == 'F' && (v == xUnknown || v == xClipper))
      throw Exception(
          "TDbfTable.CreateTable: DBF Version must be greater then xBaseIII for field type "
          "\"F\"!");
    if ((t == 'B' || t == 'G') && v < xBaseIV)
      throw Exception(
          "TDbfTable.CreateTable: DBF Version must be greater then xBaseIV for field type \"B\" "
          "or \"G\"!");
    if ((t == 'I' || t == '+' || t == 'O' || t == '@') && v < xBaseVII)
      throw Exception(
          "TDbfTable.CreateTable: DBF Version must be greater then xBaseVII for fields \"I\", "
          "\"+\", \"O\", \"@\"!");
    if ((t == 'V' || t == 'Q' || t == 'W') && v != xVisualFoxPro)
      throw Exception(
          "TDbfTable.CreateTable: DBF Version must be xVisualFoxPro for field types \"V\", "
          "\"Q\" and \"W\"!");
    // The last byte of a shorter value holds its length.
    if ((t == 'V' || t == 'Q') && (def.len < 1 || def.len > 254))
      throw Exception("TDbfTable.CreateTable: Field \"" + def.Name +
                      "\" needs a length of 1 to 254!");
    if (t == 'E') {
      // The top bit is masked off before the range test, so it does not affect which extended
      // types are accepted.
      const uint8_t sub = def.extend_type & 0x7F;
      if (sub == dbftUndefined || sub >= dbftBytes) throw Exception("Extend_type incarect!");
    }
    // A width of 0 marks a type FieldWidth has no size for. C, N and F are let through here
    // because for them it means a missing length, which is reported further down with the field's
    // name.
    if (FieldWidth(def, v) == 0 && !(t == 'C' || t == 'N' || t == 'F'))
      throw Exception("Field_type incarect!");
    if (std::string("CNFDLMBGPI+O@TYEVQW").find(t) == std::string::npos)
      throw Exception("Field_type incarect!");
    if ((t == 'C' || t == 'N' || t == 'F') && FieldWidth(def, v) == 0)
      throw Exception("TDbfTable.CreateTable: Field \"" + def.Name + "\" has length 0!");
    // With a length of 5, 4 decimals pass and 5 are refused. Zero decimals are exempt from the
    // comparison.
    if ((t == 'N' || t == 'F') && def.dec > 0 && def.dec >= def.len)
      throw Exception("TDbfTable.CreateTable: Field \"" + def.Name +
                      "\" has more decimals than its length allows!");
    // Length and decimals are one descriptor byte each (for C, the two halves of the length).
    if ((t == 'C' || t == 'N' || t == 'F' || t == 'E') &&
        (def.len < 0 || def.len > 255 || def.dec < 0 || def.dec > 255))
      throw Exception("TDbfTable.CreateTable: Field \"" + def.Name + "\" is too long!");
    record_length += static_cast<uint64_t>(FieldWidth(def, v));
  }
  // The null flags take one bit each, rounded up to whole bytes: 8 bits need 1 byte, 9 bits need
  // (9 + 7) / 8 = 2. CreateTable sizes the added field with the same formula, and the two must
  // agree.
  const int bits = v == xVisualFoxPro ? NullFlagBitCount(DBFFieldDefs) : 0;
  record_length += static_cast<uint64_t>((bits + 7) / 8);
  // _NULLFLAGS is the one descriptor the engine adds.
  const uint64_t n = static_cast<uint64_t>(DBFFieldDefs.Count()) + (bits > 0 ? 1 : 0);
  // This has to match the image CreateTable builds; the 2 covers the descriptor terminator and the
  // end mark. In the plain short form 2046 descriptors give 65506 bytes and fit, while 2047 give
  // 65538 and are refused. In the long form the limit is 1363.
  const uint64_t header_length = long_form            ? 32 + 36 + 48 * n + 2
                                 : v == xVisualFoxPro ? 32 + 32 * n + 2 + dbf::kVfpFooterSize
                                                      : 32 + 32 * n + 2;
  if (record_length > 65535)
    throw Exception("TDbfTable.CreateTable: The record length " + std::to_string(record_length) +
                    " exceeds 65535 bytes!");
  if (header_length > 65535)
    throw Exception("TDbfTable.CreateTable: Too many fields: the header exceeds 65535 bytes!");
}

// Builds the whole header as a byte image, descriptor by descriptor, and fills in the lengths and
// flags at the end when they are known. The definitions are updated along the way, so that their
// offsets and widths describe the file being written.
void TDbfTable::CreateTable() {
  if (Active())
    throw Exception("TDbfTable.CreateTable: Can not create table while dataset is open");
  const xBaseVersion v = dbf_version_;
  DBFFieldDefs.Dialect = v;
  // A _NULLFLAGS left from an earlier creation is rebuilt from the flags.
  auto& items = DBFFieldDefs.Items();
  items.erase(std::remove_if(items.begin(), items.end(),
                             [](const TDBFFieldDef& d) { return d.field_type == '0'; }),
              items.end());
  // Runs after the old flags field is erased and before the new one is added. The check counts
  // that descriptor itself, so one still in the list would be counted twice.
  CheckCreateDefinitions();
  const bool long_form = v == xBaseV || v == xBaseVII;
  if (v == xVisualFoxPro) {
    const int bits = NullFlagBitCount(DBFFieldDefs);
    if (bits > 0) {
      // Appended after the caller's fields, so its bytes sit at the end of the record and the
      // offsets of the other fields don't depend on it.
      TDBFFieldDef& nf = DBFFieldDefs.Add();
      nf.Name = dbf::kNullFlagsName;
      nf.field_type = '0';
      nf.extend_type = dbftUndefined;
      nf.len = (bits + 7) / 8;
      nf.FieldFlag = dbf::kFlagSystem | dbf::kFlagBinaryColumn;
    }
  }

  std::vector<uint8_t> file(dbf::kHeaderSize, 0);
  bool with_memo = false;
  int record_length = 1;
  uint8_t table_flags = FoxTableFlag;
  // The long form has an extension block between the fixed header and the first descriptor. It
  // must be added before the loop, because OffsetHD is taken from the current size of the image.
  if (long_form) file.resize(file.size() + dbf::kHeaderExtensionSize, 0);
  const TCodePagePair pair = CodePages;
  for (auto& def : DBFFieldDefs) {
    const char t = def.field_type;
    if (t == 'I' || t == '+' || t == 'O' || t == '@') def.FieldFlag |= dbf::kFlagBinaryColumn;
    if (t == 'Q' || t == 'W') def.FieldFlag |= dbf::kFlagBinaryColumn;
    // Descriptor length and decimals by type.
    switch (t) {
      case 'C':
        break;
      case 'D':
        def.len = 8;
        def.dec = 0;
        break;
      case 'L':
        def.len = 1;
        def.dec = 0;
        break;
      case 'M':
      case 'G':
      case 'P':
        // The memo pointer is 4 bytes wide in Visual FoxPro and 10 in the other dialects, whatever
        // length the caller gave.
        def.len = v == xVisualFoxPro ? 4 : 10;
        def.dec = 0;
        break;
      case 'W':
        def.len = 4;
        def.dec = 0;
        break;
      case 'V':
      case 'Q':
        def.dec = 0;
        break;
      case 'B':
        // A Visual FoxPro double keeps its decimals: readers show the value with them.
        def.len = v == xVisualFoxPro ? 8 : 10;
        if (v != xVisualFoxPro) def.dec = 0;
        // Decimals are brought into range instead of being refused: 25 becomes 18 and -1 becomes
        // 0. Outside Visual FoxPro they are already 0 at this point.
        def.dec = std::clamp(def.dec, 0, 18);
        break;
      case 'I':
      case '+':
        def.len = 4;
        def.dec = 0;
        break;
      case 'O':
      case '@':
      case 'T':
        def.len = 8;
        def.dec = 0;
        break;
      case 'Y':
        def.len = 8;
        def.dec = 4;  // currency is a count of ten-thousandths
        break;
      // N, F, E and the engine's own '0' field keep the length and decimals they came with.
      default:
        break;
    }
    if (NeedsMemoFile(def, v)) with_memo = true;
    def.NativeNextAutoInc = 1;
    def.NativeStepAutoInc = 1;
    def.NextAutoInc = 0;
    // The running record length is the offset of the next field. With widths of 10 and 8, the
    // fields start at 1 and 11 and the record is 19 bytes long. Width must be taken after the
    // switch above, which may have changed the length.
    def.Offset = record_length;
    def.Width = FieldWidth(def, v);
    record_length += def.Width;
    // The position of this field's descriptor in the file, so it has to be read before the
    // descriptor is appended to the image.
    def.OffsetHD = file.size();
    std::string name = def.Name;
    // Only the copy that goes to the file is converted; the definition keeps the name as the
    // caller wrote it.
    if (oem_) AnsiToOem(pair, name);
    const size_t desc_size = long_form ? dbf::kLongDescriptorSize : dbf::kShortDescriptorSize;
    std::vector<uint8_t> d(desc_size, 0);
    if (long_form) {
      std::memcpy(d.data(), name.data(), std::min(name.size(), dbf::longdesc::kMaxName));
      d[dbf::longdesc::kType] = static_cast<uint8_t>(t);
      d[dbf::longdesc::kLen] = static_cast<uint8_t>(def.len);
      d[dbf::longdesc::kDec] = static_cast<uint8_t>(def.dec);
      d[dbf::longdesc::kExtType] = t == 'E' ? def.extend_type : 0;
      d[dbf::longdesc::kFlags] = def.FieldFlag;
      dbf::PutU32(&d[dbf::longdesc::kNextAutoInc], def.NextAutoInc);
      dbf::PutU32(&d[dbf::longdesc::kNativeNext], def.NativeNextAutoInc);
    } else {
      // The descriptor starts out zeroed, so a shorter name is padded with zeros. A longer one is
      // cut to the length used in the duplicate check.
      std::memcpy(d.data(), name.data(), std::min(name.size(), dbf::shortdesc::kMaxName));
      d[dbf::shortdesc::kType] = static_cast<uint8_t>(t);
      // For Visual FoxPro the offset written next starts at this same byte and replaces it. Type E
      // is left out of that step because its extended type must survive here.
      d[dbf::shortdesc::kExtType] = t == 'E' ? def.extend_type : 0;
      // Visual FoxPro readers take a field's place in the record from bytes 12..15.
      if (v == xVisualFoxPro && t != 'E')
        dbf::PutU32(&d[dbf::shortdesc::kExtType], static_cast<uint32_t>(def.Offset));
      d[dbf::shortdesc::kLen] = static_cast<uint8_t>(def.len);
      d[dbf::shortdesc::kDec] = static_cast<uint8_t>(def.dec);
      d[dbf::shortdesc::kFlags] = def.FieldFlag;
      dbf::PutU32(&d[dbf::shortdesc::kNativeNext], def.NativeNextAutoInc);
      d[dbf::shortdesc::kNativeStep] = def.NativeStepAutoInc;
      dbf::PutU32(&d[dbf::shortdesc::kNextAutoInc], def.NextAutoInc);
    }
    file.insert(file.end(), d.begin(), d.end());
  }
  file.push_back(dbf::kDescriptorEnd);
  file.push_back(dbf::kEofMarker);
  if (v == xVisualFoxPro) file.resize(file.size() + dbf::kVfpFooterSize, 0);
  // The finished image is the header, and the first record starts right behind it.
  // CheckCreateDefinitions has limited both lengths to 65535, so the 16-bit casts below lose
  // nothing.
  const int header_length = static_cast<int>(file.size());

  if (v == xVisualFoxPro && with_memo) {
    // Must be set before the flags byte is stored below. FoxTableFlag is updated as well, so the
    // object and the file agree.
    table_flags |= dbf::kHasGotMemo;
    FoxTableFlag = table_flags;
  }
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  file[dbf::kVersionAt] =
      v == xVisualFoxPro ? VfpVersionByte(DBFFieldDefs) : dbf::VersionByteFor(v, with_memo);
  // Years since 1900, as every reader of the family expects.
  file[dbf::kYearAt] = static_cast<uint8_t>(tm.tm_year);
  // tm_mon counts from 0, so January is stored as 1.
  file[dbf::kMonthAt] = static_cast<uint8_t>(tm.tm_mon + 1);
  file[dbf::kDayAt] = static_cast<uint8_t>(tm.tm_mday);
  dbf::PutU32(&file[dbf::kRecordCountAt], 0);
  dbf::PutU16(&file[dbf::kHeaderLengthAt], static_cast<uint16_t>(header_length));
  dbf::PutU16(&file[dbf::kRecordLengthAt], static_cast<uint16_t>(record_length));
  file[dbf::kTableFlagsAt] = table_flags;
  file[dbf::kCodePageAt] = 0;

  // Outside Visual FoxPro the kind is read back from the version byte, so this has to follow the
  // line that stores it.
  const int memo_kind =
      with_memo ? (v == xVisualFoxPro ? 7 : MemoKindOfVersionByte(file[0], table_flags)) : 0;
  const std::string memo_path =
      memo_kind ? CompanionPath(DBFFileName, MemoExtension(memo_kind)) : std::string();

  if (StorageType != pstFile) {
    // Without files there is nothing to rename: the image goes straight into a new stream, which
    // then becomes the table's handle.
    TProxyStream s;
    s.FileName = DBFFileName;
    s.AccessMode = AccessMode;
    s.StreamType = StorageType;
    s.OuterStream = OuterStream;
    s.CreateProxyStream();
    s.WriteAt(0, file.data(), file.size());
    handle_ = std::move(s);
    if (memo_kind) {
      lob_ = std::make_unique<TLobHandler>();
      lob_->Create(memo_path, memo_kind, lob_block_size_, AccessMode, StorageType);
    }
    return;
  }
  // Files: written beside the targets and renamed over them when complete, the memo and
  // the table together under a journal, so that the old table never meets the new memo.
  try {
    // Declared ahead of the streams in this block, so on an exception they are closed before the
    // rewrite object is destroyed.
    TFileRewrite rewrite(DBFFileName);
    const std::string tmp_table = rewrite.TempFor(DBFFileName);
    auto f = FileStream::Create(tmp_table);  // held until the rename
    f->WriteAt(0, file.data(), file.size());
    f->Flush();
    TLobHandler lob;
    if (memo_kind) {
      const std::string tmp_memo = rewrite.TempFor(memo_path);
      TAccessMode rw(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
      lob.Create(tmp_memo, memo_kind, lob_block_size_, rw, pstFile);
      lob.Stream().Flush();
    }
    // Both files are complete and flushed by now. A failure before this point leaves an existing
    // table under the target name untouched.
    rewrite.Commit();
  } catch (const Exception&) {
    throw Exception("TDbfTable.CreateTable: Create error");
  }
  // Comes after the commit because the table exists under its final name only from then on.
  CreateDefinedIndexes();
}

// ---- Pack ------------------------------------------------------------------------

void TDbfTable::RecoverInterruptedRewrite(const std::string& table_path) {
  RecoverFileRewrites(table_path);
}

// Copies the live records, and the memos they point to, into a new table and memo, then puts these
// in place of the old ones. Records are renumbered without gaps, so the cached count, the read
// window and the indexes all have to be renewed afterwards.
void TDbfTable::Pack(bool /*temp_in_table_folder*/) {
  CheckBrowseMode();
  // The files are replaced by new ones: a table opened for reading must stay as it is.
  if (StorageType == pstFile && !AccessMode.Writable())
    throw Exception("TDbfTable.Pack: The table is open for reading only");
  // The copy loop reads through handle_ directly and would miss records still waiting in the bulk
  // run.
  FlushBulkWrites();
  if (!LockHeader()) throw Exception("TDbfTable.Pack: Can not lock DBF header.");
  // A record larger than BufferSize gives 0 and is refused. The header lock is already held by
  // then and has to be given back before the throw.
  const int k = BufferSize / record_length_;
  if (k <= 0) {
    UnlockHeader();
    throw Exception("TDbfTable.Pack: Record size too large");
  }
  int write_number = 0;
  // Numbers the writes from 1 and announces each before it happens. The calls are made inside the
  // try block below, so an exception from the callback unlocks the header and abandons the pack.
  auto before_write = [&] {
    ++write_number;
    if (OnPackWrite) OnPackWrite(write_number);
  };
  const bool files = StorageType == pstFile;
  TFileRewrite rewrite(DBFFileName);  // declared first: it deletes its files after they close
  std::unique_ptr<TStream> out_table;
  std::unique_ptr<TLobHandler> new_lob;
  TLobHandler* old_lob = GetLobHandler();
  std::vector<const TDBFFieldDef*> memo_fields;
  for (const auto& def : DBFFieldDefs)
    if (IsMemoPointerField(def, dbf_version_)) memo_fields.push_back(&def);
  uint32_t survivors = 0;
  try {
    TAccessMode rw(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
    if (files) {
      out_table = FileStream::Create(rewrite.TempFor(DBFFileName));
    } else {
      out_table = std::make_unique<TMemoryStream>();
    }
    if (old_lob) {
      // The new memo starts empty, with the same kind and block size. Memos that belong to deleted
      // records or that nothing points to are dropped simply by not being copied.
      new_lob = std::make_unique<TLobHandler>();
      if (files) {
        new_lob->Create(rewrite.TempFor(old_lob->FileName()), old_lob->MemoKind(),
                        old_lob->BlockSize(), rw, pstFile);
      } else {
        new_lob->Create(old_lob->FileName(), old_lob->MemoKind(), old_lob->BlockSize(), rw,
                        pstInnerStream);
      }
    }
    // The header is taken over byte for byte, descriptors included. Only the record count is
    // changed, once the number of survivors is known.
    std::vector<uint8_t> head(static_cast<size_t>(header_length_));
    if (handle_.ReadAt(0, head.data(), head.size()) != head.size())
      throw Exception("TDbfTable.Pack: Can not read the header");
    const uint32_t count = PhysicalRecordCount();
    // Reads at least 256 KB worth of records at a time: with a record length of 100 that is 2621
    // records, or k if that is more.
    const int per_read = std::max(k, (1 << 18) / record_length_);
    std::vector<uint8_t> chunk(static_cast<size_t>(per_read) * record_length_);
    uint64_t write_pos = static_cast<uint64_t>(header_length_);
    for (uint32_t first = 1; first <= count;) {
      const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(per_read), count - first + 1);
      const uint64_t at = static_cast<uint64_t>(header_length_) +
                          static_cast<uint64_t>(first - 1) * static_cast<uint64_t>(record_length_);
      const size_t got = handle_.ReadAt(at, chunk.data(), static_cast<size_t>(n) * record_length_);
      // A record cut off by the end of the file is dropped by the division. When not even one
      // whole record came back, the loop ends, even if the count promised more.
      const uint32_t whole = static_cast<uint32_t>(got / static_cast<size_t>(record_length_));
      if (whole == 0) break;
      // Survivors are moved to the front of the same chunk. The target is never ahead of the
      // record being read, so no unread record is overwritten.
      size_t kept = 0;
      for (uint32_t i = 0; i < whole; ++i) {
        uint8_t* rec = chunk.data() + static_cast<size_t>(i) * record_length_;
        const uint32_t recno = first + i;
        // The record number takes part in the cipher, so the old number is needed here. This must
        // come before the mark is tested, as the mark is enciphered too.
        if (Crypt.Active()) Crypt.Decrypt(recno, rec, record_length_);
        // Only a record marked "*" is deleted; any other mark reads as live and is kept.
        if (rec[0] == dbf::kDeletedMark) continue;
        ++survivors;
        for (const auto* def : memo_fields) {
          // Without an open memo file the pointers are carried over unchanged.
          if (!old_lob) continue;
          uint32_t block = 0;
          // A pointer that is not a number is a damaged value, as one past the end is.
          if (!ReadMemoPointer(*def, rec, block))
            throw EUnreadableValue("TDbfTable: Lob stream read block error!");
          // Block 0 means the field has no memo, and the pointer stays as it is.
          if (block == 0) continue;
          std::string bytes = old_lob->Read(block);
          before_write();
          // The memo cipher depends on the block's offset, which is known only after the append.
          // The bytes are therefore appended as read, deciphered with the old offset, enciphered
          // with the new one and written over the same block. Their length doesn't change, so they
          // still fit.
          const uint32_t nb = new_lob->Append(bytes, IsTextMemo(*def));
          if (Crypt.Active() && !bytes.empty()) {
            Crypt.Decrypt(static_cast<uint32_t>(old_lob->BlockOffset(block)),
                          reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
            Crypt.Encrypt(static_cast<uint32_t>(new_lob->BlockOffset(nb)),
                          reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
            new_lob->WriteInPlace(nb, bytes, IsTextMemo(*def));
          }
          // The pointer must be replaced while the record is in plain form, before it is
          // enciphered again below.
          SetMemoPointer(*def, rec, dbf_version_, nb);
        }
        // Enciphered under its new number. If record 2 of 3 is deleted, record 3 is deciphered as
        // 3 and stored as 2.
        if (Crypt.Active()) Crypt.Encrypt(survivors, rec, record_length_);
        uint8_t* dst = chunk.data() + kept * static_cast<size_t>(record_length_);
        if (dst != rec) std::memmove(dst, rec, static_cast<size_t>(record_length_));
        ++kept;
      }
      // A chunk in which all records were deleted writes nothing and leaves write_pos where it
      // was.
      if (kept) {
        before_write();
        out_table->WriteAt(write_pos, chunk.data(), kept * static_cast<size_t>(record_length_));
        write_pos += kept * static_cast<uint64_t>(record_length_);
      }
      // Advances by what was really read, not by what was asked for, so after a short read the
      // next round goes on at the first record not yet seen.
      first += whole;
    }
    // The header goes in after the records because the count is final only now. The end mark
    // follows directly after the last survivor, or after the header if there is none.
    dbf::PutU32(&head[dbf::kRecordCountAt], survivors);
    before_write();
    out_table->WriteAt(0, head.data(), head.size());
    const uint8_t eof = dbf::kEofMarker;
    before_write();
    out_table->WriteAt(write_pos, &eof, 1);
    out_table->Flush();
    if (new_lob) new_lob->Stream().Flush();
  } catch (...) {
    // The original table and memo have not been changed up to here, so releasing the lock is
    // enough to go on with them.
    UnlockHeader();
    throw;
  }

  // Swap the complete files in.
  const std::string memo_path = old_lob ? old_lob->FileName() : std::string();
  // Taken now because closing the memo file below ends the use of old_lob, and reopening needs to
  // know whether there was a memo.
  const int memo_kind = old_lob ? old_lob->MemoKind() : 0;
  if (files) {
    // The new files stay open (and so marked as in use) until they are renamed.
    UnlockHeader();
    CloseMemoFile();
    handle_.Close();
    try {
      rewrite.Commit();
    } catch (const Exception& e) {
      // The new files are let go before recovery and reopening, which work on the same names. The
      // table is open again when the exception reaches the caller.
      out_table.reset();
      new_lob.reset();
      ReopenAfterRewrite(memo_kind, true);
      throw Exception("TDbfTable.Pack: " + e.Message());
    }
    out_table.reset();
    new_lob.reset();
    ReopenAfterRewrite(memo_kind, false);
  } else {
    // In memory: copy the packed content over the stream.
    auto* mem = static_cast<TMemoryStream*>(out_table.get());
    // Cut to nothing first, as the packed content is usually shorter and the old tail would
    // otherwise remain behind it.
    handle_.SetSize(0);
    handle_.WriteAt(0, mem->Data().data(), mem->Data().size());
    if (new_lob) lob_ = std::move(new_lob);
    UnlockHeader();
  }
  header_.SetRecordCount(survivors);
  ReadHeader();
  cached_count_ = PhysicalRecordCount();
  // The window still holds records under their old numbers, so it is emptied before anything reads
  // through it.
  window_filled_ = 0;
  // The indexes are rebuilt from the packed table once it is in place.
  if (HasIndexes())
    ReindexAll();
  else
    First();
}

// ---- Truncate --------------------------------------------------------------------

void TDbfTable::Truncate() {
  CheckBrowseMode();
  if (StorageType == pstFile && !AccessMode.Writable())
    throw Exception("TDbfTable.Truncate: The table is open for reading only");
  // A run left waiting would be written later, putting old records back behind the emptied header.
  // This also releases the locks held for it.
  FlushBulkWrites();
  if (!LockHeader()) throw Exception("TDbfTable.Truncate: Can not lock DBF header.");
  if (StorageType == pstFile) {
    TruncateFiles();
  } else {
    try {
      // The count is written before the stream is cut. If the cut fails, the header says 0 with
      // unused bytes behind it, and not a count that the stream can't back.
      header_.SetRecordCount(0);
      WriteHeader();
      handle_.SetSize(static_cast<uint64_t>(header_length_));
      if (TLobHandler* lob = GetLobHandler()) lob->Reset();
    } catch (const Exception&) {
      UnlockHeader();
      RaiseWriteError();
    }
  }
  try {
    // No key is added between the two calls, because there are no records left to index.
    IndexesBeginRebuild();
    IndexesEndRebuild();
  } catch (const Exception&) {
    UnlockHeader();
    throw;
  }
  UnlockHeader();
  cached_count_ = 0;
  window_filled_ = 0;
  First();
}

// Entered with the header lock held, and returns with it held again, now on the new file. Truncate
// relies on this when it rebuilds the indexes and unlocks afterwards.
void TDbfTable::TruncateFiles() {
  // The emptied table is its header with a count of 0; the emptied memo a new header.
  TFileRewrite rewrite(DBFFileName);
  std::unique_ptr<FileStream> out_table;
  TLobHandler new_lob;
  TLobHandler* old_lob = GetLobHandler();
  const int memo_kind = old_lob ? old_lob->MemoKind() : 0;
  try {
    std::vector<uint8_t> head(static_cast<size_t>(header_length_));
    if (handle_.ReadAt(0, head.data(), head.size()) != head.size())
      throw Exception("TDbfTable.Truncate: Can not read the header");
    header_.SetRecordCount(0);
    // The fixed part comes from header_, which already has a count of 0. The descriptors behind it
    // stay as read from the file.
    std::memcpy(head.data(), header_.raw.data(), dbf::kHeaderSize);
    out_table = FileStream::Create(rewrite.TempFor(DBFFileName));
    out_table->WriteAt(0, head.data(), head.size());
    out_table->Flush();
    if (old_lob) {
      TAccessMode rw(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
      new_lob.Create(rewrite.TempFor(old_lob->FileName()), memo_kind, old_lob->BlockSize(), rw,
                     pstFile);
      new_lob.Stream().Flush();
    }
  } catch (const Exception& e) {
    // header_ was set to 0 records above while the file still has them all, so the true count is
    // read back before the lock is released.
    ReadHeader();
    UnlockHeader();
    throw Exception("TDbfTable: " + e.Message());
  }
  // The lock belongs to the old file, whose handle is closed next, so it is released while that
  // handle is still open.
  UnlockHeader();
  CloseMemoFile();
  handle_.Close();
  try {
    rewrite.Commit();
  } catch (const Exception& e) {
    out_table.reset();
    new_lob.Close();
    ReopenAfterRewrite(memo_kind, true);
    ReadHeader();
    throw Exception("TDbfTable.Truncate: " + e.Message());
  }
  out_table.reset();
  new_lob.Close();
  ReopenAfterRewrite(memo_kind, false);
  ReadHeader();
  // Taken again on the file now in place, for the steps Truncate still has to do.
  if (!LockHeader()) throw Exception("TDbfTable.Truncate: Can not lock DBF header.");
}

// Opens the table, and the memo if there was one, under their usual names. After a failed commit
// the journal is settled first, so that table and memo are a matching pair when they are opened.
void TDbfTable::ReopenAfterRewrite(int memo_kind, bool after_failure) {
  if (after_failure) RecoverInterruptedRewrite(DBFFileName);
  if (!handle_.Open())
    throw Exception("TDbfTable.InternalOpen: Open error \"" + DBFFileName + "\"");
  if (memo_kind) OpenMemoFile();
}
