// Helpers of the index tests: tables built byte by byte, indexes opened on them, walks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/ntx_check.h"
#include "engine/ntx_table.h"
#include "platform/files.h"
#include "tests/engine/engine_test_support.h"

// Opens an index file on an open table.
inline TNTXIndex& OpenIndex(TNtxTable& t, const std::string& path) {
  TNTXIndex& ix = t.Indexes.Add();
  ix.SetNTXFileName(path);
  ix.Open();
  return ix;
}

// Creates an index on an open table.
inline TNTXIndex& CreateIndex(TNtxTable& t, const std::string& path, const std::string& key,
                              const std::string& for_expr = "", bool unique = false,
                              bool desc = false, bool activate = false) {
  TNTXIndex& ix = t.Indexes.Add();
  ix.SetNTXFileName(path);
  ix.SetKeyExpresion(key);
  ix.SetForExpresion(for_expr);
  ix.SetUnique(unique);
  ix.SetDesc(desc);
  ix.CreateIndex(activate);
  return ix;
}

// Record numbers in index order by a tree walk.
inline std::vector<uint32_t> WalkRecnos(TNTXIndex& ix) {
  std::vector<uint32_t> out;
  for (const auto& e : NtxCheckTree(ix).entries) out.push_back(e.recno);
  return out;
}

// Record numbers the dataset presents from First to Eof.
inline std::vector<uint32_t> DatasetOrder(TNtxTable& t) {
  std::vector<uint32_t> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(static_cast<uint32_t>(t.RecNo()));
  return out;
}

// Record numbers the dataset presents from Last back to Bof.
inline std::vector<uint32_t> DatasetOrderBack(TNtxTable& t) {
  std::vector<uint32_t> out;
  for (t.Last(); !t.Bof(); t.Prior()) out.push_back(static_cast<uint32_t>(t.RecNo()));
  return out;
}

// A dBase III table with NAME C(10) and ID N(5) from (name, id) pairs.
inline std::string NameIdTable(const std::string& path,
                               const std::vector<std::pair<std::string, int>>& rows) {
  TDbfBuilder b(xBaseIII);
  b.Field("NAME", 'C', 10).Field("ID", 'N', 5);
  for (const auto& [name, id] : rows) b.Values({name, std::to_string(id)});
  return b.WriteTo(path);
}
