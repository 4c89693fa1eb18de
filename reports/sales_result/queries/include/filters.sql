     AND (CAST(:empresa AS numeric) = 0 OR ${v}.codigo_empresa = ANY (CAST(:empresas AS numeric[])))
     AND (CAST(:p_codigo_representante AS numeric) = 0 OR COALESCE(${v}.codigo_representante, 0) = CAST(:p_codigo_representante AS numeric))
     AND (CAST(:codigo_produto AS numeric) = 0 OR CASE WHEN ${v}.codigo_produto ~ '^ *[0-9]+(\.[0-9]+)? *$' THEN CAST(${v}.codigo_produto AS numeric) END = CAST(:codigo_produto AS numeric))
     AND ${v}.data_faturamento >= CAST(CAST(:p_data_inicial AS timestamp) AS date)
     AND ${v}.data_faturamento < CAST(CAST(:p_data_final AS timestamp) AS date) + 1
     AND (NULLIF(CAST(:cliente_matriz AS text), '') IS NULL OR COALESCE(NULLIF(${v}.cgc_matriz_cliente, ''), 'x') = CAST(:cliente_matriz AS text))
     AND (CAST(:sequencial_linha AS numeric) = 0 OR ${v}.sequencial_linha = ANY (CAST(:linhas_produto AS numeric[])))
     AND (CAST(:tabelapreco AS numeric) = 0 OR ${v}.sequencial_tabela_preco = ANY (CAST(:tabelas_preco AS numeric[])))
