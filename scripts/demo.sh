#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts a private
# PostgreSQL with demo ERP data, writes the statements of the demo year's
# first month to PDFs and runs the host program with the report. Prints where
# the PDFs are at the end.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ARDEL_ROOT"

usage() {
  cat <<'EOF'
usage: scripts/demo.sh [--keep] [--verbose] [-- host arguments...]

Installs what is missing (apt), builds build/demo, starts a private
PostgreSQL in build/demo/pg, loads the ERP schema and a generated demo year
(2026), writes the statements of January 2026 to PDFs under build/demo/pdf
and runs the host program (the ERP's stand-in) with the report. Without a
display the host runs headless and closes the report form by itself; with one
it opens the report form and waits for you.

  --keep      leave the database server running at the end; open the host on
              it again with scripts/demo-open.sh, stop it with
              scripts/demo-open.sh --stop
  --verbose   show the build's and the tools' own output and the host's
              handshake state and the database summary
  --help      this text

Settings (environment):
  ARDEL_DEMO_ITEMS      billed note items to generate, a whole number from 1
                        to 5000000 (default 20000)
  ARDEL_ROLE_PASSWORD   password of the role ARDEL_USER (default: a random
                        one per run)
  ARDEL_CODIGO_PAIS     company country code of the demo data (default 1058)
  ARDEL_BUILD_TYPE      CMake build type (default RelWithDebInfo)
  ARDEL_VERBOSE=1       same as --verbose
EOF
}

keep=0
host_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --keep) keep=1 ;;
    -v|--verbose) export ARDEL_VERBOSE=1 ;;
    --) shift; host_args=("$@"); break ;;
    *) echo "demo.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done

# Settings first: nothing is installed, built or loaded with a wrong one.
check_whole demo.sh ARDEL_DEMO_ITEMS 1 5000000
check_choice demo.sh ARDEL_VERBOSE 0 1
check_common_settings demo.sh
items="${ARDEL_DEMO_ITEMS:-20000}"

# The statements written: variant, first and last billing day, file. A
# period of "returns" is the demo year's first day with returns and no sales.
statements=(
  "analitico 01/01/2026 31/01/2026 demonstrativo-analitico-2026-01.pdf"
  "sintetico 01/01/2026 31/01/2026 demonstrativo-sintetico-2026-01.pdf"
  "cliente   01/01/2026 31/01/2026 demonstrativo-cliente-2026-01.pdf"
  "resumo    01/01/2026 31/01/2026 demonstrativo-resumo-2026-01.pdf"
  "analitico returns    returns    demonstrativo-devolucoes-analitico.pdf"
  "sintetico returns    returns    demonstrativo-devolucoes-sintetico.pdf"
  "cliente   returns    returns    demonstrativo-devolucoes-cliente.pdf"
)
# The workbook: variant, period, file.
workbook="sintetico 01/01/2026 31/01/2026 demonstrativo-sintetico-2026-01.xlsx"

out="$ARDEL_ROOT/build/demo"
mkdir -p "$out"
ensure_packages
[ -x "$ARDEL_PG_BIN/pg_ctl" ] || { echo "demo.sh: no PostgreSQL 15 in $ARDEL_PG_BIN (ARDEL_PG_BIN)" >&2; exit 2; }

# A server an earlier --keep left running holds the folder.
if [ -f "$out/pg.env" ]; then
  (source "$out/pg.env" && _pg_as_owner "$ARDEL_PG_BIN/pg_ctl" -D "$ARDEL_PG_DIR/data" -m fast -w stop \
     >/dev/null 2>&1) || true
  rm -f "$out/pg.env"
fi

echo "== building build/demo (the first build takes about 11 minutes on two cores; log: build/demo/build.log)"
start=$SECONDS
quietly "$out/build.log" build build/demo -DARDEL_BUILD_TESTS=OFF -DARDEL_BUILD_BENCH=OFF
echo "   built in $((SECONDS - start)) s"

echo "== starting the database (build/demo/pg)"
pg_start build/demo/pg
kept=0
on_exit() {
  if [ "$kept" = 1 ]; then return 0; fi
  pg_stop
}
trap on_exit EXIT

export ARDEL_ROLE_PASSWORD="${ARDEL_ROLE_PASSWORD:-$(random_role_password)}"
export PGDATABASE=ardel_demo
echo "== loading the ERP schema and $items demo items"
start=$SECONDS
quietly "$out/load.log" hostdb/load.sh "$PGDATABASE"
quietly "$out/load.log" hostdb/generate.sh "$PGDATABASE" "$items"
echo "   $(tail -1 "$out/load.log" | sed 's/^hostdb: //') ($((SECONDS - start)) s)"

# Qt needs a private runtime folder; headless without a display.
private_runtime_dir "$out/runtime"
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen

