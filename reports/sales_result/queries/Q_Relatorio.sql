/*PRG# 8906*/
--#import rounding
--#define materialized NOT MATERIALIZED
--#define client_column descricao_cliente
WITH
--#include setup currency=currency_grouped
--#include cost_ranges
sales AS MATERIALIZED (
  SELECT rvf.operacao_categoria,
         concat(to_char(rvf.codigo_empresa, '09'), ' - ', rvf.razao_social_empresa) AS empresa,
         CAST(date_trunc('day', rvf.data_faturamento) AS timestamp) AS data_faturamento,
         rvf.codigo_representante,
         rvf.razao_social_representante AS nome_representante,
         rvf.codigo_produto,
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
         rvf.numero_nota_fiscal,
         rvf.serie_nota_fiscal,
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
sales_days AS (
  SELECT DISTINCT data_faturamento FROM sales
),
--#include payment_terms_of notes=sales
src AS (
  SELECT * FROM sales
  UNION ALL
  SELECT NULL AS operacao_categoria,
         concat(to_char(rvf.codigo_empresa, '09'), ' - ', rvf.razao_social_empresa) AS empresa,
         CAST(date_trunc('day', rvf.data_faturamento) AS timestamp) AS data_faturamento,
         NULL, NULL, NULL,
         'Não há vendas nesta data',
         NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
         CAST(:p_data_inicial AS timestamp), CAST(:p_data_final AS timestamp),
         NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
    FROM ardel_ven.v_relacao_faturamento rvf
    CROSS JOIN alm
    CROSS JOIN cfg
    JOIN moe ON moe.codigo_indice = rvf.codigo_indice
   WHERE (CAST(:sequencial_pedido AS numeric) = 0 OR COALESCE(rvf.sequencial_pedido, 0) = CAST(:sequencial_pedido AS numeric))
     --#include filters v=rvf
     --#include filters_client_kind v=rvf
     AND (CAST(:codigo_cliente AS numeric) = 0 OR COALESCE(rvf.codigo_cliente, 0) = CAST(:codigo_cliente AS numeric))
     AND COALESCE(rvf.situacao_nota, ' ') NOT IN ('C', 'R')
     AND rvf.operacao_categoria IN ('B', 'D')
     -- a day without sales in any currency: under conversion every currency
     -- prints as one, and a day's totals must not come from a placeholder.
     -- The rows above hold exactly the filtered sales, so they answer it
     -- without a second scan
     AND NOT EXISTS (
         SELECT 1 FROM sales_days s
          WHERE s.data_faturamento = CAST(date_trunc('day', rvf.data_faturamento) AS timestamp))
),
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
   -- sorted for the grouping: a hash table of these groups outgrows memory
   ORDER BY l1.data_faturamento, l1.nome_representante, l1.codigo_representante, l1.descricao_produto, l1.empresa,
            l1.codigo_produto, l1.unidade, l1.descricao_cliente, l1.p_data_final, l1.p_data_inicial,
            l1.operacao_categoria, l1.cifra_conversao, l1.numero_nota_fiscal, l1.serie_nota_fiscal,
            l1.codigo_pais_empresa, l1.moeda_nacional, l1.codigo_indice, l1.numero_tabela
),
g AS (
  SELECT data_faturamento,
         codigo_representante,
         empresa,
         codigo_produto,
         unidade,
         descricao_cliente,
         nome_representante,
         descricao_produto,
         p_data_final,
         p_data_inicial,
         operacao_categoria,
         cifra_conversao,
         numero_nota_fiscal,
         serie_nota_fiscal,
         codigo_pais_empresa,
         moeda_nacional,
         codigo_indice,
         numero_tabela,
         sum(quantidade) AS q, sum(peso) AS w, sum(um) AS u, sum(venda_bruta) AS vb,
         sum(frete) AS fr, sum(comissao) AS com, sum(icms) AS icms, sum(stipi) AS stipi,
         sum(pis_cofins) AS pc, sum(desconto) AS dsc, sum(despesas_acessorias) AS da,
         sum(despesa_fixa) AS df, sum(custo_total) AS ct, sum(n) AS n,
         sum(prazo) AS prazo_s, count(prazo) AS prazo_c
    FROM l2
   GROUP BY data_faturamento,
            nome_representante,
            codigo_representante,
            descricao_produto,
            empresa,
            codigo_produto,
            unidade,
            descricao_cliente,
            p_data_final,
            p_data_inicial,
            operacao_categoria,
            cifra_conversao,
            numero_nota_fiscal,
            serie_nota_fiscal,
            codigo_pais_empresa,
            moeda_nacional,
            codigo_indice,
            numero_tabela
), g2 AS (
  SELECT g.*,
         ${money_places} AS rm, ${price_places} AS rp, ${commission_places} AS rc,
         round(round(g.n, 3), ${money_places}) AS vl,
         CASE WHEN g.ct = 0 OR g.u = 0 THEN 0 ELSE round(g.ct / g.u, 4) END AS custo_u,
         CASE WHEN g.u = 0 THEN 0 ELSE round(g.com / g.u, 2) END AS com_pu,
         CASE WHEN g.u = 0 THEN 0 ELSE round(g.icms / g.u, 2) END AS icms_pu,
         CASE WHEN g.u = 0 THEN 0 ELSE round(g.pc / g.u, 2) END AS pc_pu,
         CASE WHEN g.u = 0 THEN 0 ELSE round(g.dsc / g.u, 2) END AS dsc_pu
    FROM g
), g3 AS (
  -- grouped by sorting in the windows' order: their sort then finds its input
  -- already in order, and the final sort only finishes each agent's day
  SELECT g2.*, round(g2.vl, 2) AS vl2 FROM g2
   ORDER BY data_faturamento, nome_representante, codigo_representante, descricao_produto, empresa,
            codigo_produto, unidade, descricao_cliente, p_data_final, p_data_inicial
),
-- period totals in one pass over the groups: a window over all rows would
-- keep every wide row in its buffer (and on disk for a year)
t AS (
  SELECT sum(q) AS g_q, sum(w) AS g_w, sum(u) AS g_u, sum(vb) AS g_vb, sum(df) AS g_df, sum(fr) AS g_fr,
         sum(round(com, 3)) AS g_com, sum(icms) AS g_icms, sum(stipi) AS g_stipi, sum(pc) AS g_pc,
         sum(dsc) AS g_dsc, sum(da) AS g_da, sum(vl) AS g_vl, sum(vl2) AS g_vl2, sum(ct) AS g_ct,
         sum(prazo_s) AS g_prazo_s, sum(prazo_c) AS g_prazo_c
    FROM g3
), w AS (
  SELECT g3.*, t.*,
         sum(q) OVER wa AS a_q, sum(q) OVER wd AS d_q,
         sum(w) OVER wa AS a_w, sum(w) OVER wd AS d_w,
         sum(u) OVER wa AS a_u, sum(u) OVER wd AS d_u,
         sum(vb) OVER wa AS a_vb, sum(vb) OVER wd AS d_vb,
         sum(fr) OVER wa AS a_fr, sum(fr) OVER wd AS d_fr,
         sum(round(com, 3)) OVER wa AS a_com, sum(round(com, 3)) OVER wd AS d_com,
         sum(icms) OVER wa AS a_icms, sum(icms) OVER wd AS d_icms,
         sum(stipi) OVER wa AS a_stipi, sum(stipi) OVER wd AS d_stipi,
         sum(pc) OVER wa AS a_pc, sum(pc) OVER wd AS d_pc,
         sum(dsc) OVER wa AS a_dsc, sum(dsc) OVER wd AS d_dsc,
         sum(da) OVER wa AS a_da, sum(da) OVER wd AS d_da,
         avg(fr) OVER wa AS a_fr_avg, avg(com_pu) OVER wa AS a_com_pu, avg(icms_pu) OVER wa AS a_icms_pu,
         avg(pc_pu) OVER wa AS a_pc_pu, avg(dsc_pu) OVER wa AS a_dsc_pu,
         sum(vl) OVER wa AS a_vl, sum(vl) OVER wd AS d_vl,
         sum(vl2) OVER wd AS d_vl2,
         sum(ct) OVER wa AS a_ct, sum(ct) OVER wd AS d_ct,
         sum(vl2 - ct) OVER wa AS a_apur,
         sum(prazo_s) OVER wp AS p_prazo_s, sum(prazo_c) OVER wp AS p_prazo_c,
         sum(prazo_s) OVER wa AS a_prazo_s, sum(prazo_c) OVER wa AS a_prazo_c,
         sum(prazo_s) OVER wd AS d_prazo_s, sum(prazo_c) OVER wd AS d_prazo_c
    FROM g3
   CROSS JOIN t
  -- the agent's name depends on its code, so naming it changes no partition;
  -- it lets one sort serve the three windows and begin the final order
  WINDOW wa AS (PARTITION BY data_faturamento, nome_representante, codigo_representante),
         wd AS (PARTITION BY data_faturamento),
         wp AS (PARTITION BY data_faturamento, nome_representante, codigo_representante, descricao_produto,
                empresa, codigo_produto, unidade, descricao_cliente, p_data_final, p_data_inicial)
), r AS (
  SELECT w.*,
         round(w.a_vb, w.rm) AS vb_a, round(w.d_vb, w.rm) AS vb_d, round(w.g_vb, w.rm) AS vb_g,
         round(w.a_apur, w.rm) AS apur_a, round(w.d_vl2 - w.d_ct, w.rm) AS apur_d
    FROM w
)
SELECT empresa, p_data_inicial, p_data_final, data_faturamento, codigo_representante, nome_representante,
       operacao_categoria, descricao_produto, cifra_conversao, unidade, descricao_cliente,
       CASE WHEN codigo_produto ~ '^ *[0-9]+(\.[0-9]+)? *$' THEN CAST(codigo_produto AS numeric) END AS codigo_produto,
       custo_u AS custo,
       ct AS custo_total,
       q AS quantidade, a_q AS quantidade_geral_agente, d_q AS quantidade_geral_data, g_q AS quantidade_geral,
       w AS peso, a_w AS peso_geral_agente, d_w AS peso_geral_data, g_w AS peso_geral,
       CASE WHEN w = 0 OR q = 0 THEN 0 ELSE round(w / q, 2) END AS peso_medio,
       CASE WHEN w = 0 OR q = 0 OR g_w = 0 OR g_q = 0 THEN 0 ELSE round(CASE WHEN (a_q) = 0 THEN 0 ELSE (a_w) / (a_q) END, 2) END AS peso_medio_geral_agente,
       CASE WHEN d_q = 0 OR g_w = 0 OR g_q = 0 THEN 0 ELSE round(d_w / d_q, 2) END AS peso_medio_geral_data,
       CASE WHEN g_q = 0 THEN 0 ELSE round(g_w / g_q, 2) END AS peso_medio_geral,
       CASE WHEN vb = 0 OR u = 0 THEN 0 ELSE round(vb / u, rp) END AS preco,
       CASE WHEN g_vb = 0 OR g_u = 0 OR a_u = 0 THEN 0 ELSE round(a_vb / a_u, rp) END AS preco_geral_agente,
       CASE WHEN d_vb = 0 OR d_u = 0 THEN 0 ELSE round(d_vb / d_u, rp) END AS preco_geral_data,
       round(CASE WHEN (g_u) = 0 THEN 0 ELSE (g_vb) / (g_u) END, rp) AS preco_geral,
       round(vb, rm) AS venda_bruta, vb_a AS venda_bruta_geral_agente, vb_d AS venda_bruta_geral_data, vb_g AS venda_bruta_geral,
       df AS despesa_fixa, g_df AS despesa_fixa_geral,
       fr AS frete, a_fr AS frete_geral_agente, d_fr AS frete_geral_data, g_fr AS frete_geral,
       CASE WHEN COALESCE(com, 0) = 0 THEN 0 ELSE round(round(com, 3), rc) END AS comissao,
       -- the whole group's sum on every row, as the footers read the last;
       -- summed as the lines print it, to 3 places
       round(round(a_com, 3), rc) AS comissao_geral_agente,
       round(round(d_com, 3), rc) AS comissao_geral_data,
       round(round(g_com, 3), rc) AS comissao_geral,
       round(icms, rm) AS icms, a_icms AS icms_geral_agente, d_icms AS icms_geral_data, g_icms AS icms_geral,
       stipi, a_stipi AS stipi_geral_agente, d_stipi AS stipi_geral_data, g_stipi AS stipi_geral,
       pc AS pis_cofins, a_pc AS pis_cofins_geral_agente, d_pc AS pis_cofins_geral_data, g_pc AS pis_cofins_geral,
       dsc AS desconto, a_dsc AS desconto_geral_agente, d_dsc AS desconto_geral_data, g_dsc AS desconto_geral,
       round(da, rm) AS despesas_acessorias, a_da AS desp_acessorias_geral_agente, d_da AS desp_acessorias_geral_data,
       g_da AS despesas_acessorias_geral,
       CASE WHEN a_u = 0 OR g_vb = 0 THEN 0
            ELSE round(a_vb / a_u, 2) - round(a_fr_avg, 2) - round(a_com_pu, 2) - round(a_icms_pu, 2)
                 - round(a_pc_pu, 2) - round(a_dsc_pu, 2) END AS venda_geral_agente,
       vl AS venda_liquida,
       CASE WHEN p_prazo_c = 0 THEN 0 ELSE round(p_prazo_s / p_prazo_c) END AS prazo_medio,
       CASE WHEN a_prazo_c = 0 THEN 0 ELSE round(a_prazo_s / a_prazo_c) END AS prazo_medio_geral_agente,
       CASE WHEN d_prazo_c = 0 THEN 0 ELSE round(d_prazo_s / d_prazo_c) END AS prazo_medio_geral_data,
       CASE WHEN g_prazo_c = 0 THEN 0 ELSE round(g_prazo_s / g_prazo_c) END AS prazo_medio_geral,
       numero_nota_fiscal, serie_nota_fiscal, codigo_pais_empresa, moeda_nacional, codigo_indice, numero_tabela,
       trim(session_user) AS usuario,
