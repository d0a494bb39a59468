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
      if (c > 0 || (c == 0 && last.recno >= e.recno))
        return Fault("entries out of order at record " + std::to_string(e.recno), offset);
      if (c == 0 && index_.Unique())
        return Fault("a unique index holds a key twice (record " + std::to_string(e.recno) + ")",
                     offset);
    }
    out_.entries.push_back(e);
  }

  TNTXIndex& index_;
  TNtxCheckResult& out_;
  bool loose_;
  std::set<uint32_t> seen_, free_;
  int leaf_depth_ = -1;
};

}  // namespace

TNtxCheckResult NtxCheckTree(TNTXIndex& index) {
  TNtxCheckResult r;
  TTreeWalk(index, r).Run();
  return r;
}

std::vector<TNtxEntry> NtxExpectedEntries(TNtxTable& table, TNTXIndex& index) {
  std::vector<TNtxEntry> all;
  table.ScanRecords([&](const uint8_t* record, uint32_t recno) {
    if (!index.EvaluteForExpr(record, recno)) return;
    all.push_back({recno, index.EvaluteKeyExpr(record, recno)});
  });
  const size_t ks = index.Header().key_size;
  auto cmp = [&index, ks](const TNtxEntry& a, const TNtxEntry& b) {
    return index.CompareAnsi(reinterpret_cast<const uint8_t*>(a.key.data()),
                             reinterpret_cast<const uint8_t*>(b.key.data()), ks);
  };
  std::stable_sort(all.begin(), all.end(), [&](const TNtxEntry& a, const TNtxEntry& b) {
    const int c = cmp(a, b);
    return c != 0 ? c < 0 : a.recno < b.recno;
  });
  if (index.Unique()) {
    std::vector<TNtxEntry> kept;
    for (auto& e : all)
      if (kept.empty() || cmp(kept.back(), e) != 0) kept.push_back(std::move(e));
    all = std::move(kept);
  }
  return all;
}

std::string NtxCheckIndex(TNtxTable& table, TNTXIndex& index) {
  TNtxCheckResult r = NtxCheckTree(index);
  if (!r.fault.empty()) return r.fault;
  const std::vector<TNtxEntry> want = NtxExpectedEntries(table, index);
  const size_t n = std::min(want.size(), r.entries.size());
  for (size_t i = 0; i < n; ++i) {
    if (want[i].recno != r.entries[i].recno || want[i].key != r.entries[i].key)
      return "entry " + std::to_string(i + 1) + " is record " + std::to_string(r.entries[i].recno) +
             " \"" + r.entries[i].key + "\", the table gives record " +
             std::to_string(want[i].recno) + " \"" + want[i].key + "\"";
  }
  if (want.size() != r.entries.size())
    return "the index holds " + std::to_string(r.entries.size()) + " entries, the table gives " +
           std::to_string(want.size());
  return std::string();
}
