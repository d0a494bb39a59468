// The record buffer of the table dataset: the record bytes, its record number and its
// bookmark flag.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dataset/dataset.h"

struct TDbfBuffer : TRecordBuffer {
  std::vector<uint8_t> data;
  uint32_t recno = 0;
  TBookmarkFlag flag = TBookmarkFlag::bfCurrent;
  std::unique_ptr<TRecordBuffer> Clone() const override {
    return std::make_unique<TDbfBuffer>(*this);
  }
};

inline TDbfBuffer& Buf(TRecordBuffer& b) {
  return static_cast<TDbfBuffer&>(b);
}
inline const TDbfBuffer& Buf(const TRecordBuffer& b) {
  return static_cast<const TDbfBuffer&>(b);
}