--#include filter_columns
       CASE WHEN vl = 0 THEN 0 ELSE round(CASE WHEN (u) = 0 THEN 0 ELSE (vl) / (u) END, 3) END AS venda_liquida1,
       round(a_vl, rm) AS venda_liquida_agente,
       CASE WHEN d_vl = 0 THEN 0 ELSE round(CASE WHEN (CASE WHEN unidade = 'KG' OR unidade IS NULL THEN d_w ELSE d_q END) = 0 THEN 0 ELSE (d_vl) / (CASE WHEN unidade = 'KG' OR unidade IS NULL THEN d_w ELSE d_q END) END, rm) END AS venda_liquida_data,
       round(CASE WHEN (CASE WHEN unidade = 'KG' OR unidade IS NULL THEN g_w ELSE g_q END) = 0 THEN 0 ELSE (g_vl) / (CASE WHEN unidade = 'KG' OR unidade IS NULL THEN g_w ELSE g_q END) END, 3) AS venda_liquida_geral,
       round(round(vl, 3), rm) AS total_venda_liquida,
       round(round(a_vl, 3), rm) AS total_venda_liquida_agente,
       round(round(d_vl, 3), rm) AS total_venda_liquida_data,
       round(round(g_vl, 3), rm) AS total_venda_liquida_geral,
       CASE WHEN vb_a = 0 THEN 0 ELSE round(a_vl, 2) / vb_a * 100 END AS perc_total_venda_liq_agente,
       CASE WHEN (CASE WHEN unidade = 'KG' OR unidade IS NULL THEN a_w ELSE a_q END) = 0 THEN 0 ELSE (a_ct) / (CASE WHEN unidade = 'KG' OR unidade IS NULL THEN a_w ELSE a_q END) END AS custo_geral_agente,
       CASE WHEN (CASE WHEN unidade = 'KG' OR unidade IS NULL THEN d_w ELSE d_q END) = 0 THEN 0 ELSE (d_ct) / (CASE WHEN unidade = 'KG' OR unidade IS NULL THEN d_w ELSE d_q END) END AS custo_geral_data,
       CASE WHEN (CASE WHEN unidade = 'KG' OR unidade IS NULL THEN g_w ELSE g_q END) = 0 THEN 0 ELSE (g_ct) / (CASE WHEN unidade = 'KG' OR unidade IS NULL THEN g_w ELSE g_q END) END AS custo_geral,
       a_ct AS custo_total_geral_agente, d_ct AS custo_total_geral_data, g_ct AS custo_total_geral,
       CASE WHEN ct = 0 THEN 0 ELSE (vb_a - a_ct) / (CASE WHEN a_ct = 0 THEN 1 ELSE a_ct END) * 100 END AS porcentagem_custo_agente,
       CASE WHEN ct = 0 THEN 0 ELSE CASE WHEN (g_ct) = 0 THEN 0 ELSE ((vb_g - g_ct) * 100) / (g_ct) END END AS porcentagem_custo,
       CASE WHEN u = 0 OR vb_g = 0 THEN 0 ELSE g_vl2 / vb_g * 100 END AS perc_liquida,
       round(vl2 - ct, rm) AS apuracao,
       apur_a AS apuracao_geral_agente,
       CASE WHEN ct = 0 OR u = 0 OR vb_a = 0 THEN 0 ELSE a_apur / vb_a * 100 END AS percentual,
       apur_d AS apuracao_geral_data,
       round(g_vl2 - g_ct, rm) AS apuracao_geral,
       CASE WHEN (vb_g) = 0 THEN 0 ELSE ((g_vl2 - g_ct) * 100) / (vb_g) END AS perc_margem,
       round(vl2 - ct - df, rm) AS resultado_liquido,
       CAST(:utiliza_quebra_motivo AS numeric) AS utiliza_quebra_motivo,
--#include filter_columns_kinds
       CASE WHEN (round(vb, rm)) = 0 THEN 0 ELSE (round(vl2 - ct - df, rm) * 100) / (round(vb, rm)) END AS perc_liquido_item,
       CASE WHEN (vb_a) = 0 THEN 0 ELSE (apur_a * 100) / (vb_a) END AS perc_geral_agente,
       CASE WHEN (vb_d) = 0 THEN 0 ELSE (apur_d * 100) / (vb_d) END AS perc_geral_data
  FROM r
-- the code right after the name: the report breaks its agent groups on the
-- code, and two agents may share a name; the last keys only break ties, so
-- that a rerun keeps the order
 ORDER BY data_faturamento, nome_representante, codigo_representante, numero_tabela, descricao_produto,
          empresa, codigo_produto, unidade, descricao_cliente, operacao_categoria,
          numero_nota_fiscal, serie_nota_fiscal, codigo_indice
