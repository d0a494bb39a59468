// The tree walk and the table comparison of an NTX consistency check.
#include "engine/ntx_check.h"

#include <algorithm>
#include <set>

#include "engine/ntx_index.h"
#include "engine/ntx_table.h"
#include "platform/exception.h"

namespace {

class TTreeWalk {
 public:
  TTreeWalk(TNTXIndex& index, TNtxCheckResult& out)
      : index_(index), out_(out), loose_(index.DeleteKeyStyle == dksApolloHalcyon) {}

  void Run() {
    const auto& h = index_.Header();
    // Free pages first, so that a page both free and in the tree is noticed.
    uint32_t free = h.next_page;
    while (free != 0 && out_.fault.empty()) {
      if (!free_.insert(free).second) return Fault("the free list runs in a circle", free);
      ntx::NtxPage page = Page(free);
      if (!out_.fault.empty()) return;
      free = page.Child(0);
      ++out_.free_pages;
    }
    if (!out_.fault.empty()) return;
    Visit(h.root, 0, true);
  }

 private:
  ntx::NtxPage Page(uint32_t offset) {
    try {
      return ntx::NtxPage(index_.Pages().Get(offset).data, index_.Header().max_item,
                          index_.Header().item_size);
    } catch (const Exception& e) {
      Fault(e.Message(), offset);
      static uint8_t empty[ntx::kPageSize] = {};
      return ntx::NtxPage(empty, 0, 8);
    }
  }

  void Fault(const std::string& what, uint32_t page) {
    if (out_.fault.empty()) out_.fault = what + " (page at " + std::to_string(page) + ")";
  }

  void Visit(uint32_t offset, int depth, bool root) {
    if (!out_.fault.empty()) return;
    if (depth >= TNTXIndex::kMaxDepth) return Fault("tree too deep", offset);
    if (!seen_.insert(offset).second) return Fault("a page is reached twice", offset);
    if (free_.count(offset)) return Fault("a free page is in the tree", offset);
    ++out_.pages;
    ntx::NtxPage page = Page(offset);
    if (!out_.fault.empty()) return;
    const auto& h = index_.Header();
    const int n = page.Count();
    bool leaf = true;
    for (int i = 0; i <= n; ++i) leaf = leaf && page.Child(i) == 0;
    if (loose_) {
      // dksApolloHalcyon deletions leave pages below half and clear the pointers to the
      // pages they empty; an empty page must not stay in the tree.
      if (!root && leaf && n == 0) return Fault("an empty page stays in the tree", offset);
    } else {
      if (!root && n < h.half_page) return Fault("page holds fewer than half page items", offset);
      for (int i = 0; i <= n; ++i)
        if ((page.Child(i) == 0) != (page.Child(n) == 0))
          return Fault("a page mixes leaf and inner items", offset);
    }
    if (leaf) {
      if (leaf_depth_ < 0) leaf_depth_ = depth;
      if (leaf_depth_ != depth && !loose_) return Fault("leaves at different depths", offset);
      out_.depth = std::max(out_.depth, depth + 1);
    }
    for (int i = 0; i <= n; ++i) {
      // Copy what is needed before going down: the cache may reload pages meanwhile.
      const uint32_t child = page.Child(i);
      TNtxEntry e;
      if (i < n) {
        e.recno = page.Recno(i);
        e.key = index_.AnsiForm(
            std::string(reinterpret_cast<const char*>(page.Key(i)), index_.Header().key_size));
      }
      // The only child of an emptied root stands in for the root.
      if (child) Visit(child, depth + 1, root && n == 0);
      if (!out_.fault.empty()) return;
      if (i < n) Add(e, offset);
      if (!out_.fault.empty()) return;
      page = Page(offset);
    }
  }

  void Add(const TNtxEntry& e, uint32_t offset) {
    if (!out_.entries.empty()) {
      const TNtxEntry& last = out_.entries.back();
      const int c = index_.CompareKeys(
          reinterpret_cast<const uint8_t*>(last.key.data()),
          reinterpret_cast<const uint8_t*>(index_.StoredForm(e.key).data()), e.key.size());
      if (c > 0) return Fault("entries out of order at record " + std::to_string(e.recno), offset);
      if (c == 0 && index_.Unique())
        return Fault("a unique index holds a key twice (record " + std::to_string(e.recno) + ")",
                     offset);
      // Equal keys may stand in any record order (files of Clipper-family programs), but
      // a record has one entry.
      if (c != 0) run_.clear();
    }
    if (!run_.insert(e.recno).second)
      return Fault("record " + std::to_string(e.recno) + " has two entries of one key", offset);
    out_.entries.push_back(e);
  }

