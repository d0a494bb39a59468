// Small in-memory tables and helpers shared by the dataset tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset/mem_table.h"

// ID integer and NAME string(20).
inline void DefineIdName(TMemTable& t) {
  t.FieldDefs.Clear();
  t.FieldDefs.Add("ID", TFieldType::ftInteger);
  t.FieldDefs.Add("NAME", TFieldType::ftString, 20);
}

inline void AppendRow(TDataSet& t, int id, const std::string& name) {
  t.Append();
  t.FieldByName("ID")->SetAsInteger(id);
  t.FieldByName("NAME")->SetAsString(name);
  t.Post();
}

inline int CurrentId(const TDataSet& t) {
  return t.FieldByName("ID")->AsInteger();
}

// IDs of the visible records from first to last (leaves the cursor at the end).
inline std::vector<int> Ids(TDataSet& t) {
  std::vector<int> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(CurrentId(t));
  return out;
}

// Five records with IDs 1..5 and names "a".."e", positioned on the first.
class FiveRows : public ::testing::Test {
 protected:
  void SetUp() override {
    DefineIdName(t);
    t.CreateTable();
    for (int i = 1; i <= 5; ++i) AppendRow(t, i, std::string(1, static_cast<char>('a' + i - 1)));
    t.First();
  }
  TMemTable t;
};
