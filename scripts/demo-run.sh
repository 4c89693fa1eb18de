#!/usr/bin/env bash
# Run by scripts/demo.sh and scripts/demo-open.sh once the private server
# holds the demo data (libpq variables and ARDEL_ROLE_PASSWORD exported): the
# host program, logged in as the demo login ardel_demo, sets its session up,
# loads the plug-in, hands it its connection and shows the report form.
# Without a display (QT_QPA_PLATFORM=offscreen) the host's probe closes the
# form and one line says what was seen.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

case "${1:-}" in
  -h|--help)
    cat <<'EOF'
usage: scripts/demo-run.sh [host arguments...]

Runs the host program (build/demo/host/ardel_host, or ARDEL_HOST_BIN) as the
login ardel_demo on the database of the libpq variables, with the report
form; needs ARDEL_ROLE_PASSWORD. Called by scripts/demo.sh and
scripts/demo-open.sh, which start the server first. ARDEL_VERBOSE=1 also
prints the module's handshake state and the database summary.
EOF
    exit 0 ;;
esac

host="${ARDEL_HOST_BIN:-build/demo/host/ardel_host}"
[ -x "$host" ] || { echo "demo-run.sh: $host is not built (run scripts/demo.sh)" >&2; exit 2; }
: "${ARDEL_ROLE_PASSWORD:?demo-run.sh: ARDEL_ROLE_PASSWORD is not set}"
verbose="${ARDEL_VERBOSE:-0}"

if [ "${QT_QPA_PLATFORM:-}" = offscreen ]; then
  steps=(--step dbsync)
  [ "$verbose" != 1 ] || steps+=(--step state)
  steps+=(--step "query:select session_user, current_user, pkg_ardel.get_empresa(), current_setting('DateStyle')"
          --step modal --step unload)
  log="$(mktemp /tmp/ardel-host.XXXXXX.log)"
  status=0
  PGUSER=ardel_demo "$host" --probe "${steps[@]}" "$@" >"$log" 2>&1 || status=$?
  if [ "$verbose" = 1 ] || [ "$status" != 0 ] || grep -q '^ERROR' "$log"; then
    cat "$log"
  fi
  if [ "$status" = 0 ]; then
    IFS='|' read -r login role company datestyle <<<"$(sed -n 's/^QUERY //p' "$log" | head -1)"
    form="$(sed -n 's/^SHOWN .*title=\([^=]*\) modal=.*/\1/p' "$log" | head -1)"
    echo "   logged in as $login (role $role), company $company, date style $datestyle;" \
         "the report form \"${form:-none}\" opened and closed headless"
  fi
  rm -f "$log"
  [ "$status" = 0 ] || exit "$status"
else
  PGUSER=ardel_demo "$host" --show-report "$@"
fi
if [ "$verbose" = 1 ]; then
  psql -X -v ON_ERROR_STOP=1 -f hostdb/summary.sql
fi
