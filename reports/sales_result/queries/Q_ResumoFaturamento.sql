/*PRG# 8906*/
WITH cfg AS NOT MATERIALIZED (
  SELECT c.codigo_pais_empresa, c.moeda_nacional FROM ardel.config_ardel c
),
-- grouped so that it stays a subquery of its own: the factor is computed once
-- per currency, and, not being a CTE scan, it lets the item level run in
-- parallel workers
moe AS NOT MATERIALIZED (
  SELECT i.codigo_indice,
         x.cifra AS cifra_conversao,
         CASE WHEN CAST(:filtra_moeda AS numeric) = 1 THEN CAST(1 AS numeric)
              ELSE CAST(ardel_fin.conversao_moedas2(i.codigo_indice, CAST(:codigo_moeda AS numeric),
                        CAST(:data_cotacao AS date), CAST(:valor_cotacao AS numeric)) AS numeric)
         END AS indice_conversao
    FROM ardel_fin.indice i
    LEFT JOIN ardel_fin.indice x ON x.codigo_indice = CAST(:codigo_moeda AS numeric)
   WHERE CAST(:filtra_moeda AS numeric) <> 1 OR i.codigo_indice = CAST(:codigo_moeda AS numeric)
   GROUP BY i.codigo_indice, x.cifra
),
alm AS NOT MATERIALIZED (
  SELECT a.codigo_almoxarifado, a.nome FROM ardel_mat.almoxarifado a
   WHERE a.codigo_almoxarifado = CAST(:codigo_almoxarifado AS numeric)
),
fat_src AS (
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
         COALESCE(rvf.icms_st, 0) + COALESCE(rvf.valor_ipi, 0) AS st0,
         COALESCE(rvf.valor_pis, 0) + COALESCE(rvf.valor_cofins, 0) AS pc0,
         COALESCE(rvf.desconto_item, 0) AS dsc0,
         COALESCE(rvf.despesas_acessorias, 0) AS da0,
         CAST(:p_data_inicial AS timestamp) AS p_data_inicial,
         CAST(:p_data_final AS timestamp) AS p_data_final,
         cfg.codigo_pais_empresa,
         cfg.moeda_nacional,
         rvf.codigo_indice,
         CASE WHEN CAST(:lista_tabela_preco AS numeric) = 1 THEN rvf.numero_tabela END AS numero_tabela,
         lin.sequencial_linha,
         lin.descricao AS descricao_linha
    FROM ardel_ven.v_relacao_faturamento rvf
    LEFT JOIN ardel_ven.categoria_pedido cp ON cp.sequencial_categoria_pedido = rvf.categoria_saida
    CROSS JOIN alm
    CROSS JOIN cfg
    JOIN moe ON moe.codigo_indice = rvf.codigo_indice
    JOIN ardel_ven.linha lin ON lin.sequencial_linha = rvf.sequencial_linha
   WHERE (CAST(:sequencial_pedido AS numeric) = 0 OR COALESCE(rvf.sequencial_pedido, 0) = CAST(:sequencial_pedido AS numeric))
     AND (CAST(:empresa AS numeric) = 0 OR rvf.codigo_empresa IN (SELECT ci.numero FROM ardel.clausula_in ci WHERE ci.chave = 2))
     AND (CAST(:p_codigo_representante AS numeric) = 0 OR COALESCE(rvf.codigo_representante, 0) = CAST(:p_codigo_representante AS numeric))
     AND (CAST(:codigo_produto AS numeric) = 0 OR CASE WHEN rvf.codigo_produto ~ '^ *[0-9]+(\.[0-9]+)? *$' THEN CAST(rvf.codigo_produto AS numeric) END = CAST(:codigo_produto AS numeric))
     AND rvf.data_faturamento >= CAST(CAST(:p_data_inicial AS timestamp) AS date)
     AND rvf.data_faturamento < CAST(CAST(:p_data_final AS timestamp) AS date) + 1
     AND rvf.codigo_cliente IS NOT NULL AND (CAST(:codigo_cliente AS numeric) = 0 OR rvf.codigo_cliente = CAST(:codigo_cliente AS numeric))
     AND (NULLIF(CAST(:cliente_matriz AS text), '') IS NULL OR COALESCE(NULLIF(rvf.cgc_matriz_cliente, ''), 'x') = CAST(:cliente_matriz AS text))
     AND (CAST(:sequencial_linha AS numeric) = 0 OR rvf.sequencial_linha IN (SELECT ci.numero FROM ardel.clausula_in ci WHERE ci.chave = 5))
     AND rvf.operacao_categoria IN (CAST(:vendas AS text), CAST(:transferencia AS text))
     AND COALESCE(rvf.situacao_nota, ' ') NOT IN ('C', 'R')
     AND (CAST(:sequencial_regiao_venda AS numeric) = 0 OR COALESCE(rvf.sequencial_regiao_venda, 0) = CAST(:sequencial_regiao_venda AS numeric))
     AND (CAST(:sequencial_tipo_cliente AS numeric) = 0 OR COALESCE(rvf.sequencial_tipo_cliente, 0) = CAST(:sequencial_tipo_cliente AS numeric))
     AND (CAST(:categoria_saida AS numeric) = 0 OR COALESCE(rvf.categoria_saida, 0) = CAST(:categoria_saida AS numeric))
     AND (CAST(:tabelapreco AS numeric) = 0 OR rvf.sequencial_tabela_preco IN (SELECT ci.numero FROM ardel.clausula_in ci WHERE ci.chave = 4))
),
-- Amounts stay in their own currency per row: the factor multiplies the
-- gross once per product group, and the net once per row (what enters both
-- the gross and the deductions cancels out of it).
fat_l1 AS (
  SELECT s.*,
         CASE WHEN s.unidade = 'KG' OR s.unidade IS NULL THEN s.peso ELSE s.quantidade END AS um,
         s.v0 + s.fr0 + s.st0 + s.da0 AS vb0
    FROM fat_src s
), fat_l2 AS (
  SELECT l1.*,
         CASE WHEN l1.um = 0 THEN 0 WHEN l1.um IS NULL THEN NULL WHEN l1.ic IS NULL THEN 0
              WHEN l1.vb0 = 0 OR l1.ic = 0 THEN -(l1.ic * l1.fr0)
              ELSE l1.ic * (l1.v0 - l1.com0 - l1.icms0 - l1.pc0 - l1.dsc0) END AS n
    FROM fat_l1 l1
),
dev_src AS (
  SELECT rvf.codigo_produto,
         rvf.descricao_produto,
         moe.cifra_conversao,
         rvf.codigo_unidade_medida AS unidade,
         CASE WHEN COALESCE(mot.quebra_peso, 0) <> 0 THEN 0 ELSE COALESCE(rvf.quantidade_devolvida, 0) END AS quantidade,
         COALESCE(rvf.peso_devolvido, 0) AS peso,
         moe.indice_conversao AS ic,
         COALESCE(rvf.valor_produto_item, 0) AS v0,
         COALESCE(rvf.comissao, 0) AS com0,
         COALESCE(rvf.valor_frete, 0) AS fr0,
         COALESCE(rvf.valor_icms, 0) AS icms0,
         COALESCE(rvf.icms_st, 0) + COALESCE(rvf.valor_ipi, 0) AS st0,
         COALESCE(rvf.valor_pis, 0) + COALESCE(rvf.valor_cofins, 0) AS pc0,
         COALESCE(rvf.desconto_item, 0) AS dsc0,
         COALESCE(rvf.despesas_acessorias, 0) AS da0,
         'D' AS tipo_devolucao,
         'DEVOLUÇÃO' AS descricao_tipo,
         CASE WHEN CAST(:utiliza_quebra_motivo AS numeric) = 1 THEN COALESCE(mot.descricao, 'DEVOLUÇÃO') END AS motivo_devolucao_bo,
         cfg.codigo_pais_empresa,
         cfg.moeda_nacional,
         rvf.codigo_indice,
         CASE WHEN CAST(:lista_tabela_preco AS numeric) = 1 THEN rvf.numero_tabela END AS numero_tabela,
         lin.sequencial_linha,
         lin.descricao AS descricao_linha
    FROM ardel_ven.v_relacao_faturamento rvf
    LEFT JOIN ardel_ven.motivo_devolucao_venda mot ON mot.codigo_motivo_devolucao_venda = rvf.codigo_motivo_devolucao_venda
    CROSS JOIN alm
    CROSS JOIN cfg
    JOIN moe ON moe.codigo_indice = rvf.codigo_indice
    JOIN ardel_ven.linha lin ON lin.sequencial_linha = rvf.sequencial_linha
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
         moe.indice_conversao AS ic,
         COALESCE(rvf.valor_produto_item, 0) AS v0,
         CAST(0 AS numeric) AS com0,
         COALESCE(rvf.valor_frete, 0) AS fr0,
         COALESCE(rvf.valor_icms, 0) AS icms0,
         COALESCE(rvf.icms_st, 0) + COALESCE(rvf.valor_ipi, 0) AS st0,
         COALESCE(rvf.valor_pis, 0) + COALESCE(rvf.valor_cofins, 0) AS pc0,
         COALESCE(rvf.desconto_item, 0) AS dsc0,
         COALESCE(rvf.despesas_acessorias, 0) AS da0,
         '99' AS tipo_devolucao,
         rvf.descricao_categoria AS descricao_tipo,
         CASE WHEN CAST(:utiliza_quebra_motivo AS numeric) = 1 THEN 'BONIFICACAO' END AS motivo_devolucao_bo,
         cfg.codigo_pais_empresa,
         cfg.moeda_nacional,
         rvf.codigo_indice,
         CASE WHEN CAST(:lista_tabela_preco AS numeric) = 1 THEN rvf.numero_tabela END AS numero_tabela,
         lin.sequencial_linha,
         lin.descricao AS descricao_linha
    FROM ardel_ven.v_relacao_faturamento rvf
    LEFT JOIN ardel_ven.motivo_devolucao_venda mot ON mot.codigo_motivo_devolucao_venda = rvf.codigo_motivo_devolucao_venda
    CROSS JOIN alm
    CROSS JOIN cfg
    JOIN moe ON moe.codigo_indice = rvf.codigo_indice
    JOIN ardel_ven.linha lin ON lin.sequencial_linha = rvf.sequencial_linha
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
dev_l1 AS (
  SELECT s.*,
         CASE WHEN s.unidade = 'KG' OR s.unidade IS NULL THEN s.peso ELSE s.quantidade END AS um,
         s.v0 + s.fr0 + s.st0 + s.da0 AS vb0
    FROM dev_src s
), dev_l2 AS (
  SELECT l1.*,
         CASE WHEN l1.um = 0 THEN 0 WHEN l1.um IS NULL THEN NULL WHEN l1.ic IS NULL THEN 0
              WHEN l1.vb0 = 0 OR l1.ic = 0 THEN -(l1.ic * l1.fr0)
              ELSE l1.ic * (l1.v0 - l1.com0 - l1.icms0 - l1.pc0 - l1.dsc0) END AS n
    FROM dev_l1 l1
),
fat_prod AS (
  SELECT codigo_produto,
         descricao_produto,
         unidade,
         sequencial_linha,
         descricao_linha,
         cifra_conversao,
         numero_tabela,
         codigo_pais_empresa,
         moeda_nacional,
         codigo_indice,
         sum(quantidade) AS q, sum(peso) AS w, COALESCE(ic * sum(vb0), 0) AS vb,
         sum(round(round(n, 3), CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 2 END)) AS vl
    FROM fat_l2
   GROUP BY codigo_produto,
            descricao_produto,
            unidade,
            sequencial_linha,
            descricao_linha,
            cifra_conversao,
            numero_tabela,
            codigo_pais_empresa,
            moeda_nacional,
            codigo_indice,
            ic
),
dev_prod AS (
  SELECT codigo_produto,
         descricao_produto,
         unidade,
         sequencial_linha,
         descricao_linha,
         cifra_conversao,
         numero_tabela,
         codigo_pais_empresa,
         moeda_nacional,
         codigo_indice,
         tipo_devolucao,
         descricao_tipo,
         sum(quantidade) AS q, sum(peso) AS w, COALESCE(ic * sum(vb0), 0) AS vb,
         sum(round(round(n, 3), CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 2 END)) AS vl
    FROM dev_l2
   GROUP BY codigo_produto,
            descricao_produto,
            unidade,
            sequencial_linha,
            descricao_linha,
            cifra_conversao,
            numero_tabela,
            codigo_pais_empresa,
            moeda_nacional,
            codigo_indice,
            tipo_devolucao,
            descricao_tipo,
            ic
),
fat AS (
  SELECT sequencial_linha,
         descricao_linha,
         cifra_conversao,
         numero_tabela,
         sum(q) AS q, sum(w) AS w, sum(vb) AS vb, sum(vl) AS vl
    FROM fat_prod
   GROUP BY sequencial_linha,
            descricao_linha,
            cifra_conversao,
            numero_tabela
), dev AS (
  SELECT sequencial_linha,
         descricao_linha,
         cifra_conversao,
         numero_tabela,
         round(sum(q), 3) AS q, round(sum(w), 3) AS w, round(sum(vb), 3) AS vb, round(sum(vl), 2) AS vl
    FROM dev_prod
   GROUP BY sequencial_linha,
            descricao_linha,
            cifra_conversao,
            numero_tabela
), ambos AS (
  SELECT sequencial_linha,
         descricao_linha,
         cifra_conversao,
         numero_tabela,
         sum(q_fat) AS q_fat, sum(w_fat) AS w_fat, sum(vb_fat) AS vb_fat, sum(vl_fat) AS vl_fat,
         sum(q_dev) AS q_dev, sum(w_dev) AS w_dev, sum(vb_dev) AS vb_dev, sum(vl_dev) AS vl_dev
    FROM (SELECT sequencial_linha,
                 descricao_linha,
                 cifra_conversao,
                 numero_tabela,
                 q AS q_fat, w AS w_fat, vb AS vb_fat, vl AS vl_fat,
                 0 AS q_dev, 0 AS w_dev, 0 AS vb_dev, 0 AS vl_dev
            FROM fat
          UNION ALL
          SELECT sequencial_linha,
                 descricao_linha,
                 cifra_conversao,
                 numero_tabela,
                 0, 0, 0, 0, q, w, vb, vl
            FROM dev) x
   GROUP BY sequencial_linha,
            descricao_linha,
            cifra_conversao,
            numero_tabela
), res AS (
  SELECT ambos.*,
         q_fat - q_dev AS quantidade_liquida, w_fat - w_dev AS peso_liquido,
         vb_fat - vb_dev AS total_venda_bruta, vl_fat - vl_dev AS total_venda_liquida
    FROM ambos
)
SELECT sequencial_linha, descricao_linha, cifra_conversao, numero_tabela,
       quantidade_liquida, peso_liquido, total_venda_bruta, total_venda_liquida,
       q_fat AS quantidade_fat, w_fat AS peso_fat, vb_fat AS total_venda_bruta_fat, vl_fat AS total_venda_fat,
       q_dev AS quantidade_dev, w_dev AS peso_dev, vb_dev AS total_venda_bruta_dev, vl_dev AS total_venda_dev,
       CAST(:utiliza_quebra_motivo AS numeric) AS utiliza_quebra_motivo,
       CASE WHEN peso_liquido <= 0 THEN 0 ELSE total_venda_bruta / peso_liquido END AS total_medio_bruto,
       CASE WHEN sum(peso_liquido) OVER () <= 0 THEN 0
            ELSE sum(total_venda_bruta) OVER () / sum(peso_liquido) OVER () END AS total_medio_bruto_geral
  FROM res
 ORDER BY descricao_linha, cifra_conversao, numero_tabela
