// TNTXIndex: one NTX index file of a TNtxTable table.
//
// Entries stand in key order (bytes compared unsigned, negated in a descending index). Our
// own writes keep equal keys in ascending record number; programs of the Clipper family put
// a changed key after the equal keys there are, so in their files equal keys may stand in
// any record order, and reading, walking, searching and deleting accept that (an entry is
// looked for in the whole run of its equal keys). The index keeps no page path: every step
// searches from the root again. Every walk down the tree is bounded by kMaxDepth, so a
// damaged file (a cycle of child pointers) raises an error instead of looping.
//
// Lock and cache policy: in exclusive or deny-write mode the index stays in its update
// state and changed pages reach the file when the cache is trimmed, flushed or closed; in
// shared mode each change runs between FLock/StartUpdate and Flush/FUnLock, and every
// navigation step outside the update state re-reads header bytes 0..11 and drops the cache
// when another process raised the version counter.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataset/value.h"
#include "engine/expr_parser.h"
#include "engine/ntx_bags.h"
#include "engine/ntx_format.h"
#include "engine/ntx_pages.h"
#include "engine/proxy_stream.h"

class TNtxTable;
class TNtxKeyCollector;
class TFileRewrite;
struct TDBFFieldDef;

enum TCLIPPER_VERSION { v500, v501, v520, v530 };
enum TDeleteKeyStyle { dksClipper, dksApolloHalcyon };

enum TCollationTypes {
  cltNone,
  cltCustom,
  cltClipper501Rus,
  cltDanishCollation,
  cltDutchCollation,
  cltFinnishCollation,
  cltFrenchCollation,
  cltGermanCollation,
  cltGreek437Collation,
  cltGreek851Collation,
  cltHungarian852Collation,
  cltHungarianCWICollation,
  cltIcelandic850Collation,
  cltIcelandic861Collation,
  cltItalianCollation,
  cltNorwegianCollation,
  cltPolish852Collation,
  cltPortugueseCollation,
  cltSpanishCollation,
  cltSwedishCollation
};

// The collation of an index: with a type other than cltNone keys compare by a table of
// 256 character weights (their OEM form when the dataset is OEM); cltCustom takes the
// weights from CustomCollatingSequence, 256 decimal numbers each followed by ";".
struct TCollation {
  TCollationTypes CollationType = cltNone;
  std::string CustomCollatingSequence = IdentitySequence();
  static std::string IdentitySequence();
};

// Settings of the external sorters and of the hash partitioning of tree sorters: kept for
// programs that set them; every build here sorts in runs and merges (CreateIndex).
struct TOuterSorterProperties {
  std::string TmpPath;
  int SortItemPerInnerSorter = -32;
  uint32_t BufferSize = 65536;
};
enum THashTypeForTreeSorters {
  httsDefault,
  htts1,
  htts2,
  htts4,
  htts8,
  htts16,
  htts32,
  htts64,
  htts128,
  htts256,
  htts512,
  htts1024,
  htts2048,
  htts4096,
  htts8192,
  htts16384,
  htts32768,
  htts65536,
  htts131072,
  htts262144,
  htts524288,
  htts1048576,
  htts2097152,
  htts4194304,
  htts8388608,
  htts16777216,
  htts33554432,
  htts67108864,
  htts134217728,
  htts268435456,
  htts536870912,
  htts1073741824,
  htts2147483648,
  htts4294967296,
};

// The header values of a new file, as OnCreateIndex may change them.
struct TIndexAttributes {
  int key_size = 0;
  int key_dec = 0;
  std::string key_expr;
  std::string for_expr;
};

class TNTXRange {
 public:
  bool Active = false;
  std::string LoKey;
  std::string HiKey;
};

class TNTXIndex {
 public:
  explicit TNTXIndex(TNtxTable& owner);
  ~TNTXIndex();
  TNTXIndex(const TNTXIndex&) = delete;
  TNTXIndex& operator=(const TNTXIndex&) = delete;

