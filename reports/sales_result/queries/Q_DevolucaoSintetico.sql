/*PRG# 8906*/
--#import rounding
--#define materialized MATERIALIZED
--#define returns_commission moe.indice_conversao * rvf.comissao
--#define returns_discount moe.indice_conversao * COALESCE(rvf.desconto_item, 0)
--#define returns_cost moe.indice_conversao * cmp.custos[width_bucket(rvf.data_faturamento, cmp.inicios)]
--#define returns_extra 
--#define client_column (SELECT c.razao_social FROM ardel_fin.cliente c WHERE c.codigo_cliente = CAST(:codigo_cliente AS numeric))
WITH
--#include setup currency=currency_lookup
--#include cost_ranges
src AS (
--#include returns_source
),
--#include returns_items
l3 AS (
  SELECT l2.*, round(round(CASE WHEN l2.um = 0 THEN 0 WHEN l2.um IS NULL THEN NULL WHEN l2.venda_bruta = 0 THEN -COALESCE(l2.frete, 0) ELSE l2.venda_bruta - COALESCE(l2.frete, 0) - (COALESCE(l2.comissao, 0) + COALESCE(l2.icms, 0) + COALESCE(l2.pis_cofins, 0) + COALESCE(l2.stipi, 0) + COALESCE(l2.desconto, 0) + COALESCE(l2.despesas_acessorias, 0)) END, 3), ${money_places}) AS venda_liquida3 FROM l2
),
g AS (
  SELECT codigo_produto,
         descricao_produto,
         unidade,
         tipo_devolucao,
         descricao_tipo,
         cifra_conversao,
         codigo_pais_empresa,
         moeda_nacional,
         codigo_indice,
         motivo_devolucao_bo,
         numero_tabela,
         sum(quantidade) AS q, sum(peso) AS w, sum(um) AS u, sum(venda_bruta) AS vb,
         sum(frete) AS fr, sum(comissao) AS com, sum(icms) AS icms, sum(stipi) AS stipi,
         sum(pis_cofins) AS pc, sum(desconto) AS dsc, sum(despesas_acessorias) AS da,
         sum(despesa_fixa) AS df, sum(custo_total) AS ct, sum(n) AS n, sum(venda_liquida3) AS vl3s
    FROM l3
   GROUP BY codigo_produto,
            descricao_produto,
            unidade,
            tipo_devolucao,
            descricao_tipo,
            cifra_conversao,
            codigo_pais_empresa,
            moeda_nacional,
            codigo_indice,
            motivo_devolucao_bo,
            numero_tabela
), grp AS (
  SELECT g.motivo_devolucao_bo, g.descricao_produto, g.cifra_conversao, g.unidade, g.tipo_devolucao, g.descricao_tipo,
         g.codigo_pais_empresa, g.moeda_nacional, g.codigo_indice, g.numero_tabela,
         CASE WHEN g.codigo_produto ~ '^ *[0-9]+(\.[0-9]+)? *$' THEN CAST(g.codigo_produto AS numeric) END AS codigo_produto,
         CASE WHEN g.ct = 0 OR g.u = 0 THEN 0 ELSE round(g.ct / g.u, 4) END AS custo,
         g.ct AS custo_total, g.q AS quantidade, g.w AS peso,
         CASE WHEN g.w = 0 OR g.q = 0 THEN 0 ELSE round(g.w / g.q, 2) END AS peso_medio,
         CASE WHEN g.vb = 0 OR g.u = 0 THEN 0 ELSE round(g.vb / g.u, ${price_places}) END AS preco,
         round(g.vb, ${money_places}) AS venda_bruta,
         g.df AS despesa_fixa, g.fr AS frete,
         CASE WHEN COALESCE(g.com, 0) = 0 THEN 0 ELSE round(g.com, ${commission_places}) END AS comissao,
         round(g.da, ${money_places}) AS despesas_acessorias,
         round(g.icms, ${money_places}) AS icms,
         g.stipi, g.pc AS pis_cofins,
         round(round(g.n, 3), ${money_places}) AS venda_liquida, g.vl3s AS venda_liquida3,
         round(sum(g.vb) OVER wg, ${money_places}) AS venda_bruta_geral,
         sum(g.fr) OVER wg AS frete_geral,
         round(sum(round(g.com, 3)) OVER wg, ${commission_places}) AS comissao_geral,
         sum(g.icms) OVER wg AS icms_geral,
         sum(g.stipi) OVER wg AS stipi_geral,
         sum(g.pc) OVER wg AS pis_cofins_geral,
         sum(g.da) OVER wg AS despesas_acessorias_geral,
         g.u, ${money_places} AS rm, ${commission_places} AS rc
    FROM g
  WINDOW wg AS ()
)
SELECT /*+ RULE*/
       motivo_devolucao_bo, descricao_produto, cifra_conversao, unidade, tipo_devolucao, descricao_tipo,
       codigo_pais_empresa, moeda_nacional, codigo_indice, numero_tabela,
       codigo_produto, custo, custo_total, quantidade, peso, peso_medio, preco, venda_bruta, despesa_fixa, frete,
       comissao, despesas_acessorias, icms, stipi, pis_cofins, venda_liquida, venda_liquida3,
       venda_bruta_geral, frete_geral, comissao_geral, icms_geral, stipi_geral, pis_cofins_geral, despesas_acessorias_geral,
       trim(session_user) AS usuario,
       CASE WHEN venda_liquida = 0 THEN 0 ELSE round(CASE WHEN (u) = 0 THEN 0 ELSE (venda_liquida) / (u) END, rm) END AS venda_liquida1,
       round(venda_liquida, 3) AS total_venda_liquida,
       round(sum(quantidade) OVER wr, 3) AS quantidade_geral,
       round(sum(peso) OVER wr, 3) AS peso_geral,
       round(avg(peso_medio) OVER wr, 3) AS peso_medio_geral,
       round(sum(venda_liquida3) OVER wr, 3) AS total_venda_liquida_geral,
       round(sum(custo_total) OVER wr, 3) AS custo_total_geral, CAST(0 AS numeric) AS bonificacao,
--#include filter_columns
--#include filter_columns_kinds
       CAST(:p_data_inicial AS timestamp) AS p_data_inicial, CAST(:p_data_final AS timestamp) AS p_data_final,
       CAST(:vendas AS text) AS p_vendas, CAST(:transferencia AS text) AS p_transferencia
  FROM grp
WINDOW wr AS ()
-- the last keys only break ties, so that a rerun keeps the order
 ORDER BY descricao_tipo, motivo_devolucao_bo, codigo_produto, numero_tabela,
          descricao_produto, unidade, tipo_devolucao, codigo_indice
