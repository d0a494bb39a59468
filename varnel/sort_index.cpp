// TSortIndex: name choice, build through CreateIndex, and deletion of our own file only.
#include "varnel/sort_index.h"

#include <filesystem>
#include <system_error>

#include "engine/ntx_table.h"

namespace fs = std::filesystem;

TSortIndex::~TSortIndex() {
  DeleteFile();
}

std::string TSortIndex::NameFor(const std::string& table_path, const std::string& busy) const {
  fs::path p(table_path);
  p.replace_extension(".ntx");
  const auto free = [&](const fs::path& candidate) {
    std::error_code ec;
    if (candidate.string() == busy) return false;
    return candidate.string() == made_ || !fs::exists(candidate, ec);
  };
  if (free(p)) return p.string();
  const fs::path stem = fs::path(table_path).replace_extension();
  for (int n = 1;; ++n) {
    const fs::path candidate = stem.string() + "~" + std::to_string(n) + ".ntx";
    if (free(candidate)) return candidate.string();
  }
}

void TSortIndex::DeleteFile() {
  if (made_.empty()) return;
  std::error_code ignored;  // a file already gone is what we wanted
  fs::remove(made_, ignored);
  made_.clear();
}

void TSortIndex::Build(TNtxTable& dataset, const std::string& table_path,
                       const std::string& expression, bool desc) {
  // The previous sort index stays open and active until the new one is complete, so a
  // failed or cancelled build leaves the previous order in force.
  TNTXIndex* previous = nullptr;
  for (const auto& index : dataset.Indexes)
    if (!made_.empty() && index->NTXFileName() == made_) previous = index.get();
  if (!previous) dataset.Indexes.Clear();
  const std::string name = NameFor(table_path, made_);
  TNTXIndex& index = dataset.Indexes.Add();
  try {
    index.SetNTXFileName(name);
    index.SetKeyExpresion(expression);
    index.SetDesc(desc);
    index.Temp = true;
    index.CreateIndex(true, 65536);
  } catch (...) {
    dataset.Indexes.Remove(&index);
    std::error_code ignored;  // the file is ours: it was free before the build
    fs::remove(name, ignored);
    if (previous) previous->SetActive(true);
    throw;
  }
  if (previous) dataset.Indexes.Remove(previous);
  DeleteFile();
  made_ = name;
}
