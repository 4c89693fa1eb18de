#!/usr/bin/env bash
# hostdb_load.sh [items]: loads the host schema and <items> demo note items
# (default 1000000) into a fresh database on a private PostgreSQL, and prints
# the times, the database size and three ratios, each against a floor
# measured in the same run on the same server:
#   generate  generate.sh time / time to write a plain table of the same
#             number of rows and columns with one index          goal <= 25
#   cost/year a year of billed items priced with the cost and conversion
#             functions / the same rows summed without them       goal <= 6
#   cost/month the same for one month                             goal <= 6
# Exits non-zero when a goal is missed.
set -euo pipefail
case "${1:-}" in
  -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "${BASH_SOURCE[0]}"; exit 0 ;;
esac
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../scripts/common.sh"
items="${1:-1000000}"

pg_start "$ARDEL_ROOT/build/bench-hostdb/pg"
export ARDEL_ROLE_PASSWORD="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Z0-9' | head -c 20)X"
db=ardel_bench

now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", b - a}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }
le() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a <= b)}'; }
# Best of three runs of one statement, in seconds (server-side execution).
best_of3() {
  local sql="$1" best="" t
  for _ in 1 2 3; do
    t="$(psql -X -q -d "$db" -v ON_ERROR_STOP=1 -c '\timing on' -c "$sql" | awk '/^Time:/ {print $2 / 1000}')"
    if [ -z "$best" ] || le "$t" "$best"; then best="$t"; fi
  done
  echo "$best"
}

t0="$(now)"
"$ARDEL_ROOT/hostdb/load.sh" "$db" >/dev/null
t1="$(now)"
"$ARDEL_ROOT/hostdb/generate.sh" "$db" "$items"
t2="$(now)"
load_s="$(secs "$t0" "$t1")"
gen_s="$(secs "$t1" "$t2")"

# Floor for the generator: the same number of rows, 17 numeric columns and
# an index, written by one plain INSERT ... SELECT.
tf0="$(now)"
psql -X -q -d "$db" -v ON_ERROR_STOP=1 <<SQL
create table bench_floor (id bigint primary key, n1 numeric, n2 numeric, n3 numeric, n4 numeric, n5 numeric,
    n6 numeric, n7 numeric, n8 numeric, n9 numeric, n10 numeric, n11 numeric, n12 numeric, n13 numeric,
    n14 numeric, n15 numeric, n16 numeric, n17 numeric);
insert into bench_floor select g, g % 1000, round(g / 7.0, 2), round(g / 11.0, 2), round(g / 13.0, 2),
    round(g / 17.0, 2), round(g / 19.0, 2), round(g / 23.0, 2), round(g / 29.0, 2), round(g / 31.0, 2),
    round(g / 37.0, 2), round(g / 41.0, 2), round(g / 43.0, 2), round(g / 47.0, 2), round(g / 53.0, 2),
    round(g / 59.0, 2), round(g / 61.0, 2), round(g / 67.0, 2)
  from generate_series(1, $items) g;
SQL
tf1="$(now)"
floor_s="$(secs "$tf0" "$tf1")"
psql -X -q -d "$db" -c "drop table bench_floor"
size="$(psql -X -At -d "$db" -c "select pg_size_pretty(pg_database_size(current_database()))")"
size_b="$(psql -X -At -d "$db" -c "select pg_database_size(current_database())")"

# What the report does per source row: the note's conversion factor and the
# product's average cost on the billing day.
priced() {
  cat <<SQL
select count(*), sum(coalesce(ardel_mat.custo_medio_composto(v.sequencial_produto, v.data_faturamento,
                                                           v.codigo_empresa, 1, v.quantidade_peso), 0) * c.f
                     + v.valor_produto_item * c.f)
  from ardel_ven.v_relacao_faturamento v
  join (select i.codigo_indice, ardel_fin.conversao_moedas2(i.codigo_indice, 2, '2026-06-30', null) f
          from ardel_fin.indice i) c on c.codigo_indice = v.codigo_indice
 where v.data_faturamento >= '$1' and v.data_faturamento < '$2'
SQL
}
plain() {
  cat <<SQL
select count(*), sum(v.quantidade_peso + v.valor_produto_item)
  from ardel_ven.v_relacao_faturamento v
  join ardel_fin.indice c on c.codigo_indice = v.codigo_indice
 where v.data_faturamento >= '$1' and v.data_faturamento < '$2'
SQL
}
year_f="$(best_of3 "$(plain 2026-01-01 2027-01-01)")"
year_p="$(best_of3 "$(priced 2026-01-01 2027-01-01)")"
month_f="$(best_of3 "$(plain 2026-06-01 2026-07-01)")"
month_p="$(best_of3 "$(priced 2026-06-01 2026-07-01)")"

r_gen="$(ratio "$gen_s" "$floor_s")"
r_year="$(ratio "$year_p" "$year_f")"
r_month="$(ratio "$month_p" "$month_f")"

echo "items:            $items"
echo "load.sh:          ${load_s} s"
echo "generate.sh:      ${gen_s} s   (floor ${floor_s} s, ratio ${r_gen}, goal <= 25)"
echo "database size:    ${size} (${size_b} bytes, $((size_b / items)) bytes per item)"
echo "year, priced:     ${year_p} s   (floor ${year_f} s, ratio ${r_year}, goal <= 6)"
echo "month, priced:    ${month_p} s   (floor ${month_f} s, ratio ${r_month}, goal <= 6)"

status=0
le "$r_gen" 25 || { echo "MISSED: generation ratio"; status=1; }
le "$r_year" 6 || { echo "MISSED: year pricing ratio"; status=1; }
le "$r_month" 6 || { echo "MISSED: month pricing ratio"; status=1; }
exit $status
