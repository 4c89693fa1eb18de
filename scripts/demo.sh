#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts a private
# PostgreSQL with demo ERP data and runs the host program with the report.
# Works without a display (offscreen, the report goes to a PDF).
#   ARDEL_DEMO_ITEMS  billed note items to generate (default 20000)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ARDEL_ROOT"

ensure_packages
build build/demo -DARDEL_BUILD_TESTS=OFF -DARDEL_BUILD_BENCH=OFF
pg_start build/demo/pg

export ARDEL_ROLE_PASSWORD="${ARDEL_ROLE_PASSWORD:-$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Z0-9' | head -c 20)X}"
export PGDATABASE=ardel_demo
hostdb/load.sh "$PGDATABASE"
hostdb/generate.sh "$PGDATABASE" "${ARDEL_DEMO_ITEMS:-20000}"

[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
if [ -x scripts/demo-run.sh ]; then
  scripts/demo-run.sh "$@"
else
  psql -X -v ON_ERROR_STOP=1 -f hostdb/summary.sql
fi
