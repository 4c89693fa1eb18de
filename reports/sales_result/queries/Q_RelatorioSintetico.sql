/*PRG# 8906*/
--#import rounding
--#define materialized NOT MATERIALIZED
--#define client_column (SELECT concat(c.codigo_cliente, ' - ', c.razao_social) FROM ardel_fin.cliente c WHERE c.codigo_cliente = CAST(:codigo_cliente AS numeric))
WITH
--#include setup currency=currency_grouped
--#include cost_ranges
src AS (
  SELECT rvf.codigo_produto,
         rvf.descricao_produto,
         moe.cifra_conversao,
         CASE WHEN cp.nota_complemento = 1 AND COALESCE(rvf.quantidade_unitaria, 0) = 0 THEN 1 ELSE COALESCE(rvf.quantidade_unitaria, 0) END AS quantidade,
         rvf.codigo_unidade_medida AS unidade,
         moe.indice_conversao AS ic,
         COALESCE(rvf.valor_produto_item, 0) AS v0,
         CASE WHEN cp.nota_complemento = 1 AND COALESCE(rvf.quantidade_peso, 0) = 0 THEN 1 ELSE COALESCE(rvf.quantidade_peso, 0) END AS peso,
         COALESCE(rvf.comissao, 0) AS com0,
         COALESCE(rvf.valor_frete, 0) AS fr0,
         COALESCE(rvf.valor_icms, 0) AS icms0,
         CAST(0 AS numeric) AS despesa_fixa,
         COALESCE(rvf.icms_st, 0) + COALESCE(rvf.valor_ipi, 0) AS st0,
         COALESCE(rvf.valor_pis, 0) + COALESCE(rvf.valor_cofins, 0) AS pc0,
         round(moe.indice_conversao * COALESCE(rvf.desconto_item, 0), ${item_money_places}) AS desconto,
         COALESCE(rvf.despesas_acessorias, 0) AS da0,
         moe.indice_conversao * COALESCE(cmp.custos[width_bucket(rvf.data_faturamento, cmp.inicios)], 0) AS custo,
         CAST(:p_data_inicial AS timestamp) AS p_data_inicial,
         CAST(:p_data_final AS timestamp) AS p_data_final,
         rvf.sequencial_nota_saida AS nota,
         cfg.codigo_pais_empresa,
         cfg.moeda_nacional,
         rvf.codigo_indice,
         CASE WHEN CAST(:lista_tabela_preco AS numeric) = 1 THEN rvf.numero_tabela END AS numero_tabela
    FROM ardel_ven.v_relacao_faturamento rvf
    LEFT JOIN ardel_ven.categoria_pedido cp ON cp.sequencial_categoria_pedido = rvf.categoria_saida
    CROSS JOIN alm
    CROSS JOIN cfg
    JOIN moe ON moe.codigo_indice = rvf.codigo_indice
    LEFT JOIN cmp ON cmp.sequencial_produto = rvf.sequencial_produto
                   AND cmp.codigo_empresa = rvf.codigo_empresa
   WHERE (CAST(:sequencial_pedido AS numeric) = 0 OR COALESCE(rvf.sequencial_pedido, 0) = CAST(:sequencial_pedido AS numeric))
     --#include filters v=rvf
     --#include filters_sale v=rvf
     --#include filters_client_kind v=rvf
     AND (CAST(:codigo_cliente AS numeric) = 0 OR COALESCE(rvf.codigo_cliente, 0) = CAST(:codigo_cliente AS numeric))
),
--#include payment_terms
l1 AS (
  SELECT s.*,
         prz.prazo,
         CASE WHEN s.unidade = 'KG' OR s.unidade IS NULL THEN s.peso ELSE s.quantidade END AS um,
         s.v0 + s.fr0 + s.st0 + s.da0 AS vb0
    FROM src s
    LEFT JOIN prz prz ON prz.nota = s.nota
), l2 AS (
  SELECT l1.*,
         round(l1.custo * l1.um, 4) AS custo_total,
         CASE WHEN l1.um = 0 THEN 0 WHEN l1.um IS NULL THEN NULL WHEN l1.ic IS NULL THEN 0
              WHEN l1.vb0 = 0 OR l1.ic = 0 THEN -(l1.ic * l1.fr0)
              ELSE l1.ic * (l1.v0 - l1.com0 - l1.icms0 - l1.pc0) - l1.desconto END AS n
    FROM l1 l1
),
l3 AS (
  SELECT l2.*,
         round(round(l2.n, 3), ${money_places}) AS venda_liquida3
    FROM l2
), g AS (
  SELECT /*PRG# 8906*/
         codigo_produto,
         descricao_produto,
         cifra_conversao,
         unidade,
         p_data_final,
         p_data_inicial,
         codigo_pais_empresa,
         moeda_nacional,
         codigo_indice,
         numero_tabela,
         sum(quantidade) AS q, sum(peso) AS w, sum(um) AS u, COALESCE(ic * sum(vb0), 0) AS vb,
         ic * sum(fr0) AS fr, ic * sum(com0) AS com, ic * sum(icms0) AS icms, ic * sum(st0) AS stipi,
         ic * sum(pc0) AS pc, sum(desconto) AS dsc, ic * sum(da0) AS da,
         sum(despesa_fixa) AS df, sum(custo_total) AS ct, sum(n) AS n,
         sum(venda_liquida3) AS vl3s,
         sum(prazo) AS prazo_s, count(prazo) AS prazo_c
    FROM l3
   GROUP BY codigo_produto,
            descricao_produto,
            cifra_conversao,
            unidade,
            p_data_final,
            p_data_inicial,
            codigo_pais_empresa,
            moeda_nacional,
            codigo_indice,
            numero_tabela,
            ic
), g2 AS (
  SELECT g.*,
         ${money_places} AS rm, ${price_places} AS rp, ${commission_places} AS rc,
         round(round(g.n, 3), ${money_places}) AS vl,
         CASE WHEN g.ct = 0 OR g.u = 0 THEN 0 ELSE round(g.ct / g.u, 4) END AS custo_u
    FROM g
), g3 AS (
  SELECT g2.*, round(g2.vl, 2) AS vl2 FROM g2
), w AS (
  SELECT g3.*,
         sum(q) OVER wg AS g_q, sum(w) OVER wg AS g_w, sum(u) OVER wg AS g_u, sum(vb) OVER wg AS g_vb,
         sum(df) OVER wg AS g_df, sum(fr) OVER wg AS g_fr, sum(round(com, 3)) OVER wg AS g_com,
         sum(icms) OVER wg AS g_icms, sum(stipi) OVER wg AS g_stipi, sum(pc) OVER wg AS g_pc,
         sum(dsc) OVER wg AS g_dsc, sum(da) OVER wg AS g_da,
         sum(vl) OVER wg AS g_vl, sum(vl2) OVER wg AS g_vl2, sum(ct) OVER wg AS g_ct,
         sum(vl3s) OVER wg AS g_vl3s,
         sum(prazo_s) OVER wp AS p_prazo_s, sum(prazo_c) OVER wp AS p_prazo_c,
         sum(prazo_s) OVER wg AS g_prazo_s, sum(prazo_c) OVER wg AS g_prazo_c
    FROM g3
  WINDOW wg AS (),
         wp AS (PARTITION BY codigo_produto, descricao_produto, unidade, p_data_final, p_data_inicial)
), r AS (
  SELECT w.*, round(w.g_vb, w.rm) AS vb_g, round(w.g_vl2 - w.g_ct, w.rm) AS apur_g
    FROM w
)
--#define client_key
--#define accessory_total desp_acessorias_geral
--#define net3_column vl3s AS venda_liquida3,
--#define net_total g_vl3s
--#include synthetic_result
       CASE WHEN (vb_g) = 0 THEN 0 ELSE (apur_g * 100) / (vb_g) END AS perc_apuracao_geral
  FROM r
-- the last keys only break ties, so that a rerun keeps the order
 ORDER BY CASE WHEN codigo_produto ~ '^ *[0-9]+(\.[0-9]+)? *$' THEN CAST(codigo_produto AS numeric) END, numero_tabela,
          descricao_produto, unidade, codigo_indice
