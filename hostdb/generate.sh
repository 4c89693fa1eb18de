#!/usr/bin/env bash
# generate.sh <database> <items>: fills a loaded database (load.sh) with the
# demo data of the host ERP, about <items> billed note items over 2026,
# replacing what was there. The same size always gives the same data.
#   ARDEL_CODIGO_PAIS  company country code of the configuration (default
#                      1058; 5860 gives the whole-number national currency)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
case "${1:-}" in
  -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
esac

db="${1:?usage: generate.sh <database> <items>}"
itens="${2:?usage: generate.sh <database> <items>}"
pais="${ARDEL_CODIGO_PAIS:-1058}"
case "$itens" in ''|*[!0-9]*) echo "generate.sh: items must be a whole number" >&2; exit 2;; esac
case "$pais" in ''|*[!0-9]*) echo "generate.sh: ARDEL_CODIGO_PAIS must be a whole number" >&2; exit 2;; esac
[ "$itens" -ge 1 ] || { echo "generate.sh: items must be at least 1" >&2; exit 2; }

psql -X -q -v ON_ERROR_STOP=1 -d "$db" -v itens="$itens" -v pais="$pais" -f "$here/generate.sql"
echo "hostdb: $(psql -X -At -d "$db" -c 'select count(*) from ardel_ven.item_nota_saida') items generated in $db"
