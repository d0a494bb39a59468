// Opening arbitrary bytes as a table (see open_table_entry.h).
#include "fuzz/open_table_entry.h"

#include "engine/dbf_table.h"
#include "platform/exception.h"

namespace {

// Loads the input into the table's in-memory stream and drives the table through reading, moving
// and appending. The bytes must be in the stream before the table is opened, since opening reads
// them. After a successful open, the first Exception ends the remaining steps.
void ReadAllFields(TDataSet& ds) {
  for (int i = 0; i < ds.FieldCount(); ++i) {
    TField* f = ds.Fields(i);
    const TValue v = f->Value();
    (void)v.AsString();
    (void)f->DisplayText();
  }
}

}  // namespace

void FuzzOpenTable(const uint8_t* data, size_t size) {
  TDbfTable ds;
  ds.StorageType = pstInnerStream;
  ds.AccessMode = TAccessMode(18);
  ds.Handle().StreamType = pstInnerStream;
  if (!ds.Handle().Open()) return;
  if (size > 0) ds.Handle().WriteAt(0, data, size);
  try {
    ds.Open();
  } catch (const Exception&) {
    return;
  }
  try {
    (void)ds.Header().RecordCount();
    const int count = ds.RecordCount();
    int walked = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      ReadAllFields(ds);
      (void)ds.GetDeleted();
      ++walked;
    }
    // The forward count caps the backward pass: after 3 records forward, at most 3 are visited
    // going back.
    for (ds.Last(); !ds.Bof() && walked-- > 0; ds.Prior()) (void)ds.RecNo();
    // Aims at the middle: 10 records give 6, and an empty table gives 1.
    ds.SetRecNo(count / 2 + 1);
    ds.OnDBEval = [](TDbfTable& d, uint32_t, int&) { ReadAllFields(d); };
    ds.DBEval();
    ds.Append();
    ds.Post();
    ReadAllFields(ds);
    ds.Close();
  } catch (const Exception&) {
    // Values the fields cannot hold and similar refusals are reported, not faults.
  }
}
