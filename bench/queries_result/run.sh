#!/usr/bin/env bash
# run.sh [build-dir] [items...]: starts a private PostgreSQL, loads the host
# schema, generates the demo data for each size (default 100000 and
# 1000000 billed items over 2026) and times every report statement for a
# month and for the year against the plain aggregate scan of the same period.
# Goal: every statement within 3 x its floor (see queries_result.cpp).
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
esac
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/common.sh"
build_dir="$(cd "${1:-$ARDEL_ROOT/build/bench}" && pwd)"
shift || true
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(100000 1000000)
exe="$build_dir/bench/queries_result/queries_result"
[ -x "$exe" ] || { echo "build the target queries_result in $build_dir first" >&2; exit 2; }

pg_start "$build_dir/bench-queries-pg"
export ARDEL_ROLE_PASSWORD="${ARDEL_ROLE_PASSWORD:-$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Z0-9' | head -c 20)X}"
status=0
for n in "${sizes[@]}"; do
  db="bench_queries_$n"
  demo_year_db "$db" "$n"
  echo "== $n items"
  "$exe" "dbname=$db" || status=1
done
exit $status
