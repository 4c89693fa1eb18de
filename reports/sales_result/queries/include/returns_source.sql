-- The returns (set R) and the bonus deliveries (set B) of the period, one
-- row per note item. The statements that share them give a return's
-- commission (returns_commission), the discount (returns_discount), the unit
-- cost (returns_cost) and what follows the price table (returns_extra).
  SELECT rvf.codigo_produto,
         rvf.descricao_produto,
         moe.cifra_conversao,
         rvf.codigo_unidade_medida AS unidade,
         CASE WHEN COALESCE(mot.quebra_peso, 0) <> 0 THEN 0 ELSE COALESCE(rvf.quantidade_devolvida, 0) END AS quantidade,
         COALESCE(rvf.peso_devolvido, 0) AS peso,
         moe.indice_conversao * rvf.valor_produto_item AS venda_bruta_temp,
         ${returns_commission} AS comissao,
         moe.indice_conversao * COALESCE(rvf.valor_frete, 0) AS frete,
         CAST(0 AS numeric) AS despesa_fixa,
         moe.indice_conversao * COALESCE(rvf.valor_icms, 0) AS icms,
         moe.indice_conversao * (COALESCE(rvf.icms_st, 0) + COALESCE(rvf.valor_ipi, 0)) AS stipi,
         moe.indice_conversao * (COALESCE(rvf.valor_pis, 0) + COALESCE(rvf.valor_cofins, 0)) AS pis_cofins,
         ${returns_discount} AS desconto,
         moe.indice_conversao * COALESCE(rvf.despesas_acessorias, 0) AS despesas_acessorias,
         ${returns_cost} AS custo,
         'D' AS tipo_devolucao,
         'DEVOLUÇÃO' AS descricao_tipo,
         CASE WHEN CAST(:utiliza_quebra_motivo AS numeric) = 1 THEN COALESCE(mot.descricao, 'DEVOLUÇÃO') END AS motivo_devolucao_bo,
         cfg.codigo_pais_empresa,
         cfg.moeda_nacional,
         rvf.codigo_indice,
         CASE WHEN CAST(:lista_tabela_preco AS numeric) = 1 THEN rvf.numero_tabela END AS numero_tabela${returns_extra}
    FROM ardel_ven.v_relacao_faturamento rvf
    LEFT JOIN ardel_ven.motivo_devolucao_venda mot ON mot.codigo_motivo_devolucao_venda = rvf.codigo_motivo_devolucao_venda
    CROSS JOIN alm
    CROSS JOIN cfg
    JOIN moe ON moe.codigo_indice = rvf.codigo_indice
    LEFT JOIN cmp ON cmp.sequencial_produto = rvf.sequencial_produto
                   AND cmp.codigo_empresa = rvf.codigo_empresa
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
         moe.indice_conversao * rvf.valor_produto_item AS venda_bruta_temp,
         CAST(0 AS numeric) AS comissao,
         moe.indice_conversao * COALESCE(rvf.valor_frete, 0) AS frete,
         CAST(0 AS numeric) AS despesa_fixa,
         moe.indice_conversao * COALESCE(rvf.valor_icms, 0) AS icms,
         moe.indice_conversao * (COALESCE(rvf.icms_st, 0) + COALESCE(rvf.valor_ipi, 0)) AS stipi,
         moe.indice_conversao * (COALESCE(rvf.valor_pis, 0) + COALESCE(rvf.valor_cofins, 0)) AS pis_cofins,
         ${returns_discount} AS desconto,
         moe.indice_conversao * COALESCE(rvf.despesas_acessorias, 0) AS despesas_acessorias,
         ${returns_cost} AS custo,
         '99' AS tipo_devolucao,
         rvf.descricao_categoria AS descricao_tipo,
         CASE WHEN CAST(:utiliza_quebra_motivo AS numeric) = 1 THEN 'BONIFICACAO' END AS motivo_devolucao_bo,
         cfg.codigo_pais_empresa,
         cfg.moeda_nacional,
         rvf.codigo_indice,
         CASE WHEN CAST(:lista_tabela_preco AS numeric) = 1 THEN rvf.numero_tabela END AS numero_tabela${returns_extra}
    FROM ardel_ven.v_relacao_faturamento rvf
    LEFT JOIN ardel_ven.motivo_devolucao_venda mot ON mot.codigo_motivo_devolucao_venda = rvf.codigo_motivo_devolucao_venda
    CROSS JOIN alm
    CROSS JOIN cfg
    JOIN moe ON moe.codigo_indice = rvf.codigo_indice
    LEFT JOIN cmp ON cmp.sequencial_produto = rvf.sequencial_produto
                   AND cmp.codigo_empresa = rvf.codigo_empresa
   WHERE rvf.sequencial_pedido IS NOT NULL AND (CAST(:sequencial_pedido AS numeric) = 0 OR rvf.sequencial_pedido = CAST(:sequencial_pedido AS numeric))
     --#include filters v=rvf
     --#include filters_client_kind v=rvf
     AND rvf.codigo_cliente IS NOT NULL AND (CAST(:codigo_cliente AS numeric) = 0 OR rvf.codigo_cliente = CAST(:codigo_cliente AS numeric))
     AND rvf.operacao_categoria = 'B'
