#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts a private
# PostgreSQL with demo ERP data and runs the host program with the report.
# Works without a display (offscreen). Writes the analytic and summary-only
# statements of January 2026 to PDFs under build/demo/pdf.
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

# The analytic and summary-only statements of the demo year's first month.
pdfdir="$ARDEL_ROOT/build/demo/pdf"
mkdir -p "$pdfdir"
echo "== statements of January 2026"
for variant in analitico resumo; do
  build/demo/reports/sales_result/ardel_statement_pdf --variant "$variant" \
    --from 01/01/2026 --to 31/01/2026 --out "$pdfdir/demonstrativo-$variant-2026-01.pdf"
done
if [ -x scripts/demo-run.sh ]; then
  scripts/demo-run.sh "$@"
else
  psql -X -v ON_ERROR_STOP=1 -f hostdb/summary.sql
fi
