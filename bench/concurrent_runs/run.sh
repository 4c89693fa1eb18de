#!/usr/bin/env bash
# run.sh [build-dir] [items]: twenty scheduled runs against one server at the
# same moment, as a month-end night sees them. Starts a private PostgreSQL,
# generates the demo year (default 1000000 items), then runs 20 batch jobs
# (four variants, different months, company and product-line lists, CSV and
# PDF) first one at a time and then all at once, and reports:
#  - whether every concurrent file is the same as its solo file (CSV byte for
#    byte, PDF word for word but the print time): a run that read another's
#    lists would differ;
#  - whether the lists of finished sessions are gone once a new session
#    writes (the schema's clean-up);
#  - runs per minute at once, and the 95th-percentile time at once against
#    the same runs alone.
# With ARDEL_CONCURRENT_REPORT_SERVER=1 the runs take their statements
# through --report-server (the same server, read-only connection).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/common.sh"
build_dir="$(cd "${1:-$ARDEL_ROOT/build/bench}" && pwd)"
items="${2:-1000000}"
batch="$build_dir/reports/sales_result/batch/ardel_resultado_vendas"
[ -x "$batch" ] || { echo "build ardel_resultado_vendas in $build_dir first" >&2; exit 2; }

pg_start "$build_dir/bench-concurrent-pg"
export ARDEL_ROLE_PASSWORD="${ARDEL_ROLE_PASSWORD:-$(random_role_password)}"
db="bench_concurrent_$items"
demo_year_db "$db" "$items" >/dev/null
export PGDATABASE="$db" QT_QPA_PLATFORM=offscreen
out="$(mktemp -d)"
trap 'rm -rf "$out"; pg_stop' EXIT
extra=()
[ "${ARDEL_CONCURRENT_REPORT_SERVER:-0}" != 1 ] || extra=(--report-server "host=$PGHOST dbname=$db")

variants=(analitico sintetico cliente resumo)
lists=("--companies all" "--companies 1,2" "--companies 1 --product-lines 1,2,3" "--companies all --product-lines 4,5,6,7" "--companies 2,3 --price-tables 10,20")
jobs=()
for k in $(seq 0 19); do
  v="${variants[$((k % 4))]}"
  m=$(( (k % 12) + 1 ))
  first="$(printf '01/%02d/2026' "$m")"
  last="$(date -d "2026-$(printf %02d "$m")-01 +1 month -1 day" +%d/%m/%Y)"
  fmt=csv
  [ $((k % 5)) -ne 4 ] || fmt=pdf
  # The analytic PDF of a month is the longest job: keep it to a few.
  jobs+=("$k|$v|$first|$last|$fmt|${lists[$((k % 5))]}")
done

run_job() { # <folder> <job>
  local dir="$1" k v first last fmt l
  IFS='|' read -r k v first last fmt l <<<"$2"
  local t0 t1
  t0="$(date +%s.%N)"
  # shellcheck disable=SC2086
  "$batch" --variant "$v" --from "$first" --to "$last" --warehouse 1 --sale-kind both $l --quiet \
      "${extra[@]}" --out "$dir/$k.$fmt" 2>"$dir/$k.err" || echo "exit $?" >>"$dir/$k.err"
  t1="$(date +%s.%N)"
  echo "$k $(python3 -c "print('%.3f' % ($t1 - $t0))")" >"$dir/$k.time"
}

mkdir -p "$out/solo" "$out/together"
echo "== $items items: 20 runs one at a time"
for j in "${jobs[@]}"; do run_job "$out/solo" "$j"; done
echo "== the same 20 runs at once"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
t0="$(date +%s.%N)"
for j in "${jobs[@]}"; do run_job "$out/together" "$j" & done
wait
t1="$(date +%s.%N)"

status=0
same=0
for j in "${jobs[@]}"; do
  IFS='|' read -r k v _ _ fmt _ <<<"$j"
  a="$out/solo/$k.$fmt" b="$out/together/$k.$fmt"
  if grep -q exit "$out/solo/$k.err" "$out/together/$k.err" 2>/dev/null; then
    echo "run $k ($v): failed: $(cat "$out/solo/$k.err" "$out/together/$k.err" | head -2)"; status=1; continue
  fi
  if [ "$fmt" = csv ]; then
    cmp -s "$a" "$b" && same=$((same + 1)) || { echo "run $k ($v csv): files differ"; status=1; }
  else
    if diff -q <(pdftotext -layout "$a" - | sed -E 's/[0-9]{2}:[0-9]{2}(:[0-9]{2})?//g') \
               <(pdftotext -layout "$b" - | sed -E 's/[0-9]{2}:[0-9]{2}(:[0-9]{2})?//g') >/dev/null; then
      same=$((same + 1))
    else
      echo "run $k ($v pdf): words differ"; status=1
    fi
  fi
done
echo "files the same alone and at once: $same of ${#jobs[@]}"

# A new session's first write clears the rows of sessions that are gone.
left="$(psql -X -At -c "select ardel.sessao_id()" \
             -c "select count(*) from ardel.clausula_in_dados d
                  where not exists (select from ardel.sessao_registro r where r.sessao = d.sessao)" | tail -1)"
echo "list rows of finished runs left: $left"
[ "$left" = 0 ] || status=1

python3 - "$out" "$t0" "$t1" "$load_before" <<'PY'
import glob, statistics, sys
out, t0, t1, load = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
def times(kind):
    return sorted(float(open(f).read().split()[1]) for f in glob.glob(f"{out}/{kind}/*.time"))
solo, together = times("solo"), times("together")
p95 = lambda xs: xs[min(len(xs) - 1, int(round(0.95 * (len(xs) - 1))))]
print("load average before the concurrent runs: %s" % load)
print("%-9s %8s %8s %8s" % ("", "median", "p95", "max"))
print("%-9s %8.2f %8.2f %8.2f" % ("alone", statistics.median(solo), p95(solo), solo[-1]))
print("%-9s %8.2f %8.2f %8.2f" % ("at once", statistics.median(together), p95(together), together[-1]))
print("runs per minute at once: %.1f (all 20 in %.1f s; one at a time: %.1f s in all)"
      % (20 * 60 / (t1 - t0), t1 - t0, sum(solo)))
print("p95 at once / p95 alone: %.2f" % (p95(together) / p95(solo)))
PY
exit $status
