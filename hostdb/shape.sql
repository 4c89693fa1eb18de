-- The shape of one company's month as the statements show it (converted to
-- the national currency at the quotation of the month's last day, warehouse
-- 1, sales and transfers, returns and bonuses set against them): what a
-- controller looks at first to judge whether the demo data is believable.
--   psql -d <db> -v empresa=1 -v mes=2026-01-01 -f hostdb/shape.sql
-- A line is what the analytic statement prints as one: one product of one
-- note for one client, agent and day. Its margin is (net sale - cost) over
-- the gross sale, as the statements compute it. The lines, "Total Geral:"
-- and the returns match the printed statement; "Total Líquido:" comes within
-- a few tenths of a point (the statement rounds each return line).

\set ON_ERROR_STOP 1
\if :{?empresa} \else \set empresa 1 \endif
\if :{?mes} \else \set mes 2026-01-01 \endif
\pset footer off

create temp view shape_item as
with p as (
    select date :'mes' as ini, (date :'mes' + interval '1 month')::date as fim
), moe as (
    -- how the demo converts: at the quotation of the period's last day
    select i.codigo_indice,
           ardel_fin.conversao_moedas2(i.codigo_indice, 1, (select fim - 1 from p)::timestamp, null) as f
      from ardel_fin.indice i
)
select v.*, m.f,
       -- a complementary note's line counts one unit and one kilogram
       case when c.nota_complemento = 1 and coalesce(case when v.codigo_unidade_medida = 'KG' or v.codigo_unidade_medida is null
                                                         then v.quantidade_peso else v.quantidade_unitaria end, 0) = 0
            then 1
            when v.codigo_unidade_medida = 'KG' or v.codigo_unidade_medida is null
            then v.quantidade_peso else v.quantidade_unitaria end as um,
       m.f * coalesce(ardel_mat.custo_medio_composto(v.sequencial_produto, v.data_faturamento,
                                                     v.codigo_empresa, 1, v.quantidade_peso), 0) as custo_un,
       m.f * (v.valor_produto_item + coalesce(v.valor_frete, 0) + coalesce(v.icms_st, 0)
              + coalesce(v.valor_ipi, 0) + coalesce(v.despesas_acessorias, 0)) as bruta,
       m.f * (v.valor_produto_item - case when v.operacao_categoria = 'B' then 0 else coalesce(v.comissao, 0) end
              - coalesce(v.valor_icms, 0) - coalesce(v.valor_pis, 0) - coalesce(v.valor_cofins, 0)
              - coalesce(v.desconto_item, 0)) as liquida
  from ardel_ven.v_relacao_faturamento v
  join moe m using (codigo_indice)
  left join ardel_ven.categoria_pedido c on c.sequencial_categoria_pedido = v.categoria_saida
 where v.codigo_empresa = :empresa
   and v.data_faturamento >= (select ini from p) and v.data_faturamento < (select fim from p)
   and coalesce(v.situacao_nota, ' ') not in ('C', 'R');

-- Sales lines as the analytic statement prints them.
create temp view shape_linha as
select codigo_produto, descricao_produto, codigo_unidade_medida as unidade,
       sum(um) as um, sum(bruta) as bruta, sum(liquida) as liquida, sum(custo_un * um) as custo,
       case when sum(um) = 0 then 0 else sum(custo_un * um) / sum(um) end as custo_un,
       case when sum(bruta) = 0 then null
            else (sum(liquida) - sum(custo_un * um)) / sum(bruta) * 100 end as margem
  from shape_item
 where operacao_categoria in ('V', 'R')
 group by data_faturamento::date, codigo_representante, codigo_produto, descricao_produto, codigo_unidade_medida,
          codigo_cliente, sequencial_nota_saida;

-- What the statements set against the sales: returns with a returned
-- quantity or weight, bonuses with an order and a client.
create temp view shape_deducao as
select operacao_categoria, bruta, liquida, custo_un * case when operacao_categoria = 'D' then
           case when codigo_unidade_medida = 'KG' or codigo_unidade_medida is null
                then coalesce(peso_devolvido, 0) else coalesce(quantidade_devolvida, 0) end
           else um end as custo
  from shape_item
 where (operacao_categoria = 'D' and (coalesce(quantidade_devolvida, 0) <> 0 or coalesce(peso_devolvido, 0) <> 0))
    or (operacao_categoria = 'B' and sequencial_pedido is not null and codigo_cliente is not null);

\echo
\echo Company :empresa, month of :mes
select count(*) as "sales lines",
       count(*) filter (where custo_un = 0) as "unit cost 0",
       round(100.0 * count(*) filter (where margem >= 5 and margem <= 35) / nullif(count(*), 0), 1) as "% margin 5..35",
       round(100.0 * count(*) filter (where margem < 0) / nullif(count(*), 0), 1) as "% margin < 0",
       round(percentile_cont(0.5) within group (order by margem)::numeric, 2) as "median margin %",
       round(min(margem) filter (where unidade = 'KG'), 2) as "worst KG margin %"
  from shape_linha;

select round(sum(bruta) filter (where operacao_categoria in ('V', 'R')), 2) as "billed gross",
       round(sum(bruta) filter (where operacao_categoria = 'D'
                                  and (coalesce(quantidade_devolvida, 0) <> 0 or coalesce(peso_devolvido, 0) <> 0)), 2)
           as "returned gross",
       round(100 * sum(bruta) filter (where operacao_categoria = 'D'
                                  and (coalesce(quantidade_devolvida, 0) <> 0 or coalesce(peso_devolvido, 0) <> 0))
             / nullif(sum(bruta) filter (where operacao_categoria in ('V', 'R')), 0), 2) as "% returned",
       round(100 * sum(bruta) filter (where operacao_categoria = 'B' and sequencial_pedido is not null
                                        and codigo_cliente is not null)
             / nullif(sum(bruta) filter (where operacao_categoria in ('V', 'R')), 0), 2) as "% bonus shown",
       count(*) filter (where operacao_categoria = 'B' and (sequencial_pedido is null or codigo_cliente is null))
           as "bonus items shown nowhere"
  from shape_item;

-- The statements' "Total Geral:" (the sales) and "Total Líquido:" (less the
-- returns and bonuses set against them).
select round(100 * (s.liquida - s.custo) / nullif(s.bruta, 0), 2) as "Total Geral margin %",
       round(100 * ((s.liquida - d.liquida) - (s.custo - d.custo)) / nullif(s.bruta - d.bruta, 0), 2)
           as "Total Líquido margin %"
  from (select sum(bruta) as bruta, sum(liquida) as liquida, sum(custo) as custo from shape_linha) s,
       (select coalesce(sum(bruta), 0) as bruta, coalesce(sum(liquida), 0) as liquida, coalesce(sum(custo), 0) as custo
          from shape_deducao) d;

\echo Margin of the sales lines, by band
select case when margem is null then 'no gross'
            when margem < -50 then '< -50 %' when margem < 0 then '-50 .. 0 %'
            when margem < 5 then '0 .. 5 %' when margem <= 35 then '5 .. 35 %'
            when margem <= 60 then '35 .. 60 %' else '> 60 %' end as band,
       count(*) as lines,
       count(*) filter (where unidade = 'KG') as "of them KG"
  from shape_linha
 group by 1 order by min(margem) nulls first;

\echo Worst lines
select descricao_produto, unidade, round(um, 3) as um, round(bruta / nullif(um, 0), 3) as "gross/um",
       round(custo_un, 3) as "cost/um", round(margem, 2) as "margin %"
  from shape_linha order by margem nulls last limit 5;
