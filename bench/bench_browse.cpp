// Browsing a large table the way the grid does: open, first, last, jump to the middle and
// scroll a screenful each way. Run under /usr/bin/time -v to read the resident size.
#include <cstdio>
#include <string>

#include "bench/bench_table.h"
#include "engine/dbf_table.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : BenchTablePath();
  TNtxTable t;
  t.DBFFileName = path;
  t.AccessMode.SetAccessModeValue(18);
  t.Open();
  size_t bytes = 0;
  auto screen = [&](int dir) {
    for (int i = 0; i < 40; ++i) {
      for (int f = 0; f < t.FieldCount(); ++f) bytes += t.Fields(f)->DisplayText().size();
      dir > 0 ? t.Next() : t.Prior();
    }
  };
  t.First();
  screen(1);
  t.Last();
  screen(-1);
  t.SetRecNo(t.RecordCount() / 2);
  screen(1);
  screen(-1);
  std::printf("records %d, recno %d, bytes shown %zu\n", t.RecordCount(), t.RecNo(), bytes);
  t.Close();
  return 0;
}
