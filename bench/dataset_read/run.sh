#!/usr/bin/env bash
# run.sh [build-dir] [rows]: starts a private PostgreSQL, fills a table of
# 100 columns (50 numeric, 50 text) and reads <rows> rows (default 1000000)
# three times with libpq alone (the floor) and three times into a dataset,
# alternating. Prints the best times, their ratio and the peak memory per row.
# Goal: dataset time within 1.5 x the floor, dataset memory per row below the
# PGresult's.
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
esac
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/common.sh"
build_dir="$(cd "${1:-$ARDEL_ROOT/build/bench}" && pwd)"
rows="${2:-1000000}"
exe="$build_dir/bench/dataset_read/dataset_read"
[ -x "$exe" ] || { echo "build the target dataset_read in $build_dir first" >&2; exit 2; }

pg_start "$build_dir/bench-pg"
cols=""
for i in $(seq 1 50); do
  cols+=", round(((g::bigint * $i * 7919) % 10000000) / 100.0, 2)::numeric(15,2) as n$i"
  cols+=", 'texto ' || ((g::bigint * $i) % 99991) as t$i"
done
echo "== filling bench_wide with $rows rows"
psql -X -q -v ON_ERROR_STOP=1 <<SQL
create table bench_wide as select g as id $cols from generate_series(1, $rows) g;
vacuum analyze bench_wide;
SQL

best() { sort -n | head -1; }
declare -A t m s c
for mode in floor dataset; do t[$mode]=""; m[$mode]=""; c[$mode]=""; done
for rep in 1 2 3; do
  for mode in floor dataset; do
    read -r _ got sec mem sum cpu < <("$exe" "$mode" "$rows" "dbname=postgres")
    t[$mode]+="$sec"$'\n'; m[$mode]+="$mem"$'\n'; c[$mode]+="$cpu"$'\n'; s[$mode]="$sum"
    echo "  $mode rep $rep: ${sec}s elapsed, ${cpu}s client CPU, peak growth $((mem / 1048576)) MiB"
  done
done
[ "${s[floor]}" = "${s[dataset]}" ] || { echo "checksums differ: ${s[floor]} ${s[dataset]}" >&2; exit 1; }
tf="$(printf '%s' "${t[floor]}" | best)"; td="$(printf '%s' "${t[dataset]}" | best)"
mf="$(printf '%s' "${m[floor]}" | best)"; md="$(printf '%s' "${m[dataset]}" | best)"
cf="$(printf '%s' "${c[floor]}" | best)"; cd_="$(printf '%s' "${c[dataset]}" | best)"
awk -v tf="$tf" -v td="$td" -v mf="$mf" -v md="$md" -v cf="$cf" -v cd="$cd_" -v n="$rows" 'BEGIN {
  ratio = td / tf
  printf "floor (PGresult): %.3f s elapsed, %.3f s client CPU, %.0f bytes/row\n", tf, cf, mf / n
  printf "dataset:          %.3f s elapsed, %.3f s client CPU, %.0f bytes/row\n", td, cd, md / n
  printf "time ratio dataset/floor: %.2f (goal <= 1.50)\n", ratio
  printf "client CPU ratio dataset/floor: %.2f\n", cd / cf
  printf "memory ratio dataset/floor: %.2f (goal < 1.00)\n", md / mf
  exit (ratio <= 1.5 && md < mf) ? 0 : 1
}'
