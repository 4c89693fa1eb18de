     AND (CAST(:sequencial_regiao_venda AS numeric) = 0 OR COALESCE(${v}.sequencial_regiao_venda, 0) = CAST(:sequencial_regiao_venda AS numeric))
     AND (CAST(:sequencial_tipo_cliente AS numeric) = 0 OR COALESCE(${v}.sequencial_tipo_cliente, 0) = CAST(:sequencial_tipo_cliente AS numeric))
     AND (CAST(:categoria_saida AS numeric) = 0 OR COALESCE(${v}.categoria_saida, 0) = CAST(:categoria_saida AS numeric))
