// The table the export tests write: every kind of value the formats treat apart.
#pragma once

#include "dataset/date_time.h"
#include "export/export_writers.h"
#include "tests/maintenance/maintenance_support.h"

// GOODS: ID N(4), TITLE C(20), PRICE N(8,2), SOLD D, OK L, NOTES M (dBase IV, 1252 text).
// Records: 1 full, 2 mostly empty, 3 marked for deletion, 4 with text that needs escapes.
inline std::string MakeGoods(const TTempDir& dir) {
  const std::string path = dir.File("GOODS.dbf");
  CreateTableFile(path, xBaseIV,
                  {{"ID", 'N', 4},
                   {"TITLE", 'C', 20},
                   {"PRICE", 'N', 8, 2},
                   {"SOLD", 'D', 8},
                   {"OK", 'L', 1},
                   {"NOTES", 'M', 10}});
  auto t = OpenTable(path);
  auto row = [&](int id, const std::string& title) {
    t->Append();
    t->FieldByName("ID")->SetAsInteger(id);
    t->FieldByName("TITLE")->SetValue(TValue::FromString(title));
  };
  row(1, "Rock'n'roll");
  t->FieldByName("PRICE")->SetAsFloat(12.5);
  t->FieldByName("SOLD")->SetValue(TValue::FromDate(EncodeDate(2010, 11, 5)));
  t->FieldByName("OK")->SetAsBoolean(true);
  SetCell(*t, Text("NOTES", "first; \"quoted\"\r\nsecond line"));
  t->Post();
  row(2, "plain");
  t->FieldByName("OK")->SetAsBoolean(false);
  t->Post();
  row(3, "marked");
  t->Post();
  t->DeleteRecord();
  // 1252 bytes: "<b>&" then U with diaeresis, a tab and a backslash.
  row(4, "<b>&\xDC\t\\ {x}");
  t->FieldByName("PRICE")->SetAsFloat(-0.25);
  SetCell(*t, Text("NOTES", std::string("bell\x07", 5)));
  t->Post();
  return path;
}

// The source of every column and the records the table presents (marked ones hidden).
inline TExportSource SourceOf(TNtxTable& t, const std::string& name = "GOODS") {
  t.SetSetDeleted(true);
  TExportSource s;
  s.table_name = name;
  s.codepage = 1252;
  s.columns = AllColumns(t);
  s.walk = WalkDataSet(t);
  return s;
}
