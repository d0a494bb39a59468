#!/usr/bin/env bash
# Times the SQL benchmark statements through varnel-cli sql and, when GDAL's ogrinfo is
# installed, through its SQLite dialect over the same files, in one run.
# Usage: bench/sql_compare.sh BUILD_DIR
set -euo pipefail
B=${1:-build-release}
D="$B/bench-data"
big="$D/bench_1000000.dbf"
small="$D/bench_100000.dbf"
[ -f "$big" ] || "$B/bench/bench-gen" "$big" 1000000
[ -f "$small" ] || "$B/bench/bench-gen" "$small" 100000

queries=(
  "SELECT CITY, COUNT(*), SUM(AMOUNT) FROM big GROUP BY CITY"
  "SELECT * FROM big WHERE AMOUNT > 9000 ORDER BY NAME"
  "SELECT * FROM big WHERE AMOUNT > 4500 ORDER BY NAME"
  "SELECT big.ID, big.NAME, small.CITY, small.AMOUNT FROM big JOIN small ON big.ID = small.ID"
)

run() {  # label, command...
  local label=$1
  shift
  /usr/bin/time -f "$label: %e s elapsed, %U s user, %M KB max RSS" "$@" > /dev/null
}

# The bench table itself, every 17th record deleted.
V="$D/sql-bench"
mkdir -p "$V"
ln -sf "$(realpath "$big")" "$V/big.dbf"
ln -sf "$(realpath "$small")" "$V/small.dbf"
cat "$big" "$small" > /dev/null
echo "== varnel-cli sql over the bench tables"
for q in "${queries[@]}"; do
  run "varnel-cli  $q" "$B/cli/varnel-cli" sql --dir "$V" "$q"
done
# Memory follows the number of groups: 10 groups above, 1,000,000 here.
run "varnel-cli  SELECT ID, COUNT(*) FROM big GROUP BY ID" "$B/cli/varnel-cli" sql --dir "$V" \
  "SELECT ID, COUNT(*) FROM big GROUP BY ID"

if ! command -v ogrinfo > /dev/null; then
  echo "== ogrinfo not installed (Debian package gdal-bin): comparison skipped"
  exit 0
fi
# GDAL's SQLite dialect stops with "SQL logic error" on tables holding deleted records, so
# both engines also read a copy without them, written by ogr2ogr.
C="$D/sql-compare"
if [ ! -f "$C/big.dbf" ]; then
  mkdir -p "$C"
  ogr2ogr -f "ESRI Shapefile" "$C/big.dbf" "$big"
  ogr2ogr -f "ESRI Shapefile" "$C/small.dbf" "$small"
fi
cat "$C/big.dbf" "$C/small.dbf" > /dev/null
echo "== the same statements over copies without deleted records"
# ogrinfo runs the join as a nested loop over the two tables: it is stopped after 120 s.
for q in "${queries[@]}"; do
  run "varnel-cli  $q" "$B/cli/varnel-cli" sql --dir "$C" "$q"
  run "ogrinfo     $q" timeout 120 ogrinfo -ro -q -dialect SQLite -sql "$q" "$C" ||
    echo "ogrinfo     $q: stopped after 120 s"
done
