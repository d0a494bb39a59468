// The values a DISTINCT aggregate has seen. Numbers, dates and logical values are kept as
// 8-byte images and texts as their bytes in an arena, both in open-addressing hash tables,
// so a million values cost a few bytes each beyond their text instead of a hash node, a key
// string and a value apiece. A count alone (Add, then Count) keeps the images in a small
// table only: past it they are collected and counted by sorting, since probing a table of
// millions misses the caches on nearly every value. Values are told apart as the grouping keys tell
// them apart: a number by its double (0 and -0 alike), an integer or logical by its value, a text
// by its exact bytes (trailing blanks included). An aggregate's argument has one type, so the
// images of different types never meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "sql/expr_types.h"

class TExpression;

class TDistinctSet {
 public:
  // True when the value was not in the set. Null values are the caller's to leave out.
  bool Insert(const TExprValue& v);
  // Adds a value of `e` when only the count is wanted (a set takes Insert or Add, not both).
  void Add(TExpression& e);
  // The number of different values.
  size_t Count();

 private:
  void AddImage(uint64_t image);
  void CompactCollected();
  bool InsertImage(uint64_t image);
  bool InsertText(std::string_view text);
  void GrowImages();
  void GrowTexts();
  const char* Store(std::string_view text);

  struct TTextSlot {
    uint64_t hash = 0;
    const char* at = nullptr;  // length (a size_t) then the bytes; nullptr: empty slot
  };
  size_t count_ = 0;
  std::vector<uint64_t> images_;   // kEmpty marks a free slot
  bool empty_image_seen_ = false;  // the one image that equals kEmpty
  // Add past the small table: images as they come, sorted and made unique now and then.
  bool collecting_ = false;
  std::vector<uint64_t> collected_;
  size_t compacted_ = 0;  // different images after the last compaction
  std::vector<TTextSlot> texts_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t block_left_ = 0;
  char* block_at_ = nullptr;
  size_t next_block_ = 256;
};
