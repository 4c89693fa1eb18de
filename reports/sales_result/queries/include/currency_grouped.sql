-- grouped so that it stays a subquery of its own: the factor is computed once
-- per currency, and, not being a CTE scan, it lets the item level run in
-- parallel workers
moe AS ${materialized} (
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
