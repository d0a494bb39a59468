// Helpers of the engine tests: a private temporary folder and opening a table file.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/dbf_table.h"
#include "engine/ntx_table.h"
#include "tests/engine/dbf_builder.h"

// A fresh folder removed with everything in it at the end of the test.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "engine_test_XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Opens a table file read-write exclusive (the main program's mode) unless told otherwise.
inline std::unique_ptr<TNtxTable> OpenTable(const std::string& path, uint32_t access = 18) {
  auto ds = std::make_unique<TNtxTable>();
  ds->DBFFileName = path;
  ds->AccessMode = TAccessMode(access);
  ds->Open();
  return ds;
}

// The message of the exception `body` throws ("" when it throws none).
template <class Body>
std::string ErrorOf(Body body) {
  try {
    body();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}
