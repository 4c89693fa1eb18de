-- Average term of every note billed in the period, in one pass over the
-- titles (the join below keeps the notes that made it into src).
prz AS (
  SELECT rtr.sequencial_nota_saida AS nota,
--#include payment_term
    FROM ardel_ven.nota_saida n
    JOIN ardel_fin.relacionamento_titulo_receber rtr ON rtr.sequencial_nota_saida = n.sequencial_nota_saida
    JOIN ardel_fin.titulo_receber tr ON tr.sequencial_titulo_receber = rtr.sequencial_titulo_receber
   WHERE n.data_faturamento >= CAST(CAST(:p_data_inicial AS timestamp) AS date)
     AND n.data_faturamento < CAST(CAST(:p_data_final AS timestamp) AS date) + 1
   GROUP BY rtr.sequencial_nota_saida
),
