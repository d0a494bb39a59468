// LIKE matching without backtracking (see like_matcher.h).
#include "sql/like_matcher.h"

TLikeMatcher::TLikeMatcher(std::string_view pattern, int escape) {
  segments_.emplace_back();
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (escape >= 0 && static_cast<unsigned char>(c) == escape) {
      // The escape itself is no part of the pattern; a following "%" or "_" is literal.
      if (i + 1 < pattern.size() && (pattern[i + 1] == '%' || pattern[i + 1] == '_')) {
        segments_.back().push_back({pattern[i + 1], false});
        ++i;
      }
      continue;
    }
    if (c == '%') {
      has_percent_ = true;
      segments_.emplace_back();
    } else {
      segments_.back().push_back({c, c == '_'});
    }
  }
}

bool TLikeMatcher::MatchAt(const Segment& seg, std::string_view text, size_t pos) {
  if (pos + seg.size() > text.size()) return false;
  for (size_t k = 0; k < seg.size(); ++k)
    if (!seg[k].any && seg[k].ch != text[pos + k]) return false;
  return true;
}

bool TLikeMatcher::Matches(std::string_view text) const {
  if (segments_.empty()) return text.empty();
  if (!has_percent_) return segments_[0].size() == text.size() && MatchAt(segments_[0], text, 0);
  const Segment& first = segments_.front();
  const Segment& last = segments_.back();
  if (first.size() + last.size() > text.size()) return false;
  if (!MatchAt(first, text, 0)) return false;
  size_t end = text.size() - last.size();
  if (!MatchAt(last, text, end)) return false;
  // Middle segments: leftmost occurrence each, within [pos, end). Leftmost is always
  // best because any later choice leaves less room for the rest.
  size_t pos = first.size();
  for (size_t s = 1; s + 1 < segments_.size(); ++s) {
    const Segment& seg = segments_[s];
    if (seg.empty()) continue;
    bool found = false;
    while (pos + seg.size() <= end) {
      if (MatchAt(seg, text, pos)) {
        found = true;
        break;
      }
      ++pos;
    }
    if (!found) return false;
    pos += seg.size();
  }
  return true;
}
