#!/usr/bin/env bash
# run.sh [build-dir] [rows]: starts a private PostgreSQL, fills a client table
# of <rows> rows (default 200000) and times, in one process and alternating,
# the search dialog's opening and searches against the same statements
# opened through the database layer (the floor). Prints the best times and
# their ratios. Goal: every ratio within 1.5.
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
esac
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../scripts/common.sh"
build_dir="$(cd "${1:-$ARDEL_ROOT/build/bench}" && pwd)"
rows="${2:-200000}"
exe="$build_dir/bench/search_lookup/search_lookup"
[ -x "$exe" ] || { echo "build the target search_lookup in $build_dir first" >&2; exit 2; }

pg_start "$build_dir/bench-search-pg"
echo "== filling ardel_fin.cliente with $rows rows"
psql -X -q -v ON_ERROR_STOP=1 <<SQL
create schema ardel_fin;
create table ardel_fin.cliente (
    codigo_cliente numeric primary key,
    razao_social text not null,
    nome_fantazia text,
    cgc text,
    cgc_matriz text);
insert into ardel_fin.cliente
select g,
       (array['SILVA','SOUZA','OLIVEIRA','PEREIRA','COSTA','ALMEIDA','LIMA','GOMES'])[1 + g % 8]
         || ' ' || (array['COMERCIO','DISTRIBUIDORA','INDUSTRIA','TRANSPORTES','ALIMENTOS'])[1 + (g / 8) % 5]
         || ' ' || g || (array[' LTDA',' S/A',' ME'])[1 + (g / 40) % 3],
       'LOJA ' || (g * 7919) % 100000,
       lpad(((g::bigint * 982451653) % 99999999999999)::text, 14, '0'),
       lpad(((g::bigint / 3 * 982451653) % 99999999999999)::text, 14, '0')
from generate_series(1, $rows) g;
vacuum analyze ardel_fin.cliente;
SQL
QT_QPA_PLATFORM=offscreen "$exe" "dbname=postgres"