  // ---- properties ----
  const std::string& NTXFileName() const { return file_name_; }
  void SetNTXFileName(const std::string& path);
  std::string Name;
  std::string BagName;
  const std::string& KeyExpresion() const { return key_expresion_; }
  void SetKeyExpresion(const std::string& text);
  const std::string& ForExpresion() const { return for_expresion_; }
  void SetForExpresion(const std::string& text);
  bool KeyTranslate = true;
  bool Unique() const { return unique_; }
  void SetUnique(bool on);
  bool Desc() const { return desc_; }
  void SetDesc(bool on);
  std::string Order() const;
  void SetOrder(const std::string& name);
  bool Temp = false;
  TNTXRange NTXRange;
  TCLIPPER_VERSION ClipperVer = v500;
  TDeleteKeyStyle DeleteKeyStyle = dksClipper;
  // A build sorts its keys in memory runs of the sort buffer size given to CreateIndex, but
  // never less than this floor nor more than kMaxSortBytes; beyond a run, sorted runs go
  // to temporary files beside the index and are merged. Runs of a few MB stay in the
  // processor caches: a large table builds faster in them than in one big sort.
  size_t MinSortBufferBytes = size_t{4} << 20;
  static constexpr size_t kMaxSortBytes = size_t{1} << 31;
  // Page cache limits; with lbtAuto the buffer count follows the record count.
  TLimitIndexPages LimitPages;
  // Applied when the index opens or is built.
  TCollation Collation;
  TOuterSorterProperties OuterSorterProperties;
  THashTypeForTreeSorters HashTypeForTreeSorters = httsDefault;
  int MaxBitsInHashCode = 32;
  // Setting it true builds the index at once, activated (CreateIndex with 65536).
  bool CreateNow() const { return false; }
  void SetCreateNow(bool on) {
    if (on) CreateIndex(true, 65536);
  }
  bool Active() const { return active_; }
  void SetActive(bool on);

  // ---- events (each replaces the built-in step when assigned) ----
  // The header values of a new file.
  std::function<void(TNTXIndex& Sender, TIndexAttributes& IndAttr)> OnCreateIndex;
  // The key of the current record (the record is the dataset's current record meanwhile).
  std::function<void(TNTXIndex& Sender, std::string& Key)> OnEvaluteKey;
  // The FOR condition of the current record; assigned, it is in force even without a FOR
  // expression.
  std::function<void(TNTXIndex& Sender, bool& ForValue)> OnEvaluteFor;
  // The key comparison: c < 0, 0, > 0 as CurrentKey is before, equal to or after ItemKey
  // (both in ANSI form); a descending index negates it.
  std::function<void(TNTXIndex& Sender, const char* CurrentKey, const char* ItemKey,
                     unsigned MaxLen, int& c)>
      OnCompareKeys;
  // Each entry SubIndex visits; a nonzero ExitCode ends the visit.
  std::function<void(TNTXIndex& Sender, std::string& ItemKey, uint32_t RecordNum, int& ExitCode)>
      OnSubIndex;
  // Each entry SubNtx would copy: Accept (true on entry) decides, ItemKey is the key
  // written.
  std::function<void(TNTXIndex& Sender, std::string& ItemKey, uint32_t RecordNum, bool& Accept)>
      OnSubNtx;

  // ---- life ----
  bool Open();
  void Close();
  bool IsOpen() const { return open_; }
  void CreateIndex(bool activate, uint32_t sort_buffer_size = 65536);
  void Reindex(bool activate);
  // Every build fills the pages bottom-up from sorted keys: the same as CreateIndex.
  void CreateCompactIndex(bool activate = false, uint32_t sort_buffer_size = 65536) {
    CreateIndex(activate, sort_buffer_size);
  }
  // The tree rules and the keys of the table's records (see ntx_check.h).
  bool VerifyIndex();
  void Truncate();
  void BeginCreateIndexProcess();
  void EvaluteAndAddKey(const uint8_t* record, uint32_t recno);
  void EndCreateIndexProcess();
  bool Creating() const { return creating_; }

  // ---- entries (keys in ANSI form as the expression makes them) ----
  void AddKey(const std::string& key, uint32_t recno);
  void DeleteKey(const std::string& key, uint32_t recno);
  uint32_t FindKey(const std::string& key, bool partial, uint32_t recno, bool soft);
  bool Seek(const std::string& key, bool soft = false);
  bool SeekFirst(const std::string& key, bool soft = false, bool partial = false);
  uint32_t SeekFirstRecord(const std::string& key, bool soft = false, bool partial = false);
  uint32_t FindKeyFields(const std::string& fields, const std::vector<TValue>& values, bool partial,
                         bool soft);
  bool SeekFields(const std::string& fields, const std::vector<TValue>& values,
                  bool partial = false, bool soft = false);
  int SuiteFieldList(const std::string& fields, int& count);
  // A key built from values of the named fields; with `partial` only the part the values
  // decide (trailing padding and fields not given are cut off).
  std::string KeyFromValues(const std::string& fields, const std::vector<TValue>& values,
                            bool partial);
  void SetRangeFields(const std::string& fields, const std::vector<TValue>& lo,
                      const std::vector<TValue>& hi);
  void SetRangeFields(const std::string& fields, const std::vector<TValue>& values) {
    SetRangeFields(fields, values, values);
  }
  bool InRange(const std::string& key) const;
  // Visits the entries from `lo` to `hi` (each compared over its length; empty: no bound)
  // in index order, calling OnSubIndex. The handler must not change the index.
  void SubIndex(const std::string& lo, const std::string& hi);
  // Copies the entries from `lo` to `hi` that OnSubNtx accepts (all when it is not
  // assigned) into a new NTX file of the same definition.
  void SubNtx(const std::string& file_name, const std::string& lo, const std::string& hi);
  bool IsUniqueIndex() const { return unique_; }
  bool IsForIndex() const {
    return OnEvaluteFor || for_expresion_.find_first_not_of(' ') != std::string::npos;
  }

