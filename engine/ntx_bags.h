// The dataset's index definitions (DBFIndexDefs): each bag is one index file with its
// orders; an order keeps the 1024-byte header image of its file and the settings an index
// on it starts with. Indexes find their bag by name and add one when there is none; the
// dataset opens an index for every listed bag that has none when the table opens.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ntx_format.h"
#include "engine/ntx_pages.h"
#include "engine/proxy_stream.h"

// An order: what a new file is built from (expressions, flags) and, once its file was
// read, the header image; the cache limits an index on it starts with.
class TNTXOrder {
 public:
  std::string Name;
  std::string KeyExpresion;
  std::string ForExpresion;
  bool Unique = false;
  bool Desc = false;
  std::array<uint8_t, ntx::kHeaderSize> Header{};
  TLimitIndexPages LimitPages;
};

class TNTXBag {
 public:
  std::string Name;
  std::string IndexFileName;
  std::vector<TNTXOrder> Orders;
  // Where the index file lives: a file by IndexFileName, or a stream of the program.
  TProxyStreamType StorageType = pstFile;
  TStream* OuterStream = nullptr;
  // The index that added the bag for itself (it leaves with that index), or nullptr for a
  // bag defined by the program.
  const void* AddedBy = nullptr;

  // The bag's name, or its file name without path and extension when it has none.
  std::string EffectiveName() const;
  // The order of that name (ignoring case), or nullptr.
  TNTXOrder* FindOrder(const std::string& name);
  // Takes the header image read from the file: the order is named after the stored order
  // name, or after the file name without extension when none is stored.
  TNTXOrder& ReadOrder(const uint8_t* header);
};

class TDBFIndexDefs {
 public:
  TNTXBag& Add();
  int Count() const { return static_cast<int>(bags_.size()); }
  TNTXBag& operator[](int i) const { return *bags_[static_cast<size_t>(i)]; }
  void Clear() { bags_.clear(); }
  void Remove(const TNTXBag* bag);
  // Removes the bags `index` added for itself.
  void RemoveAddedBy(const void* index);
  // The bag whose effective name equals `name`, ignoring case, or nullptr.
  TNTXBag* Find(const std::string& name) const;
  auto begin() const { return bags_.begin(); }
  auto end() const { return bags_.end(); }

 private:
  std::vector<std::unique_ptr<TNTXBag>> bags_;
};

// A path's file name without folder and extension.
std::string NtxBaseName(const std::string& path);
bool NtxSameName(const std::string& a, const std::string& b);
