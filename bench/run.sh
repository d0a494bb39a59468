#!/usr/bin/env bash
# Builds a release tree and runs the table engine benchmarks (figures go to bench/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh --release
B=build-release
mkdir -p "$B/bench-data"
T="$B/bench-data/bench_1000000.dbf"
[ -f "$T" ] || "$B/bench/bench-gen" "$T" 1000000
cat "$T" > /dev/null  # warm the page cache
"$B/bench/bench_table_engine" --benchmark_min_time=1
echo "== varnel-cli dump --json (whole table)"
/usr/bin/time -f "elapsed %e s, max RSS %M KB" "$B/cli/varnel-cli" dump --json "$T" > /dev/null
echo "== browsing (open, first, last, middle)"
/usr/bin/time -f "elapsed %e s, max RSS %M KB" "$B/bench/bench_browse" "$T"
echo "== Varnel window (offscreen: open, paint, jump to the last record and back)"
/usr/bin/time -f "elapsed %e s, max RSS %M KB" "$B/bench/bench_window" "$T"
echo "== ExecSQL (UPDATE over a copy of the table)"
"$B/bench/bench_sql_exec"
echo "== SQL queries (varnel-cli sql, and GDAL ogrinfo when installed)"
"$B/bench/bench_sql_query"
bench/sql_compare.sh "$B"
echo "== bulk commands of the window next to the SQL engine"
bench/bulk_compare.sh "$B"
