#!/usr/bin/env bash
# Benchmarks: each measures a ratio against a floor taken in the same run and
# exits non-zero when its goal is missed. Not part of the tests.
#   scripts/bench.sh [name...]   names: hostdb dataset engine search queries export layout batch concurrent preview
#                                (default: all; the full set takes long)
#                                hashes: the statements' output hashes (not a benchmark,
#                                compare with bench/queries_result/statement_hashes.txt)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ARDEL_ROOT"

all=(hostdb dataset engine search queries export layout batch concurrent preview)
case "${1:-}" in
  -h|--help)
    cat <<EOF
usage: scripts/bench.sh [name...]

Benchmarks (not tests): installs what is missing, builds build/bench, and
runs each named benchmark (default: all of them: ${all[*]}); each starts its
own private PostgreSQL and exits non-zero when it misses its goal. The full
set generates years of demo data and takes long (see README.md).
EOF
    exit 0 ;;
esac
for n in "$@"; do
  case " ${all[*]} hashes " in *" $n "*) ;; *) echo "bench.sh: unknown benchmark: $n (one of: ${all[*]} hashes)" >&2; exit 2 ;; esac
done
check_common_settings bench.sh

ensure_packages
build build/bench -DARDEL_BUILD_TESTS=OFF
export QT_QPA_PLATFORM=offscreen

names=("$@")
[ "${#names[@]}" -gt 0 ] || names=("${all[@]}")
status=0
for n in "${names[@]}"; do
  echo "== $n"
  case "$n" in
    hostdb)  bench/hostdb_load.sh || status=1 ;;
    dataset) bench/dataset_read/run.sh build/bench || status=1 ;;
    engine)  build/bench/bench/engine_pdf/engine_pdf_bench || status=1 ;;
    search)  bench/search_lookup/run.sh build/bench || status=1 ;;
    queries) bench/queries_result/run.sh build/bench || status=1 ;;
    hashes)  bench/queries_result/hashes.sh build/bench || status=1 ;;
    export)  bench/xlsx_export/run.sh build/bench || status=1 ;;
    layout)  bench/layout_pdf/run.sh build/bench || status=1 ;;
    batch)   bench/batch_run/run.sh build/bench || status=1 ;;
    concurrent) bench/concurrent_runs/run.sh build/bench || status=1 ;;
    preview) bench/preview_latency/run.sh build/bench || status=1 ;;
    *) echo "unknown benchmark: $n" >&2; status=2 ;;
  esac
done
exit $status
