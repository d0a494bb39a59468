// Table expression fuzzing body (see table_expr_entry.h).
#include "fuzz/table_expr_entry.h"

#include <string>

#include "engine/dbf_table.h"
#include "engine/expr_parser.h"
#include "fuzz/small_table.h"
#include "platform/exception.h"

// Splits the input into an options byte and an expression text, compiles the text once and
// evaluates it on the records of the small table. Text that does not compile ends the run early.
void FuzzTableExpr(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const uint8_t options = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  TDbfTable table;
  try {
    OpenSmallTable(table);
  } catch (const Exception&) {
    __builtin_trap();  // the small table is sound
  }
  TDBFExprParser parser(table);
  // Bits 0-1 are filter options, bits 2-4 parser options and bit 5 selects a filter: 0x25 gives fo
  // 1, po 1 and a filter.
  const TFilterOptions fo = options & 3u;
  const TParserOptions po = (options >> 2) & 7u;
  const bool as_filter = (options & 0x20) != 0;
  try {
    if (as_filter)
      parser.SetExprParams(text, fo, po);
    else
      parser.SetExprParams1(text, fo, po);
  } catch (const Exception&) {
    return;
  }
  (void)parser.GetFieldList();
  (void)parser.SuiteFieldList("NAME;ID", 2);
  // Each evaluation has its own handler, so a record that fails does not hide the following ones.
  for (table.First(); !table.Eof(); table.Next()) {
    try {
      (void)parser.Execute().AsString();
    } catch (const Exception&) {
    }
    try {
      (void)parser.EvaluteKey();
    } catch (const Exception&) {
    }
  }
  try {
    (void)parser.EvaluteKey("NAME;ID", {TValue::FromString("x"), TValue::FromInteger(7)});
  } catch (const Exception&) {
  }
}
