/*PRG# 8906*/
--#import rounding
--#define materialized NOT MATERIALIZED
-- The period's returns as the analytic dates print them: the same rows,
-- grouped and rounded as each date's returns, then added up, so that the
-- period's line is the sum of the dates' lines.
--#define returns_commission moe.indice_conversao * rvf.comissao
--#define returns_discount round(moe.indice_conversao * COALESCE(rvf.desconto_item, 0), ${item_money_places})
--#define returns_cost moe.indice_conversao * COALESCE(cmp.custos[width_bucket(rvf.data_faturamento, cmp.inicios)], 0)
--#define returns_extra , CAST(date_trunc('day', rvf.data_faturamento) AS timestamp) AS data_faturamento
WITH
--#include setup currency=currency_grouped
--#include cost_ranges
src AS (
--#include returns_source
),
--#include returns_items
g AS (
  SELECT codigo_pais_empresa, moeda_nacional, codigo_indice,
         sum(quantidade) AS q, sum(peso) AS w, sum(venda_bruta) AS vb,
         sum(frete) AS fr, sum(comissao) AS com, sum(icms) AS icms, sum(stipi) AS stipi,
         sum(pis_cofins) AS pc, sum(desconto) AS dsc, sum(despesas_acessorias) AS da,
         sum(custo_total) AS ct, sum(n) AS n
    FROM l2
   GROUP BY codigo_produto, descricao_produto, unidade, tipo_devolucao, descricao_tipo, cifra_conversao,
            codigo_pais_empresa, moeda_nacional, codigo_indice, motivo_devolucao_bo, numero_tabela,
            data_faturamento
), d AS (
  SELECT COALESCE(sum(ct), 0) AS custo_total_geral,
         COALESCE(sum(q), 0) AS quantidade_geral,
         COALESCE(sum(w), 0) AS peso_geral,
         COALESCE(sum(round(vb, ${money_places})), 0) AS venda_bruta_geral,
         COALESCE(sum(CASE WHEN COALESCE(com, 0) = 0 THEN 0 ELSE round(com, ${commission_places}) END), 0) AS comissao_geral,
         COALESCE(sum(round(icms, ${money_places})), 0) AS icms_geral,
         COALESCE(sum(stipi), 0) AS stipi_geral,
         COALESCE(sum(pc), 0) AS pis_cofins_geral,
         COALESCE(sum(dsc), 0) AS desconto_geral,
         COALESCE(sum(round(da, ${money_places})), 0) AS despesas_acessorias_geral,
         COALESCE(sum(round(round(n, 3), ${money_places})), 0) AS total_venda_liquida_geral
    FROM g
), v AS (
  SELECT COALESCE(CAST(:custo_total_geral_v AS numeric), 0) AS custo_total_geral,
         COALESCE(CAST(:quantidade_geral_v AS numeric), 0) AS quantidade_geral,
         COALESCE(CAST(:peso_geral_v AS numeric), 0) AS peso_geral,
         COALESCE(CAST(:venda_bruta_geral_v AS numeric), 0) AS venda_bruta_geral,
         COALESCE(CAST(:comissao_geral_v AS numeric), 0) AS comissao_geral,
         COALESCE(CAST(:icms_geral_v AS numeric), 0) AS icms_geral,
         COALESCE(CAST(:stipi_geral_v AS numeric), 0) AS stipi_geral,
         COALESCE(CAST(:pis_cofins_geral_v AS numeric), 0) AS pis_cofins_geral,
         COALESCE(CAST(:desconto_geral_v AS numeric), 0) AS desconto_geral,
         COALESCE(CAST(:despesas_acessorias_geral_v AS numeric), 0) AS despesas_acessorias_geral,
         COALESCE(CAST(:total_venda_liquida_geral_v AS numeric), 0) AS total_venda_liquida_geral
), l AS (
  SELECT v.custo_total_geral - d.custo_total_geral AS custo_total_geral,
         v.quantidade_geral - d.quantidade_geral AS quantidade_geral,
         v.peso_geral - d.peso_geral AS peso_geral,
         v.venda_bruta_geral - d.venda_bruta_geral AS venda_bruta_geral,
         v.comissao_geral - d.comissao_geral AS comissao_geral,
         v.icms_geral - d.icms_geral AS icms_geral,
         v.stipi_geral - d.stipi_geral AS stipi_geral,
         v.pis_cofins_geral - d.pis_cofins_geral AS pis_cofins_geral,
         v.desconto_geral - d.desconto_geral AS desconto_geral,
         v.despesas_acessorias_geral - d.despesas_acessorias_geral AS despesas_acessorias_geral,
         v.total_venda_liquida_geral - d.total_venda_liquida_geral AS total_venda_liquida_geral
    FROM v CROSS JOIN d
)
SELECT d.custo_total_geral AS custo_total_geral_d,
       d.quantidade_geral AS quantidade_geral_d,
       d.peso_geral AS peso_geral_d,
       CASE WHEN d.peso_geral = 0 OR d.quantidade_geral = 0 THEN 0 ELSE round(d.peso_geral / d.quantidade_geral, 2) END AS peso_medio_d,
       d.venda_bruta_geral AS venda_bruta_geral_d,
       d.comissao_geral AS comissao_geral_d,
       d.icms_geral AS icms_geral_d,
       d.stipi_geral AS stipi_geral_d,
       d.pis_cofins_geral AS pis_cofins_geral_d,
       d.desconto_geral AS desconto_geral_d,
       d.despesas_acessorias_geral AS despesas_acessorias_geral_d,
       d.total_venda_liquida_geral AS total_venda_liquida_geral_d,
       l.custo_total_geral AS custo_total_geral_l,
       l.quantidade_geral AS quantidade_geral_l,
       l.peso_geral AS peso_geral_l,
       CASE WHEN l.peso_geral <> 0 AND l.quantidade_geral <> 0 THEN round(l.peso_geral / l.quantidade_geral, 2) ELSE 0 END AS peso_medio_l,
       l.venda_bruta_geral AS venda_bruta_geral_l,
       l.comissao_geral AS comissao_geral_l,
       l.icms_geral AS icms_geral_l,
       l.stipi_geral AS stipi_geral_l,
       l.pis_cofins_geral AS pis_cofins_geral_l,
       l.desconto_geral AS desconto_geral_l,
       l.despesas_acessorias_geral AS despesas_acessorias_geral_l,
       l.total_venda_liquida_geral AS total_venda_liquida_geral_l,
       d.total_venda_liquida_geral - d.custo_total_geral AS margem_contibuicao_d,
       l.total_venda_liquida_geral - l.custo_total_geral AS margem_contibuicao_l,
       d.total_venda_liquida_geral - d.custo_total_geral AS resultado_liquido_d,
       l.total_venda_liquida_geral - l.custo_total_geral AS resultado_liquido_l,
       CASE WHEN d.venda_bruta_geral = 0 THEN 0
            ELSE round((d.total_venda_liquida_geral - d.custo_total_geral) / d.venda_bruta_geral * 100, 2) END AS perc_margem_contibuicao_d,
       CASE WHEN l.venda_bruta_geral = 0 THEN 0
            ELSE round((l.total_venda_liquida_geral - l.custo_total_geral) / l.venda_bruta_geral * 100, 2) END AS perc_margem_contibuicao_l,
       CAST(:utiliza_quebra_motivo AS numeric) AS utiliza_quebra_motivo
  FROM d CROSS JOIN l
