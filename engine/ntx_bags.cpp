// The index definitions of a dataset: bags, their orders and the lookups by name.
#include "engine/ntx_bags.h"

#include <algorithm>
#include <cctype>

// Only the last extension goes: "idx/a.b.ntx" gives "a.b". A name whose only dot comes first, such
// as ".ntx", is kept whole.
std::string NtxBaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// Sizes are compared first because std::equal would otherwise read past a shorter `b`. The casts
// matter since toupper is undefined for negative char values.
bool NtxSameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

std::string TNTXBag::EffectiveName() const {
  return Name.empty() ? NtxBaseName(IndexFileName) : Name;
}

TNTXOrder* TNTXBag::FindOrder(const std::string& name) {
  for (auto& order : Orders)
    if (NtxSameName(order.Name, name)) return &order;
  return nullptr;
}

// `header` must hold kHeaderSize bytes. The result refers into Orders, so adding an order can
// invalidate it.
TNTXOrder& TNTXBag::ReadOrder(const uint8_t* header) {
  std::string name = ntx::NTX_HEADER::CString(header + ntx::kOrderAt, ntx::kOrderSize);
  // A stored name with control characters counts as none, and the file name is used instead.
  const bool usable = !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 32;
  });
  if (!usable) name = NtxBaseName(IndexFileName);
  TNTXOrder* order = FindOrder(name);
  if (!order) {
    // An NTX file holds one order: a definition made before the file was read is renamed.
    if (Orders.empty()) Orders.emplace_back();
    order = &Orders.front();
    order->Name = name;
  }
  std::copy(header, header + ntx::kHeaderSize, order->Header.begin());
  order->KeyExpresion = ntx::NTX_HEADER::CString(header + ntx::kKeyExprAt, ntx::kExprSize);
  order->ForExpresion = ntx::NTX_HEADER::CString(header + ntx::kForExprAt, ntx::kExprSize);
  order->Unique = header[ntx::kUniqueAt] != 0;
  order->Desc = header[ntx::kDescendAt] != 0;
  return *order;
}

// Bags are held by pointer, so the reference survives later Adds, until its bag is removed.
TNTXBag& TDBFIndexDefs::Add() {
  bags_.push_back(std::make_unique<TNTXBag>());
  return *bags_.back();
}

TNTXBag* TDBFIndexDefs::Find(const std::string& name) const {
  for (const auto& bag : bags_)
    if (NtxSameName(bag->EffectiveName(), name)) return bag.get();
  return nullptr;
}

// Matches by address, not name, and destroys the bag.
void TDBFIndexDefs::Remove(const TNTXBag* bag) {
  bags_.erase(
      std::remove_if(bags_.begin(), bags_.end(), [bag](const auto& b) { return b.get() == bag; }),
      bags_.end());
}

// `index` must not be null: bags defined by the program have a null AddedBy and would all be
// removed.
void TDBFIndexDefs::RemoveAddedBy(const void* index) {
  bags_.erase(std::remove_if(bags_.begin(), bags_.end(),
                             [index](const auto& b) { return b->AddedBy == index; }),
              bags_.end());
}
