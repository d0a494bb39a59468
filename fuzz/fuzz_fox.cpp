// libFuzzer target over the FoxPro command grammar: the scanner and grammar, then every
// expression text the statement holds through the expression compiler (with the FoxPro
// functions) and one evaluation. Any failure must be an Exception; anything else is a
// finding. tests/provider replays the saved findings through this same function.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/evaluate_expression.h"
#include "provider/fox_functions.h"
#include "provider/fox_parser.h"
#include "sql/expr_parser.h"

namespace {

class TFuzzField : public TFieldSource {
 public:
  explicit TFuzzField(TExprType type) : type_(type) {}
  TExprType ExprType() const override { return type_; }
  int Size() const override { return 12; }
  bool IsNull() const override { return false; }
  std::string AsString() const override { return "Anna*? ab "; }
  double AsFloat() const override { return -1e300; }
  int32_t AsInteger() const override { return -2147483647 - 1; }
  bool AsBoolean() const override { return true; }

 private:
  TExprType type_;
};

class TFuzzResolver : public TFieldResolver {
 public:
  bool HasDataSet(const std::string&) override { return true; }
  TFieldSource* FindField(const std::string&, const std::string& name) override {
    if (name.empty()) return nullptr;
    return &fields_[static_cast<unsigned char>(name[0]) % 4];
  }
  std::string BaseTable() override { return "T1"; }

 private:
  TFuzzField fields_[4] = {TFuzzField(ttString), TFuzzField(ttFloat), TFuzzField(ttInteger),
                           TFuzzField(ttBoolean)};
};

struct TFuzzContext {
  TFuzzResolver resolver;
  TFoxFunctions functions;
  TExprBindings bindings;
  TQueryParams params;

  TFuzzContext() {
    for (int i = 0; i < 8; ++i)
      bindings.BindValue("Aggregate " + std::to_string(i), TExprValue::Float(i * 1e15));
    params.SetValue("n", TExprValue::String("x"));
  }

  void Compile(const std::string& text) {
    if (text.empty()) return;
    const std::string resolved = ReplaceFieldMarkers(text, [](const std::string& name) {
      return name.find('.') == std::string::npos ? "T1." + name : name;
    });
    TExprParser parser(&resolver, nullptr);
    parser.SetParams(&params);
    parser.SetBindings(&bindings);
    parser.SetUDFHooks(&functions.Check, &functions.Solve);
    try {
      parser.ParseExpression(resolved);
      EvaluateExpression(*parser.Expression());
    } catch (const Exception&) {
    }
  }

  void Walk(const TSqlAnalizer& a, int depth) {
    if (depth > 20) return;
    for (const TColumnItem& c : a.ColumnList) {
      Compile(c.ColumnExpr);
      for (const TAggregateItem& g : c.AggregateList) Compile(g.AggregateStr);
    }
    Compile(a.WhereStr);
    for (const TUpdateItem& u : a.UpdateColumnList) Compile(u.ColExpr);
    for (const TInsertItem& i : a.InsertList)
      for (const std::string& e : i.ExprList) Compile(e);
    for (const auto& s : a.SubqueryList) Walk(*s, depth + 1);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFuzzContext* context = new TFuzzContext();  // lives for the whole run
  const std::string text(reinterpret_cast<const char*>(data), size);
  TFoxStatement statement;
  try {
    ParseFoxCommand(text, "/nonexistent-fuzz-folder", statement);
    context->Walk(statement.Query, 0);
  } catch (const Exception&) {
  }
  // The wildcard matcher on its own: the first line is the pattern, the rest the text.
  const size_t nl = text.find('\n');
  if (nl != std::string::npos) TFoxWildcard(text.substr(0, nl)).Matches(text.substr(nl + 1));
  return 0;
}
