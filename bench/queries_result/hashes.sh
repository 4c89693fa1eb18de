#!/usr/bin/env bash
# hashes.sh [build-dir] [items]: the row count and hash of every report
# statement's whole ordered output over the demo year (default 100000 items,
# the same data on every run), for a few filter sets. Compare the lines
# before and after reshaping a statement: none may move. The lines of the
# fixed-quotation set move from one day to the next: the host's conversion
# function values the note's currency at the current date's quotation, so
# compare them within one day (or against the old statements run the same day).
# With ARDEL_HASH_DB set, uses that database on the server of the libpq
# variables instead of starting a private one and generating the year.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/common.sh"
build_dir="$(cd "${1:-$ARDEL_ROOT/build/bench}" && pwd)"
items="${2:-100000}"
exe="$build_dir/bench/queries_result/statement_hashes"
[ -x "$exe" ] || { echo "build the target statement_hashes in $build_dir first" >&2; exit 2; }

db="${ARDEL_HASH_DB:-}"
if [ -z "$db" ]; then
  pg_start "$build_dir/hashes-pg"
  export ARDEL_ROLE_PASSWORD="${ARDEL_ROLE_PASSWORD:-$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Z0-9' | head -c 20)X}"
  db="hashes_$items"
  demo_year_db "$db" "$items" >/dev/null
fi
"$exe" "dbname=$db"
