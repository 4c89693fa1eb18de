/*PRG# 8906*/
--#import rounding
--#define materialized NOT MATERIALIZED
--#define client_column (SELECT concat(c.codigo_cliente, ' - ', c.razao_social) FROM ardel_fin.cliente c WHERE c.codigo_cliente = CAST(:codigo_cliente AS numeric))
WITH
--#include setup currency=currency_grouped
--#include cost_ranges
src AS MATERIALIZED (
  SELECT rvf.codigo_produto,
         rvf.descricao_produto,
         moe.cifra_conversao,
         CASE WHEN cp.nota_complemento = 1 AND COALESCE(rvf.quantidade_unitaria, 0) = 0 THEN 1 ELSE COALESCE(rvf.quantidade_unitaria, 0) END AS quantidade,
         rvf.codigo_unidade_medida AS unidade,
         moe.indice_conversao * rvf.valor_produto_item AS venda_bruta_temp,
         CASE WHEN cp.nota_complemento = 1 AND COALESCE(rvf.quantidade_peso, 0) = 0 THEN 1 ELSE COALESCE(rvf.quantidade_peso, 0) END AS peso,
         moe.indice_conversao * COALESCE(rvf.comissao, 0) AS comissao,
         moe.indice_conversao * COALESCE(rvf.valor_frete, 0) AS frete,
         moe.indice_conversao * COALESCE(rvf.valor_icms, 0) AS icms,
         CAST(0 AS numeric) AS despesa_fixa,
         moe.indice_conversao * (COALESCE(rvf.icms_st, 0) + COALESCE(rvf.valor_ipi, 0)) AS stipi,
         moe.indice_conversao * (COALESCE(rvf.valor_pis, 0) + COALESCE(rvf.valor_cofins, 0)) AS pis_cofins,
         round(moe.indice_conversao * COALESCE(rvf.desconto_item, 0), ${item_money_places}) AS desconto,
         moe.indice_conversao * COALESCE(rvf.despesas_acessorias, 0) AS despesas_acessorias,
         moe.indice_conversao * COALESCE(cmp.custos[width_bucket(rvf.data_faturamento, cmp.inicios)], 0) AS custo,
         CAST(:p_data_inicial AS timestamp) AS p_data_inicial,
         CAST(:p_data_final AS timestamp) AS p_data_final,
         concat(rvf.codigo_cliente, ' - ', rvf.nome_fantasia_cliente) AS descricao_cliente,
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
         COALESCE(s.venda_bruta_temp, 0) + COALESCE(s.frete, 0) + COALESCE(s.stipi, 0) + COALESCE(s.despesas_acessorias, 0) AS venda_bruta
    FROM src s
    LEFT JOIN prz prz ON prz.nota = s.nota
), l2 AS (
  SELECT l1.*,
         round(l1.custo * l1.um, 4) AS custo_total,
         CASE WHEN l1.um = 0 THEN 0 WHEN l1.um IS NULL THEN NULL WHEN l1.venda_bruta = 0 THEN -COALESCE(l1.frete, 0) ELSE l1.venda_bruta - COALESCE(l1.frete, 0) - (COALESCE(l1.comissao, 0) + COALESCE(l1.icms, 0) + COALESCE(l1.pis_cofins, 0) + COALESCE(l1.stipi, 0) + COALESCE(l1.desconto, 0) + COALESCE(l1.despesas_acessorias, 0)) END AS n
    FROM l1 l1
),
l3 AS (
  SELECT l2.*
    FROM l2
   -- sorted for the grouping: a month's hash table of these groups outgrows
   -- memory and spills; a year's sort spills too, but the month is the
   -- common run
   ORDER BY descricao_cliente, codigo_produto, descricao_produto, cifra_conversao, unidade, p_data_final,
            p_data_inicial, codigo_pais_empresa, moeda_nacional, codigo_indice, numero_tabela
), g AS (
  SELECT /*PRG# 8906*/
         descricao_cliente,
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
         sum(quantidade) AS q, sum(peso) AS w, sum(um) AS u, sum(venda_bruta) AS vb,
         sum(frete) AS fr, sum(comissao) AS com, sum(icms) AS icms, sum(stipi) AS stipi,
         sum(pis_cofins) AS pc, sum(desconto) AS dsc, sum(despesas_acessorias) AS da,
         sum(despesa_fixa) AS df, sum(custo_total) AS ct, sum(n) AS n,
         
         sum(prazo) AS prazo_s, count(prazo) AS prazo_c
    FROM l3
   GROUP BY descricao_cliente,
            codigo_produto,
            descricao_produto,
            cifra_conversao,
            unidade,
            p_data_final,
            p_data_inicial,
            codigo_pais_empresa,
            moeda_nacional,
            codigo_indice,
            numero_tabela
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
         
         sum(q) OVER wc AS c_q, sum(w) OVER wc AS c_w, sum(u) OVER wc AS c_u, sum(vb) OVER wc AS c_vb,
         sum(df) OVER wc AS c_df, sum(fr) OVER wc AS c_fr, sum(round(com, 3)) OVER wc AS c_com,
         sum(icms) OVER wc AS c_icms, sum(stipi) OVER wc AS c_stipi, sum(pc) OVER wc AS c_pc,
         sum(dsc) OVER wc AS c_dsc, sum(da) OVER wc AS c_da, sum(vl) OVER wc AS c_vl, sum(vl2) OVER wc AS c_vl2,
         sum(ct) OVER wc AS c_ct, sum(prazo_s) OVER wc AS c_prazo_s, sum(prazo_c) OVER wc AS c_prazo_c,
         sum(prazo_s) OVER wp AS p_prazo_s, sum(prazo_c) OVER wp AS p_prazo_c,
         sum(prazo_s) OVER wg AS g_prazo_s, sum(prazo_c) OVER wg AS g_prazo_c
    FROM g3
  WINDOW wg AS (), wc AS (PARTITION BY descricao_cliente),
         wp AS (PARTITION BY descricao_cliente, codigo_produto, descricao_produto, unidade, p_data_final, p_data_inicial)
), r AS (
  SELECT w.*, round(w.g_vb, w.rm) AS vb_g, round(w.g_vl2 - w.g_ct, w.rm) AS apur_g, round(w.c_vb, w.rm) AS vb_c, round(w.c_vl2 - w.c_ct, w.rm) AS apur_c
    FROM w
)
--#define client_key descricao_cliente,
--#define accessory_total despesas_acessorias_geral
--#define net3_column
--#define net_total g_vl
--#include synthetic_result
       CASE WHEN (vb_g) = 0 THEN 0 ELSE (apur_g * 100) / (vb_g) END AS perc_liquido_geral,
       c_ct AS custo_total_cliente,
       c_q AS quantidade_cliente, c_w AS peso_cliente,
       CASE WHEN c_q = 0 THEN 0 ELSE round(c_w / c_q, 2) END AS peso_medio_cliente,
       round(CASE WHEN (c_u) = 0 THEN 0 ELSE (c_vb) / (c_u) END, rp) AS preco_cliente,
       vb_c AS venda_bruta_cliente,
       c_df AS despesa_fixa_cliente, c_fr AS frete_cliente, c_icms AS icms_cliente, c_stipi AS stipi_cliente,
       c_pc AS pis_cofins_cliente, c_dsc AS desconto_cliente, c_da AS despesas_acessorias_cliente,
       round(c_com, rc) AS comissao_cliente,
       CASE WHEN c_prazo_c = 0 THEN 0 ELSE round(c_prazo_s / c_prazo_c) END AS prazo_medio_geral_cliente,
       round(round(c_vl, 3), rm) AS total_venda_liquida_cliente,
       CASE WHEN (CASE WHEN unidade = 'KG' OR unidade IS NULL THEN c_w ELSE c_q END) = 0 THEN 0 ELSE (c_ct) / (CASE WHEN unidade = 'KG' OR unidade IS NULL THEN c_w ELSE c_q END) END AS custo_cliente,
       CASE WHEN c_ct = 0 THEN 0 ELSE (vb_c - c_ct) / c_ct * 100 END AS porcentagem_custo_cliente,
       CASE WHEN u = 0 OR vb_g = 0 THEN 0 ELSE c_vl2 / vb_g * 100 END AS perc_liquida_cliente,
       apur_c AS apuracao_cliente,
       CASE WHEN COALESCE(vb_c, 0) = 0 THEN 0 ELSE (c_vl2 - c_ct) / vb_c * 100 END AS perc_margem_cliente,
       CASE WHEN (vb_c) = 0 THEN 0 ELSE (apur_c * 100) / (vb_c) END AS perc_liquido_cliente
  FROM r
-- the last keys only break ties, so that a rerun keeps the order
 ORDER BY descricao_cliente, CASE WHEN codigo_produto ~ '^ *[0-9]+(\.[0-9]+)? *$' THEN CAST(codigo_produto AS numeric) END, numero_tabela,
          descricao_produto, unidade, codigo_indice
