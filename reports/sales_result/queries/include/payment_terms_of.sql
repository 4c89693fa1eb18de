-- Average term of the titles of the notes in ${notes} (its column nota):
-- driven by those notes, a month reads only their titles.
prz AS (
  SELECT rtr.sequencial_nota_saida AS nota,
--#include payment_term
    FROM ardel_fin.relacionamento_titulo_receber rtr
    JOIN ardel_fin.titulo_receber tr ON tr.sequencial_titulo_receber = rtr.sequencial_titulo_receber
   WHERE rtr.sequencial_nota_saida IN (SELECT s.nota FROM ${notes} s)
   GROUP BY rtr.sequencial_nota_saida
),
