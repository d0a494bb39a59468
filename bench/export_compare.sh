#!/usr/bin/env bash
# Times varnel-cli export of the 1M bench table in every format next to ogr2ogr -f CSV
# (gdal-bin) and pgdbf, in one run, and loads the pgcopy script into a throwaway
# PostgreSQL server (count and sum checked there). Peers that are not installed are left out.
# Usage: bench/export_compare.sh BUILD_DIR
set -euo pipefail
B=$(realpath "${1:-build-release}")
D="$B/bench-data"
big="$D/bench_1000000.dbf"
[ -f "$big" ] || "$B/bench/bench-gen" "$big" 1000000
V=$(mktemp -d /tmp/export-compare.XXXXXX)
trap 'rm -rf "$V"' EXIT
cp "$big" "$V/big.dbf"
cat "$V/big.dbf" > /dev/null  # warm the page cache
t() {  # label, command...
  local label=$1
  shift
  /usr/bin/time -f "$label: %e s elapsed, %U s user, %S s system, %M KB max RSS" "$@"
}
for f in csv pgcopy sql xml htm rtf; do
  t "varnel-cli export --format $f" "$B/cli/varnel-cli" export "$V/big.dbf" --format "$f" -o "$V/out.$f"
done
if command -v ogr2ogr > /dev/null; then
  t "ogr2ogr -f CSV" ogr2ogr -f CSV "$V/ogr.csv" "$V/big.dbf"
fi
if command -v pgdbf > /dev/null; then
  t "pgdbf" sh -c "pgdbf '$V/big.dbf' > '$V/pgdbf.sql'"
fi
PG=/usr/lib/postgresql/15/bin
if [ -x "$PG/initdb" ]; then
  chmod 755 "$V"
  as=""
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$V"
    as="runuser -u nobody --"
  fi
  $as "$PG/initdb" -A trust -U postgres --no-sync -D "$V/pg" > /dev/null
  $as "$PG/pg_ctl" -w -D "$V/pg" -l "$V/pg.log" -o "-k $V -p 54329 -c listen_addresses=''" start > /dev/null
  t "psql -f out.pgcopy (load)" psql -X -q -v ON_ERROR_STOP=1 -h "$V" -p 54329 -U postgres -f "$V/out.pgcopy"
  psql -X -A -t -h "$V" -p 54329 -U postgres -c "SELECT COUNT(*), SUM(amount) FROM big"
  $as "$PG/pg_ctl" -w -m immediate -D "$V/pg" stop > /dev/null
fi
