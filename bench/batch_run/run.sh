#!/usr/bin/env bash
# run.sh [build-dir] [items]: starts a private PostgreSQL, loads the host
# schema, generates the demo year (default 1000000 billed items over 2026)
# and measures the command-line statement:
#  - June to PDF per variant, the program end to end (start, connection,
#    statements, layout, PDF) against the sum of its floors (the plain
#    aggregate scan of the month plus plain QPainter drawing the same words
#    on as many pages); goal <= 2 x;
#  - where June's time goes per variant (batch_profile, when built): the
#    session set-up, layouts, run and printing, each statement alone;
#  - peak memory of the analytic statement to CSV and to PDF for June and
#    for the whole year: flat when it does not grow with the period.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/common.sh"
build_dir="$(cd "${1:-$ARDEL_ROOT/build/bench}" && pwd)"
items="${2:-1000000}"
batch="$build_dir/reports/sales_result/batch/ardel_resultado_vendas"
floor="$build_dir/bench/batch_run/batch_floor_bench"
[ -x "$batch" ] && [ -x "$floor" ] || { echo "build ardel_resultado_vendas and batch_floor_bench in $build_dir first" >&2; exit 2; }

pg_start "$build_dir/bench-batch-pg"
export ARDEL_ROLE_PASSWORD="${ARDEL_ROLE_PASSWORD:-$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Z0-9' | head -c 20)X}"
db="bench_batch_$items"
demo_year_db "$db" "$items"
export PGDATABASE="$db" QT_QPA_PLATFORM=offscreen
out="$(mktemp -d)"
trap 'rm -rf "$out"; pg_stop' EXIT

# Wall seconds and peak resident KiB of one program run.
measure() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
t = time.monotonic()
r = subprocess.run(sys.argv[1:])
wall = time.monotonic() - t
if r.returncode != 0:
    sys.exit(r.returncode)
print("%.3f %d" % (wall, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
PY
}

status=0
variants=(analitico sintetico cliente resumo)
echo "== $items items: June to PDF, end to end against the floors"
printf '%-10s %6s %9s %9s %9s %9s %7s\n' variant pages batch stmt painter floors ratio
for i in 0 1 2 3; do
  v="${variants[$i]}"
  read -r stmt painter pages < <("$floor" "$i" 01/06/2026 30/06/2026)
  best=""
  for rep in 1 2; do
    read -r wall _ < <(measure "$batch" --variant "$v" --from 01/06/2026 --to 30/06/2026 --warehouse 1 \
                        --companies all --quiet --out "$out/$v.pdf")
    if [ -z "$best" ] || python3 -c "import sys; sys.exit(0 if $wall < $best else 1)"; then best="$wall"; fi
  done
  read -r floors ratio verdict < <(python3 -c "f=$stmt+$painter; r=$best/f; print('%.3f %.2f %s' % (f, r, 'OK' if r <= 2 else 'OVER'))")
  [ "$verdict" = OK ] || status=1
  printf '%-10s %6s %9s %9s %9s %9s %7s %s\n' "$v" "$pages" "$best" "$stmt" "$painter" "$floors" "$ratio" "$verdict"
done

profile="$build_dir/bench/batch_run/batch_profile"
if [ -x "$profile" ]; then
  echo "== where June's time goes (seconds; program start: $(measure "$batch" --help 2>/dev/null | tail -1 | cut -d' ' -f1))"
  for i in 0 1 2 3; do
    echo "-- ${variants[$i]}"
    "$profile" "$i" 01/06/2026 30/06/2026
  done
fi

echo "== peak memory of the analytic statement (KiB)"
printf '%-6s %-6s %10s %10s\n' format period seconds peak
for fmt in csv pdf; do
  for period in "01/06/2026 30/06/2026 month" "01/01/2026 31/12/2026 year"; do
    read -r from to name <<<"$period"
    read -r wall peak < <(measure "$batch" --variant analitico --from "$from" --to "$to" --warehouse 1 \
                            --companies all --quiet --format "$fmt" --out "$out/mem.$fmt")
    printf '%-6s %-6s %10s %10s\n' "$fmt" "$name" "$wall" "$peak"
  done
done
exit $status
