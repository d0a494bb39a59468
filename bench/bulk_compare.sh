#!/usr/bin/env bash
# Times Varnel's bulk commands on the 1M bench table (bench_varnel_filter, the window
# offscreen) next to the SQL engine doing comparable work through varnel-cli sql, in one
# run. Each data-changing statement runs on a fresh copy of the table.
# Usage: bench/bulk_compare.sh BUILD_DIR
set -euo pipefail
B=${1:-build-release}
D="$B/bench-data"
big="$D/bench_1000000.dbf"
[ -f "$big" ] || "$B/bench/bench-gen" "$big" 1000000
cat "$big" > /dev/null  # warm the page cache

echo "== the window's bulk commands (bench_varnel_filter)"
"$B/bench/bench_varnel_filter" \
  --benchmark_filter='BM_ReplaceValuesAmount|BM_MarkDuplicatesNameCity|BM_TranslateWinToDos'

V="$D/bulk-compare"
mkdir -p "$V"
sql() {  # label, statement; on a fresh copy of the table as big.dbf
  cp "$big" "$V/big.dbf"
  /usr/bin/time -f "$1: %e s elapsed, %U s user, %S s system, %M KB max RSS" \
    "$B/cli/varnel-cli" sql --dir "$V" "$2" > /dev/null
}
echo "== the SQL engine (varnel-cli sql, deleted records hidden)"
sql "replace values   UPDATE AMOUNT*1.1" "UPDATE big SET AMOUNT = AMOUNT * 1.1"
sql "duplicates       GROUP BY NAME, CITY" \
  "SELECT NAME, CITY, COUNT(*) FROM big GROUP BY NAME, CITY"
sql "every C field    UPDATE UPPER()" "UPDATE big SET NAME = UPPER(NAME), CITY = UPPER(CITY)"
sql "a read for scale SUM(AMOUNT)" "SELECT SUM(AMOUNT), COUNT(*) FROM big"
rm -f "$V/big.dbf"
