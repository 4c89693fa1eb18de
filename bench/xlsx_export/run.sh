#!/usr/bin/env bash
# run.sh [build-dir] [items]: starts a private PostgreSQL, loads the host
# schema, generates the demo year (default 1000000 billed items) and times
# the workbook export of the analytic statement of one month.
# Goal: within 1.5 x libxlsxwriter writing the same cells from memory, with
# the export's extra memory bounded; the chart sheet adds under 5 % (CPU
# time, median of alternating pairs).
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
esac
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/common.sh"
build_dir="$(cd "${1:-$ARDEL_ROOT/build/bench}" && pwd)"
items="${2:-1000000}"
exe="$build_dir/bench/xlsx_export/xlsx_export_bench"
[ -x "$exe" ] || { echo "build the target xlsx_export_bench in $build_dir first" >&2; exit 2; }

pg_start "$build_dir/bench-xlsx-pg"
export ARDEL_ROLE_PASSWORD="${ARDEL_ROLE_PASSWORD:-$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Z0-9' | head -c 20)X}"
db="bench_xlsx_$items"
demo_year_db "$db" "$items"
echo "== $items items"
"$exe" "dbname=$db"