  // ---- keys of records ----
  std::string EvaluteKeyExpr(const uint8_t* record, uint32_t recno);
  bool EvaluteForExpr(const uint8_t* record, uint32_t recno);

  // ---- order of the dataset (0: none) ----
  uint32_t FirstRecord();
  uint32_t LastRecord();
  uint32_t NextRecord(const std::string& key, uint32_t recno);
  uint32_t PriorRecord(const std::string& key, uint32_t recno);
  // The cursor of the index: moved by these and by the dataset's order.
  const std::string& GetCurrentKey() const { return cursor_key_; }
  uint32_t GetCurrentRec() const { return cursor_recno_; }
  // The last entry of the index (range ignored); false when it is empty.
  bool LastKey(std::string& key, uint32_t& recno);
  // Puts the cursor on a record: the dataset's current one, a record by number (its key
  // evaluated), or a key and record number. In a unique or FOR index the key is searched
  // (soft) and the cursor takes the entry found when its key differs.
  void SetToRecord();
  void SetToRecord(uint32_t recno);
  void SetToRecord(const std::string& key, uint32_t recno);
  // Move the cursor and the dataset (through the dataset while the index is active).
  void First();
  void Next();
  void Prior();
  void Last();
  // Whether the entry (key, recno) is in the index.
  bool HasEntry(const std::string& key, uint32_t recno);
  // The entry the order last moved to (key in ANSI form); record number 0 when none.
  const std::string& CursorKey() const { return cursor_key_; }
  uint32_t CursorRecNo() const { return cursor_recno_; }
  void SetCursor(const std::string& key, uint32_t recno) {
    cursor_key_ = key;
    cursor_recno_ = recno;
  }

  // ---- updates and locks ----
  bool FLock();
  bool FUnLock();
  void StartUpdate(bool unlock_after = false);
  void Flush();
  // Writes the changed pages and header bytes 0..11 without ending the update.
  void WriteChanges();

  // ---- inspection ----
  const ntx::NTX_HEADER& Header() const { return header_; }
  TNTXBuffers& Pages() { return pages_; }
  // Compares a search key (ANSI) with a stored key over `len` bytes (order of the index).
  int CompareKeys(const uint8_t* search, const uint8_t* stored, size_t len) const;
  // Compares two keys in ANSI form over `len` bytes (order of the index).
  int CompareAnsi(const uint8_t* a, const uint8_t* b, size_t len) const;
  // Stored (OEM when translating) form of an ANSI key and back.
  std::string StoredForm(std::string key) const;
  std::string AnsiForm(std::string key) const;
  static constexpr int kMaxDepth = 40;

 private:
  friend class TNtxTable;
  struct TPathStep {
    uint32_t page;
    int pos;
  };
  using TPath = std::vector<TPathStep>;
  struct TItemCopy {
    uint32_t child = 0;
    uint32_t recno = 0;
    std::string key;
  };
  struct TPromotion {
    TItemCopy separator;  // child: the old (left) page
    uint32_t right = 0;
  };
  // Which entries stand before the gap a search looks for.
  struct TTarget {
    const uint8_t* key;
    size_t len;
    uint32_t recno;  // 0: any record number
    bool after;      // gap after the entries equal to the key (else before them)
  };

  ntx::NtxPage PageOf(TNTXNode& node) const {
    return ntx::NtxPage(node.data, header_.max_item, header_.item_size);
  }
  bool Before(const ntx::NtxPage& page, int i, const TTarget& t) const;
  int Position(const ntx::NtxPage& page, const TTarget& t) const;
  TPath SeekGap(const TTarget& t);
  bool NextFromGap(TPath& path);
  bool PriorFromGap(TPath& path);
  bool StepNext(TPath& path);
  bool StepPrior(TPath& path);
  void DescendLeftmost(TPath& path);
  void DescendRightmost(TPath& path);
  TItemCopy EntryAt(const TPath& path);
  // The entry `path` leads to becomes the cursor; with `after`, it must stand after (or,
  // going back, before) that key and record number, else the file is damaged. 0 when the
  // entry is outside the range.
  uint32_t TakeEntry(const TPath& path, const std::string* after, uint32_t after_recno,
                     bool forward);
  // The path to the entry (key, recno): true when found, else the gap where it would be.
  bool LocateEntry(const std::string& key, uint32_t recno, TPath& path);
  void CheckDepth(size_t depth, uint32_t page) const;

