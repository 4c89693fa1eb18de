/*PROG# 8588*/
-- The listed numbers in one round trip: per number, the first table that is
-- not cancelled, at the number's place in the list (ordem).
SELECT t.descricao, t.numero_tabela, t.sequencial_tabela_preco,
       l.ordem
  FROM unnest(CAST(:numeros_tabela AS text[])) WITH ORDINALITY AS l(numero, ordem)
 CROSS JOIN LATERAL (SELECT p.descricao, p.numero_tabela, p.sequencial_tabela_preco
                       FROM ardel_ven.tabela_preco p
                      WHERE p.cancelado = 0
                        AND p.numero_tabela = trim(l.numero)
                      ORDER BY p.descricao, p.numero_tabela
                      LIMIT 1) t
 ORDER BY l.ordem
