// The record numbers of an NTX index in its order, read straight from the pages (an
// in-order walk of the tree), without touching the table. Used to lay out a grid in index
// order at once instead of stepping the dataset record by record.
#pragma once

#include <cstdint>
#include <functional>

class TNTXIndex;

// Calls visit(recno) for every entry in index order until it returns false. A page
// reached twice or a tree deeper than TNTXIndex::kMaxDepth raises Exception (a damaged
// file), so the walk always ends. The index must be open and not in the middle of a build.
void NtxWalkRecNos(TNTXIndex& index, const std::function<bool(uint32_t recno)>& visit);
