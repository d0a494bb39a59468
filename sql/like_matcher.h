// SQL LIKE matching: "%" any run, "_" one byte, an escape byte making the next "%" or
// "_" literal. Matching never backtracks: the pattern is split at "%" into segments that
// are found left to right, so a match costs at most O(text * pattern).
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TLikeMatcher {
 public:
  TLikeMatcher() = default;
  // escape < 0: no escape character.
  TLikeMatcher(std::string_view pattern, int escape);
  bool Matches(std::string_view text) const;

 private:
  struct Item {
    char ch;
    bool any;  // "_"
  };
  using Segment = std::vector<Item>;
  static bool MatchAt(const Segment& seg, std::string_view text, size_t pos);
  std::vector<Segment> segments_;  // split at "%"
  bool has_percent_ = false;
};
