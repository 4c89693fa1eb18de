# Shared by the README's commands: packages, build, private PostgreSQL.
# Sourced, not run.

ARDEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ARDEL_PG_BIN="${ARDEL_PG_BIN:-/usr/lib/postgresql/15/bin}"

ARDEL_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 libgl-dev
  libpq-dev postgresql-15 libxlsxwriter-dev
  poppler-utils python3-openpyxl fonts-liberation fonts-dejavu-core fontconfig
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
  local missing=()
  local p
  for p in "${ARDEL_PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# build <dir> [cmake args...]
build() {
  local dir="$1"; shift
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$ARDEL_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${ARDEL_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}

_pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# pg_start <folder>: initdb and start a server that listens only on a unix
# socket inside <folder>; exports the libpq variables; stops on exit.
pg_start() {
  local dir="$1"
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  # The socket path must fit in sun_path and the folder must be reachable by
  # the postgres user when we run as root; otherwise fall back to /tmp.
  if [ "${#dir}" -gt 80 ] || { [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$(dirname "$dir")"; }; then
    dir="$(mktemp -d /tmp/ardel-pg.XXXXXX)"
  fi
  rm -rf "$dir/data"
  mkdir -p "$dir/data"
  [ "$(id -u)" -eq 0 ] && chown -R postgres:postgres "$dir"
  ARDEL_PG_DIR="$dir"
  _pg_as_owner "$ARDEL_PG_BIN/initdb" -D "$dir/data" -U postgres --auth=trust \
      -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { tail -20 "$dir/initdb.log"; return 1; }
  trap pg_stop EXIT
  if ! _pg_as_owner "$ARDEL_PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c unix_socket_permissions=0770 \
          -c fsync=off -c full_page_writes=off -c synchronous_commit=off \
          -c shared_buffers=512MB -c work_mem=64MB -c maintenance_work_mem=512MB \
          -c max_wal_size=4GB -c jit=off" start >/dev/null; then
    echo "PostgreSQL did not start; server log:" >&2
    tail -30 "$dir/server.log" >&2
    return 1
  fi
  export PGHOST="$dir" PGPORT=5432 PGUSER=postgres PGDATABASE=postgres ARDEL_PG_LOG="$dir/server.log"
}

pg_stop() {
  if [ -n "${ARDEL_PG_DIR:-}" ] && [ -f "$ARDEL_PG_DIR/data/postmaster.pid" ]; then
    _pg_as_owner "$ARDEL_PG_BIN/pg_ctl" -D "$ARDEL_PG_DIR/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
}

# demo_year_db <db> <items>: a fresh database with the host schema and a
# generated demo year, analysed, on the server pg_start started. Benchmarks
# use it so that every one measures the same data.
demo_year_db() {
  "$ARDEL_ROOT/hostdb/load.sh" "$1" >/dev/null
  "$ARDEL_ROOT/hostdb/generate.sh" "$1" "$2"
  psql -X -q -d "$1" -c "vacuum analyze"
}
