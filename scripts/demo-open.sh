#!/usr/bin/env bash
# Opens the host program again on the database that `scripts/demo.sh --keep`
# left, starting its server when it is not running; --stop stops it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ARDEL_ROOT"

usage() {
  cat <<'EOF'
usage: scripts/demo-open.sh [--stop | --status] [-- host arguments...]

Opens the host program (as the demo login ardel_demo) with the report on the
demo database that `scripts/demo.sh --keep` kept in build/demo/pg; starts
that server first when it is not running, and leaves it running afterwards.
A fresh password of the role ARDEL_USER is made for each opening (only its
hash is stored, in the database). Without a display the host runs headless.

  --stop      stop the kept server (the data stays until the next demo.sh)
  --status    say whether the kept server is running
  --help      this text
EOF
}

action=open
host_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --stop) action=stop ;;
    --status) action=status ;;
    --) shift; host_args=("$@"); break ;;
    *) echo "demo-open.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done

env_file="$ARDEL_ROOT/build/demo/pg.env"
if [ ! -f "$env_file" ]; then
  echo "demo-open.sh: no kept demo database; run scripts/demo.sh --keep first" >&2
  exit 2
fi
source "$env_file"
running() { [ -f "$ARDEL_PG_DIR/data/postmaster.pid" ] && _pg_as_owner "$ARDEL_PG_BIN/pg_ctl" -D "$ARDEL_PG_DIR/data" status >/dev/null 2>&1; }

case "$action" in
  status)
    if running; then echo "running: $ARDEL_PG_DIR"; else echo "stopped: $ARDEL_PG_DIR"; fi
    exit 0 ;;
  stop)
    if running; then
      _pg_as_owner "$ARDEL_PG_BIN/pg_ctl" -D "$ARDEL_PG_DIR/data" -m fast -w stop >/dev/null
      echo "stopped: $ARDEL_PG_DIR"
    else
      echo "not running: $ARDEL_PG_DIR"
    fi
    exit 0 ;;
esac

if running; then
  export PGHOST="$ARDEL_PG_DIR" PGPORT=5432 PGUSER=postgres
else
  echo "== starting the kept database ($ARDEL_PG_DIR)"
  pg_run "$ARDEL_PG_DIR"
fi
export PGDATABASE=ardel_demo

# The role password is not kept anywhere: a new one for this opening.
export ARDEL_ROLE_PASSWORD="$(random_role_password)"
psql -X -q -v ON_ERROR_STOP=1 <<'SQL'
\getenv senha ARDEL_ROLE_PASSWORD
update ardel.papel_senha set hash = crypt(:'senha', gen_salt('bf', 8)) where papel = 'ardel_user';
\unset senha
SQL

private_runtime_dir build/demo/runtime
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
echo "== running the host program as the demo login ardel_demo"
scripts/demo-run.sh "${host_args[@]}"
echo "The database keeps running; stop it with scripts/demo-open.sh --stop"
