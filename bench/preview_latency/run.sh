#!/usr/bin/env bash
# run.sh [build-dir] [items]: starts a private PostgreSQL, loads the host
# schema, generates a demo year of the given billed items (default
# 1000000) and runs preview_latency on it (see preview_latency.cpp).
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
esac
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/common.sh"
build_dir="$(cd "${1:-$ARDEL_ROOT/build/bench}" && pwd)"
items="${2:-1000000}"
exe="$build_dir/bench/preview_latency/preview_latency"
[ -x "$exe" ] || { echo "build the target preview_latency in $build_dir first" >&2; exit 2; }

pg_start "$build_dir/bench-preview-pg"
export ARDEL_ROLE_PASSWORD="${ARDEL_ROLE_PASSWORD:-$(random_role_password)}"
db="bench_preview_$items"
demo_year_db "$db" "$items"
echo "== $items items"
PGDATABASE="$db" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$exe"
