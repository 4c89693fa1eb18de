#!/usr/bin/env bash
# Run by scripts/demo.sh once the private server holds the demo data (libpq
# variables exported): the host program loads the plug-in, hands it its
# connection and shows the report window. Without a display the host's probe
# reports each window the module shows and closes it. Then what the database
# holds. Extra arguments go to the host program.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
host="${ARDEL_HOST_BIN:-build/demo/host/ardel_host}"

if [ "${QT_QPA_PLATFORM:-}" = offscreen ]; then
  "$host" --probe --step dbsync --step state --step modal --step libexit --step unload "$@"
else
  "$host" "$@"
fi
psql -X -v ON_ERROR_STOP=1 -f hostdb/summary.sql
