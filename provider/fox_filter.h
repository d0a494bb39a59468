// TFoxFilter: the record filter text of the table cursor, conditions "FIELD op value"
// joined by AND and OR (AND binding closer) with parentheses; op is =, <>, <, >, <=, >= or
// LIKE ("*" or "%" any run of characters); values are quoted texts ('...' or "..."),
// numbers, dates (#yyyy-mm-dd# or #mm/dd/yyyy#), TRUE/FALSE or NULL. Texts compare without
// trailing blanks and without regard to letter case.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dataset/dataset.h"

class TFoxFilter {
 public:
  // Raises EFoxError naming the part of the text at fault.
  TFoxFilter(const std::string& text, TDataSet& dataset);
  ~TFoxFilter();
  // The record the dataset's fields read now.
  bool Accepts() const;

  struct Node;

 private:
  std::unique_ptr<Node> root_;
};
