/*PROG# 8588*/
SELECT t.descricao, t.numero_tabela, t.sequencial_tabela_preco
  FROM ardel_ven.tabela_preco t
 WHERE t.cancelado = 0
   AND t.numero_tabela = trim(CAST(:numero_tabela AS text))
 ORDER BY t.descricao, t.numero_tabela
