// NTX fuzzing body (see ntx_entry.h).
#include "fuzz/ntx_entry.h"

#include <string>

#include "engine/ntx_check.h"
#include "engine/ntx_index.h"
#include "engine/ntx_table.h"
#include "engine/ntx_walk.h"
#include "fuzz/small_table.h"
#include "platform/exception.h"

namespace {

// Bounds the steps per input; a walk of a damaged file is bounded by the code itself.
constexpr int kMaxSteps = 5000;

// Runs one step by itself, so an Exception in it does not keep the later steps from running. Other
// exception types pass through and count as faults.
template <class F>
void Try(F&& f) {
  try {
    f();
  } catch (const Exception&) {
  }
}

}  // namespace

void FuzzNtx(const uint8_t* data, size_t size) {
  // Declared before the table and so destroyed after it, because the bag keeps a plain pointer to
  // this stream.
  TMemoryStream file;
  if (size) file.WriteAt(0, data, size);
  TNtxTable table;
  try {
    OpenSmallTable(table);
  } catch (const Exception&) {
    __builtin_trap();  // the small table is sound
  }
  TNTXBag& bag = table.DBFIndexDefs.Add();
  bag.Name = "fuzz";
  bag.IndexFileName = "fuzz.ntx";
  bag.StorageType = pstOuterStream;
  bag.OuterStream = &file;
  TNTXIndex& index = table.Indexes.Add();
  index.SetNTXFileName("fuzz.ntx");
  // Ties the index to the bag added above, whose stream holds the input; the two names must match.
  index.BagName = "fuzz";
  try {
    if (!index.Open()) return;
  } catch (const Exception&) {
    return;
  }
  Try([&] { (void)NtxCheckTree(index); });
  Try([&] {
    int steps = 0;
    // The callback returns false on the 5000th record, which ends the walk.
    NtxWalkRecNos(index, [&](uint32_t) { return ++steps < kMaxSteps; });
  });
  Try([&] { (void)NtxCheckIndex(table, index); });
  Try([&] {
    int steps = 0;
    // Record number 0 marks the end of the order. The step limit also ends the loop if the links
    // of a damaged file lead round in a circle.
    for (uint32_t r = index.FirstRecord(); r && steps < kMaxSteps; ++steps)
      r = index.NextRecord(index.CursorKey(), r);
    steps = 0;
    for (uint32_t r = index.LastRecord(); r && steps < kMaxSteps; ++steps)
      r = index.PriorRecord(index.CursorKey(), r);
  });
  Try([&] { (void)index.Seek("Beta", true); });
  Try([&] { (void)index.FindKey("a", true, 0, true); });
  Try([&] {
    std::string key;
    uint32_t recno = 0;
    (void)index.LastKey(key, recno);
  });
  Try([&] {
    // The key takes its length from the header of the input. Adding and deleting use the same key
    // and record, so the delete looks for the entry just made.
    const std::string key(index.Header().key_size, 'k');
    index.AddKey(key, 2);
    index.DeleteKey(key, 2);
    index.Flush();
  });
  // Has its own Try, so closing is attempted even after an earlier step has thrown.
  Try([&] { index.Close(); });
}
