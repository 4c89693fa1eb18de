         -- a note's term: whole days from issue to the original due date,
         -- averaged over its titles (rtr, tr)
         avg(round(EXTRACT(EPOCH FROM tr.data_vencimento_original - tr.data_emissao) / 86400)) AS prazo
