       sequencial_linha, descricao_linha, cifra_conversao, numero_tabela,
       quantidade_liquida, peso_liquido, total_venda_bruta, total_venda_liquida,
       q_fat AS quantidade_fat, w_fat AS peso_fat, vb_fat AS total_venda_bruta_fat, vl_fat AS total_venda_fat,
       q_dev AS quantidade_dev, w_dev AS peso_dev, vb_dev AS total_venda_bruta_dev, vl_dev AS total_venda_dev,
       CAST(:utiliza_quebra_motivo AS numeric) AS utiliza_quebra_motivo,
       CASE WHEN peso_liquido <= 0 THEN 0 ELSE total_venda_bruta / peso_liquido END AS total_medio_bruto,
       CASE WHEN sum(peso_liquido) OVER () <= 0 THEN 0
            ELSE sum(total_venda_bruta) OVER () / sum(peso_liquido) OVER () END AS total_medio_bruto_geral
  FROM res
 ORDER BY descricao_linha, cifra_conversao, numero_tabela
