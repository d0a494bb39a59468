// TNTXIndex: adding and deleting entries (page splits, dksClipper rebalancing,
// dksApolloHalcyon pruning) and the allocation of pages from the free list or the end of
// the file.
#include "engine/ntx_index.h"

#include "engine/ntx_table.h"
#include "platform/exception.h"

// Changes the B-tree of an NTX index page by page. Adding descends to a page without a child at
// the key's position and hands each split up as a separator and a new right page, until a page has
// room or a new root is made. Deleting descends by key, or along a path found among equal keys,
// and Rebalance repairs the parents on the way back. A page of n items has n + 1 children, the
// last being the rightmost. Unused pages form a list that starts at header_.next_page, and page
// views are fetched again after calls that touch other pages.
uint32_t TNTXIndex::AllocPage() {
  if (header_.next_page != 0) {
    const uint32_t off = header_.next_page;
    TNTXNode& node = pages_.Get(off);
    ntx::NtxPage page = PageOf(node);
    // Child 0 of a free page links to the next free one and must be read before Init() sets the
    // page up anew.
    const uint32_t next = page.Child(0);
    page.Init();
    pages_.MarkChanged(node);
    header_.next_page = next;
    return off;
  }
  const uint64_t end = pages_.FileEnd();
  // Offsets are stored in 32 bits, so the new end of the file is checked in 64 bits before it is
  // narrowed.
  if (end + ntx::kPageSize > UINT32_MAX) throw Exception("TNTXIndex: the index file is full");
  const uint32_t off = static_cast<uint32_t>(end);
  pages_.SetFileEnd(end + ntx::kPageSize);
  pages_.Fresh(off);
  return off;
}

// The page goes to the head of the free list, so the last one freed is reused first. With the head
// at 3072, freeing 5120 stores 3072 in its child 0 and makes 5120 the head; the next AllocPage
// undoes both. The caller has to drop the parent's pointer to the page.
void TNTXIndex::FreePage(uint32_t offset) {
  TNTXNode& node = pages_.Get(offset);
  ntx::NtxPage page = PageOf(node);
  page.SetCount(0);
  page.SetChild(0, header_.next_page);
  pages_.MarkChanged(node);
  header_.next_page = offset;
}

// The items are copied out so that they can be regrouped while their pages are being rewritten.
// The child after the last item belongs to no item and comes back in `rightmost`.
std::vector<TNTXIndex::TItemCopy> TNTXIndex::ReadItems(uint32_t offset, uint32_t& rightmost) {
  ntx::NtxPage page = PageOf(pages_.Get(offset));
  const int n = page.Count();
  std::vector<TItemCopy> items(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    items[static_cast<size_t>(i)].child = page.Child(i);
    items[static_cast<size_t>(i)].recno = page.Recno(i);
    items[static_cast<size_t>(i)].key.assign(reinterpret_cast<const char*>(page.Key(i)),
                                             header_.key_size);
  }
  rightmost = page.Child(n);
  return items;
}

// Replaces the whole content of a page, as the counterpart of ReadItems. The number of items is
// checked before the first byte is written.
void TNTXIndex::WriteItems(uint32_t offset, const std::vector<TItemCopy>& items,
                           uint32_t rightmost) {
  TNTXNode& node = pages_.Get(offset);
  ntx::NtxPage page = PageOf(node);
  const int n = static_cast<int>(items.size());
  if (n > page.Max()) pages_.Damaged(offset, "page overflow");
  for (int i = 0; i < n; ++i) {
    uint8_t* it = page.Item(i);
    ntx::PutU32(it + ntx::kItemChildAt, items[static_cast<size_t>(i)].child);
    ntx::PutU32(it + ntx::kItemRecnoAt, items[static_cast<size_t>(i)].recno);
    std::memcpy(it + ntx::kItemKeyAt, items[static_cast<size_t>(i)].key.data(), header_.key_size);
  }
  // The rightmost child is the one numbered by the count, so the count has to be set first.
  page.SetCount(n);
  page.SetRightmost(rightmost);
  pages_.MarkChanged(node);
}

