#!/usr/bin/env bash
# Benchmarks: each measures a ratio against a floor taken in the same run and
# exits non-zero when its goal is missed. Not part of the tests.
#   scripts/bench.sh [name...]   names: hostdb dataset engine search queries export layout
#                                (default: all; the full set takes long)
#                                hashes: the statements' output hashes (not a benchmark,
#                                compare with bench/queries_result/statement_hashes.txt)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ARDEL_ROOT"

ensure_packages
build build/bench -DARDEL_BUILD_TESTS=OFF
export QT_QPA_PLATFORM=offscreen

names=("$@")
[ "${#names[@]}" -gt 0 ] || names=(hostdb dataset engine search queries export layout)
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
    *) echo "unknown benchmark: $n" >&2; status=2 ;;
  esac
done
exit $status
