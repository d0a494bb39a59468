// Evaluation speed of a compiled SQL expression over rows held in memory: the WHERE
// condition AMOUNT * 1.1 > 1000 AND CITY = 'Berlin' over 1,000,000 rows, parsed once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sql/expr_parser.h"

namespace {

constexpr size_t kRows = 1'000'000;

// The rows and the cursor over them: the field sources below keep a reference to this object and
// read whichever row `row` points at, so moving to another record is one assignment. `row` must
// stay below kRows.
struct TColumns {
  std::vector<double> amount;
  std::vector<std::string> city;
  size_t row = 0;
  TColumns() {
    static const char* const kCities[] = {"Berlin", "Hamburg", "Munich", "Cologne", "Frankfurt"};
    amount.reserve(kRows);
    city.reserve(kRows);
    uint32_t seed = 12345;
    for (size_t i = 0; i < kRows; ++i) {
      // Unsigned arithmetic wraps at 32 bits and the seed is fixed, so each run gets the same
      // rows. The first seed is 3554416254, which gives amount 438 and city index 4, Frankfurt.
      seed = seed * 1103515245u + 12345u;
      amount.push_back((seed >> 8) % 2000);
      city.push_back(kCities[(seed >> 20) % 5]);
    }
  }
};

class TAmountField : public TFieldSource {
 public:
  explicit TAmountField(const TColumns& c) : c_(c) {}
  TExprType ExprType() const override { return ttFloat; }
  int Size() const override { return 8; }
  bool IsNull() const override { return false; }
  std::string AsString() const override { return {}; }
  double AsFloat() const override { return c_.amount[c_.row]; }
  int32_t AsInteger() const override { return static_cast<int32_t>(c_.amount[c_.row]); }
  bool AsBoolean() const override { return false; }

 private:
  const TColumns& c_;
};

class TCityField : public TFieldSource {
 public:
  explicit TCityField(const TColumns& c) : c_(c) {}
  TExprType ExprType() const override { return ttString; }
  int Size() const override { return 20; }
  bool IsNull() const override { return false; }
  std::string AsString() const override { return c_.city[c_.row]; }
  double AsFloat() const override { return 0; }
  int32_t AsInteger() const override { return 0; }
  bool AsBoolean() const override { return false; }

 private:
  const TColumns& c_;
};

// Owns the two field sources and hands out pointers to them, so it must outlive the expressions
// bound through it. Names are compared in exact case, and an unknown one gives nullptr.
class TResolver : public TFieldResolver {
 public:
  explicit TResolver(const TColumns& c) : amount_(c), city_(c) {}
  bool HasDataSet(const std::string& table) override { return table == "T"; }
  TFieldSource* FindField(const std::string&, const std::string& name) override {
    if (name == "AMOUNT") return &amount_;
    if (name == "CITY") return &city_;
    return nullptr;
  }

 private:
  TAmountField amount_;
  TCityField city_;
};

void BM_WhereOverMillionRows(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the rows are then built once.
  static TColumns columns;
  TResolver resolver(columns);
  TExprParser parser(&resolver, nullptr);
  parser.ParseExpression("T.AMOUNT * 1.1 > 1000 AND T.CITY = 'Berlin'");
  TExpression* where = parser.Expression();
  size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (size_t i = 0; i < kRows; ++i) {
      columns.row = i;
      // Adds 1 for a match. Amounts are whole numbers, so the first to pass is 910 (1001), while
      // 909 gives 999.9.
      hits += where->GetAsBoolean();
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(kRows), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["matches"] = static_cast<double>(hits);
}
BENCHMARK(BM_WhereOverMillionRows)->Unit(benchmark::kMillisecond);

void BM_CompileExpression(benchmark::State& state) {
  static TColumns columns;
  TResolver resolver(columns);
  for (auto _ : state) {
    // Built inside the loop, so constructing and destroying the parser is timed along with the
    // parse; the loop itself evaluates no row.
    TExprParser parser(&resolver, nullptr);
    parser.ParseExpression("T.AMOUNT * 1.1 > 1000 AND T.CITY = 'Berlin'");
    benchmark::DoNotOptimize(parser.Expression());
  }
}
BENCHMARK(BM_CompileExpression)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
