// NtxWalkRecNos: an explicit-stack in-order walk of an NTX tree. Only page offsets are held
// across steps (a page pointer goes stale when its cache buffer is taken over); the cache's
// own limits keep a large index from ending up wholly in memory.
#include "engine/ntx_walk.h"

#include <unordered_set>
#include <vector>

#include "engine/ntx_index.h"
#include "platform/exception.h"

void NtxWalkRecNos(TNTXIndex& index, const std::function<bool(uint32_t recno)>& visit) {
  if (!index.IsOpen()) return;
  const ntx::NTX_HEADER& h = index.Header();
  TNTXBuffers& pages = index.Pages();
  // state 2k: descend into child k; state 2k+1: visit entry k; past 2n: page done.
  struct TStep {
    uint32_t page;
    int state;
  };
  std::vector<TStep> stack;
  std::unordered_set<uint32_t> seen;
  const auto enter = [&](uint32_t page) {
    if (stack.size() >= static_cast<size_t>(TNTXIndex::kMaxDepth))
      pages.Damaged(page, "the tree is deeper than " + std::to_string(TNTXIndex::kMaxDepth));
    if (!seen.insert(page).second) pages.Damaged(page, "a page is reached twice");
    stack.push_back({page, 0});
  };
  enter(h.root);
  while (!stack.empty()) {
    TStep& top = stack.back();
    TNTXNode& node = pages.Get(top.page);
    const ntx::NtxPage page(node.data, h.max_item, h.item_size);
    const int n = page.Count();
    const int state = top.state++;
    if (state > 2 * n) {
      stack.pop_back();
    } else if (state % 2 == 0) {
      if (const uint32_t child = page.Child(state / 2)) enter(child);
    } else if (!visit(page.Recno(state / 2))) {
      return;
    }
  }
}