  uint32_t AllocPage();
  void FreePage(uint32_t offset);
  bool InsertInto(uint32_t page, const TItemCopy& item, size_t depth, TPromotion& up);
  std::vector<TItemCopy> ReadItems(uint32_t page, uint32_t& rightmost);
  void WriteItems(uint32_t page, const std::vector<TItemCopy>& items, uint32_t rightmost);
  // Deletes the entry found by searching, or the one `path` leads to.
  bool DeleteFrom(uint32_t page, const std::string& ansi, uint32_t recno, size_t depth,
                  const TPath* path);
  void Rebalance(uint32_t parent, int pos);
  void PruneEmpty(uint32_t parent, int pos);
  TItemCopy RemoveRightmost(uint32_t page, size_t depth);
  bool FindAmongEqual(const std::string& ansi, uint32_t recno, TPath& path);
  // 1 found (path leads to the entry), -1 passed the key, 0 not in this subtree.
  int ScanEqual(uint32_t page, const TTarget& t, uint32_t recno, TPath& path, uint64_t& budget);

  void ReadHeader();
  void WriteHeader();
  void WriteVolatileHeader();
  void CheckHeader();
  void RefreshIfChanged();
  // Sets the cache limits from LimitPages (worked out for lbtAuto, and written back).
  void ApplyLimits();
  // Sets the weights of Collation (none for cltNone).
  void ApplyCollation();
  void CompileExpressions();
  bool KeyByHandler() const;
  // Runs `handler` with the record as the dataset's current record.
  void WithRecord(const uint8_t* record, uint32_t recno, const std::function<void()>& handler);
  std::unique_ptr<TNtxKeyCollector> MakeCollector(size_t sort_bytes);
  template <class Visit>
  void WalkInterval(const std::string& lo, const std::string& hi, Visit visit);
  // The key expression, compiled on first use (the table's fields exist only after open).
  TDBFExprParser& KeyExpr();
  uint32_t AcceptFrom(TPath path, const TTarget& t, bool exact);
  bool Accepts(uint32_t recno);
  uint64_t LockOffset(bool& skip) const;
  void BuildFromCollector(TNtxKeyCollector& collector);
  void CreateFile();
  // A build on disk writes a temporary file (ntx_build_file.cpp): OpenBuildFile switches
  // the stream to it, FinishBuildFile renames it over the index file when complete or
  // deletes it and returns to the old file; it returns the failure of the rename.
  void OpenBuildFile();
  std::exception_ptr FinishBuildFile(bool complete);
  void ReopenIndexFile();
  // The signature a build writes: 7 for an index with a FOR condition, else by ClipperVer.
  uint16_t SignatureFor(const std::string& for_expr) const;
  // The bag of DBFIndexDefs this index belongs to, added when there is none.
  TNTXBag& DefineBag();
  // The field definition when the key is one character field, else nullptr.
  const TDBFFieldDef* PlainKeyField();

  TNtxTable& owner_;
  std::string file_name_;
  std::string key_expresion_;
  std::string for_expresion_;
  std::string order_;
  bool unique_ = false;
  bool desc_ = false;
  bool active_ = false;
  bool open_ = false;
  bool updating_ = false;
  bool creating_ = false;
  bool locked_ = false;
  TProxyStream stream_;
  ntx::NTX_HEADER header_;
  TNTXBuffers pages_;
  std::unique_ptr<TDBFExprParser> key_expr_;
  std::unique_ptr<TDBFExprParser> for_expr_;
  bool compiled_ = false;
  bool collating_ = false;
  std::vector<int> weights_;
  size_t sort_bytes_ = 65536;  // the sort buffer of the build being prepared
  std::unique_ptr<TNtxKeyCollector> collector_;
  std::unique_ptr<TFileRewrite> build_file_;  // the temporary file of a build on disk
  bool build_over_open_file_ = false;         // the build replaces the file the index had open
  const std::string* insert_key_ = nullptr;   // ANSI form of the key AddKey inserts
  bool changed_ = false;
  std::string cursor_key_;
  uint32_t cursor_recno_ = 0;  // entries changed since the update began
  // Where the last step of the order ended, kept while no page changes: the next step goes
  // on from there, so a walk through equal keys in any record order never turns back.
  TPath step_path_;
  uint64_t step_generation_ = 0;
  bool step_valid_ = false;
  bool ResumeStep(const std::string& key, uint32_t recno, TPath& path);
  uint32_t Step(const std::string& key, uint32_t recno, bool forward);
};
