#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (build/fuzz) and runs
# each for a fixed time over its committed seed corpus.
set -euo pipefail

usage() {
  cat <<'USAGE'
Usage: scripts/fuzz.sh [options] [seconds]

Builds the fuzz targets (clang, address and undefined sanitizers) in
build/fuzz and runs each for <seconds> (default 60) over its seeds in
tests/fuzz/corpus/<target>/. Inputs found on the way are kept in
build/fuzz/corpus/<target>/ (not committed); a crashing input is written to
build/fuzz/artifacts/<target>/ and the script exits non-zero.

A crash found: fix it, then copy the input into tests/fuzz/corpus/<target>/
so that every later run replays it.

Options:
  -t, --target NAME   run only this target (repeatable)
  -l, --list          list the targets and exit
  --no-build          run what build/fuzz already holds
  -h, --help          this text
USAGE
}

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ARDEL_ROOT"

TARGETS=(fuzz_sqlparams fuzz_filter fuzz_displayformat fuzz_settings_text fuzz_numedit)
seconds=60
only=()
do_build=1
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    -l|--list) printf '%s\n' "${TARGETS[@]}"; exit 0 ;;
    -t|--target) only+=("$2"); shift ;;
    --no-build) do_build=0 ;;
    ''|*[!0-9]*) echo "unknown argument: $1" >&2; usage >&2; exit 2 ;;
    *) seconds="$1" ;;
  esac
  shift
done
[ "${#only[@]}" -gt 0 ] && TARGETS=("${only[@]}")

start=$(date +%s)
if [ "$do_build" = 1 ]; then
  # clang and its libFuzzer runtime (Debian 12: libclang-rt-14-dev).
  ensure_packages clang libclang-rt-14-dev
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  CC=clang CXX=clang++ cmake -S "$ARDEL_ROOT" -B build/fuzz -G Ninja -DARDEL_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  cmake --build build/fuzz -j"$(nproc)" --target "${TARGETS[@]}"
fi
built=$(date +%s)

export QT_QPA_PLATFORM=offscreen
status=0
for t in "${TARGETS[@]}"; do
  exe="build/fuzz/tests/fuzz/$t"
  seeds="tests/fuzz/corpus/$t"
  work="build/fuzz/corpus/$t"
  arts="build/fuzz/artifacts/$t"
  log="build/fuzz/$t.log"
  mkdir -p "$work" "$arts"
  args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$arts/")
  [ -f "tests/fuzz/$t.dict" ] && args+=(-dict="tests/fuzz/$t.dict")
  # Qt keeps caches and its application object for the life of the
  # process: leaks there are not ours.
  asan=${ASAN_OPTIONS:-}
  [ "$t" = fuzz_numedit ] && { args+=(-detect_leaks=0); asan="detect_leaks=0${asan:+:$asan}"; }
  if ASAN_OPTIONS="$asan" "$exe" "${args[@]}" "$work" "$seeds" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "fuzz $t: ok, ${runs:-?} executions in ${seconds}s, $cov"
  else
    status=1
    echo "fuzz $t: FAILED (log $log)"
    grep -E 'ERROR|SUMMARY|==[0-9]+==|Test unit written' "$log" | head -20 || true
  fi
done
echo "fuzz: build $((built - start))s, runs $(( $(date +%s) - built ))s"
exit $status
