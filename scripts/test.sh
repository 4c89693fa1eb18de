#!/usr/bin/env bash
# Every test: installs what is missing, builds, starts a private PostgreSQL,
# loads the host schema, runs CTest once on the address/undefined-sanitizer
# build, stops the server. Non-zero exit on any failure.
#   ARDEL_SKIP_SANITIZE=1  the plain build instead (quicker local runs)
#   ARDEL_SKIP_FUZZ=1      skip the short fuzz runs (scripts/fuzz.sh)
#   ARDEL_FUZZ_SECONDS=n   seconds per fuzz target (15)
#   extra arguments go to ctest (e.g. -R hostdb)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ARDEL_ROOT"

case "${1:-}" in
  -h|--help)
    cat <<'EOF'
usage: scripts/test.sh [ctest arguments...]

Installs what is missing (apt), builds build/asan (address and undefined
sanitizers; the plain build/test with ARDEL_SKIP_SANITIZE=1), runs the
short fuzz runs, starts a private PostgreSQL in <build>/pg, loads the ERP
schema (a template database and a demo database of ARDEL_TEST_DEMO_ITEMS
items), starts a hot standby of it in <build>/pg-standby, runs CTest, stops
both servers. Exits non-zero on any failure. Every
argument goes to ctest (and skips the fuzz runs), for instance: scripts/test.sh -R hostdb   or   scripts/test.sh -R host_test -V

Settings (environment):
  ARDEL_SKIP_SANITIZE=1   the plain build instead of the sanitizer build
  ARDEL_TEST_DEMO_ITEMS   items of the demo database the tests read
                          (default 3000)
  ARDEL_ROLE_PASSWORD     password of the role ARDEL_USER (default: random)
  ARDEL_BUILD_TYPE        CMake build type (default RelWithDebInfo)
EOF
    exit 0 ;;
esac
check_choice test.sh ARDEL_SKIP_SANITIZE 0 1
check_whole test.sh ARDEL_TEST_DEMO_ITEMS 1 5000000
check_common_settings test.sh

ensure_packages
ensure_locale pt_BR.UTF-8
# One pass: every test runs under the sanitizers; a second, plain pass of the
# same tests found nothing the first did not and doubled the build.
if [ "${ARDEL_SKIP_SANITIZE:-0}" = 1 ]; then
  bdir=build/test
  build "$bdir"
else
  bdir=build/asan
  build "$bdir" -DARDEL_SANITIZE=ON -DARDEL_BUILD_BENCH=OFF
fi

# A short run of every fuzz target over its seeds (a clang build of its own);
# skipped for a run narrowed to some tests, or with ARDEL_SKIP_FUZZ=1.
fuzz_status=0
if [ "${ARDEL_SKIP_FUZZ:-0}" != 1 ] && [ $# -eq 0 ]; then
  scripts/fuzz.sh "${ARDEL_FUZZ_SECONDS:-15}" || fuzz_status=1
fi

pg_start "$bdir/pg"

# The role password is a deployment setting: each run makes its own.
export ARDEL_ROLE_PASSWORD="${ARDEL_ROLE_PASSWORD:-$(random_role_password)}"
export ARDEL_TEMPLATE_DB=ardel_template ARDEL_DEMO_DB=ardel_demo
hostdb/load.sh "$ARDEL_TEMPLATE_DB"
hostdb/load.sh "$ARDEL_DEMO_DB"
hostdb/generate.sh "$ARDEL_DEMO_DB" "${ARDEL_TEST_DEMO_ITEMS:-3000}"
# A hot standby of it: the statements must run where nothing can be written.
pg_standby_start "$bdir/pg-standby"

export QT_QPA_PLATFORM=offscreen
status=$fuzz_status
# Leaks inside fontconfig and the Qt platform plug-ins are not ours.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$bdir" --output-on-failure -j2 "$@" || status=1
exit $status
