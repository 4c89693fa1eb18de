moe AS ${materialized} (
  SELECT i.codigo_indice,
         (SELECT x.cifra FROM ardel_fin.indice x WHERE x.codigo_indice = CAST(:codigo_moeda AS numeric)) AS cifra_conversao,
         CASE WHEN CAST(:filtra_moeda AS numeric) = 1 THEN CAST(1 AS numeric)
              ELSE CAST(ardel_fin.conversao_moedas2(i.codigo_indice, CAST(:codigo_moeda AS numeric),
                        CAST(:data_cotacao AS date), CAST(:valor_cotacao AS numeric)) AS numeric)
         END AS indice_conversao
    FROM ardel_fin.indice i
   WHERE CAST(:filtra_moeda AS numeric) <> 1 OR i.codigo_indice = CAST(:codigo_moeda AS numeric)
),
