/*PRG# 8906*/
WITH cfg AS MATERIALIZED (
  SELECT c.codigo_pais_empresa, c.moeda_nacional FROM ardel.config_ardel c
),
moe AS MATERIALIZED (
  SELECT i.codigo_indice,
         (SELECT x.cifra FROM ardel_fin.indice x WHERE x.codigo_indice = CAST(:codigo_moeda AS numeric)) AS cifra_conversao,
         CASE WHEN CAST(:filtra_moeda AS numeric) = 1 THEN CAST(1 AS numeric)
              ELSE CAST(ardel_fin.conversao_moedas2(i.codigo_indice, CAST(:codigo_moeda AS numeric),
                        CAST(:data_cotacao AS date), CAST(:valor_cotacao AS numeric)) AS numeric)
         END AS indice_conversao
    FROM ardel_fin.indice i
   WHERE CAST(:filtra_moeda AS numeric) <> 1 OR i.codigo_indice = CAST(:codigo_moeda AS numeric)
),
alm AS MATERIALIZED (
  SELECT a.codigo_almoxarifado, a.nome FROM ardel_mat.almoxarifado a
   WHERE a.codigo_almoxarifado = CAST(:codigo_almoxarifado AS numeric)
),
-- inlined even where used twice: planned from its real size, it is the side
-- that gets hashed, not the items
cmp AS NOT MATERIALIZED (
  SELECT c.sequencial_produto, c.codigo_empresa, c.inicios, c.custos
    FROM ardel_mat.custo_medio_composto_faixas(CAST(:codigo_almoxarifado AS numeric), CAST(:p_data_inicial AS timestamp), CAST(:p_data_final AS timestamp)) c
),
src AS (
  SELECT rvf.codigo_produto,
         rvf.descricao_produto,
         moe.cifra_conversao,
         rvf.codigo_unidade_medida AS unidade,
         CASE WHEN COALESCE(mot.quebra_peso, 0) <> 0 THEN 0 ELSE COALESCE(rvf.quantidade_devolvida, 0) END AS quantidade,
         COALESCE(rvf.peso_devolvido, 0) AS peso,
         moe.indice_conversao * rvf.valor_produto_item AS venda_bruta_temp,
         moe.indice_conversao * rvf.comissao AS comissao,
         moe.indice_conversao * COALESCE(rvf.valor_frete, 0) AS frete,
         CAST(0 AS numeric) AS despesa_fixa,
         moe.indice_conversao * COALESCE(rvf.valor_icms, 0) AS icms,
         moe.indice_conversao * (COALESCE(rvf.icms_st, 0) + COALESCE(rvf.valor_ipi, 0)) AS stipi,
         moe.indice_conversao * (COALESCE(rvf.valor_pis, 0) + COALESCE(rvf.valor_cofins, 0)) AS pis_cofins,
         moe.indice_conversao * COALESCE(rvf.desconto_item, 0) AS desconto,
         moe.indice_conversao * COALESCE(rvf.despesas_acessorias, 0) AS despesas_acessorias,
         moe.indice_conversao * cmp.custos[width_bucket(rvf.data_faturamento, cmp.inicios)] AS custo,
         'D' AS tipo_devolucao,
         'DEVOLUÇÃO' AS descricao_tipo,
         CASE WHEN CAST(:utiliza_quebra_motivo AS numeric) = 1 THEN COALESCE(mot.descricao, 'DEVOLUÇÃO') END AS motivo_devolucao_bo,
         cfg.codigo_pais_empresa,
         cfg.moeda_nacional,
         rvf.codigo_indice,
         CASE WHEN CAST(:lista_tabela_preco AS numeric) = 1 THEN rvf.numero_tabela END AS numero_tabela
    FROM ardel_ven.v_relacao_faturamento rvf
    LEFT JOIN ardel_ven.motivo_devolucao_venda mot ON mot.codigo_motivo_devolucao_venda = rvf.codigo_motivo_devolucao_venda
    CROSS JOIN alm
    CROSS JOIN cfg
    JOIN moe ON moe.codigo_indice = rvf.codigo_indice
    LEFT JOIN cmp ON cmp.sequencial_produto = rvf.sequencial_produto
                   AND cmp.codigo_empresa = rvf.codigo_empresa
   WHERE (CAST(:sequencial_pedido AS numeric) = 0 OR COALESCE(rvf.sequencial_pedido, 0) = CAST(:sequencial_pedido AS numeric))
     AND (CAST(:empresa AS numeric) = 0 OR rvf.codigo_empresa IN (SELECT ci.numero FROM ardel.clausula_in ci WHERE ci.chave = 2))
     AND (CAST(:p_codigo_representante AS numeric) = 0 OR COALESCE(rvf.codigo_representante, 0) = CAST(:p_codigo_representante AS numeric))
     AND (CAST(:codigo_produto AS numeric) = 0 OR CASE WHEN rvf.codigo_produto ~ '^ *[0-9]+(\.[0-9]+)? *$' THEN CAST(rvf.codigo_produto AS numeric) END = CAST(:codigo_produto AS numeric))
     AND rvf.data_faturamento >= CAST(CAST(:p_data_inicial AS timestamp) AS date)
     AND rvf.data_faturamento < CAST(CAST(:p_data_final AS timestamp) AS date) + 1
     AND (CAST(:codigo_cliente AS numeric) = 0 OR COALESCE(rvf.codigo_cliente, 0) = CAST(:codigo_cliente AS numeric))
     AND (NULLIF(CAST(:cliente_matriz AS text), '') IS NULL OR COALESCE(NULLIF(rvf.cgc_matriz_cliente, ''), 'x') = CAST(:cliente_matriz AS text))
     AND (CAST(:sequencial_linha AS numeric) = 0 OR rvf.sequencial_linha IN (SELECT ci.numero FROM ardel.clausula_in ci WHERE ci.chave = 5))
     AND (CAST(:sequencial_regiao_venda AS numeric) = 0 OR COALESCE(rvf.sequencial_regiao_venda, 0) = CAST(:sequencial_regiao_venda AS numeric))
     AND (CAST(:sequencial_tipo_cliente AS numeric) = 0 OR COALESCE(rvf.sequencial_tipo_cliente, 0) = CAST(:sequencial_tipo_cliente AS numeric))
     AND (CAST(:categoria_saida AS numeric) = 0 OR COALESCE(rvf.categoria_saida, 0) = CAST(:categoria_saida AS numeric))
     AND (CAST(:tabelapreco AS numeric) = 0 OR rvf.sequencial_tabela_preco IN (SELECT ci.numero FROM ardel.clausula_in ci WHERE ci.chave = 4))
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
         moe.indice_conversao * COALESCE(rvf.desconto_item, 0) AS desconto,
         moe.indice_conversao * COALESCE(rvf.despesas_acessorias, 0) AS despesas_acessorias,
         moe.indice_conversao * cmp.custos[width_bucket(rvf.data_faturamento, cmp.inicios)] AS custo,
         '99' AS tipo_devolucao,
         rvf.descricao_categoria AS descricao_tipo,
         CASE WHEN CAST(:utiliza_quebra_motivo AS numeric) = 1 THEN 'BONIFICACAO' END AS motivo_devolucao_bo,
         cfg.codigo_pais_empresa,
         cfg.moeda_nacional,
         rvf.codigo_indice,
         CASE WHEN CAST(:lista_tabela_preco AS numeric) = 1 THEN rvf.numero_tabela END AS numero_tabela
    FROM ardel_ven.v_relacao_faturamento rvf
    LEFT JOIN ardel_ven.motivo_devolucao_venda mot ON mot.codigo_motivo_devolucao_venda = rvf.codigo_motivo_devolucao_venda
    CROSS JOIN alm
    CROSS JOIN cfg
    JOIN moe ON moe.codigo_indice = rvf.codigo_indice
    LEFT JOIN cmp ON cmp.sequencial_produto = rvf.sequencial_produto
                   AND cmp.codigo_empresa = rvf.codigo_empresa
   WHERE rvf.sequencial_pedido IS NOT NULL AND (CAST(:sequencial_pedido AS numeric) = 0 OR rvf.sequencial_pedido = CAST(:sequencial_pedido AS numeric))
     AND (CAST(:empresa AS numeric) = 0 OR rvf.codigo_empresa IN (SELECT ci.numero FROM ardel.clausula_in ci WHERE ci.chave = 2))
     AND (CAST(:p_codigo_representante AS numeric) = 0 OR COALESCE(rvf.codigo_representante, 0) = CAST(:p_codigo_representante AS numeric))
     AND (CAST(:codigo_produto AS numeric) = 0 OR CASE WHEN rvf.codigo_produto ~ '^ *[0-9]+(\.[0-9]+)? *$' THEN CAST(rvf.codigo_produto AS numeric) END = CAST(:codigo_produto AS numeric))
     AND rvf.data_faturamento >= CAST(CAST(:p_data_inicial AS timestamp) AS date)
     AND rvf.data_faturamento < CAST(CAST(:p_data_final AS timestamp) AS date) + 1
     AND rvf.codigo_cliente IS NOT NULL AND (CAST(:codigo_cliente AS numeric) = 0 OR rvf.codigo_cliente = CAST(:codigo_cliente AS numeric))
     AND (NULLIF(CAST(:cliente_matriz AS text), '') IS NULL OR COALESCE(NULLIF(rvf.cgc_matriz_cliente, ''), 'x') = CAST(:cliente_matriz AS text))
     AND (CAST(:sequencial_linha AS numeric) = 0 OR rvf.sequencial_linha IN (SELECT ci.numero FROM ardel.clausula_in ci WHERE ci.chave = 5))
     AND (CAST(:sequencial_regiao_venda AS numeric) = 0 OR COALESCE(rvf.sequencial_regiao_venda, 0) = CAST(:sequencial_regiao_venda AS numeric))
     AND (CAST(:sequencial_tipo_cliente AS numeric) = 0 OR COALESCE(rvf.sequencial_tipo_cliente, 0) = CAST(:sequencial_tipo_cliente AS numeric))
     AND (CAST(:categoria_saida AS numeric) = 0 OR COALESCE(rvf.categoria_saida, 0) = CAST(:categoria_saida AS numeric))
     AND (CAST(:tabelapreco AS numeric) = 0 OR rvf.sequencial_tabela_preco IN (SELECT ci.numero FROM ardel.clausula_in ci WHERE ci.chave = 4))
     AND rvf.operacao_categoria = 'B'
),
l1 AS (
  SELECT s.*,
         CASE WHEN s.unidade = 'KG' OR s.unidade IS NULL THEN s.peso ELSE s.quantidade END AS um,
         COALESCE(s.venda_bruta_temp, 0) + COALESCE(s.frete, 0) + COALESCE(s.stipi, 0) + COALESCE(s.despesas_acessorias, 0) AS venda_bruta
    FROM src s
), l2 AS (
  SELECT l1.*,
         round(l1.custo * l1.um, 4) AS custo_total,
         CASE WHEN l1.um = 0 THEN 0 WHEN l1.um IS NULL THEN NULL WHEN l1.venda_bruta = 0 THEN -COALESCE(l1.frete, 0) ELSE l1.venda_bruta - COALESCE(l1.frete, 0) - (COALESCE(l1.comissao, 0) + COALESCE(l1.icms, 0) + COALESCE(l1.pis_cofins, 0) + COALESCE(l1.despesas_acessorias, 0)) END AS n
    FROM l1 l1
),
l3 AS (
  SELECT l2.*, round(round(CASE WHEN l2.um = 0 THEN 0 WHEN l2.um IS NULL THEN NULL WHEN l2.venda_bruta = 0 THEN -COALESCE(l2.frete, 0) ELSE l2.venda_bruta - COALESCE(l2.frete, 0) - (COALESCE(l2.comissao, 0) + COALESCE(l2.icms, 0) + COALESCE(l2.pis_cofins, 0) + COALESCE(l2.stipi, 0) + COALESCE(l2.desconto, 0) + COALESCE(l2.despesas_acessorias, 0)) END, 3), CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 2 END) AS venda_liquida3 FROM l2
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
         CASE WHEN g.vb = 0 OR g.u = 0 THEN 0 ELSE round(g.vb / g.u, CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 WHEN codigo_pais_empresa = 5860 AND codigo_indice = 2 THEN 3 ELSE 2 END) END AS preco,
         round(g.vb, CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 2 END) AS venda_bruta,
         g.df AS despesa_fixa, g.fr AS frete,
         CASE WHEN COALESCE(g.com, 0) = 0 THEN 0 ELSE round(g.com, CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 3 END) END AS comissao,
         round(g.da, CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 2 END) AS despesas_acessorias,
         round(g.icms, CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 2 END) AS icms,
         g.stipi, g.pc AS pis_cofins,
         round(round(g.n, 3), CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 2 END) AS venda_liquida, g.vl3s AS venda_liquida3,
         round(sum(g.vb) OVER wg, CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 2 END) AS venda_bruta_geral,
         sum(g.fr) OVER wg AS frete_geral,
         round(sum(round(g.com, 3)) OVER wg, CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 3 END) AS comissao_geral,
         sum(g.icms) OVER wg AS icms_geral,
         sum(g.stipi) OVER wg AS stipi_geral,
         sum(g.pc) OVER wg AS pis_cofins_geral,
         sum(g.da) OVER wg AS despesas_acessorias_geral,
         g.u, CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 2 END AS rm, CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 3 END AS rc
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
       CASE WHEN CAST(:p_codigo_representante AS numeric) = 0 THEN '<Todos>' ELSE CAST(trim_scale(CAST(:p_codigo_representante AS numeric)) AS text) END AS p_codigo_representante,
       CASE WHEN CAST(:codigo_cliente AS numeric) = 0 THEN '<Todos>' ELSE (SELECT c.razao_social FROM ardel_fin.cliente c WHERE c.codigo_cliente = CAST(:codigo_cliente AS numeric)) END AS p_codigo_cliente,
       CASE WHEN CAST(:sequencial_pedido AS numeric) = 0 THEN '<Todos>' ELSE CAST(trim_scale(CAST(:sequencial_pedido AS numeric)) AS text) END AS p_sequencial_pedido,
       CASE WHEN CAST(:codigo_produto AS numeric) = 0 THEN '<Todos>' ELSE (SELECT concat(p.codigo_produto, ' - ', p.descricao) FROM ardel_ven.produto p WHERE CASE WHEN p.codigo_produto ~ '^ *[0-9]+(\.[0-9]+)? *$' THEN CAST(p.codigo_produto AS numeric) END = CAST(:codigo_produto AS numeric) LIMIT 1) END AS p_codigo_produto,
       CASE WHEN CAST(:codigo_almoxarifado AS numeric) = 0 THEN '<Todos>' ELSE (SELECT concat(a.codigo_almoxarifado, ' - ', a.nome) FROM ardel_mat.almoxarifado a WHERE a.codigo_almoxarifado = CAST(:codigo_almoxarifado AS numeric)) END AS p_codigo_almoxarifado,
       CASE WHEN CAST(:sequencial_regiao_venda AS numeric) = 0 THEN '<Todas>' ELSE (SELECT concat(r.sequencial_regiao_venda, ' - ', r.nome) FROM ardel_fin.regiao_venda r WHERE r.sequencial_regiao_venda = CAST(:sequencial_regiao_venda AS numeric)) END AS p_regiao_venda,
       CASE WHEN CAST(:sequencial_tipo_cliente AS numeric) = 0 THEN '<Todos>' ELSE (SELECT concat(t.codigo_tipo_cliente, ' - ', t.descricao) FROM ardel_fin.tipo_cliente t WHERE t.sequencial_tipo_cliente = CAST(:sequencial_tipo_cliente AS numeric)) END AS p_tipo_cliente,
       CASE WHEN CAST(:categoria_saida AS numeric) = 0 THEN '<Todas>' ELSE (SELECT concat(c.sequencial_categoria_pedido, ' - ', c.descricao) FROM ardel_ven.categoria_pedido c WHERE c.sequencial_categoria_pedido = CAST(:categoria_saida AS numeric)) END AS p_categoria_pedido,
       CAST(:p_data_inicial AS timestamp) AS p_data_inicial, CAST(:p_data_final AS timestamp) AS p_data_final,
       CAST(:vendas AS text) AS p_vendas, CAST(:transferencia AS text) AS p_transferencia
  FROM grp
WINDOW wr AS ()
-- the last keys only break ties, so that a rerun keeps the order
 ORDER BY descricao_tipo, motivo_devolucao_bo, codigo_produto, numero_tabela,
          descricao_produto, unidade, tipo_devolucao, codigo_indice