pdfdir="$out/pdf"
rm -rf "$pdfdir"
mkdir -p "$pdfdir"
returns_day="$(psql -X -At -v ON_ERROR_STOP=1 -c "
  select to_char(d, 'DD/MM/YYYY') from (
    select data_faturamento::date d from ardel_ven.v_relacao_faturamento
     group by 1
    having bool_or(operacao_categoria = 'D') and not bool_or(operacao_categoria in ('V', 'R'))
     order by 1 limit 1) x" 2>/dev/null || true)"

# Every file through the batch program, logged in as the demo login with the
# session the ERP sets up (role, date style, company 1): the pages carry the
# login in their footer and the company's logo, as the form's do. The filters
# are the form's with every company, sales and transfers, returns by reason,
# converted to currency 1 at the period's last day; the form's checks apply.
batch=build/demo/reports/sales_result/batch/ardel_resultado_vendas
statement() { # variant from to file [options...]
  local variant="$1" from="$2" to="$3" file="$4"
  shift 4
  PGUSER=ardel_demo "$batch" --variant "$variant" --from "$from" --to "$to" --warehouse 1 --companies all \
    --sale-kind both --convert-to 1 --quotation-date "$to" --quiet --summary "$@" --out "$pdfdir/$file"
}

echo "== writing the statements of January 2026 as the demo login ardel_demo (build/demo/pdf)"
written=()
missing=()
for entry in "${statements[@]}"; do
  read -r variant from to file <<<"$entry"
  if [ "$from" = returns ]; then
    if [ -z "$returns_day" ]; then
      missing+=("$file: the demo data has no day with returns and no sales")
      continue
    fi
    from="$returns_day" to="$returns_day"
  fi
  if statement "$variant" "$from" "$to" "$file" >"$out/statement.log" 2>&1 && [ -s "$pdfdir/$file" ]; then
    layout="$(sed -n 's/.*(\([A-Za-z_0-9]*\), [0-9]* pages)$/\1/p' "$out/statement.log" | tail -1)"
    written+=("$pdfdir/$file|$variant $from-$to${layout:+, layout $layout}")
  else
    missing+=("$file ($variant $from-$to): $(grep -v '^\s*$' "$out/statement.log" | head -1)")
    rm -f "$pdfdir/$file"
  fi
  [ "${ARDEL_VERBOSE:-0}" != 1 ] || cat "$out/statement.log"
done
read -r variant from to file <<<"$workbook"
if statement "$variant" "$from" "$to" "$file" --format xlsx >"$out/workbook.log" 2>&1 && [ -s "$pdfdir/$file" ]; then
  written+=("$pdfdir/$file|$variant $from-$to, workbook")
else
  missing+=("$file: $(grep -v '^\s*$' "$out/workbook.log" | tail -1)")
fi
[ "${ARDEL_VERBOSE:-0}" != 1 ] || cat "$out/workbook.log"

echo "== running the host program as the demo login ardel_demo"
if [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "   The report form opens on the demo data: pick the variant under 'Opção' (Analítico, Sintético,"
  echo "   Sintético por Cliente, Somente Resumo), the billing period (data from 01/01/2026 to"
  echo "   31/12/2026) and press Visualiza (Alt+V) for the preview or Imprime (Alt+I) to print."
  echo "   Close the form with Sair (Alt+S); end the host with Relatórios > Sair."
fi
scripts/demo-run.sh "${host_args[@]}"

if [ "$keep" = 1 ]; then
  printf 'ARDEL_PG_DIR=%q\n' "$ARDEL_PG_DIR" >"$out/pg.env"
  kept=1
fi

echo
echo "== done"
if [ "${#written[@]}" -gt 0 ]; then
  echo "Files written:"
  for w in "${written[@]}"; do
    f="${w%%|*}" what="${w#*|}"
    if [[ "$f" == *.pdf ]]; then
      pages="$(pdfinfo "$f" 2>/dev/null | sed -n 's/^Pages: *//p')"
      [ "${pages:-}" = 1 ] && pages="1 page" || pages="${pages:-?} pages"
      echo "  $f  ($what, $pages)"
    else
      echo "  $f  ($what, $(stat -c %s "$f") bytes)"
    fi
  done
  echo "Open a PDF with any viewer, e.g.: xdg-open $pdfdir/demonstrativo-analitico-2026-01.pdf"
fi
for m in "${missing[@]}"; do
  echo "not written: $m"
done
if [ "$keep" = 1 ]; then
  echo "The database keeps running (build/demo/pg): scripts/demo-open.sh opens the host on it again,"
  echo "scripts/demo-open.sh --stop stops it."
fi
# A demo that could not write every statement has failed, whatever it shows.
[ "${#missing[@]}" -eq 0 ]
