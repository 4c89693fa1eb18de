/*PRG# 8906*/
--#define materialized NOT MATERIALIZED
WITH
--#include setup currency=currency_grouped
--#include cost_ranges
src AS (
  SELECT rvf.codigo_produto,
         rvf.descricao_produto,
         moe.cifra_conversao,
         rvf.codigo_unidade_medida AS unidade,
         CASE WHEN COALESCE(mot.quebra_peso, 0) <> 0 THEN 0 ELSE COALESCE(rvf.quantidade_devolvida, 0) END AS quantidade,
         COALESCE(rvf.peso_devolvido, 0) AS peso,
         moe.indice_conversao * rvf.valor_produto_item AS venda_bruta_temp,
         round(moe.indice_conversao * rvf.comissao, CASE WHEN cfg.codigo_pais_empresa = 5860 AND rvf.codigo_indice = cfg.moeda_nacional THEN 0 ELSE 3 END) AS comissao,
         moe.indice_conversao * COALESCE(rvf.valor_frete, 0) AS frete,
         CAST(0 AS numeric) AS despesa_fixa,
         moe.indice_conversao * COALESCE(rvf.valor_icms, 0) AS icms,
         moe.indice_conversao * (COALESCE(rvf.icms_st, 0) + COALESCE(rvf.valor_ipi, 0)) AS stipi,
         moe.indice_conversao * (COALESCE(rvf.valor_pis, 0) + COALESCE(rvf.valor_cofins, 0)) AS pis_cofins,
         round(moe.indice_conversao * COALESCE(rvf.desconto_item, 0), CASE WHEN cfg.codigo_pais_empresa = 5860 AND rvf.codigo_indice = cfg.moeda_nacional THEN 0 ELSE 2 END) AS desconto,
         moe.indice_conversao * COALESCE(rvf.despesas_acessorias, 0) AS despesas_acessorias,
         moe.indice_conversao * COALESCE(cmp.custos[width_bucket(rvf.data_faturamento, cmp.inicios)], 0) AS custo,
         'D' AS tipo_devolucao,
         'DEVOLUÇÃO' AS descricao_tipo,
         CASE WHEN CAST(:utiliza_quebra_motivo AS numeric) = 1 THEN COALESCE(mot.descricao, 'DEVOLUÇÃO') END AS motivo_devolucao_bo,
         cfg.codigo_pais_empresa,
         cfg.moeda_nacional,
         rvf.codigo_indice
    FROM ardel_ven.v_relacao_faturamento rvf
    LEFT JOIN ardel_ven.motivo_devolucao_venda mot ON mot.codigo_motivo_devolucao_venda = rvf.codigo_motivo_devolucao_venda
    CROSS JOIN alm
    CROSS JOIN cfg
    JOIN moe ON moe.codigo_indice = rvf.codigo_indice
    LEFT JOIN cmp ON cmp.sequencial_produto = rvf.sequencial_produto
                   AND cmp.codigo_empresa = rvf.codigo_empresa
   WHERE (CAST(:sequencial_pedido AS numeric) = 0 OR COALESCE(rvf.sequencial_pedido, 0) = CAST(:sequencial_pedido AS numeric))
     --#include filters v=rvf
     AND (CAST(:codigo_cliente AS numeric) = 0 OR COALESCE(rvf.codigo_cliente, 0) = CAST(:codigo_cliente AS numeric))
     AND rvf.operacao_categoria = 'D'
     AND (COALESCE(rvf.quantidade_devolvida, 0) <> 0 OR COALESCE(rvf.peso_devolvido, 0) <> 0)
  UNION ALL
  SELECT rvf.codigo_produto,
         rvf.descricao_produto,
         moe.cifra_conversao,
         rvf.codigo_unidade_medida AS unidade,
         COALESCE(rvf.quantidade_unitaria, 0) AS quantidade,
         COALESCE(rvf.quantidade_peso, 0) AS peso,
         moe.indice_conversao * rvf.valor_produto_item AS venda_bruta_temp,
         CAST(0 AS numeric) AS comissao,
         moe.indice_conversao * COALESCE(rvf.valor_frete, 0) AS frete,
         CAST(0 AS numeric) AS despesa_fixa,
         moe.indice_conversao * COALESCE(rvf.valor_icms, 0) AS icms,
         moe.indice_conversao * (COALESCE(rvf.icms_st, 0) + COALESCE(rvf.valor_ipi, 0)) AS stipi,
         moe.indice_conversao * (COALESCE(rvf.valor_pis, 0) + COALESCE(rvf.valor_cofins, 0)) AS pis_cofins,
         round(moe.indice_conversao * COALESCE(rvf.desconto_item, 0), CASE WHEN cfg.codigo_pais_empresa = 5860 AND rvf.codigo_indice = cfg.moeda_nacional THEN 0 ELSE 2 END) AS desconto,
         moe.indice_conversao * COALESCE(rvf.despesas_acessorias, 0) AS despesas_acessorias,
         moe.indice_conversao * COALESCE(cmp.custos[width_bucket(rvf.data_faturamento, cmp.inicios)], 0) AS custo,
         '99' AS tipo_devolucao,
         rvf.descricao_categoria AS descricao_tipo,
         CASE WHEN CAST(:utiliza_quebra_motivo AS numeric) = 1 THEN 'BONIFICACAO' END AS motivo_devolucao_bo,
         cfg.codigo_pais_empresa,
         cfg.moeda_nacional,
         rvf.codigo_indice
    FROM ardel_ven.v_relacao_faturamento rvf
    LEFT JOIN ardel_ven.motivo_devolucao_venda mot ON mot.codigo_motivo_devolucao_venda = rvf.codigo_motivo_devolucao_venda
    CROSS JOIN alm
    CROSS JOIN cfg
    JOIN moe ON moe.codigo_indice = rvf.codigo_indice
    LEFT JOIN cmp ON cmp.sequencial_produto = rvf.sequencial_produto
                   AND cmp.codigo_empresa = rvf.codigo_empresa
   WHERE rvf.sequencial_pedido IS NOT NULL AND (CAST(:sequencial_pedido AS numeric) = 0 OR rvf.sequencial_pedido = CAST(:sequencial_pedido AS numeric))
     --#include filters v=rvf
     AND rvf.codigo_cliente IS NOT NULL AND (CAST(:codigo_cliente AS numeric) = 0 OR rvf.codigo_cliente = CAST(:codigo_cliente AS numeric))
     AND rvf.operacao_categoria = 'B'
),
l1 AS (
  SELECT s.*,
         CASE WHEN s.unidade = 'KG' OR s.unidade IS NULL THEN s.peso ELSE s.quantidade END AS um,
         COALESCE(s.venda_bruta_temp, 0) + COALESCE(s.frete, 0) + COALESCE(s.stipi, 0) - COALESCE(s.desconto, 0) + COALESCE(s.despesas_acessorias, 0) AS venda_bruta
    FROM src s
), l2 AS (
  -- the gross above has the discount out already: the net must not take it
  -- again, or the period's returns disagree with the returns' own net
  SELECT l1.*,
         round(l1.custo * l1.um, 4) AS custo_total,
         CASE WHEN l1.um = 0 THEN 0 WHEN l1.um IS NULL THEN NULL WHEN l1.venda_bruta = 0 THEN -COALESCE(l1.frete, 0) ELSE l1.venda_bruta - COALESCE(l1.frete, 0) - (COALESCE(l1.comissao, 0) + COALESCE(l1.icms, 0) + COALESCE(l1.pis_cofins, 0) + COALESCE(l1.stipi, 0) + COALESCE(l1.despesas_acessorias, 0)) END AS n
    FROM l1 l1
),
r AS (
  SELECT l2.*, CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 2 END AS rm, CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 WHEN codigo_pais_empresa = 5860 AND codigo_indice = 2 THEN 3 ELSE 2 END AS rp FROM l2
), d AS (
  SELECT COALESCE(sum(round(custo_total, rm)), 0) AS custo_total_geral,
         COALESCE(sum(quantidade), 0) AS quantidade_geral,
         COALESCE(sum(peso), 0) AS peso_geral,
         COALESCE(sum(round(venda_bruta, rm)), 0) AS venda_bruta_geral,
         COALESCE(round(sum(comissao), 3), 0) AS comissao_geral,
         COALESCE(sum(round(icms, rm)), 0) AS icms_geral,
         COALESCE(sum(stipi), 0) AS stipi_geral,
         COALESCE(sum(pis_cofins), 0) AS pis_cofins_geral,
         COALESCE(sum(desconto), 0) AS desconto_geral,
         COALESCE(sum(round(despesas_acessorias, rm)), 0) AS despesas_acessorias_geral,
         COALESCE(sum(round(n, rp)), 0) AS total_venda_liquida_geral
    FROM r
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
