// libFuzzer target over the SQL front end: the scanner and grammar, then every
// expression text the analyser holds (and the input itself) through the expression
// compiler and one evaluation. Any failure must be an Exception; anything else (a crash,
// a sanitizer report, another exception type) is a finding. tests/sql replays the saved
// findings through this same function.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "fuzz/evaluate_expression.h"
#include "sql/expr_parser.h"
#include "sql/sql_errors.h"
#include "sql/sql_parser.h"

namespace {

// A field whose type follows from its name, with a fixed value per type.
class TFuzzField : public TFieldSource {
 public:
  explicit TFuzzField(TExprType type) : type_(type) {}
  TExprType ExprType() const override { return type_; }
  int Size() const override { return 12; }
  // Only the boolean field is null, so expressions meet a null operand whose AsBoolean would still
  // answer true.
  bool IsNull() const override { return type_ == ttBoolean; }
  // Holds both quote characters, so code that quotes or rescans a value meets them inside the
  // data.
  std::string AsString() const override { return "O'Brien \"x\""; }
  double AsFloat() const override { return 1e20; }
  // The largest int32_t, so integer arithmetic in an expression starts at the edge of its range.
  int32_t AsInteger() const override { return 2147483647; }
  bool AsBoolean() const override { return true; }

 private:
  TExprType type_;
};

// Answers name lookups so that random text resolves often, yet can still take the failing paths.
// It owns the fields; callers get pointers into fields_, so it must outlive any parser using it.
class TFuzzResolver : public TFieldResolver {
 public:
  bool HasDataSet(const std::string& table) override { return !table.empty() && table[0] != 'x'; }
  TFieldSource* FindField(const std::string&, const std::string& name) override {
    if (name.empty() || name[0] == 'z') return nullptr;
    // The first byte of the name picks the type: "A" is 65, 65 % 4 is 1, a float field. The cast
    // keeps bytes from 0x80 up from giving a negative index where char is signed.
    return &fields_[static_cast<unsigned char>(name[0]) % 4];
  }
  std::string BaseTable() override { return "T"; }

 private:
  TFuzzField fields_[4] = {TFuzzField(ttString), TFuzzField(ttFloat), TFuzzField(ttInteger),
                           TFuzzField(ttBoolean)};
};

// The surroundings every text is compiled in. Compile passes the parser the addresses of these
// members, so the context has to stay alive and in place while a parser runs.
struct TFuzzContext {
  TFuzzResolver resolver;
  TQueryParams params;
  TExprBindings bindings;
  // Accepts two function names and sets their result type; for other names it leaves accept as the
  // caller set it. UDFS with 3 parameters declares a length of 3000, while solve returns only
  // three characters.
  TUDFCheckEvent check = [](const std::string& id, TParameterList& params, TExprType& type,
                            int& max_len, TDateTimeType&, bool& accept) {
    if (id == "DUMMYDATE" && params.Count() == 1) {
      type = ttFloat;
      accept = true;
    } else if (id == "UDFS") {
      type = ttString;
      max_len = params.Count() * 1000;  // a hostile length must not matter
      accept = true;
    }
  };
  TUDFSolveEvent solve = [](const std::string& id, TParameterList& params, TExprValue& v) {
    // Reading params[0] relies on check having accepted DUMMYDATE with exactly one parameter.
    if (id == "DUMMYDATE") v = TExprValue::Float(params[0]->GetAsFloat());
    if (id == "UDFS") v = TExprValue::String("udf");
  };

  TFuzzContext() {
    params.SetValue("p", TExprValue::String("it's"));
    // Near the top of the double range: multiplied by itself it overflows to infinity.
    params.SetValue("n", TExprValue::Float(1e300));
    params.SetValue("i", TExprValue::Integer(-2147483647 - 1));
    params.SetValue("b", TExprValue::Null(ttBoolean));
    // Binds the numbered names 0 to 7, so a statement with more aggregates or subqueries also
    // reaches names that have no binding. The subquery texts begin with both quote characters.
    for (int i = 0; i < 8; ++i) {
      bindings.BindValue("Aggregate " + std::to_string(i), TExprValue::Float(i * 1e15));
      bindings.BindValue("Subquery " + std::to_string(i),
                         TExprValue::String("'\"" + std::to_string(i)));
    }
    bindings.BindText("Alias", "1 + 2");
    bindings.BindText("Loop", "{Loop}");  // a binding that refers to itself
  }

  // Builds a new parser for each text, so no parser state carries over, while parameters and
  // bindings are shared. Only Exception is swallowed; another type leaves this function and
  // reaches the fuzzer as a finding.
  void Compile(const std::string& text, bool with_analyser) {
    TExprParser parser(with_analyser ? &resolver : nullptr, nullptr);
    parser.SetParams(&params);
    parser.SetBindings(&bindings);
    parser.SetUDFHooks(&check, &solve);
    try {
      parser.ParseExpression(text);
      EvaluateExpression(*parser.Expression());
    } catch (const Exception&) {
    }
  }

  void CompileSqlText(const std::string& text) {
    // A name without a dot gets the table that BaseTable reports: NAME becomes T.NAME, while
    // A.NAME stays as it is.
    std::string resolved = ReplaceFieldMarkers(text, [](const std::string& name) {
      return name.find('.') == std::string::npos ? "T." + name : name;
    });
    Compile(resolved, true);
  }

  // Compiles the texts of one analyser, then recurses into its subqueries and its union. Called
  // with depth 0 for the root, it visits levels 0 to 50 and stops at 51, which bounds the stack on
  // deeply nested input.
  void Walk(const TSqlAnalizer& a, int depth) {
    if (depth > 50) return;
    for (const TColumnItem& c : a.ColumnList) {
      CompileSqlText(c.ColumnExpr);
      for (const TAggregateItem& g : c.AggregateList) CompileSqlText(g.AggregateStr);
      for (const auto& s : c.SubqueryList) Walk(*s, depth + 1);
    }
    for (const TColumnItem& c : a.TransformColumnList) CompileSqlText(c.ColumnExpr);
    CompileSqlText(a.WhereStr);
    CompileSqlText(a.PivotStr);
    for (const TJOINOnItem& j : a.JoinList) CompileSqlText(j.JoinExpression);
    for (const TUpdateItem& u : a.UpdateColumnList) CompileSqlText(u.ColExpr);
    for (const TInsertItem& i : a.InsertList)
      for (const std::string& e : i.ExprList) CompileSqlText(e);
    for (const auto& s : a.SubqueryList) Walk(*s, depth + 1);
    // Each union member counts as one level deeper, so a long chain of unions is cut by the same
    // limit as nested subqueries.
    if (a.UnionAnalizer) Walk(*a.UnionAnalizer, depth + 1);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFuzzContext* context = new TFuzzContext();  // lives for the whole run
  std::string text(reinterpret_cast<const char*>(data), size);
  TSqlAnalizer root;
  TSqlSyntaxError error;
  TSqlParseOptions options;
  // A fixed clock keeps a run repeatable: the same input gives the same result when it is
  // replayed.
  options.Now = [] { return 45000.25; };
  try {
    // The tree is walked only after a successful parse. An Exception raised in Walk outside
    // Compile, such as from ReplaceFieldMarkers, ends the walk here.
    if (ParseSqlStatement(text, root, error, options)) context->Walk(root, 0);
  } catch (const Exception&) {
  }
  // The raw input is compiled whether or not it parsed as a statement, first with field lookup and
  // then without a resolver.
  context->Compile(text, true);
  context->Compile(text, false);
  return 0;
}