// ---- AddKey ----------------------------------------------------------------------------

void TNTXIndex::AddKey(const std::string& key, uint32_t recno) {
  if (!open_) return;
  std::string ansi = key;
  // Keys have a fixed width: with a key_size of 10, "AB" gets eight trailing blanks and a longer
  // key is cut to ten bytes.
  ansi.resize(header_.key_size, ' ');
  if (unique_) {
    // Record numbers start at 1, so a target with number 0 stands before all entries of the same
    // key. If the next entry has this key, the key is taken and the new record gets no entry.
    const TTarget t{reinterpret_cast<const uint8_t*>(ansi.data()), ansi.size(), 0, false};
    TPath path = SeekGap(t);
    if (NextFromGap(path)) {
      const TItemCopy e = EntryAt(path);
      if (CompareKeys(t.key, reinterpret_cast<const uint8_t*>(e.key.data()), t.len) == 0) {
        return;
      }
    }
  }
  TItemCopy item;
  item.recno = recno;
  // The item carries the key as it is written to the page, while InsertInto compares with the
  // plain form through insert_key_. That pointer refers to a local string, so it is meant for this
  // one insertion.
  item.key = StoredForm(ansi);
  insert_key_ = &ansi;
  changed_ = true;
  TPromotion up;
  const uint32_t root = header_.root;
  if (InsertInto(root, item, 0, up)) {
    // The old root was split, so the tree grows by a level at the top: the new root has the
    // separator as its one item, the old root on its left and the new page on its right.
    const uint32_t off = AllocPage();
    TNTXNode& node = pages_.Get(off);
    ntx::NtxPage page = PageOf(node);
    page.InsertAt(0, root, up.separator.recno,
                  reinterpret_cast<const uint8_t*>(up.separator.key.data()), header_.key_size);
    page.SetChild(1, up.right);
    pages_.MarkChanged(node);
    header_.root = off;
  }
  insert_key_ = nullptr;
}

// Returns true when the page was split; `up` then holds the separator and the new right page,
// which the caller must link in. After false, `up` has no meaning.
bool TNTXIndex::InsertInto(uint32_t offset, const TItemCopy& item, size_t depth, TPromotion& up) {
  CheckDepth(depth, offset);
  const TTarget t{reinterpret_cast<const uint8_t*>(insert_key_->data()), insert_key_->size(),
                  item.recno, false};
  int p;
  uint32_t child;
  {
    ntx::NtxPage page = PageOf(pages_.Get(offset));
    p = Position(page, t);
    child = page.Child(p);
  }
  TItemCopy ins = item;
  uint32_t right = 0;
  if (child != 0) {
    TPromotion sub;
    if (!InsertInto(child, item, depth + 1, sub)) return false;
    // The child was split, so its separator is inserted here instead of the original item. The
    // child keeps the lower half and therefore stands to the left of the separator.
    ins = sub.separator;
    ins.child = child;
    right = sub.right;
  }
  // The page is fetched again because the recursion may have loaded others; just p and child are
  // kept from before it.
  TNTXNode& node = pages_.Get(offset);
  ntx::NtxPage page = PageOf(node);
  if (page.Count() < page.Max()) {
    page.InsertAt(p, ins.child, ins.recno, reinterpret_cast<const uint8_t*>(ins.key.data()),
                  header_.key_size);
    // The pointer after the new item still leads to the old child, which now holds the lower half
    // alone; it must lead to the upper half.
    if (right) page.SetChild(p + 1, right);
    pages_.MarkChanged(node);
    return false;
  }
  // Split: the lower half stays, the middle item goes up, the upper half moves to a new page.
  uint32_t rightmost;
  std::vector<TItemCopy> items = ReadItems(offset, rightmost);
  items.insert(items.begin() + p, ins);
  // As in a page with room, the pointer after the inserted item moves to the upper half. If the
  // item is the last one, that pointer is `rightmost`.
  if (right) {
    if (static_cast<size_t>(p) + 1 < items.size())
      items[static_cast<size_t>(p) + 1].child = right;
    else
      rightmost = right;
  }
  // With room for four items there are five here: items 0 and 1 stay, item 2 goes up, and items 3
  // and 4 move to the new page.
  const size_t mid = items.size() / 2;
  std::vector<TItemCopy> upper(items.begin() + static_cast<std::ptrdiff_t>(mid) + 1, items.end());
  const uint32_t fresh = AllocPage();
  WriteItems(fresh, upper, rightmost);
  up.separator = items[mid];
  items.resize(mid);
  // The separator's left subtree becomes the rightmost child of the lower half. This must be
  // written before the next line reuses the field for the lower page itself.
  WriteItems(offset, items, up.separator.child);
  up.separator.child = offset;
  up.right = fresh;
  return true;
}

