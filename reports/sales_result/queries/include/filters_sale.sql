     AND ${v}.operacao_categoria IN (CAST(:vendas AS text), CAST(:transferencia AS text))
     AND COALESCE(${v}.situacao_nota, ' ') NOT IN ('C', 'R')
