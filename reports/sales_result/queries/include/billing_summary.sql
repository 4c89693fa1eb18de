-- The billing summary by product line: what was billed and what came back,
-- per line, currency and price table, up to the select list. The statements
-- that share it give how a product's net sale is summed (product_net) and to
-- how many decimals the returns' net of a line is rounded
-- (returns_net_digits). A return's net deducts what a sale's net deducts.
--#define materialized NOT MATERIALIZED
WITH
--#include setup currency=currency_grouped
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
     --#include filters v=rvf
     --#include filters_sale v=rvf
     --#include filters_client_kind v=rvf
     AND (CAST(:codigo_cliente AS numeric) = 0 OR COALESCE(rvf.codigo_cliente, 0) = CAST(:codigo_cliente AS numeric))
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
     --#include filters v=rvf
     --#include filters_client_kind v=rvf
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
     --#include filters v=rvf
     --#include filters_client_kind v=rvf
     AND rvf.codigo_cliente IS NOT NULL AND (CAST(:codigo_cliente AS numeric) = 0 OR rvf.codigo_cliente = CAST(:codigo_cliente AS numeric))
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
         ${product_net} AS vl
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
         ${product_net} AS vl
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
         round(sum(q), 3) AS q, round(sum(w), 3) AS w, round(sum(vb), 3) AS vb, round(sum(vl), ${returns_net_digits}) AS vl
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