// ---- DeleteKey -------------------------------------------------------------------------

void TNTXIndex::DeleteKey(const std::string& key, uint32_t recno) {
  if (!open_) return;
  std::string ansi = key;
  ansi.resize(header_.key_size, ' ');
  bool deleted = DeleteFrom(header_.root, ansi, recno, 0, nullptr);
  if (!deleted) {
    // Files of other programs may hold equal keys out of record order: find the entry
    // among the equal keys and delete it along its path.
    TPath path;
    if (FindAmongEqual(ansi, recno, path))
      deleted = DeleteFrom(header_.root, ansi, recno, 0, &path);
  }
  if (deleted) changed_ = true;
}

// Takes the last entry out of a subtree and returns a copy, which DeleteFrom uses as the
// predecessor of an inner entry.
TNTXIndex::TItemCopy TNTXIndex::RemoveRightmost(uint32_t offset, size_t depth) {
  CheckDepth(depth, offset);
  TNTXNode& node = pages_.Get(offset);
  ntx::NtxPage page = PageOf(node);
  const int n = page.Count();
  const uint32_t child = page.Child(n);
  if (child == 0) {
    if (n == 0) pages_.Damaged(offset, "empty page below the root");
    TItemCopy e;
    e.recno = page.Recno(n - 1);
    e.key.assign(reinterpret_cast<const char*>(page.Key(n - 1)), header_.key_size);
    // After dksApolloHalcyon deletions the last item may still have a left subtree (its
    // right one was emptied): that subtree becomes the rightmost child.
    const uint32_t left = page.Child(n - 1);
    page.RemoveAt(n - 1);
    if (left != 0) page.SetRightmost(left);
    pages_.MarkChanged(node);
    return e;
  }
  TItemCopy e = RemoveRightmost(child, depth + 1);
  // The last child has lost an entry. If this page shrinks in turn, the caller's own Rebalance
  // deals with it one level up.
  Rebalance(offset, n);
  return e;
}

