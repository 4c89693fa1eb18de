-- inlined even where used twice: planned from its real size, it is the side
-- that gets hashed, not the items
cmp AS NOT MATERIALIZED (
  SELECT c.sequencial_produto, c.codigo_empresa, c.inicios, c.custos
    FROM ardel_mat.custo_medio_composto_faixas(CAST(:codigo_almoxarifado AS numeric), CAST(:p_data_inicial AS timestamp), CAST(:p_data_final AS timestamp)) c
),
