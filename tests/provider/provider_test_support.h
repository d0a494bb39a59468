// Helpers of the provider tests: running command texts in a temporary folder and reading
// back what the tables hold.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dbf_table.h"
#include "provider/fox_executor.h"
#include "tests/engine/engine_test_support.h"

class FoxTest : public ::testing::Test {
 protected:
  TTempDir dir;
  std::string Path(const std::string& name) const { return dir.File(name); }

  TFoxResult Run(const std::string& text, const TQueryParams* params = nullptr) {
    return RunFoxCommand(text, dir.Path(), params);
  }
  // The text of a command with %s replaced by the quoted path of `name`.
  std::string With(std::string text, const std::string& name) const {
    const size_t at = text.find("%s");
    text.replace(at, 2, Path(name));
    return text;
  }
  // A SELECT's rows, each cell as text ("<null>" for null).
  std::vector<std::vector<std::string>> Rows(const std::string& text) {
    TFoxResult r = Run(text);
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < r.Rows->RowCount(); ++row) {
      std::vector<std::string> cells;
      for (int c = 0; c < r.Rows->ColumnCount(); ++c) {
        if (r.Rows->Fields[static_cast<size_t>(c)].Hidden) continue;
        cells.push_back(r.Rows->IsNull(c, row) ? "<null>" : TextOf(r.Rows->Value(c, row)));
      }
      rows.push_back(cells);
    }
    return rows;
  }
  static std::string TextOf(const TExprValue& v) {
    switch (v.Type) {
      case ttString:
        return v.AsString;
      case ttInteger:
        return std::to_string(v.AsInteger);
      case ttBoolean:
        return v.AsBoolean ? "true" : "false";
      case ttFloat: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", v.AsFloat);
        return buf;
      }
    }
    return "";
  }
  // Every record of a table in file order: "*" or " " and the field texts joined by "|".
  std::vector<std::string> Records(const std::string& name) {
    TDbfTable t;
    t.DBFFileName = Path(name);
    t.AccessMode.SetAccessModeValue(TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
    t.SetSetDeleted(false);
    t.TrimCType = true;
    t.Open();
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) {
      std::string line = t.GetDeleted() ? "*" : " ";
      for (int i = 0; i < t.FieldCount(); ++i) {
        if (i) line += "|";
        line += t.Fields(i)->IsNull() ? "<null>" : t.Fields(i)->AsString();
      }
      out.push_back(line);
    }
    return out;
  }
  std::string Bytes(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
};