bool TNTXIndex::DeleteFrom(uint32_t offset, const std::string& ansi, uint32_t recno, size_t depth,
                           const TPath* path) {
  CheckDepth(depth, offset);
  // With a path, the recorded positions replace the search by key, and a page that is not on the
  // path ends the attempt.
  if (path && (depth >= path->size() || (*path)[depth].page != offset)) return false;
  const TTarget t{reinterpret_cast<const uint8_t*>(ansi.data()), ansi.size(), recno, false};
  TNTXNode& node = pages_.Get(offset);
  ntx::NtxPage page = PageOf(node);
  const int n = page.Count();
  const int p = path ? (*path)[depth].pos : Position(page, t);
  if (p > n) return false;
  const uint32_t child = page.Child(p);
  // Along a path, only its last step may match; without one, the entry may turn up at any level.
  const bool here = path ? depth + 1 == path->size() : true;
  if (here && p < n && page.Recno(p) == recno && CompareKeys(t.key, page.Key(p), t.len) == 0) {
    if (child == 0) {
      page.RemoveAt(p);
      pages_.MarkChanged(node);
      return true;
    }
    // An inner entry takes its predecessor's place; the predecessor leaves its leaf.
    const TItemCopy pred = RemoveRightmost(child, depth + 1);
    // RemoveRightmost may have loaded and rewritten other pages, so this one is fetched again.
    // Record number and key are replaced, while the child pointer stays, since the subtree is
    // still in place.
    TNTXNode& again = pages_.Get(offset);
    uint8_t* it = PageOf(again).Item(p);
    ntx::PutU32(it + ntx::kItemRecnoAt, pred.recno);
    std::memcpy(it + ntx::kItemKeyAt, pred.key.data(), header_.key_size);
    pages_.MarkChanged(again);
    Rebalance(offset, p);
    return true;
  }
  if (child == 0 || (path && here)) return false;
  if (!DeleteFrom(child, ansi, recno, depth + 1, path)) return false;
  // A merge below takes an item out of this page, so each level is checked again on the way up.
  Rebalance(offset, p);
  return true;
}

// Visits the entries equal to the key in index order, left subtrees first; stops at the
// first entry after the key. The walk is bounded by the depth limit and the entry count.
bool TNTXIndex::FindAmongEqual(const std::string& ansi, uint32_t recno, TPath& path) {
  const TTarget t{reinterpret_cast<const uint8_t*>(ansi.data()), ansi.size(), 0, false};
  uint64_t budget = static_cast<uint64_t>(owner_.PhysicalRecordCount()) + 1024;
  int result = ScanEqual(header_.root, t, recno, path, budget);
  return result == 1;
}

// Returns 1 when the entry is found, 0 when the subtree ends without passing the key, so that the
// parent goes on, and -1 when a later key or a spent budget ends the whole search. Steps are
// popped just when the walk continues, so `path` leads to the entry after 1 and has no use after
// -1.
int TNTXIndex::ScanEqual(uint32_t offset, const TTarget& t, uint32_t recno, TPath& path,
                         uint64_t& budget) {
  CheckDepth(path.size(), offset);
  ntx::NtxPage page = PageOf(pages_.Get(offset));
  const int n = page.Count();
  for (int i = Position(page, t); i <= n; ++i) {
    if (budget-- == 0) return -1;
    path.push_back({offset, i});
    page = PageOf(pages_.Get(offset));
    const uint32_t child = page.Child(i);
    if (child) {
      const int r = ScanEqual(child, t, recno, path, budget);
      if (r != 0) return r;
      page = PageOf(pages_.Get(offset));
    }
    // Position n stands for the rightmost child, which has no item after it.
    if (i < n) {
      if (CompareKeys(t.key, page.Key(i), t.len) != 0) return -1;
      if (page.Recno(i) == recno) return 1;
    }
    path.pop_back();
  }
  return 0;
}

// dksApolloHalcyon: no rebalancing; a page below the root left with no item and no child
// is freed and the pointer to it cleared (its parent may then be such a page in turn).
void TNTXIndex::PruneEmpty(uint32_t parent, int pos) {
  const uint32_t child = PageOf(pages_.Get(parent)).Child(pos);
  if (child == 0) return;
  {
    const ntx::NtxPage below = PageOf(pages_.Get(child));
    // A page without items may still have a child that leads to entries, so it has to stay.
    if (below.Count() != 0 || below.Child(0) != 0) return;
  }
  FreePage(child);
  TNTXNode& pnode = pages_.Get(parent);
  ntx::NtxPage ppage = PageOf(pnode);
  if (pos == ppage.Count())
    ppage.SetRightmost(0);
  else
    ppage.SetChild(pos, 0);
  pages_.MarkChanged(pnode);
}