  TNTXIndex& index_;
  TNtxCheckResult& out_;
  bool loose_;
  std::set<uint32_t> seen_, free_;
  std::set<uint32_t> run_;  // records of the run of equal keys being walked
  int leaf_depth_ = -1;
};

}  // namespace

TNtxCheckResult NtxCheckTree(TNTXIndex& index) {
  TNtxCheckResult r;
  TTreeWalk(index, r).Run();
  return r;
}

namespace {

// The key of every record the FOR condition admits, in key order and, among equal keys,
// in record order.
std::vector<TNtxEntry> TableEntries(TNtxTable& table, TNTXIndex& index) {
  std::vector<TNtxEntry> all;
  table.ScanRecords([&](const uint8_t* record, uint32_t recno) {
    if (!index.EvaluteForExpr(record, recno)) return;
    all.push_back({recno, index.EvaluteKeyExpr(record, recno)});
  });
  const size_t ks = index.Header().key_size;
  std::stable_sort(all.begin(), all.end(), [&](const TNtxEntry& a, const TNtxEntry& b) {
    const int c = index.CompareAnsi(reinterpret_cast<const uint8_t*>(a.key.data()),
                                    reinterpret_cast<const uint8_t*>(b.key.data()), ks);
    return c != 0 ? c < 0 : a.recno < b.recno;
  });
  return all;
}

// End of the run of entries whose key equals v[from]'s.
size_t RunEnd(TNTXIndex& index, const std::vector<TNtxEntry>& v, size_t from) {
  const size_t ks = index.Header().key_size;
  size_t end = from + 1;
  while (end < v.size() &&
         index.CompareAnsi(reinterpret_cast<const uint8_t*>(v[from].key.data()),
                           reinterpret_cast<const uint8_t*>(v[end].key.data()), ks) == 0)
    ++end;
  return end;
}

std::string Mismatch(size_t at, const TNtxEntry& have, uint32_t want_recno,
                     const std::string& want_key) {
  return "entry " + std::to_string(at + 1) + " is record " + std::to_string(have.recno) + " \"" +
         have.key + "\", the table gives record " + std::to_string(want_recno) + " \"" + want_key +
         "\"";
}

}  // namespace

std::vector<TNtxEntry> NtxExpectedEntries(TNtxTable& table, TNTXIndex& index) {
  std::vector<TNtxEntry> all = TableEntries(table, index);
  if (index.Unique()) {
    std::vector<TNtxEntry> kept;
    for (size_t i = 0; i < all.size(); i = RunEnd(index, all, i)) kept.push_back(all[i]);
    all = std::move(kept);
  }
  return all;
}

std::string NtxCheckIndex(TNtxTable& table, TNTXIndex& index) {
  TNtxCheckResult r = NtxCheckTree(index);
  if (!r.fault.empty()) return r.fault;
  const std::vector<TNtxEntry> want = TableEntries(table, index);
  const std::vector<TNtxEntry>& have = r.entries;
  // Run by run of equal keys: the index holds the records the table gives for the key in
  // any order (other programs write them so); a unique index holds one of them, whichever
  // its writer kept.
  size_t i = 0, j = 0, runs = 0;
  for (; i < have.size() && j < want.size(); ++runs) {
    const size_t i_end = RunEnd(index, have, i), j_end = RunEnd(index, want, j);
    if (have[i].key != want[j].key) return Mismatch(i, have[i], want[j].recno, want[j].key);
    std::set<uint32_t> records;
    for (size_t k = j; k < j_end; ++k) records.insert(want[k].recno);
    for (size_t k = i; k < i_end; ++k) {
      if (records.erase(have[k].recno)) continue;
      const uint32_t other = records.empty() ? want[j].recno : *records.begin();
      return Mismatch(k, have[k], other, want[j].key);
    }
    if (!index.Unique() && !records.empty()) {
      const size_t at = std::min(i_end, have.size() - 1);
      return Mismatch(at, have[at], *records.begin(), want[j].key);
    }
    i = i_end;
    j = j_end;
  }
  if (i < have.size() || j < want.size()) {
    size_t expected = want.size();
    if (index.Unique())
      for (expected = runs; j < want.size(); ++expected) j = RunEnd(index, want, j);
    return "the index holds " + std::to_string(have.size()) + " entries, the table gives " +
           std::to_string(expected);
  }
  return std::string();
}
