// Reads a compiled expression's value the way its type is read, so the fuzz targets run
// every evaluation path of the tree.
#pragma once

#include "sql/expression.h"

inline void EvaluateExpression(TExpression& e) {
  e.GetMaxString();
  switch (e.GetExprType()) {
    case ttString:
      e.GetAsString();
      break;
    case ttFloat:
      e.GetAsFloat();
      break;
    case ttInteger:
      e.GetAsInteger();
      break;
    case ttBoolean:
      e.GetAsBoolean();
      break;
  }
}