// A child with fewer than half_page items borrows from a sibling that has more than that, and
// merges with it otherwise. The left sibling is used except for the first child, which has none.
void TNTXIndex::Rebalance(uint32_t parent, int pos) {
  if (DeleteKeyStyle == dksApolloHalcyon) return PruneEmpty(parent, pos);
  int n;
  uint32_t child;
  {
    const ntx::NtxPage ppage = PageOf(pages_.Get(parent));
    n = ppage.Count();
    child = ppage.Child(pos);
  }
  if (child == 0) return;
  const int half = header_.half_page;
  if (PageOf(pages_.Get(child)).Count() >= half) return;
  int sep;
  bool sibling_left;
  // `sep` is the parent's item between the two pages: child sep is the left page and child sep + 1
  // the right one.
  if (pos > 0) {
    sep = pos - 1;
    sibling_left = true;
  } else if (pos < n) {
    sep = pos;
    sibling_left = false;
  } else {
    return;  // a root with only its rightmost child
  }
  TItemCopy middle;
  uint32_t left, right;
  {
    const ntx::NtxPage ppage = PageOf(pages_.Get(parent));
    left = ppage.Child(sep);
    right = ppage.Child(sep + 1);
    middle.recno = ppage.Recno(sep);
    middle.key.assign(reinterpret_cast<const char*>(ppage.Key(sep)), header_.key_size);
  }
  // A sibling emptied by dksApolloHalcyon deletions has nothing to lend or merge with.
  if (left == 0 || right == 0) return;
  uint32_t left_rm, right_rm;
  std::vector<TItemCopy> li = ReadItems(left, left_rm);
  std::vector<TItemCopy> ri = ReadItems(right, right_rm);
  // The parent's item comes down between the two pages, and the left page's rightmost subtree
  // becomes its left child; otherwise that subtree would be lost.
  middle.child = left_rm;
  const size_t sibling = sibling_left ? li.size() : ri.size();
  std::vector<TItemCopy> all = std::move(li);
  const size_t left_count = all.size();
  all.push_back(middle);
  all.insert(all.end(), ri.begin(), ri.end());
  if (sibling > static_cast<size_t>(half)) {
    // Half of the sibling's surplus moves, rounded up. With half at 4, a left sibling of 7 and a
    // child of 3, k is 2: of the 11 items, 5 stay left, the item at index 5 becomes the separator
    // and 5 go right.
    const size_t k = (sibling - static_cast<size_t>(half) + 1) / 2;
    const size_t new_left = sibling_left ? left_count - k : left_count + k;
    TItemCopy new_sep = all[new_left];
    std::vector<TItemCopy> upper(all.begin() + static_cast<std::ptrdiff_t>(new_left) + 1,
                                 all.end());
    all.resize(new_left);
    WriteItems(left, all, new_sep.child);
    WriteItems(right, upper, right_rm);
    TNTXNode& again = pages_.Get(parent);
    ntx::NtxPage pp = PageOf(again);
    uint8_t* it = pp.Item(sep);
    // Both pages keep their offsets, so the parent's child pointers stay valid and just the record
    // number and key change.
    ntx::PutU32(it + ntx::kItemRecnoAt, new_sep.recno);
    std::memcpy(it + ntx::kItemKeyAt, new_sep.key.data(), header_.key_size);
    pages_.MarkChanged(again);
    return;
  }
  // The sibling has at most half and the child fewer, so with the separator they come to at most
  // twice half: for a half of 4, that is 4 + 1 + 3 = 8.
  WriteItems(left, all, right_rm);
  TNTXNode& again = pages_.Get(parent);
  ntx::NtxPage pp = PageOf(again);
  pp.RemoveAt(sep);
  // Removing the item also drops the pointer on its left, so the one now at `sep` leads to the
  // right page. It is turned to the merged page before the right one is freed.
  pp.SetChild(sep, left);
  pages_.MarkChanged(again);
  FreePage(right);
}
