// Consistency check of an NTX index: the tree rules (item counts, page fill, one leaf
// depth, key order, no page reached twice, free pages outside the tree) and, against the
// table, that it holds exactly the keys of the records (FOR and unique respected). Equal
// keys may stand in any record order, and a unique index may keep any one record of a key:
// files that Clipper-family programs maintain are written so. An
// index set to dksApolloHalcyon deletions is checked without the fill and depth rules,
// which that style does not keep; it must hold no emptied page instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TNtxTable;
class TNTXIndex;

struct TNtxEntry {
  uint32_t recno = 0;
  std::string key;  // ANSI form
};

struct TNtxCheckResult {
  std::string fault;  // empty when the index is sound
  std::vector<TNtxEntry> entries;
  uint32_t pages = 0;
  uint32_t free_pages = 0;
  int depth = 0;
};

// Walks the whole tree; stops at the first fault.
TNtxCheckResult NtxCheckTree(TNTXIndex& index);
// The entries our own build writes for the table's records, in index order (equal keys by
// record number, a unique index keeping the lowest record).
std::vector<TNtxEntry> NtxExpectedEntries(TNtxTable& table, TNTXIndex& index);
// Tree check plus comparison with the table; empty when sound, else the first fault.
std::string NtxCheckIndex(TNtxTable& table, TNTXIndex& index);
