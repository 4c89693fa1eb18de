# Shared by the README's commands: packages, build, private PostgreSQL.
# Sourced, not run.

ARDEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ARDEL_PG_BIN="${ARDEL_PG_BIN:-/usr/lib/postgresql/15/bin}"

ARDEL_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 libgl-dev
  libpq-dev postgresql-15 libxlsxwriter-dev
  poppler-utils python3-openpyxl fonts-liberation fonts-dejavu-core fontconfig
  qt6-translations-l10n locales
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
    local log
    log="$(mktemp /tmp/ardel-apt.XXXXXX.log)"
    quietly "$log" as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    quietly "$log" as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    rm -f "$log"
  fi
}

# ensure_locale <name>: generates a system locale (pt_BR.UTF-8) when the
# machine lacks it; the tests run programs under it.
ensure_locale() {
  local name="$1"
  local norm
  norm="$(echo "${name%%.*}.${name#*.}" | tr 'A-Z' 'a-z' | tr -d '-')"
  if locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '-' | grep -qx "$norm"; then
    return 0
  fi
  echo "== generating the locale $name"
  as_root localedef -i "${name%%.*}" -f "${name#*.}" "$name"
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
  pg_run "$dir"
}

# pg_run <folder>: starts the server whose data folder pg_start made there
# (for instance one a demo kept) and exports the libpq variables.
pg_run() {
  local dir="$1"
  ARDEL_PG_DIR="$dir"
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
  local d
  for d in "${ARDEL_STANDBY_DIR:-}" "${ARDEL_PG_DIR:-}"; do
    if [ -n "$d" ] && [ -f "$d/data/postmaster.pid" ]; then
      _pg_as_owner "$ARDEL_PG_BIN/pg_ctl" -D "$d/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
  done
}

# pg_standby_start <folder>: a hot standby of the server pg_start started: a
# base backup of it that streams its changes (pg_basebackup -R) and serves
# reads on its own socket folder inside <folder>. Exports ARDEL_STANDBY_HOST
# (for PGHOST or host=); pg_stop stops it with the primary.
pg_standby_start() {
  local dir="$1"
  [ -n "${ARDEL_PG_DIR:-}" ] || { echo "pg_standby_start: no primary (pg_start first)" >&2; return 1; }
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  if [ "${#dir}" -gt 80 ] || { [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$(dirname "$dir")"; }; then
    dir="$(mktemp -d /tmp/ardel-standby.XXXXXX)"
  fi
  rm -rf "$dir/data"
  [ "$(id -u)" -eq 0 ] && chown postgres:postgres "$dir"
  if ! _pg_as_owner "$ARDEL_PG_BIN/pg_basebackup" -h "$ARDEL_PG_DIR" -p 5432 -U postgres -D "$dir/data" \
      -R -X stream -c fast >"$dir/basebackup.log" 2>&1; then
    echo "pg_basebackup failed:" >&2
    tail -20 "$dir/basebackup.log" >&2
    return 1
  fi
  ARDEL_STANDBY_DIR="$dir"
  if ! _pg_as_owner "$ARDEL_PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c unix_socket_permissions=0770 \
          -c hot_standby=on -c fsync=off -c full_page_writes=off \
          -c shared_buffers=256MB -c work_mem=64MB -c jit=off" start >/dev/null; then
    echo "the standby did not start; its log:" >&2
    tail -30 "$dir/server.log" >&2
    return 1
  fi
  export ARDEL_STANDBY_HOST="$dir"
}

# demo_year_db <db> <items>: a fresh database with the host schema and a
# generated demo year, analysed, on the server pg_start started. Benchmarks
# use it so that every one measures the same data.
demo_year_db() {
  "$ARDEL_ROOT/hostdb/load.sh" "$1" >/dev/null
  "$ARDEL_ROOT/hostdb/generate.sh" "$1" "$2"
  psql -X -q -d "$1" -c "vacuum analyze"
}

# random_role_password: a fresh value for ARDEL_ROLE_PASSWORD (upper-case
# letters and digits, as the deployed one).
random_role_password() {
  printf '%sX' "$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Z0-9' | head -c 20)"
}

# check_whole <script> <variable> <min> <max>: the variable, when set, is a
# whole number in range; otherwise a message naming it and exit 2.
check_whole() {
  local script="$1" name="$2" min="$3" max="$4" value
  value="${!name-}"
  [ -n "${!name+x}" ] || return 0
  case "$value" in
    ''|*[!0-9]*) ;;
    *) if [ "${#value}" -le 9 ] && [ "$value" -ge "$min" ] && [ "$value" -le "$max" ]; then return 0; fi ;;
  esac
  echo "$script: $name must be a whole number from $min to $max, without separators or units (got '$value')" >&2
  exit 2
}

# check_choice <script> <variable> <value...>: the variable, when set, is one
# of the values.
check_choice() {
  local script="$1" name="$2"; shift 2
  [ -n "${!name+x}" ] || return 0
  local v
  for v in "$@"; do [ "${!name}" = "$v" ] && return 0; done
  echo "$script: $name must be one of: $* (got '${!name}')" >&2
  exit 2
}

# check_role_password <script>: ARDEL_ROLE_PASSWORD, when set, is one line of
# letters and digits (it reaches the server as a bound value, but a stray
# blank or line break is always a mistake).
check_role_password() {
  [ -n "${ARDEL_ROLE_PASSWORD+x}" ] || return 0
  case "$ARDEL_ROLE_PASSWORD" in
    ''|*[!A-Za-z0-9]*)
      echo "$1: ARDEL_ROLE_PASSWORD must be letters and digits only, not empty" >&2
      exit 2 ;;
  esac
}

# check_common_settings <script>: the settings every command reads.
check_common_settings() {
  check_choice "$1" ARDEL_BUILD_TYPE Debug Release RelWithDebInfo MinSizeRel
  check_role_password "$1"
  check_whole "$1" ARDEL_CODIGO_PAIS 1 9999
}

# private_runtime_dir <folder>: Qt wants XDG_RUNTIME_DIR to be a folder of
# the user's own with mode 0700, and warns otherwise; make one when the
# environment has none that fits.
private_runtime_dir() {
  local cur="${XDG_RUNTIME_DIR:-}"
  if [ -n "$cur" ] && [ -d "$cur" ] && [ -O "$cur" ] && [ "$(stat -c %a "$cur")" = 700 ]; then
    return 0
  fi
  mkdir -p "$1"
  chmod 0700 "$1"
  export XDG_RUNTIME_DIR="$(cd "$1" && pwd)"
}

# quietly <log> <command...>: runs the command with its output in the log;
# shows the log's end (and where it is) only when the command fails.
# ARDEL_VERBOSE=1 shows everything as it comes.
quietly() {
  local log="$1"; shift
  if [ "${ARDEL_VERBOSE:-0}" = 1 ]; then
    "$@" 2>&1 | tee "$log"
    return "${PIPESTATUS[0]}"
  fi
  if ! "$@" >"$log" 2>&1; then
    echo "-- failed: $*; the last lines of $log:" >&2
    tail -40 "$log" >&2
    return 1
  fi
}
